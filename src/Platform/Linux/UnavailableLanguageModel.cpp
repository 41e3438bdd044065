/*
 * Stands in for a language model where there is none: status gives the reason to show, and
 * sessions can be made but fail when asked.
 */
#include "Platform/Linux/UnavailableLanguageModel.h"

namespace Platform::Linux {

namespace {

class AbsentSession : public LanguageModel::Session {
public:
    Task<QString> respond(QString, LanguageModel::GenerationOptions, std::stop_token) override {
        throw LanguageModel::GenerationError("no system language model on this platform");
        // Never reached, but it makes this a coroutine, so the error goes into the Task.
        co_return QString();
    }
    void prewarm() override {}
};

} // namespace

LanguageModel::Status UnavailableLanguageModel::status() const {
    return {Availability::unavailable, UnavailableReason::other,
            "No on-device language model on this system, so Tavrin tidies your words with its own "
            "rules."};
}

std::unique_ptr<LanguageModel::Session> UnavailableLanguageModel::makeSession(const QString&) {
    return std::make_unique<AbsentSession>();
}

} // namespace Platform::Linux
