#pragma once

#include <QString>

// The name the application goes by where a permission step shows or names it. This desktop
// keeps no per-application permission lists (the set-up then speaks of the desktop's own
// services); where one does, the name is the one the list shows.
namespace AppIdentity {

// The display name of the application's information, else its name, else "Tavrin".
QString shownName();

} // namespace AppIdentity
