#pragma once

#include "Platform/AudioUnit.h"
#include "Runtime/Visibility.h"

#include <QStringList>
#include <deque>
#include <map>
#include <vector>

namespace Platform::Sim {

class SimAudioUnit;

// What happened to one simulated unit, kept after the unit is disposed.
struct SimUnitRecord {
    QStringList calls; // "enableIO input 1 on", "device 3", "initialize", "start", ...
    std::optional<AudioDeviceID> device;
    bool started = false;
    bool disposed = false;
    SimAudioUnit* live = nullptr;
};

// Input units a test drives: it scripts their failures and delivers audio as the input thread
// would. A unit's device side comes from the audio hardware service.
class TAVRIN_EXPORT SimAudioComponents : public AudioComponents {
public:
    std::unique_ptr<AudioUnit> newHALOutputUnit() override;

    // The next start() calls answer these statuses in turn, then success.
    std::deque<AudioStatus> startStatuses;
    // A property step ("enableInput", "disableOutput", "device", "format", "callback",
    // "initialize") that answers this status instead of succeeding.
    std::map<QString, AudioStatus> failing;
    // When set, the device side every unit reports, instead of the device's own.
    std::optional<AudioFormat> deviceFormat;
    bool available = true;
    AudioStatus renderStatus = audioNoError;

    // Every unit made, oldest first.
    std::vector<std::shared_ptr<SimUnitRecord>> units;

    // Delivers one chunk (one array per channel) to the newest started unit; answers the input
    // callback's status, or nothing when no unit is started.
    std::optional<AudioStatus> deliver(const std::vector<std::vector<float>>& channels);
    // Delivers to one unit, started or not (an abandoned unit still calls back).
    std::optional<AudioStatus> deliver(SimUnitRecord& unit,
                                       const std::vector<std::vector<float>>& channels);
    // The newest started unit stops as when its device is unplugged; whether one was running.
    bool unplug();
};

class SimAudioUnit : public AudioUnit {
public:
    SimAudioUnit(SimAudioComponents& owner, std::shared_ptr<SimUnitRecord> record);
    ~SimAudioUnit() override;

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

    AudioStatus deliver(const std::vector<std::vector<float>>& channels);
    void stopByItself();

private:
    AudioStatus step(const QString& name, const QString& call);

    SimAudioComponents& owner;
    std::shared_ptr<SimUnitRecord> record;
    InputCallback callback;
    StoppedListener stoppedListener;
    const std::vector<std::vector<float>>* pending = nullptr;
    double sampleTime = 0;
};

} // namespace Platform::Sim
