#include "Beam/BeamResources.h"

#include "Beam/BeamShaders.h"
#include "Beam/BeamSpec.h"
#include "Runtime/Resources.h"

namespace BeamResources {

bool disabled = false;

std::optional<QString> url(const QString& name, const QString& extension) {
    return Runtime::Resources::resourcePath(name, extension, QStringLiteral("."));
}

bool available() {
    if (disabled)
        return false;
    if (!BeamShaders::lookup("beamBlobLayer") || !BeamShaders::lookup("beamRotateLayer"))
        return false;
    if (!url("beam-spec", "json"))
        return false;
    // A document that is present but does not decode would fail at the first beam instead.
    return BeamSpec::shared() != nullptr;
}

} // namespace BeamResources
