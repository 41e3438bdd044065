#pragma once

#include <QString>

namespace Runtime::Paths {

// The application's folders in the user's XDG places, each ending in "/tavrin". Made on first
// write by whoever writes there, not here.
QString settingsFolder(); // $XDG_CONFIG_HOME/tavrin
QString stateFolder();    // $XDG_STATE_HOME/tavrin (the log)
QString dataFolder();     // $XDG_DATA_HOME/tavrin (speech models)
QString homeFolder();

} // namespace Runtime::Paths
