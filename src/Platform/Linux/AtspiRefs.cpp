/*
 * Takes ownership of what the accessibility library hands over: objects become shared pointers
 * whose deleter posts the unref to the library's thread, while strings and errors are copied out
 * and freed at once.
 */
#include "Platform/Linux/AtspiRefs.h"

#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/Linux/AtspiBudget.h"
#include "Platform/Linux/AtspiConnection.h"
#include "Platform/Linux/AtspiThread.h"

namespace Platform::Linux::AtspiRefs {

// On the library's own thread post unrefs at once; from another thread it queues the unref, so the
// last pointer may be dropped anywhere.
void release(gpointer held) {
    AtspiThread::post([held] { g_object_unref(held); });
}

Object adopt(AtspiAccessible* accessible) {
    if (!accessible)
        return nullptr;
    AtspiConnection::remember(accessible);
    return Object(accessible, [](AtspiAccessible* held) { release(held); });
}

int errorCode(GError* error) {
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    const int code = answerCode(message);
    if (code == AccessibilityError::cannotComplete)
        AtspiBudget::noteTimedOut();
    return code;
}

QString text(gchar* owned) {
    // A null string reads as empty, and g_free accepts null.
    const QString value = QString::fromUtf8(owned ? owned : "");
    g_free(owned);
    return value;
}

bool hasState(AtspiAccessible* accessible, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    if (!states)
        return false;
    const bool held = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return held;
}

} // namespace Platform::Linux::AtspiRefs
