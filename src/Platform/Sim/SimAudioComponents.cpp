/*
 * Simulates input audio units that log each step a test wants to check and answer with the
 * statuses it scripts. A unit shares its record with the SimAudioComponents that made it, which
 * keeps the record after the unit is gone and reaches the living unit through the record's raw
 * pointer. Audio goes from SimAudioComponents to the unit's deliver, then to the input callback,
 * which can call render to copy the samples out. Units hold a reference to their
 * SimAudioComponents, so it must outlive them.
 */
#include "Platform/Sim/SimAudioComponents.h"

#include <algorithm>
#include <numeric>

namespace Platform::Sim {

std::unique_ptr<AudioUnit> SimAudioComponents::newHALOutputUnit() {
    if (!available)
        return nullptr;
    auto record = std::make_shared<SimUnitRecord>();
    units.push_back(record);
    return std::make_unique<SimAudioUnit>(*this, record);
}

std::optional<AudioStatus>
SimAudioComponents::deliver(const std::vector<std::vector<float>>& channels) {
    // Walks from newest to oldest, so with an older unit running and a newer one stopped or
    // disposed, the older one gets the audio.
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        if ((*it)->live && (*it)->started)
            return deliver(**it, channels);
    return std::nullopt;
}

std::optional<AudioStatus>
SimAudioComponents::deliver(SimUnitRecord& unit, const std::vector<std::vector<float>>& channels) {
    // A disposed unit answers nothing, while a living unit without a callback answers
    // audioNoError.
    if (!unit.live)
        return std::nullopt;
    return unit.live->deliver(channels);
}

bool SimAudioComponents::unplug() {
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        if ((*it)->live && (*it)->started) {
            (*it)->live->stopByItself();
            // The stopped listener has run by now and may have made units, which can invalidate
            // the iterator, so the loop must end here.
            return true;
        }
    return false;
}

SimAudioUnit::SimAudioUnit(SimAudioComponents& owner, std::shared_ptr<SimUnitRecord> record)
    : owner(owner), record(std::move(record)) {
    // The parameter has the member's name and is already moved from, so only `this->record` still
    // points to the record.
    this->record->live = this;
}

SimAudioUnit::~SimAudioUnit() {
    record->calls << "dispose";
    record->started = false;
    record->disposed = true;
    // Without this, a later deliver or unplug would follow a pointer to a destroyed unit.
    record->live = nullptr;
}

// Logs `call` before looking up `name`, so a failing step is logged too. The entry in `failing`
// stays, and the step fails again until the test removes it.
AudioStatus SimAudioUnit::step(const QString& name, const QString& call) {
    record->calls << call;
    const auto failure = owner.failing.find(name);
    return failure == owner.failing.end() ? audioNoError : failure->second;
}

AudioStatus SimAudioUnit::enableIO(PropertyScope scope, std::uint32_t element, bool enabled) {
    const bool input = scope == PropertyScope::input;
    // For example, turning output element 0 off logs "enableIO output 0 off" and looks for a
    // failure under "disableOutput".
    return step(input ? "enableInput" : "disableOutput", QString("enableIO %1 %2 %3")
                                                             .arg(input ? "input" : "output")
                                                             .arg(element)
                                                             .arg(enabled ? "on" : "off"));
}

AudioStatus SimAudioUnit::setCurrentDevice(AudioDeviceID device) {
    const AudioStatus status = step("device", QString("device %1").arg(device));
    if (status != audioNoError)
        return status;
    // A device counts as present only if the hardware service gives its UID. On refusal the record
    // keeps the device it had.
    if (!audioHardware().deviceUID(device))
        return badDeviceError;
    record->device = device;
    return audioNoError;
}

std::optional<AudioFormat> SimAudioUnit::deviceInputFormat() const {
    if (owner.deviceFormat)
        return owner.deviceFormat;
    if (!record->device)
        return std::nullopt;
    const auto rate = audioHardware().nominalSampleRate(*record->device);
    const auto buffers = audioHardware().streamConfiguration(*record->device, PropertyScope::input);
    if (!rate || !buffers)
        return std::nullopt;
    // Adds up the channels of all input buffers: buffers of 1 and 2 channels give 3, and a device
    // without input gives a format with 0 channels.
    return AudioFormat{*rate, std::accumulate(buffers->begin(), buffers->end(), 0U)};
}

AudioStatus SimAudioUnit::setClientFormat(AudioFormat format) {
    return step("format", QString("format %1/%2").arg(format.sampleRate).arg(format.channels));
}

AudioStatus SimAudioUnit::setInputCallback(InputCallback inputCallback) {
    const AudioStatus status = step("callback", "callback");
    // When the step fails, an earlier callback stays in place.
    if (status == audioNoError)
        callback = std::move(inputCallback);
    return status;
}

AudioStatus SimAudioUnit::initialize() {
    return step("initialize", "initialize");
}

AudioStatus SimAudioUnit::uninitialize() {
    record->calls << "uninitialize";
    return audioNoError;
}

AudioStatus SimAudioUnit::start() {
    record->calls << "start";
    AudioStatus status = audioNoError;
    // The queue belongs to the owner, so starts of different units use up the same list. With one
    // error queued, the first start fails and the next succeeds.
    if (!owner.startStatuses.empty()) {
        status = owner.startStatuses.front();
        owner.startStatuses.pop_front();
    }
    record->started = status == audioNoError;
    return status;
}

AudioStatus SimAudioUnit::setStoppedListener(StoppedListener listener) {
    stoppedListener = std::move(listener);
    return audioNoError;
}

void SimAudioUnit::stopByItself() {
    record->calls << "stopped by itself";
    // Cleared before the listener runs, so a start made from inside the listener is not undone
    // afterwards.
    record->started = false;
    if (stoppedListener)
        stoppedListener();
}

AudioStatus SimAudioUnit::stop() {
    record->calls << "stop";
    record->started = false;
    return audioNoError;
}

AudioStatus SimAudioUnit::render(const RenderContext& context, PCMBuffer& buffer) {
    if (owner.renderStatus != audioNoError)
        return owner.renderStatus;
    // Samples exist only while deliver is running the callback; a render at another time is
    // refused.
    if (!pending || context.frames > buffer.frameCapacity())
        return invalidPropertyValueError;
    // Copies only the channels both sides have; further buffer channels are left untouched. Each
    // copied channel must hold at least `context.frames` samples.
    const auto channels = std::min<std::size_t>(pending->size(), buffer.format().channels);
    for (std::size_t c = 0; c < channels; ++c)
        std::copy_n((*pending)[c].begin(), context.frames, buffer.channel(c));
    return audioNoError;
}

AudioStatus SimAudioUnit::deliver(const std::vector<std::vector<float>>& channels) {
    if (!callback || channels.empty())
        return audioNoError;
    // Borrows the caller's data for the length of the callback only, hence the reset below.
    pending = &channels;
    RenderContext context;
    context.frames = static_cast<std::uint32_t>(channels.front().size());
    context.sampleTime = sampleTime;
    // The context already holds the chunk's start time, so two chunks of 512 frames are stamped 0
    // and 512. Time moves on even if the callback fails.
    sampleTime += context.frames;
    const AudioStatus status = callback(context);
    pending = nullptr;
    return status;
}

} // namespace Platform::Sim
