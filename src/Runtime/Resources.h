#pragma once

#include <QString>
#include <optional>

// The application's resources: the "resources" folder beside the executable (in the build tree,
// a link to the source tree's), else the one of an installed copy.
namespace Runtime::Resources {

QString resourcesFolder();
// Whether the program runs from a build tree rather than an installed copy: the build tree keeps
// the resources beside the executable, an installed copy in a folder of its own.
bool runsFromBuildTree();
// Points the resources elsewhere (tests: resources without some folder); empty restores.
void setResourcesFolder(const QString& folder);
// The path of a resource file, when it exists.
std::optional<QString> resourcePath(const QString& name, const QString& extension,
                                    const QString& subdirectory);

} // namespace Runtime::Resources
