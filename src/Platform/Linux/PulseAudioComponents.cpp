/*
 * Records mono float samples from a PulseAudio source behind an audio-unit interface. The caller
 * chooses a device, sets the format and a callback, then calls initialize and start, which opens a
 * record stream and waits for it to be ready. From then on PulseAudio's main-loop thread runs
 * onRead, which hands each fragment to the callback in chunks, and the callback fetches the
 * samples through render before it returns. The main loop's lock, which PulseAudio's callbacks run
 * under, guards the stream between that thread and start or stop.
 */
#include "Platform/Linux/PulseAudioComponents.h"

#include "Platform/Linux/PulseContext.h"

#include <algorithm>

namespace Platform::Linux {

namespace {

PulseContext& pulse() {
    return PulseContext::shared();
}

// 16000 * 4 / 40 is 1600 bytes, or 400 samples: a fortieth of a second at 16000 samples a second.
constexpr std::uint32_t fragmentBytes = 16000 * sizeof(float) / 40;

AudioStatus statusOf(pa_context* context) {
    // PulseAudio's error codes are positive and are passed on negated. No context counts as a
    // refused connection, and a failure for which the context holds no error becomes
    // unspecifiedError.
    const int error = context ? pa_context_errno(context) : PA_ERR_CONNECTIONREFUSED;
    return error ? -error : unspecifiedError;
}

} // namespace

std::unique_ptr<AudioUnit> PulseAudioComponents::newHALOutputUnit() {
    return std::make_unique<PulseInputUnit>();
}

PulseInputUnit::~PulseInputUnit() {
    // The stream's callbacks hold a bare pointer to this object, so they must be detached before
    // it goes.
    stop();
}

AudioStatus PulseInputUnit::enableIO(PropertyScope scope, std::uint32_t, bool enabled) {
    // A record stream only records: input on and output off are what it is already.
    const bool asIs = (scope == PropertyScope::input) == enabled;
    return asIs ? audioNoError : invalidPropertyValueError;
}

AudioStatus PulseInputUnit::setCurrentDevice(AudioDeviceID device) {
    const auto snapshot = pulse().snapshot();
    if (!snapshot)
        return statusOf(nullptr);
    const auto found = pulse().device(*snapshot, device);
    if (!found || !found->isSource)
        return badDeviceError;
    // The name is kept because start connects by it; a device chosen while a stream is open takes
    // effect at the next stream.
    source = found->name;
    hasDevice = true;
    return audioNoError;
}

std::optional<AudioFormat> PulseInputUnit::deviceInputFormat() const {
    if (!hasDevice)
        return std::nullopt;
    return AudioFormat{streamRate, 1};
}

AudioStatus PulseInputUnit::setClientFormat(AudioFormat format) {
    // Samples are passed on unconverted, so no format but the stream's own is accepted.
    if (format != AudioFormat{streamRate, 1})
        return invalidPropertyValueError;
    hasFormat = true;
    return audioNoError;
}

AudioStatus PulseInputUnit::setInputCallback(InputCallback inputCallback) {
    callback = std::move(inputCallback);
    return audioNoError;
}

AudioStatus PulseInputUnit::setStoppedListener(StoppedListener listener) {
    stoppedListener = std::move(listener);
    return audioNoError;
}

AudioStatus PulseInputUnit::initialize() {
    if (!hasDevice || !hasFormat || !callback)
        return uninitializedError;
    initialized = true;
    return audioNoError;
}

AudioStatus PulseInputUnit::uninitialize() {
    initialized = false;
    return audioNoError;
}

AudioStatus PulseInputUnit::start() {
    if (!initialized)
        return uninitializedError;
    PulseContext::Lock lock(pulse());
    // A stream that has failed stays here until stop releases it, so starting again after a
    // failure takes a stop first.
    if (stream)
        return audioNoError;
    pa_context* context = pulse().context();
    if (!context)
        return statusOf(nullptr);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(streamRate), 1};
    stream = pa_stream_new(context, "Tavrin dictation", &spec, nullptr);
    if (!stream)
        return statusOf(context);
    pa_stream_set_state_callback(stream, onState, this);
    pa_stream_set_read_callback(stream, onRead, this);
    pa_buffer_attr attributes{};
    // The largest value leaves the buffer's maximum to the server; fragsize asks for small,
    // regular deliveries.
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.fragsize = fragmentBytes;
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream, source.c_str(), &attributes, flags) < 0) {
        // Read before release, whose calls on the stream could change the context's error.
        const AudioStatus status = statusOf(context);
        release();
        return status;
    }
    for (;;) {
        const auto state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) {
            // Set only once the stream is ready, so a failure while connecting is reported by the
            // returned status and not through the stopped listener.
            running = true;
            return audioNoError;
        }
        if (!PA_STREAM_IS_GOOD(state)) {
            const AudioStatus status = statusOf(context);
            release();
            return status;
        }
        // Waiting gives up the lock so the main loop can run, and takes it back before returning.
        // onState signals each change; the state is read afresh because other signals can wake
        // this too.
        pa_threaded_mainloop_wait(pulse().mainLoop());
    }
}

AudioStatus PulseInputUnit::stop() {
    PulseContext::Lock lock(pulse());
    release();
    return audioNoError;
}

// With the main loop locked; no callback of the stream runs after this.
void PulseInputUnit::release() {
    running = false;
    if (!stream)
        return;
    // Detached before disconnecting, so a stop asked for by the caller does not reach the stopped
    // listener.
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

AudioStatus PulseInputUnit::render(const RenderContext& context, PCMBuffer& buffer) {
    // Samples can be had only from inside the input callback, while deliver has pending set; at
    // other times this fails.
    if (!pending || context.frames > buffer.frameCapacity())
        return invalidPropertyValueError;
    std::copy_n(pending, context.frames, buffer.channel(0));
    // The recording has one channel, which is repeated in every further channel of the buffer.
    for (std::uint32_t c = 1; c < buffer.format().channels; ++c)
        std::copy_n(pending, context.frames, buffer.channel(c));
    return audioNoError;
}

void PulseInputUnit::onState(pa_stream* stream, void* data) {
    auto* unit = static_cast<PulseInputUnit*>(data);
    // The stream may not move to another source, so an unplugged source, like a server that
    // went away, fails it.
    if (unit->running && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        // Cleared before the listener is called, so one failure is announced once.
        unit->running = false;
        if (unit->stoppedListener)
            unit->stoppedListener();
    }
    pulse().signal();
}

void PulseInputUnit::onRead(pa_stream* stream, std::size_t, void* data) {
    auto* unit = static_cast<PulseInputUnit*>(data);
    while (pa_stream_readable_size(stream) > 0) {
        const void* samples = nullptr;
        std::size_t bytes = 0;
        // Zero bytes means that nothing is queued, and then there is no fragment to drop.
        if (pa_stream_peek(stream, &samples, &bytes) < 0 || bytes == 0)
            return;
        // A hole (no data) is a gap in the recording, like a dropped chunk.
        if (samples)
            unit->deliver(static_cast<const float*>(samples),
                          static_cast<std::uint32_t>(bytes / sizeof(float)));
        // Needed after every successful peek, holes included, or the same fragment would come
        // back. The samples are valid only until this call, so delivery has to come first.
        pa_stream_drop(stream);
    }
}

void PulseInputUnit::deliver(const float* samples, std::uint32_t frames) {
    for (std::uint32_t done = 0; done < frames;) {
        // A fragment of largestChunk + 1 frames makes two callbacks, the second with a single
        // frame.
        const std::uint32_t piece = std::min(largestChunk, frames - done);
        RenderContext context;
        context.frames = piece;
        context.sampleTime = sampleTime;
        pending = samples + done;
        callback(context);
        pending = nullptr;
        // Counts delivered frames only: a hole does not advance it, and start and stop do not set
        // it back.
        sampleTime += piece;
        done += piece;
    }
}

} // namespace Platform::Linux
