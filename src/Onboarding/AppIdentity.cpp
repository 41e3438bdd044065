/*
 * The first key that has a value wins; the fixed name answers only when neither has one.
 */
#include "Onboarding/AppIdentity.h"

#include "Platform/Application.h"

namespace AppIdentity {

QString shownName() {
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"})
        if (const auto name = Platform::application().infoValue(key))
            return *name;
    return QStringLiteral("Tavrin");
}

} // namespace AppIdentity
