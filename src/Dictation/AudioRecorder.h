#pragma once

#include "Platform/AudioBuffer.h"
#include "Platform/AudioHardware.h"
#include "Runtime/Task.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Runtime {
class DispatchQueue;
}

// Captures the microphone for one dictation at a time and hands back the recording as 16 kHz
// mono float samples. The input unit is kept between dictations and reused for the same
// device, except a Bluetooth microphone's, which is released at every stop. A start that does
// not finish within its time-out leaves the recorder wedged; the next start abandons the old
// unit and queue and builds everything afresh. Every start has a generation: chunks a unit
// captures for an older one never reach the current recording.
class AudioRecorder final {
public:
    enum class StartError { noInput, notResponding, switchFailed };

    // What start() throws.
    class StartFailure : public std::exception {
    public:
        explicit StartFailure(StartError error) : failure(error) {}
        StartError error() const { return failure; }
        const char* what() const noexcept override;

    private:
        StartError failure;
    };

    // When set, stop() keeps a Bluetooth microphone's unit instead of releasing it.
    static std::atomic<bool> keepEngineForTest;

    AudioRecorder();
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Starts capturing from `device`, or from the system's default input when none is given;
    // throws StartFailure. Main thread.
    Task<void> start(std::optional<Platform::AudioDeviceID> device, double timeout);
    // Stops capturing and returns the samples since the last start (again on a second stop).
    // Main thread.
    std::vector<float> stop();
    // The samples captured since the last start, while capturing goes on. Main thread.
    std::vector<float> samplesSoFar();

    // Asks for microphone access; answers whether it was granted.
    static Task<bool> requestPermission();

    // The input level, 0 to 1, of every captured chunk, called on the audio input thread. Set
    // before a start; a change takes effect at the next start.
    std::function<void(float)> onLevel;
    // Called on the audio system's thread when the microphone stops by itself while recording
    // (unplugged, the audio system gone). Set before a start, as onLevel.
    std::function<void()> onLost;

private:
    struct Shared;
    struct Engine;

    void abandonEngine();

    std::unique_ptr<Runtime::DispatchQueue> queue;
    std::shared_ptr<Engine> engine;
    bool wedged = false;
    bool running = false;
    std::shared_ptr<Shared> shared;
};
