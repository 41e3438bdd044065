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

std::optional<OSStatus>
SimAudioComponents::deliver(const std::vector<std::vector<float>>& channels) {
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        if ((*it)->live && (*it)->started)
            return deliver(**it, channels);
    return std::nullopt;
}

std::optional<OSStatus>
SimAudioComponents::deliver(SimUnitRecord& unit, const std::vector<std::vector<float>>& channels) {
    if (!unit.live)
        return std::nullopt;
    return unit.live->deliver(channels);
}

bool SimAudioComponents::unplug() {
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        if ((*it)->live && (*it)->started) {
            (*it)->live->stopByItself();
            return true;
        }
    return false;
}

SimAudioUnit::SimAudioUnit(SimAudioComponents& owner, std::shared_ptr<SimUnitRecord> record)
    : owner(owner), record(std::move(record)) {
    this->record->live = this;
}

SimAudioUnit::~SimAudioUnit() {
    record->calls << "dispose";
    record->started = false;
    record->disposed = true;
    record->live = nullptr;
}

OSStatus SimAudioUnit::step(const QString& name, const QString& call) {
    record->calls << call;
    const auto failure = owner.failing.find(name);
    return failure == owner.failing.end() ? noErr : failure->second;
}

OSStatus SimAudioUnit::enableIO(PropertyScope scope, std::uint32_t element, bool enabled) {
    const bool input = scope == PropertyScope::input;
    return step(input ? "enableInput" : "disableOutput", QString("enableIO %1 %2 %3")
                                                             .arg(input ? "input" : "output")
                                                             .arg(element)
                                                             .arg(enabled ? "on" : "off"));
}

OSStatus SimAudioUnit::setCurrentDevice(AudioDeviceID device) {
    const OSStatus status = step("device", QString("device %1").arg(device));
    if (status != noErr)
        return status;
    if (!audioHardware().deviceUID(device))
        return badDeviceError;
    record->device = device;
    return noErr;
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
    return AudioFormat{*rate, std::accumulate(buffers->begin(), buffers->end(), 0U)};
}

OSStatus SimAudioUnit::setClientFormat(AudioFormat format) {
    return step("format", QString("format %1/%2").arg(format.sampleRate).arg(format.channels));
}

OSStatus SimAudioUnit::setInputCallback(InputCallback inputCallback) {
    const OSStatus status = step("callback", "callback");
    if (status == noErr)
        callback = std::move(inputCallback);
    return status;
}

OSStatus SimAudioUnit::initialize() {
    return step("initialize", "initialize");
}

OSStatus SimAudioUnit::uninitialize() {
    record->calls << "uninitialize";
    return noErr;
}

OSStatus SimAudioUnit::start() {
    record->calls << "start";
    OSStatus status = noErr;
    if (!owner.startStatuses.empty()) {
        status = owner.startStatuses.front();
        owner.startStatuses.pop_front();
    }
    record->started = status == noErr;
    return status;
}

OSStatus SimAudioUnit::setStoppedListener(StoppedListener listener) {
    stoppedListener = std::move(listener);
    return noErr;
}

void SimAudioUnit::stopByItself() {
    record->calls << "stopped by itself";
    record->started = false;
    if (stoppedListener)
        stoppedListener();
}

OSStatus SimAudioUnit::stop() {
    record->calls << "stop";
    record->started = false;
    return noErr;
}

OSStatus SimAudioUnit::render(const RenderContext& context, PCMBuffer& buffer) {
    if (owner.renderStatus != noErr)
        return owner.renderStatus;
    if (!pending || context.frames > buffer.frameCapacity())
        return invalidPropertyValueError;
    const auto channels = std::min<std::size_t>(pending->size(), buffer.format().channels);
    for (std::size_t c = 0; c < channels; ++c)
        std::copy_n((*pending)[c].begin(), context.frames, buffer.channel(c));
    return noErr;
}

OSStatus SimAudioUnit::deliver(const std::vector<std::vector<float>>& channels) {
    if (!callback || channels.empty())
        return noErr;
    pending = &channels;
    RenderContext context;
    context.frames = static_cast<std::uint32_t>(channels.front().size());
    context.sampleTime = sampleTime;
    sampleTime += context.frames;
    const OSStatus status = callback(context);
    pending = nullptr;
    return status;
}

} // namespace Platform::Sim
