/*
 * Records a microphone into a buffer of 16 kHz mono samples. start() hands the work to a serial
 * queue, where the engine makes or reuses an audio unit, and waits for whichever answers first,
 * the queue or a watchdog timer. While the unit runs, its input callback renders each chunk,
 * converts it and appends it to the shared buffer, which stop() returns once the unit is halted.
 * Each start takes a new generation number, and sound from an older one is dropped. After a
 * time-out the next start leaves the stuck queue and engine behind and goes on with new ones.
 */
#include "Dictation/AudioRecorder.h"

#include "Dictation/Microphones.h"
#include "Platform/AudioConverter.h"
#include "Platform/AudioUnit.h"
#include "Platform/CaptureAccess.h"
#include "Platform/Log.h"
#include "Runtime/DispatchQueue.h"
#include "Runtime/Scheduler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <coroutine>
#include <mutex>

using Platform::AudioDeviceID;
using Platform::AudioFormat;
using Platform::AudioStatus;
using Platform::PCMBuffer;

namespace {

constexpr const char* queueLabel = "corvane.recorder";
// The most frames one callback can deliver: input() drops a larger chunk whole. drainConverter()
// sizes its output by it too.
constexpr std::uint32_t renderCapacity = 8192;
// makeUnit() caps the channels here, so a device with 32 is read as 8.
constexpr std::uint32_t mostChannels = 8;
// What recordings are converted to, whatever rate and channels the device has.
constexpr AudioFormat target{16000, 1};

[[noreturn]] void fail(AudioRecorder::StartError error) {
    throw AudioRecorder::StartFailure(error);
}

// No microphone to record from: said once in the log, as every failed start is.
[[noreturn]] void noMicrophone(const QString& why) {
    Log::info("no microphone found: " + why);
    fail(AudioRecorder::StartError::noInput);
}

// Closes the bracket that its callers open in the log text: "(" + status(-50) reads "(-50)".
QString status(AudioStatus value) {
    return QString::number(value) + ")";
}

// The shortest decimal that reads back as the same number, always with a fraction: 3 is "3.0".
QString shortestDecimal(double value) {
    char text[64];
    // The shortest form of a double fits well within 64 characters, so the error code isn't looked
    // at.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    QString result = QString::fromLatin1(text, end - text);
    // Infinity, NaN and exponent forms such as 1e+30 stay as they are.
    if (std::isfinite(value) && !result.contains('.') && !result.contains('e'))
        result += ".0";
    return result;
}

// -55 dBFS and below read 0, -15 dBFS and above read 1.
float levelOf(const float* samples, std::uint32_t count) {
    double sum = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    const double rms = std::sqrt(sum / count);
    // The floor keeps the logarithm finite for silence. An rms of 0.1 is -20 dB and gives (-20 +
    // 55) / 40 = 0.875.
    const double level = (20 * std::log10(std::max(rms, 0.0000001)) + 55) / 40;
    return static_cast<float>(std::clamp(level, 0.0, 1.0));
}

// Which of a start's two completions, the queue's or the watchdog's, counts.
struct Once {
    std::mutex lock;
    bool done = false;
    // Written only by the side that won settle(), before it has the caller resumed.
    std::exception_ptr error;
    Runtime::Scheduler::TimerId watchdog = 0;

    // True for the first call and false for later ones. Resuming a coroutine a second time would
    // be undefined, so both sides must ask here before they touch the caller.
    bool settle() {
        std::lock_guard guard(lock);
        return !std::exchange(done, true);
    }
};

} // namespace

// When set, stop() keeps the unit of a Bluetooth microphone as well.
std::atomic<bool> AudioRecorder::keepEngineForTest = false;

const char* AudioRecorder::StartFailure::what() const noexcept {
    switch (failure) {
    case StartError::noInput:
        return "no input device";
    case StartError::notResponding:
        return "the microphone did not respond";
    case StartError::switchFailed:
        return "the microphone could not be switched on";
    }
    return "microphone failure";
}

// What the input thread shares with the main thread: the recording and the generation of the
// newest start. Abandoned units keep it alive after the recorder is gone.
struct AudioRecorder::Shared {
    // Held for each access to the members below and released before a callback runs, so that a
    // callback may itself call samplesSoFar().
    std::mutex lock;
    std::vector<float> buffer;
    std::uint64_t generation = 0;
    // Shared pointers, so that the input thread can copy one under the lock and call it
    // afterwards, even if a new start has replaced it meanwhile.
    std::shared_ptr<const std::function<void(float)>> onLevel;
    std::shared_ptr<const std::function<void()>> onLost;
};

// The queue's side of the recorder: the unit and what goes with it. Written on the queue; the
// input callback reads it while the unit runs, and a unit is stopped before anything here is
// replaced.
struct AudioRecorder::Engine {
    explicit Engine(std::shared_ptr<Shared> shared) : shared(std::move(shared)) {}
    // The unit goes first: until it is stopped its input callback may still be rendering into
    // the buffer and converter that go with it.
    ~Engine() { disposeUnit(); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void startUnit(AudioDeviceID device, bool bluetooth, std::uint64_t startGeneration);
    // With release the unit is disposed of as well; otherwise it stays for the next start on the
    // same device.
    void stopUnit(bool release);
    void disposeUnit();
    void makeUnit(AudioDeviceID device);
    AudioStatus input(const Platform::RenderContext& context);
    void handle(const PCMBuffer& chunk);
    void drainConverter();
    void stoppedByItself();

    std::shared_ptr<Shared> shared;
    std::unique_ptr<Platform::AudioUnit> unit;
    // The device the unit was made for; startUnit() reuses the unit only while this matches.
    std::optional<AudioDeviceID> unitDevice;
    bool unitIsBluetooth = false;
    std::optional<AudioFormat> deviceFormat;
    std::optional<PCMBuffer> renderBuffer;
    std::unique_ptr<Platform::AudioConverter> converter;
    // The generation of the start the unit captures for; chunks of any other are dropped.
    std::atomic<std::uint64_t> generation = 0;
};

void AudioRecorder::Engine::startUnit(AudioDeviceID device, bool bluetooth,
                                      std::uint64_t startGeneration) {
    {
        std::lock_guard guard(shared->lock);
        // A start already overtaken by a newer one must not clear the newer one's recording.
        if (shared->generation == startGeneration)
            shared->buffer.clear();
    }
    if (!unit || unitDevice != device) {
        disposeUnit();
        makeUnit(device);
        unitIsBluetooth = bluetooth;
    }
    // Set before the unit starts, because the input callback compares it with the shared
    // generation: with the old number the first chunks would be dropped.
    generation = startGeneration;
    if (unit->start() == Platform::audioNoError)
        return;
    // A failed start gets one more try on a new unit, whether the first was reused or just made.
    disposeUnit();
    makeUnit(device);
    unitIsBluetooth = bluetooth;
    generation = startGeneration;
    const AudioStatus second = unit->start();
    if (second == Platform::audioNoError)
        return;
    // Dropped so that the next startUnit() makes a new unit instead of reusing the one that
    // failed.
    disposeUnit();
    Log::info("couldn't start the microphone (" + status(second));
    fail(StartError::switchFailed);
}

void AudioRecorder::Engine::stopUnit(bool release) {
    // The unit is stopped before the converter is drained, so that no input callback is using the
    // converter at the same time.
    if (unit)
        unit->stop();
    drainConverter();
    if (release)
        disposeUnit();
}

// Does nothing without a unit, so callers needn't check. The render buffer goes last, since the
// input callback writes into it until the unit has stopped.
void AudioRecorder::Engine::disposeUnit() {
    if (!unit)
        return;
    unit->stop();
    unit->uninitialize();
    unit.reset();
    unitDevice.reset();
    renderBuffer.reset();
}

// Sets the unit up in locals and moves them into the members only when each step has worked. A
// failure throws and leaves the engine without a unit, as the callers have disposed of the old
// one.
void AudioRecorder::Engine::makeUnit(AudioDeviceID device) {
    using Platform::PropertyScope;
    auto fresh = Platform::audioComponents().newHALOutputUnit();
    if (!fresh)
        noMicrophone("the audio system has no input unit");
    // On a HAL unit element 1 is the input side and element 0 the output side. Each step runs only
    // if the one before it worked, so result keeps the first failure.
    AudioStatus result = fresh->enableIO(PropertyScope::input, 1, true);
    if (result == Platform::audioNoError)
        result = fresh->enableIO(PropertyScope::output, 0, false);
    if (result == Platform::audioNoError)
        result = fresh->setCurrentDevice(device);
    if (result != Platform::audioNoError) {
        Log::info("couldn't choose the microphone (" + status(result));
        fail(StartError::switchFailed);
    }
    const auto side = fresh->deviceInputFormat();
    // The negated comparison also refuses a sample rate that is NaN.
    if (!side || !(side->sampleRate > 0) || side->channels == 0)
        noMicrophone("the input gives no sound format");
    // Keeps the device's own sample rate; reaching the target rate is left to the converter.
    const AudioFormat format{side->sampleRate, std::min(side->channels, mostChannels)};
    auto freshConverter = Platform::AudioConverter::make(format, target);
    auto freshBuffer = PCMBuffer::make(format, renderCapacity);
    if (!freshConverter || !freshBuffer)
        noMicrophone("the input's sound format can't be read");
    result = fresh->setClientFormat(format);
    // This callback and the listener below hold a bare pointer to the engine, so the unit must not
    // outlive it; the destructor disposes of the unit first.
    if (result == Platform::audioNoError)
        result = fresh->setInputCallback(
            [this](const Platform::RenderContext& context) { return input(context); });
    if (result == Platform::audioNoError)
        result = fresh->setStoppedListener([this] { stoppedByItself(); });
    if (result == Platform::audioNoError)
        result = fresh->initialize();
    if (result != Platform::audioNoError) {
        Log::info("couldn't set up the microphone (" + status(result));
        fail(StartError::switchFailed);
    }
    unit = std::move(fresh);
    unitDevice = device;
    deviceFormat = format;
    renderBuffer = std::move(freshBuffer);
    converter = std::move(freshConverter);
}

AudioStatus AudioRecorder::Engine::input(const Platform::RenderContext& context) {
    // A chunk too large for the buffer is dropped without reporting an error.
    if (!unit || !renderBuffer || context.frames > renderBuffer->frameCapacity())
        return Platform::audioNoError;
    renderBuffer->setFrameLength(context.frames);
    const AudioStatus result = unit->render(context, *renderBuffer);
    if (result != Platform::audioNoError)
        return result;
    handle(*renderBuffer);
    return Platform::audioNoError;
}

void AudioRecorder::Engine::handle(const PCMBuffer& chunk) {
    if (!converter)
        return;
    // Room for the chunk at the target rate and one frame for rounding: 512 frames at 48000 Hz
    // give 170.7 + 1, cut to 171.
    const auto capacity = static_cast<std::uint32_t>(
        target.sampleRate / chunk.format().sampleRate * chunk.frameLength() + 1);
    auto output = PCMBuffer::make(target, capacity);
    if (!output)
        return;
    bool handedOver = false;
    const auto converted = converter->convert(
        *output, [&](std::uint32_t, Platform::AudioConverter::InputStatus& inputStatus) {
            using Input = Platform::AudioConverter::InputStatus;
            // The converter may ask again within one call. It gets the chunk once and then
            // noDataNow, which, unlike endOfStream, leaves the stream open for the next chunk.
            if (handedOver) {
                inputStatus = Input::noDataNow;
                return static_cast<const PCMBuffer*>(nullptr);
            }
            handedOver = true;
            inputStatus = Input::haveData;
            return &chunk;
        });
    // A short chunk may yield no frames yet, and levelOf() would then divide by 0.
    if (converted == Platform::AudioConverter::OutputStatus::error || output->frameLength() == 0)
        return;
    const float* samples = output->channel(0);
    const std::uint32_t count = output->frameLength();
    std::shared_ptr<const std::function<void(float)>> onLevel;
    {
        // Check and append share one lock, so that start() can't raise the generation between them
        // and get old sound into the new recording.
        std::lock_guard guard(shared->lock);
        if (generation != shared->generation)
            return;
        shared->buffer.insert(shared->buffer.end(), samples, samples + count);
        onLevel = shared->onLevel;
    }
    // Runs on the thread that delivered the sound, so a slow callback holds up the input.
    if (onLevel)
        (*onLevel)(levelOf(samples, count));
}

// The resampler holds back the last few milliseconds until the stream ends; they belong to this
// recording, and left in the converter they would open the next one.
void AudioRecorder::Engine::drainConverter() {
    if (!converter)
        return;
    auto output = PCMBuffer::make(target, renderCapacity);
    const auto ended = [](std::uint32_t, Platform::AudioConverter::InputStatus& inputStatus) {
        inputStatus = Platform::AudioConverter::InputStatus::endOfStream;
        return static_cast<const PCMBuffer*>(nullptr);
    };
    // Repeats until the converter reports no more data, since the rest may not fit one output
    // buffer.
    while (output &&
           converter->convert(*output, ended) == Platform::AudioConverter::OutputStatus::haveData) {
        std::lock_guard guard(shared->lock);
        if (generation == shared->generation)
            shared->buffer.insert(shared->buffer.end(), output->channel(0),
                                  output->channel(0) + output->frameLength());
    }
    // After the end of a stream the converter takes no more input until it is reset, and a kept
    // unit goes on using this one.
    converter->reset();
}

// Only the unit of the newest start reports the loss; one left from an earlier start stays silent.
void AudioRecorder::Engine::stoppedByItself() {
    std::shared_ptr<const std::function<void()>> onLost;
    {
        std::lock_guard guard(shared->lock);
        if (generation != shared->generation)
            return;
        onLost = shared->onLost;
    }
    if (onLost)
        (*onLost)();
}

AudioRecorder::AudioRecorder()
    : queue(Runtime::makeSerialQueue(queueLabel)), shared(std::make_shared<Shared>()) {
    engine = std::make_shared<Engine>(shared);
}

AudioRecorder::~AudioRecorder() {
    // The queue goes first: ending it waits for work in progress, which still uses the engine.
    queue.reset();
    engine.reset();
}

// The old unit and queue are never touched again: a start stuck inside the audio system may
// still return, and then stops and disposes its late unit on the old queue. They are kept for
// the life of the process, since a queue cannot be destroyed while its work never ends.
void AudioRecorder::abandonEngine() {
    using Abandoned = std::pair<std::unique_ptr<Runtime::DispatchQueue>, std::shared_ptr<Engine>>;
    // Allocated and never deleted, so that no destructor waits on a stuck queue at exit either.
    static auto* abandoned = new std::vector<Abandoned>();
    abandoned->emplace_back(std::move(queue), std::move(engine));
    queue = Runtime::makeSerialQueue(queueLabel);
    // The new engine writes to the same shared state. Late sound from the old one is dropped once
    // start() raises the generation.
    engine = std::make_shared<Engine>(shared);
}

Task<void> AudioRecorder::start(std::optional<AudioDeviceID> device, double timeout) {
    // The last start timed out and may still block its queue, where a new job would wait behind
    // it.
    if (wedged) {
        abandonEngine();
        wedged = false;
    }
    if (!device) {
        const auto systemDefault = Microphones::resolve(QString());
        if (!systemDefault)
            noMicrophone("no input device");
        device = systemDefault->id;
    }
    // A device missing from the list counts as not Bluetooth, and stop() then keeps its unit.
    bool bluetooth = false;
    for (const auto& listed : Microphones::all())
        if (listed.id == *device) {
            bluetooth = listed.isBluetooth;
            break;
        }
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(shared->lock);
        // Takes effect at once: a unit still running for an earlier start has its chunks dropped
        // from here on, even before the queue reaches this start.
        generation = ++shared->generation;
        // The callbacks are copied, so a later change to onLevel or onLost counts only from the
        // next start.
        shared->onLevel =
            onLevel ? std::make_shared<const std::function<void(float)>>(onLevel) : nullptr;
        shared->onLost = onLost ? std::make_shared<const std::function<void()>>(onLost) : nullptr;
    }
    auto once = std::make_shared<Once>();
    // A named awaiter: GCC 12 destroys a temporary's captures twice across the suspension.
    Handover race([&](std::coroutine_handle<> caller) {
        // The job holds its own reference to the engine, because the recorder may have abandoned
        // it before startUnit() returns.
        queue->async([unitSide = engine, once, caller, chosen = *device, bluetooth, generation] {
            std::exception_ptr error;
            try {
                unitSide->startUnit(chosen, bluetooth, generation);
            } catch (...) {
                // Carried over in Once and thrown again in start(), where the caller can catch it.
                error = std::current_exception();
            }
            // The watchdog has answered already and the caller has moved on, so a unit that
            // started late is stopped and released here.
            if (!once->settle()) {
                if (!error)
                    unitSide->stopUnit(true);
                return;
            }
            once->error = error;
            // Resuming from the scheduler keeps the caller's code off the queue, where the sync()
            // in stop() would wait on itself.
            Runtime::scheduler().post([once, caller] {
                Runtime::scheduler().cancel(once->watchdog);
                caller.resume();
            });
        });
        once->watchdog = Runtime::scheduler().after(timeout, [this, once, caller, timeout] {
            if (!once->settle())
                return;
            // From here on the queue counts as blocked: stop() leaves it alone and the next
            // start() replaces it.
            wedged = true;
            Log::info("microphone didn't respond within " + shortestDecimal(timeout) +
                      " s; starting over with a fresh unit");
            once->error = std::make_exception_ptr(StartFailure(StartError::notResponding));
            caller.resume();
        });
    });
    co_await race;
    if (once->error)
        std::rethrow_exception(once->error);
    // Reached only after a start that worked.
    running = true;
}

std::vector<float> AudioRecorder::stop() {
    // sync() waits until the unit has stopped and the converter is drained, so the copy below
    // includes the last milliseconds. On a wedged queue it would wait as long as the stuck start
    // does.
    if (running && !wedged)
        queue->sync([unitSide = engine] {
            unitSide->stopUnit(unitSide->unitIsBluetooth && !keepEngineForTest);
        });
    running = false;
    std::lock_guard guard(shared->lock);
    // A copy: the buffer itself stays until the next start clears it, so a second call returns the
    // same samples.
    return shared->buffer;
}

std::vector<float> AudioRecorder::samplesSoFar() {
    std::lock_guard guard(shared->lock);
    return shared->buffer;
}

Task<bool> AudioRecorder::requestPermission() {
    // Shared, so that the flag lives as long as the answer's callback does. It is stored before
    // the resume is posted, so the load below sees the answer.
    auto granted = std::make_shared<std::atomic<bool>>(false);
    Handover answer([granted](std::coroutine_handle<> caller) {
        Platform::captureAccess().requestAccess([granted, caller](bool answered) {
            granted->store(answered);
            // Whatever thread the answer comes on, the coroutine goes on from the scheduler.
            Runtime::scheduler().post([caller] { caller.resume(); });
        });
    });
    co_await answer;
    co_return granted->load();
}
