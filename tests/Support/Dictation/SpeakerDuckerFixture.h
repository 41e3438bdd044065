#pragma once

#include "Dictation/SpeakerDucker.h"
#include "Install.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "Runtime/VirtualScheduler.h"

#include <QVariantMap>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

inline constexpr Platform::AudioDeviceID speakerId = 2; // the simulated desktop's built-in speakers

// The virtual clock of a busy machine: every timer runs `lateness` seconds after it is due.
class LateScheduler : public Runtime::Sim::VirtualScheduler {
public:
    TimerId after(double seconds, std::function<void()> work) override {
        return VirtualScheduler::after(seconds + lateness, std::move(work));
    }
    double lateness = 0;
};

// The simulated desktop's audio, whose volume writes reach the speakers `writeDelay` seconds
// after they are made, in the order made, as the audio server's answer can lag behind a write.
class LateSpeakers : public Platform::Sim::SimAudioHardware {
public:
    Platform::AudioStatus setVirtualMainVolume(Platform::AudioDeviceID device,
                                               Platform::PropertyScope scope,
                                               float volume) override {
        if (writeDelay <= 0)
            return SimAudioHardware::setVirtualMainVolume(device, scope, volume);
        Runtime::scheduler().after(writeDelay, [this, device, scope, volume] {
            SimAudioHardware::setVirtualMainVolume(device, scope, volume);
        });
        return Platform::audioNoError;
    }
    double writeDelay = 0;
};

// The simulated desktop's speakers on the virtual clock, at 80 % to start with, and the settings
// where a ducker keeps its record of a volume to restore. On time unless a test makes the
// machine busy.
class SpeakerDuckerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        clock = install<LateScheduler>(Runtime::setScheduler);
        hardware = install<LateSpeakers>(Platform::setAudioHardware);
        defaults = std::make_shared<Platform::Sim::MemorySettingsStore>();
        setVolume(0.8F);
    }
    void TearDown() override {
        Platform::setAudioHardware(nullptr);
        Runtime::setScheduler(nullptr);
    }

    Platform::Sim::SimAudioDevice& speakers() { return *hardware->device(speakerId); }
    void setVolume(float volume) { speakers().outputVolume = volume; }
    float volume() { return speakers().outputVolume.value_or(-1); }
    std::size_t writes() const { return hardware->volumeWrites.size(); }
    QVariant record() const { return defaults->object(SpeakerDucker::pendingRestoreKey); }
    void storeRecord(const QVariant& volume, const QVariant& ducked) {
        defaults->set(SpeakerDucker::pendingRestoreKey,
                      QVariantMap{{"volume", volume}, {"ducked", ducked}});
    }

    LateScheduler* clock = nullptr;
    LateSpeakers* hardware = nullptr;
    std::shared_ptr<Platform::Sim::MemorySettingsStore> defaults;
};
