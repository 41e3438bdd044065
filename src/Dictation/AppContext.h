#pragma once

#include "Model/Preferences.h"
#include "Platform/Accessibility.h"
#include "Platform/BundleInfo.h"
#include "Platform/Workspace.h"
#include "Text/AppCategory.h"
#include "Text/InsertionContext.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <sys/types.h>

// Where a dictation will land: the application in front at the moment the talk key went down.
struct DictationTarget {
    std::optional<QString> bundleID;
    std::optional<pid_t> pid;
    // The application's name, or "Unknown app".
    QString appName;
    std::optional<QString> windowTitle;
    // The window that had the keys, when the window server tells it.
    std::optional<std::uint64_t> windowNumber;
    AppCategory category = AppCategory::other;
    InsertionContext insertion;

    bool operator==(const DictationTarget&) const = default;
};

// Reads the application in front and decides what kind of application it is. Keeps no state;
// main thread only, but for fieldContext().
namespace AppContext {

// The desktop's services a target is read with.
struct Services {
    Platform::Workspace& workspace;
    Platform::Accessibility& accessibility;
    Platform::BundleInfo& bundleInfo;
};

// The target of a dictation starting now, from what the window server tells at once: the
// application, its window and title, and its kind. The text before the caret is left unread,
// but in a field of this process's own, which is read in place. Never fails: what cannot be read
// stays absent.
DictationTarget identify(const Services& services, const Preferences::AppOverrides& overrides);

// What stands before the caret in the field that has the keys, through the accessibility
// service; the unread context when it cannot be told. An application that is busy or stopped
// answers only at the messaging time-out, so this runs where nothing waits on it: any thread.
InsertionContext fieldContext(Platform::Accessibility& accessibility);

// Whether the process is this one, whose field identify() reads in place.
bool isThisProcess(std::optional<pid_t> pid);

// identify() with the text before the caret, and the window title the accessibility service
// gives first, all read now.
DictationTarget capture(const Services& services, const Preferences::AppOverrides& overrides);

// Whether the application and window a dictation was aimed at still receive the keys, so that
// its text and keys go nowhere else.
bool stillInFront(Platform::Workspace& workspace, const DictationTarget& target);

// The kind of application, from its identity, name and window title, the user's overrides and
// the freedesktop categories its desktop entry lists, which decide only where no table names
// the application.
AppCategory category(const std::optional<QString>& bundleID, const std::optional<QString>& appName,
                     const std::optional<QString>& title,
                     const Preferences::AppOverrides& overrides,
                     const QStringList& desktopCategories = {});

// The categories the desktop entry of a running application lists; none without one.
QStringList desktopCategories(Platform::BundleInfo& bundleInfo,
                              const Platform::RunningApplication& app);

// The kind an installed application has by itself, with no name, title or override: its
// identity, then its desktop entry's categories.
AppCategory installedCategory(const QString& bundleID);

} // namespace AppContext
