/*
 * Stands in for the system's privacy prompts, settings panes and grant reset, with answers taken
 * from public fields. Requests are counted or stored before they are answered. Microphone and
 * reset callbacks run inside the request when an answer is set; otherwise they are stored, and a
 * test finishes them by calling the stored function.
 */
#pragma once

#include "Platform/PrivacyAccess.h"

#include <QStringList>
#include <vector>

namespace Platform::Sim {

// Grants and answers a test sets; every request is recorded.
class SimPrivacyAccess : public PrivacyAccess {
public:
    struct Reset {
        QString service;
        QString bundleIdentifier;
        std::function<void(std::optional<int>)> done;
    };

    MicrophoneStatus microphone = MicrophoneStatus::notDetermined;
    // What the microphone prompt answers; it stays pending while unset.
    std::optional<bool> microphoneAnswer;
    // Calling one of these does not change `microphone`; a test that answers late sets the status
    // itself.
    std::vector<std::function<void(bool)>> pendingMicrophone;
    int microphoneRequests = 0;
    int accessibilityRequests = 0;
    int listenEventRequests = 0;
    QStringList panesOpened;
    bool panesExist = true;
    bool resetTool = true;
    // The reset tool's exit status; while unset the tool hangs and its run stays in `resets`.
    std::optional<std::optional<int>> resetAnswer;
    std::vector<Reset> resets;
    int reveals = 0;
    bool privacyLists = true;
    bool motionReduced = false;
    bool screenReader = false;

    MicrophoneStatus microphoneStatus() override { return microphone; }
    void requestMicrophone(std::function<void(bool)> done) override {
        ++microphoneRequests;
        if (!microphoneAnswer) {
            pendingMicrophone.push_back(std::move(done));
            return;
        }
        // The status changes before `done` runs, so a callback that asks for `microphoneStatus`
        // sees the new answer.
        microphone = *microphoneAnswer ? MicrophoneStatus::authorized : MicrophoneStatus::denied;
        done(*microphoneAnswer);
    }
    void requestAccessibility() override { ++accessibilityRequests; }
    void requestListenEvent() override { ++listenEventRequests; }
    bool openPane(const QString& anchor) override {
        panesOpened << anchor;
        return panesExist;
    }
    bool hasResetTool() override { return resetTool; }
    void resetGrant(const QString& service, const QString& bundleIdentifier,
                    std::function<void(std::optional<int>)> done) override {
        // `done` is copied, not moved, because it may still be called below. The run stays in
        // `resets` even when it is answered at once.
        resets.push_back({service, bundleIdentifier, done});
        // The two optionals differ: an unset outer one leaves the run hanging, an outer one
        // holding `nullopt` calls `done` with no exit status, and one holding 0 calls `done` with
        // 0.
        if (resetAnswer)
            done(*resetAnswer);
    }
    void revealApplication() override { ++reveals; }
    bool hasPrivacyLists() override { return privacyLists; }
    bool reduceMotion() override { return motionReduced; }
    bool screenReaderRunning() override { return screenReader; }
};

} // namespace Platform::Sim
