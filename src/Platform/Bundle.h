#pragma once

#include <QString>
#include <optional>

// The application's resources: the "resources" folder beside the executable, else the one of
// an installed copy, else the source tree's.
namespace Platform::Bundle {

QString resourcesFolder();
// Points the resources elsewhere (tests: a bundle without some folder); empty restores.
void setResourcesFolder(const QString& folder);
// The path of a resource file, when it exists.
std::optional<QString> resourcePath(const QString& name, const QString& extension,
                                    const QString& subdirectory);

} // namespace Platform::Bundle
