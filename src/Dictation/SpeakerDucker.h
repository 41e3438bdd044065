#pragma once

#include "Platform/AudioHardware.h"
#include "Platform/SettingsStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Lowers the built-in speakers to a quarter of their volume while the user dictates and brings
// them back afterwards. The volume to bring back is kept in the settings store while lowered, so
// a crash is repaired by the next ducker made or the next duck. Main thread only.
class SpeakerDucker final {
public:
    // The settings key of the pending-restore record: {"volume", "ducked"}.
    static constexpr const char* pendingRestoreKey = "duckerPendingRestore";

    explicit SpeakerDucker(
        std::shared_ptr<Platform::SettingsStore> defaults = Platform::standardDefaults());
    ~SpeakerDucker();
    SpeakerDucker(const SpeakerDucker&) = delete;
    SpeakerDucker& operator=(const SpeakerDucker&) = delete;

    // Lowers the built-in speakers if they are the current output, audible and not muted.
    void duck();
    // Brings the speakers back after duck(), unless the user changed the volume meanwhile.
    void restore();
    // Brings the speakers back without a fade, ending a fade back under way where it was
    // going: for a quit, after which no timer runs.
    void restoreAtOnce();
    // Whether a fade is under way; a restore's ends once it has given the volume back.
    bool isFading() const { return fadeTask != nullptr; }

    // The default output device when it is the built-in speakers.
    static std::optional<Platform::AudioDeviceID> builtInSpeakers();
    static bool isSpeakers(Platform::AudioDeviceID device);
    static std::optional<float> volume(Platform::AudioDeviceID device);
    static bool isMuted(Platform::AudioDeviceID device);

private:
    struct Fade;

    void recoverPending();
    void bringBack(bool atOnce);
    std::optional<float> readVolume(Platform::AudioDeviceID speakers);
    bool settle(float read);
    void write(Platform::AudioDeviceID speakers, float volume);
    void fade(Platform::AudioDeviceID device, float from, float to, double over,
              std::function<void()> done);
    void step(const std::shared_ptr<Fade>& fade);
    bool keepsUsersVolume(const Fade& fade);
    void yieldToUser();
    void cancelFade();

    std::optional<float> original;
    std::optional<float> ducked;
    std::optional<Platform::AudioDeviceID> device;
    std::shared_ptr<Fade> fadeTask; // the fade in progress; cancelled with its timer
    std::optional<float> lastWritten;
    // The volumes the speakers may still read back because of us, oldest first: the last one
    // read and every one written since. A write reaches the audio server some time after it is
    // made, so until a later one is read back any of them may be what a read answers.
    std::vector<float> ours;
    std::optional<float> restoringTo;
    std::shared_ptr<Platform::SettingsStore> defaults;
};
