#include "Dictation/SpeakerDucker.h"

#include "Platform/Log.h"
#include "Runtime/Scheduler.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using Platform::audioHardware;
using Platform::PropertyScope;

constexpr float duckFactor = 0.25F;
constexpr float audibleFloor = 0.02F;
constexpr float userChange = 0.02F;
constexpr float alreadyBack = 0.005F;
constexpr double duckSeconds = 0.15;
constexpr double restoreSeconds = 0.35;
constexpr double stepsPerSecond = 60;

struct PendingRestore {
    float volume;
    float ducked;
};

// The record's two numbers; nothing when either is missing or not a number.
std::optional<PendingRestore> pendingRecord(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap record = stored.toMap();
    const auto isNumber = [](const QVariant& v) {
        return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float ||
               v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int;
    };
    if (!isNumber(record.value("volume")) || !isNumber(record.value("ducked")))
        return std::nullopt;
    return PendingRestore{record.value("volume").toFloat(), record.value("ducked").toFloat()};
}

// A record that does not describe a real lowering (out of 0...1, or lowered above the volume it
// came from) is dropped unapplied: restoring from it could raise the speakers to a level the
// user never had.
bool plausible(const PendingRestore& record) {
    return std::isfinite(record.volume) && std::isfinite(record.ducked) && record.ducked >= 0 &&
           record.ducked <= record.volume && record.volume <= 1;
}

} // namespace

struct SpeakerDucker::Fade {
    Platform::AudioDeviceID device;
    float from;
    float to;
    int steps;
    double interval;
    std::function<void()> done;
    int next = 1;
    Platform::Scheduler::TimerId timer = 0;
};

SpeakerDucker::SpeakerDucker(std::shared_ptr<Platform::SettingsStore> defaults)
    : defaults(std::move(defaults)) {
    recoverPending();
}

SpeakerDucker::~SpeakerDucker() {
    cancelFade();
}

std::uint32_t SpeakerDucker::fourCC(const QString& code) {
    std::uint32_t value = 0;
    for (const char byte : code.toUtf8())
        value = (value << 8) | static_cast<unsigned char>(byte);
    return value;
}

std::optional<Platform::AudioDeviceID> SpeakerDucker::builtInSpeakers() {
    const auto output = audioHardware().defaultOutputDevice();
    if (!output || *output == 0 || !isSpeakers(*output))
        return std::nullopt;
    return output;
}

bool SpeakerDucker::isSpeakers(Platform::AudioDeviceID device) {
    const auto transport = audioHardware().transportType(device);
    if (transport != fourCC("bltn"))
        return false;
    const auto source = audioHardware().dataSource(device, PropertyScope::output);
    return !source || *source == fourCC("ispk");
}

std::optional<float> SpeakerDucker::volume(Platform::AudioDeviceID device) {
    return audioHardware().virtualMainVolume(device, PropertyScope::output);
}

bool SpeakerDucker::isMuted(Platform::AudioDeviceID device) {
    return audioHardware().mute(device, PropertyScope::output).value_or(false);
}

void SpeakerDucker::write(Platform::AudioDeviceID device, float volume) {
    audioHardware().setVirtualMainVolume(device, PropertyScope::output,
                                         std::clamp(volume, 0.0F, 1.0F));
}

void SpeakerDucker::duck() {
    std::optional<float> interrupted;
    if (restoringTo) {
        interrupted = restoringTo;
        cancelFade();
        restoringTo.reset();
    } else {
        recoverPending();
    }
    if (original)
        return;
    const auto speakers = builtInSpeakers();
    if (!speakers || isMuted(*speakers))
        return;
    const std::optional<float> base = interrupted ? interrupted : volume(*speakers);
    if (!base || !(*base > audibleFloor))
        return;
    device = speakers;
    original = base;
    ducked = *base * duckFactor;
    defaults->set(pendingRestoreKey,
                  QVariantMap{{"volume", double(*base)}, {"ducked", double(*ducked)}});
    cancelFade();
    fade(*speakers, volume(*speakers).value_or(*base), *ducked, duckSeconds, {});
}

void SpeakerDucker::restore() {
    bringBack(false);
}

void SpeakerDucker::restoreAtOnce() {
    if (restoringTo && fadeTask) {
        const auto speakers = fadeTask->device;
        const float target = *std::exchange(restoringTo, std::nullopt);
        cancelFade();
        write(speakers, target);
        defaults->remove(pendingRestoreKey);
        return;
    }
    bringBack(true);
}

void SpeakerDucker::bringBack(bool atOnce) {
    if (!device || !original || !ducked)
        return;
    cancelFade();
    const float expected = lastWritten.value_or(*ducked);
    const auto speakers = *device;
    const float target = *original;
    original.reset();
    ducked.reset();
    device.reset();
    lastWritten.reset();
    if (!isSpeakers(speakers))
        return;
    const auto current = volume(speakers);
    if (!current)
        return;
    if (std::abs(*current - expected) >= userChange) {
        defaults->remove(pendingRestoreKey);
        return;
    }
    if (atOnce) {
        write(speakers, target);
        defaults->remove(pendingRestoreKey);
        return;
    }
    restoringTo = target;
    fade(speakers, *current, target, restoreSeconds, [this] {
        restoringTo.reset();
        defaults->remove(pendingRestoreKey);
    });
}

void SpeakerDucker::recoverPending() {
    if (original)
        return;
    const QVariant stored = defaults->object(pendingRestoreKey);
    if (!stored.isValid())
        return;
    const auto record = pendingRecord(stored);
    if (!record)
        return;
    const auto speakers = builtInSpeakers();
    if (!speakers)
        return;
    const auto current = volume(*speakers);
    if (!current)
        return;
    defaults->remove(pendingRestoreKey);
    if (plausible(*record) && *current >= record->ducked - userChange &&
        *current < record->volume - alreadyBack) {
        write(*speakers, record->volume);
        Log::info("ducker: restored speaker volume after an unfinished dictation");
    }
}

void SpeakerDucker::fade(Platform::AudioDeviceID target, float from, float to, double over,
                         std::function<void()> done) {
    const int steps = std::max(1, static_cast<int>(over * stepsPerSecond));
    auto next =
        std::make_shared<Fade>(Fade{target, from, to, steps, over / steps, std::move(done)});
    fadeTask = next;
    next->timer = Platform::scheduler().after(0, [this, next] { step(next); });
}

// One step of the ease-out curve, then a sleep of one interval; after the last sleep the
// completion runs.
void SpeakerDucker::step(const std::shared_ptr<Fade>& fade) {
    if (fade != fadeTask)
        return;
    if (fade->next > fade->steps) {
        fadeTask.reset();
        if (fade->done)
            fade->done();
        return;
    }
    const double remaining = 1.0 - static_cast<double>(fade->next) / fade->steps;
    const double progress = 1.0 - remaining * remaining;
    const auto value = static_cast<float>(fade->from + (fade->to - fade->from) * progress);
    write(fade->device, value);
    lastWritten = value;
    ++fade->next;
    fade->timer = Platform::scheduler().after(fade->interval, [this, fade] { step(fade); });
}

void SpeakerDucker::cancelFade() {
    if (!fadeTask)
        return;
    Platform::scheduler().cancel(fadeTask->timer);
    fadeTask.reset();
}
