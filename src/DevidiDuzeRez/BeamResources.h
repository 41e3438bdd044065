#pragma once

// Where the border beam finds what it draws with.
namespace BeamResources {

// Beams are not drawn: unattended window captures must not depend on the beam's resources.
extern bool disabled;

} // namespace BeamResources
