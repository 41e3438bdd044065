#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// The privacy grants the set-up asks for beyond trust itself: the microphone's authorisation
// and its request, the Accessibility and key-listening prompts, the privacy panes, the tool
// that resets a stuck grant, and the display settings the set-up follows.
class PrivacyAccess {
public:
    enum class MicrophoneStatus { notDetermined, restricted, denied, authorized };

    virtual ~PrivacyAccess() = default;

    virtual MicrophoneStatus microphoneStatus() = 0;
    // Asks for the microphone (a prompt where the system has one); the answer comes to `done`
    // on any thread, and a refusal makes the status decided.
    virtual void requestMicrophone(std::function<void(bool granted)> done) = 0;
    // The Accessibility trust check with the prompt option.
    virtual void requestAccessibility() = 0;
    // The key-listening access request.
    virtual void requestListenEvent() = 0;
    // Opens the privacy pane of `anchor` ("Privacy_Microphone", "Privacy_Accessibility",
    // "Privacy_ListenEvent") in the system's settings; false when there is none to open.
    virtual bool openPane(const QString& anchor) = 0;
    // Whether a tool that resets one application's grant exists here.
    virtual bool hasResetTool() = 0;
    // Runs the reset tool for `service` and `bundleIdentifier` away from the main thread; its
    // exit status comes to `done` on any thread, nothing when it could not run.
    virtual void resetGrant(const QString& service, const QString& bundleIdentifier,
                            std::function<void(std::optional<int> status)> done) = 0;
    // Shows the application in the file browser, selected.
    virtual void revealApplication() = 0;
    // Whether the system keeps per-application privacy lists with switches; where it does not,
    // the set-up words its pages for the desktop's own services.
    virtual bool hasPrivacyLists() = 0;
    virtual bool reduceMotion() = 0;
    // A screen reader is running.
    virtual bool screenReaderRunning() = 0;
};

PrivacyAccess& privacyAccess();
void setPrivacyAccess(std::unique_ptr<PrivacyAccess> replacement);

} // namespace Platform
