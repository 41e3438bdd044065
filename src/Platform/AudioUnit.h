#pragma once

#include "Platform/AudioBuffer.h"
#include "Platform/AudioHardware.h"

#include <functional>
#include <memory>

namespace Platform {

// What an input notification says about the frames that are ready; handed back unchanged when
// rendering them.
struct RenderContext {
    std::uint32_t flags = 0;
    double sampleTime = 0;
    std::uint32_t bus = 1;
    std::uint32_t frames = 0;
};

// The hardware-abstraction output unit, used here for input only. Element 1 is the input side,
// element 0 the output side. Destroying the unit disposes of it: it stops first, and its input
// callback is never called again.
class AudioUnit {
public:
    // Called on the audio system's input thread when frames are ready to render.
    using InputCallback = std::function<AudioStatus(const RenderContext& context)>;
    // Called on the audio system's thread when a running unit stops by itself: its device went
    // away, or the audio system did.
    using StoppedListener = std::function<void()>;

    virtual ~AudioUnit() = default;

    // Turns input or output on or off (input: the input scope, element 1; output: the output
    // scope, element 0).
    virtual AudioStatus enableIO(PropertyScope scope, std::uint32_t element, bool enabled) = 0;
    virtual AudioStatus setCurrentDevice(AudioDeviceID device) = 0;
    // The device side of the input element: its sample rate and channel count.
    virtual std::optional<AudioFormat> deviceInputFormat() const = 0;
    // The client side of the input element: the format the unit renders in.
    virtual AudioStatus setClientFormat(AudioFormat format) = 0;
    virtual AudioStatus setInputCallback(InputCallback callback) = 0;
    virtual AudioStatus setStoppedListener(StoppedListener listener) = 0;
    virtual AudioStatus initialize() = 0;
    virtual AudioStatus uninitialize() = 0;
    virtual AudioStatus start() = 0;
    virtual AudioStatus stop() = 0;
    // Renders the frames an input notification announced into `buffer`, whose frame length is
    // already set to them; only from within the input callback.
    virtual AudioStatus render(const RenderContext& context, PCMBuffer& buffer) = 0;
};

// The audio components: finds the hardware-abstraction output unit and makes an instance.
class AudioComponents {
public:
    virtual ~AudioComponents() = default;
    // Nothing when there is no such component or the instance cannot be made.
    virtual std::unique_ptr<AudioUnit> newHALOutputUnit() = 0;
};

AudioComponents& audioComponents();
void setAudioComponents(std::unique_ptr<AudioComponents> replacement);

} // namespace Platform
