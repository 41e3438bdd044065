/*
 * Plays WAV files held in memory, with a new server stream for each play. play() only sets the
 * stream up; the server then asks for data through onWrite, which copies out the samples piece by
 * piece and, after the last one, starts a drain whose end marks the sound finished. The caller's
 * thread and the loop's thread share the members, so the public methods take the main loop's lock,
 * which callbacks already run under. release() returns the sound to its idle state and comes
 * before each new play, on stop and on destruction.
 */
#include "Platform/Linux/PulseSoundPlayer.h"

#include "Platform/AudioFile.h"
#include "Platform/Linux/PulseContext.h"

#include <algorithm>

namespace Platform::Linux {

namespace {

PulseContext& pulse() {
    return PulseContext::shared();
}

// A sound in memory; each play is a playback stream that writes it out from the start and
// drains. Every member is used with the main loop locked.
class PulseSound : public Sound {
public:
    explicit PulseSound(WavAudio audio) : audio(std::move(audio)) {}
    ~PulseSound() override {
        // With the lock held no callback can be running on this sound, and after release() none is
        // left that points to it.
        PulseContext::Lock lock(pulse());
        release();
    }

    void setVolume(float value) override {
        PulseContext::Lock lock(pulse());
        // Takes effect at the next play(); a stream already playing keeps the level it was started
        // with.
        volume = std::clamp(value, 0.0F, 1.0F);
    }

    bool stop() override {
        PulseContext::Lock lock(pulse());
        // A stream stays allocated after its sound has drained, so its presence alone doesn't mean
        // it is playing.
        const bool wasPlaying = stream && !finished;
        release();
        return wasPlaying;
    }

    bool play() override {
        PulseContext::Lock lock(pulse());
        // Playing again cuts off the current play and starts from the beginning. It also lets go
        // of the old stream before context() may replace the connection.
        release();
        pa_context* context = pulse().context();
        if (!context)
            return false;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, audio.sampleRate,
                                  static_cast<std::uint8_t>(audio.channels)};
        stream = pa_stream_new(context, "Tavrin cue", &spec, nullptr);
        if (!stream)
            return false;
        written = 0;
        finished = false;
        pa_stream_set_write_callback(stream, onWrite, this);
        pa_cvolume levels;
        pa_cvolume_set(&levels, audio.channels, pa_sw_volume_from_linear(volume));
        if (pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, &levels,
                                       nullptr) < 0) {
            release();
            return false;
        }
        return true;
    }

private:
    static void onWrite(pa_stream* stream, std::size_t bytes, void* data) {
        auto* sound = static_cast<PulseSound*>(data);
        const std::size_t total = sound->audio.samples.size() * sizeof(float);
        // The server may ask for more than is left. With 4000 bytes in all and requests of 3000,
        // the first call writes 3000 and the second 1000, which brings written to the total and
        // starts the drain.
        const std::size_t count = std::min(bytes, total - sound->written);
        if (count > 0) {
            const auto* from = reinterpret_cast<const char*>(sound->audio.samples.data());
            pa_stream_write(stream, from + sound->written, count, nullptr, 0, PA_SEEK_RELATIVE);
            sound->written += count;
        }
        if (sound->written >= total && !sound->draining) {
            sound->draining = true;
            // Nothing is left to write, so further requests need no answer.
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            sound->drain = pa_stream_drain(stream, onDrained, sound);
        }
    }

    static void onDrained(pa_stream*, int, void* data) {
        auto* sound = static_cast<PulseSound*>(data);
        // The stream itself is kept until the next release(); only the drain's operation is let go
        // here.
        sound->finished = true;
        pa_operation_unref(sound->drain);
        sound->drain = nullptr;
    }

    // The server answers a drain cut short by the disconnect; cancelling it first keeps that
    // answer from reaching a sound that has moved on to a new stream, or is gone.
    void release() {
        if (drain) {
            pa_operation_cancel(drain);
            pa_operation_unref(drain);
            drain = nullptr;
        }
        if (!stream)
            return;
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
        draining = false;
    }

    WavAudio audio;
    float volume = 1;
    pa_stream* stream = nullptr;
    std::size_t written = 0;
    bool draining = false;
    pa_operation* drain = nullptr;
    bool finished = false;
};

} // namespace

std::unique_ptr<Sound> PulseSoundPlayer::soundFromFile(const QString& path) {
    auto audio = AudioFile::readWav(path);
    // The channel limit also keeps the count within the 8 bits play() casts it to. A file without
    // samples would have nothing to play.
    if (!audio || audio->channels > PA_CHANNELS_MAX || audio->samples.empty())
        return nullptr;
    return std::make_unique<PulseSound>(std::move(*audio));
}

} // namespace Platform::Linux
