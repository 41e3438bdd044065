/*
 * Runs one prompt through a language model on simulated time and keeps how it ended. A test calls
 * ask, moves the clock on, then reads the end time with either the answer or the error. Until the
 * response finishes, all three stay empty.
 */
#pragma once

#include "Install.h"
#include "Platform/LanguageModel.h"
#include "Runtime/VirtualScheduler.h"

#include <QString>
#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stop_token>

// A language model asked one prompt on the virtual clock: when the answer ended, and the answer
// or the error it ended with.
class LanguageModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
    }
    void TearDown() override { Runtime::setScheduler(nullptr); }

    void ask(Platform::LanguageModel& model, const QString& instructions, const QString& prompt,
             std::stop_token stop = {}) {
        // Held in a member so that the session outlives this call while its response is still
        // running.
        session = model.makeSession(instructions);
        spawn(session->respond(prompt, {}, stop), [this](::Outcome<QString> outcome) {
            endedAt = clock->now();
            if (outcome.succeeded())
                answer = outcome.take();
            else
                error = outcome.error();
        });
    }

    // Rethrows the stored exception to sort it by type: a GenerationError described as "busy"
    // reads "GenerationError: busy". Empty means no error was kept, and an exception of another
    // type passes on to the caller.
    QString errorText() const {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const Platform::LanguageModel::GenerationError& failure) {
            return QStringLiteral("GenerationError: ") + failure.description;
        } catch (const CancellationError&) {
            return QStringLiteral("CancellationError");
        }
        return {};
    }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
    std::unique_ptr<Platform::LanguageModel::Session> session;
    std::optional<double> endedAt;
    std::optional<QString> answer;
    std::exception_ptr error;
};
