#pragma once

#include <QString>
#include <atspi/atspi.h>
#include <memory>

// The accessibility library's objects held by the product: each reference is let go on the
// library's own thread, and each failure read as the platform's error code. On the library's
// thread only (AtspiThread), but for letting go.
namespace Platform::Linux::AtspiRefs {

using Object = std::shared_ptr<AtspiAccessible>;

// Takes over the library's reference to `accessible`; nothing for none.
Object adopt(AtspiAccessible* accessible);

template <class Interface> std::shared_ptr<Interface> adoptInterface(Interface* iface);

// A failed call's error as the platform's error code, a time-out noted in the running job's
// budget; frees the error.
int errorCode(GError* error);

// A string the library handed over, freed.
QString text(gchar* owned);

bool hasState(AtspiAccessible* accessible, AtspiStateType state);

// Lets go of a library object on the library's thread.
void release(gpointer held);

template <class Interface> std::shared_ptr<Interface> adoptInterface(Interface* iface) {
    if (!iface)
        return nullptr;
    return std::shared_ptr<Interface>(iface, [](Interface* held) { release(held); });
}

} // namespace Platform::Linux::AtspiRefs
