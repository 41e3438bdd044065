#pragma once

#include "Runtime/Task.h"

#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace Platform {

// The system's on-device language model: whether it can be used, and fresh sessions that
// answer one prompt each under fixed instructions.
class LanguageModel {
public:
    enum class Availability { available, unavailable };
    // Why the model cannot be used. The system tells these three apart; anything else it
    // reports (including having no model at all) is `other`.
    enum class UnavailableReason {
        deviceNotEligible,
        appleIntelligenceNotEnabled,
        modelNotReady,
        other
    };

    struct Status {
        Availability availability = Availability::available;
        UnavailableReason reason = UnavailableReason::other; // meaningful when unavailable
        // A platform without any such model says why in its own words; empty otherwise.
        QString explanation;
        bool isAvailable() const { return availability == Availability::available; }
    };

    // How an answer is generated. Absent fields take the model's defaults.
    struct GenerationOptions {
        std::optional<double> temperature;
        std::optional<int> maximumResponseTokens;
    };

    // What a session throws when the model could not answer.
    class GenerationError : public std::exception {
    public:
        explicit GenerationError(QString description)
            : description(std::move(description)), utf8(this->description.toStdString()) {}
        const char* what() const noexcept override { return utf8.c_str(); }
        QString description;

    private:
        std::string utf8;
    };

    // One conversation with the model under fixed instructions, without history.
    class Session {
    public:
        virtual ~Session() = default;
        // Suspends until the model has answered `prompt`, or throws GenerationError. Stopping
        // `stop` makes it give up with CancellationError. The session must outlive the task.
        virtual Task<QString> respond(QString prompt, GenerationOptions options,
                                      std::stop_token stop) = 0;
        // A hint that the session will be used soon; returns at once.
        virtual void prewarm() = 0;
    };

    virtual ~LanguageModel() = default;
    virtual Status status() const = 0;
    // A fresh session with no tools and the given instructions.
    virtual std::unique_ptr<Session> makeSession(const QString& instructions) = 0;
};

// The default model of this process.
LanguageModel& languageModel();
void setLanguageModel(std::unique_ptr<LanguageModel> replacement);

} // namespace Platform
