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
// How far a volume read back may be from the one written: the audio server keeps volumes in
// steps of 1/65536.
constexpr float readBack = 0.00005F;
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
    double over;
    double started;
    std::function<void()> done;
    // The target is written; only the fade's last interval is left.
    bool finished = false;
    Runtime::Scheduler::TimerId timer = 0;
};

SpeakerDucker::SpeakerDucker(std::shared_ptr<Platform::SettingsStore> defaults)
    : defaults(std::move(defaults)) {
    recoverPending();
}

SpeakerDucker::~SpeakerDucker() {
    cancelFade();
}

std::optional<Platform::AudioDeviceID> SpeakerDucker::builtInSpeakers() {
    const auto output = audioHardware().defaultOutputDevice();
    if (!output || *output == 0 || !isSpeakers(*output))
        return std::nullopt;
    return output;
}

bool SpeakerDucker::isSpeakers(Platform::AudioDeviceID device) {
    const auto transport = audioHardware().transportType(device);
    if (transport != Platform::TransportType::builtIn)
        return false;
    const auto source = audioHardware().dataSource(device, PropertyScope::output);
    return !source || *source == Platform::DataSource::internalSpeaker;
}

std::optional<float> SpeakerDucker::volume(Platform::AudioDeviceID device) {
    return audioHardware().virtualMainVolume(device, PropertyScope::output);
}

bool SpeakerDucker::isMuted(Platform::AudioDeviceID device) {
    return audioHardware().mute(device, PropertyScope::output).value_or(false);
}

void SpeakerDucker::write(Platform::AudioDeviceID speakers, float volume) {
    const float clamped = std::clamp(volume, 0.0F, 1.0F);
    audioHardware().setVirtualMainVolume(speakers, PropertyScope::output, clamped);
    ours.push_back(clamped);
}

// Takes a volume read from the speakers. One of our own writes means the ones before it have
// arrived and the ones after it are still on their way; any other volume was set by someone
// else, and it is now the only one the speakers can read back. True for one of ours. A volume
// written more than once is taken for its oldest write still on its way: a later one would
// give up the writes in between while they may still be read back.
bool SpeakerDucker::settle(float read) {
    const auto match = std::find_if(ours.begin(), ours.end(),
                                    [read](float own) { return std::abs(own - read) <= readBack; });
    if (match == ours.end()) {
        ours = {read};
        return false;
    }
    ours.erase(ours.begin(), match);
    return true;
}

// The volume the speakers are at, or the one our writes still on their way will leave them at.
std::optional<float> SpeakerDucker::readVolume(Platform::AudioDeviceID speakers) {
    const auto read = volume(speakers);
    if (!read)
        return std::nullopt;
    settle(*read);
    return ours.back();
}

void SpeakerDucker::duck() {
    std::optional<float> interrupted;
    if (restoringTo) {
        // A volume the user set since the fade back's last step stands, as that fade's next step
        // would have found: the dictation lowers from it and brings it back.
        if (!fadeTask || !keepsUsersVolume(*fadeTask))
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
    const std::optional<float> current = readVolume(*speakers);
    const std::optional<float> base = interrupted ? interrupted : current;
    if (!base || !(*base > audibleFloor))
        return;
    device = speakers;
    original = base;
    ducked = *base * duckFactor;
    defaults->set(pendingRestoreKey,
                  QVariantMap{{"volume", double(*base)}, {"ducked", double(*ducked)}});
    cancelFade();
    fade(*speakers, current.value_or(*base), *ducked, duckSeconds, {});
}

void SpeakerDucker::restore() {
    bringBack(false);
}

void SpeakerDucker::restoreAtOnce() {
    if (restoringTo && fadeTask) {
        const auto speakers = fadeTask->device;
        const float target = *std::exchange(restoringTo, std::nullopt);
        const bool theirs = keepsUsersVolume(*fadeTask);
        cancelFade();
        if (!theirs)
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
    const auto read = volume(speakers);
    if (!read)
        return;
    // Only a volume we did not write is the user's: a read may still show one of the fade's
    // earlier steps, its later ones not having arrived yet.
    if (!settle(*read) && std::abs(*read - expected) >= userChange) {
        defaults->remove(pendingRestoreKey);
        return;
    }
    if (atOnce) {
        write(speakers, target);
        defaults->remove(pendingRestoreKey);
        return;
    }
    restoringTo = target;
    fade(speakers, ours.back(), target, restoreSeconds, [this] {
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
    const auto current = readVolume(*speakers);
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
    auto& clock = Runtime::scheduler();
    auto next =
        std::make_shared<Fade>(Fade{target, from, to, steps, over, clock.now(), std::move(done)});
    fadeTask = next;
    next->timer = clock.after(0, [this, next] { step(next); });
}

// Writes the step of the ease-out curve whose interval has begun by the clock, so a timer that
// runs late skips the steps it missed rather than stretching the fade, and the last step writes
// the target itself. The completion runs at the fade's end, one interval after the last step.
void SpeakerDucker::step(const std::shared_ptr<Fade>& fade) {
    if (fade != fadeTask)
        return;
    if (keepsUsersVolume(*fade)) {
        yieldToUser();
        return;
    }
    if (fade->finished) {
        fadeTask.reset();
        if (fade->done)
            fade->done();
        return;
    }
    auto& clock = Runtime::scheduler();
    const double interval = fade->over / fade->steps;
    // The margin keeps a timer that runs at a step's very start in that step.
    const double begun = (clock.now() - fade->started) / interval + 1e-6;
    const int index = std::min(fade->steps, static_cast<int>(std::floor(begun)) + 1);
    fade->finished = index == fade->steps;
    float value = fade->to;
    if (!fade->finished) {
        const double remaining = 1.0 - static_cast<double>(index) / fade->steps;
        const double progress = 1.0 - remaining * remaining;
        value = static_cast<float>(fade->from + (fade->to - fade->from) * progress);
    }
    write(fade->device, value);
    lastWritten = value;
    const double due = fade->started + (fade->finished ? fade->over : index * interval);
    fade->timer = clock.after(due - clock.now(), [this, fade] { step(fade); });
}

// Whether someone else has set the speakers' volume since the fade's last write: a volume none
// of our writes can explain, as far from the last one as a change the user makes while ducked.
// Where our writes reach the speakers late, those still on their way would land over it, so it
// is then written once more after them.
bool SpeakerDucker::keepsUsersVolume(const Fade& fade) {
    const auto read = volume(fade.device);
    if (!read)
        return false;
    const float expected = lastWritten.value_or(fade.from);
    // The fade reads before each write: beyond the volume last read and the write made since,
    // a write is one the last read did not show yet.
    const bool late = ours.size() > 2;
    if (settle(*read) || std::abs(*read - expected) < userChange)
        return false;
    if (late)
        write(fade.device, *read);
    return true;
}

// The user's volume stands: the fade stops, and there is nothing left to bring back, whether the
// speakers were going down or coming back.
void SpeakerDucker::yieldToUser() {
    cancelFade();
    restoringTo.reset();
    original.reset();
    ducked.reset();
    device.reset();
    lastWritten.reset();
    defaults->remove(pendingRestoreKey);
}

void SpeakerDucker::cancelFade() {
    if (!fadeTask)
        return;
    Runtime::scheduler().cancel(fadeTask->timer);
    fadeTask.reset();
}
