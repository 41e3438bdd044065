#pragma once

#include "Platform/AudioUnit.h"
#include "Runtime/Visibility.h"

#include <pulse/pulseaudio.h>
#include <string>

namespace Platform::Linux {

// Input units over the audio server's record streams.
class TAVRIN_EXPORT PulseAudioComponents : public AudioComponents {
public:
    std::unique_ptr<AudioUnit> newHALOutputUnit() override;
};

// An input unit as a record stream from one source. The server converts to the stream's format,
// 16 kHz mono float, so that is the device side the unit reports. Fragments of 25 ms bring the
// level forty times a second; the server's main-loop thread is the input thread. Stopping ends
// the stream rather than corking it: a corked stream would go on holding the source, and the
// desktop's microphone-in-use indicator, between dictations.
class PulseInputUnit : public AudioUnit {
public:
    static constexpr double streamRate = 16000;
    // Larger reads are handed over in pieces of this many frames, the unit's I/O size.
    static constexpr std::uint32_t largestChunk = 4096;

    ~PulseInputUnit() override;

    AudioStatus enableIO(PropertyScope scope, std::uint32_t element, bool enabled) override;
    AudioStatus setCurrentDevice(AudioDeviceID device) override;
    std::optional<AudioFormat> deviceInputFormat() const override;
    AudioStatus setClientFormat(AudioFormat format) override;
    AudioStatus setInputCallback(InputCallback callback) override;
    AudioStatus setStoppedListener(StoppedListener listener) override;
    AudioStatus initialize() override;
    AudioStatus uninitialize() override;
    AudioStatus start() override;
    AudioStatus stop() override;
    AudioStatus render(const RenderContext& context, PCMBuffer& buffer) override;

private:
    static void onState(pa_stream* stream, void* data);
    static void onRead(pa_stream* stream, std::size_t bytes, void* data);
    void deliver(const float* samples, std::uint32_t frames);
    void release();

    std::string source;
    bool hasDevice = false;
    bool hasFormat = false;
    bool initialized = false;
    InputCallback callback;
    StoppedListener stoppedListener;
    pa_stream* stream = nullptr;
    // Whether the stream reached the ready state and has not failed since.
    bool running = false;
    const float* pending = nullptr;
    double sampleTime = 0;
};

} // namespace Platform::Linux
