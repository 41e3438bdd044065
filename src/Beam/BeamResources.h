#pragma once

#include <QString>
#include <optional>

// Where the border beam finds what it draws with.
namespace BeamResources {

// Beams are not drawn: unattended window captures must not depend on the beam's resources.
extern bool disabled;

// A resource file of the application by name and extension, when it exists.
std::optional<QString> url(const QString& name, const QString& extension);

// Beams may be drawn: not switched off, both beam shader functions built in, and the bundled
// "beam-spec.json" found and decoded (once per file).
bool available();

} // namespace BeamResources
