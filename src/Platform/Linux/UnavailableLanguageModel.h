#pragma once

#include "Platform/LanguageModel.h"
#include "Runtime/Visibility.h"

namespace Platform::Linux {

// Linux has no system language model: the model is reported unavailable for a reason the
// system does not name, and a session that is made anyway fails every request.
class TAVRIN_EXPORT UnavailableLanguageModel : public LanguageModel {
public:
    Status status() const override;
    std::unique_ptr<Session> makeSession(const QString& instructions) override;
};

} // namespace Platform::Linux
