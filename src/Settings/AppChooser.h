#pragma once

#include "Platform/BundleInfo.h"

#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

// Choosing an application and showing one. An application's identity here is its desktop-file
// id, as the rest of the system names Linux applications.
namespace AppChooser {

using Entry = Platform::InstalledApplication;

// The installed applications that a menu would list, by name.
std::vector<Entry> entries();
// The installed entry with this id, the user's folder first.
std::optional<Entry> entry(const QString& id);

// Asks the user for an application; its id, or nothing when cancelled.
std::optional<QString> choose();
// The application's icon; a generic application icon when none is installed or themed.
QIcon icon(const QString& id);
// The application's name; the id itself when none is installed.
QString name(const QString& id);

} // namespace AppChooser

// One application by icon and name, with a remove button when there is a remove action.
class AppLabel : public QWidget {
public:
    AppLabel(const QString& bundleID, std::function<void()> onRemove, QWidget* parent = nullptr);
};
