#pragma once

#include <QString>

// How the application is named in the system's privacy lists.
namespace AppIdentity {

// The bundle's display name, else its name, else "Tavrin".
QString listName();

} // namespace AppIdentity
