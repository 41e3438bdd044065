/*
 * Gives ducking tests a simulated output device, a virtual clock and an in-memory store, and reads
 * back what was done to them. The helpers set the device's volume directly, count the volume
 * writes the hardware logged, and read or plant the restore record. SetUp installs the hardware
 * before it sets the volume, which needs the device to exist.
 */
#pragma once

#include "Dictation/SpeakerDucker.h"
#include "Install.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "Runtime/VirtualScheduler.h"

#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

inline constexpr Platform::AudioDeviceID speakerId = 2; // the simulated desktop's built-in speakers

// The simulated desktop's speakers on the virtual clock, at 80 % to start with, and the settings
// where a ducker keeps its record of a volume to restore.
class SpeakerDuckerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        clock = install<Platform::Sim::VirtualScheduler>(Platform::setScheduler);
        hardware = install<Platform::Sim::SimAudioHardware>(Platform::setAudioHardware);
        defaults = std::make_shared<Platform::Sim::MemorySettingsStore>();
        setVolume(0.8F);
    }
    void TearDown() override {
        Platform::setAudioHardware(nullptr);
        Platform::setScheduler(nullptr);
    }

    Platform::Sim::SimAudioDevice& speakers() { return *hardware->device(speakerId); }
    void setVolume(float volume) { speakers().outputVolume = volume; }
    // -1 lies outside the volume range, so a device without a volume fails a comparison with any
    // real level.
    float volume() { return speakers().outputVolume.value_or(-1); }
    std::size_t writes() const { return hardware->volumeWrites.size(); }
    QVariant record() const { return defaults->object(SpeakerDucker::pendingRestoreKey); }
    // Takes variants, so a test can plant values that are not numbers.
    void storeRecord(const QVariant& volume, const QVariant& ducked) {
        defaults->set(SpeakerDucker::pendingRestoreKey,
                      QVariantMap{{"volume", volume}, {"ducked", ducked}});
    }

    Platform::Sim::VirtualScheduler* clock = nullptr;
    Platform::Sim::SimAudioHardware* hardware = nullptr;
    std::shared_ptr<Platform::Sim::MemorySettingsStore> defaults;
};
