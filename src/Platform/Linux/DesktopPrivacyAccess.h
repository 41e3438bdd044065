#pragma once

#include "Platform/PrivacyAccess.h"
#include "Runtime/Visibility.h"

namespace Platform::Linux {

// A Linux desktop asks no per-application question. The microphone counts as allowed while
// PulseAudio has a default input, and as refused otherwise; Accessibility is the AT-SPI bus,
// which we ask the session bus to start and switch on; key listening needs nothing on X11. Sound
// settings stand in for the microphone's pane; there are no privacy lists and no tool to reset
// them.
class TAVRIN_EXPORT DesktopPrivacyAccess : public PrivacyAccess {
public:
    MicrophoneStatus microphoneStatus() override;
    void requestMicrophone(std::function<void(bool)> done) override;
    void requestAccessibility() override;
    void requestListenEvent() override {}
    bool openPane(const QString& anchor) override;
    bool hasResetTool() override { return false; }
    void resetGrant(const QString&, const QString&,
                    std::function<void(std::optional<int>)> done) override {
        done(std::nullopt);
    }
    void revealApplication() override;
    bool hasPrivacyLists() override { return false; }
    bool reduceMotion() override { return false; }
    bool screenReaderRunning() override;
};

} // namespace Platform::Linux
