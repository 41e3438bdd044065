/*
 * Swaps the sound hardware and the lid for simulated ones around each test, clearing the hardware
 * first so that a test starts from the inputs it adds itself.
 */
#pragma once

#include "Install.h"
#include "Platform/Sim/SimAudioAccess.h"
#include "Platform/Sim/SimAudioHardware.h"

#include <QString>
#include <cstdint>
#include <gtest/gtest.h>

// Input devices on the simulated sound system, and a lid that reads open until a test closes it.
class SimMicrophones : public ::testing::Test {
protected:
    void SetUp() override {
        hardware = install<Platform::Sim::SimAudioHardware>(Platform::setAudioHardware);
        hardware->clear();
        lid = install<Platform::Sim::SimClamshell>(Platform::setClamshell);
    }
    void TearDown() override {
        Platform::setAudioHardware(nullptr);
        Platform::setClamshell(nullptr);
    }

    // The uid is derived from the id, so id 7 becomes "uid-7" and two inputs with different ids
    // never share a uid, even when their names are equal.
    void addInput(Platform::AudioDeviceID id, const QString& name, std::uint32_t transport) {
        hardware->add({.id = id,
                       .uid = QString("uid-%1").arg(id),
                       .name = name,
                       .transport = transport,
                       .inputChannels = {1}});
    }

    Platform::Sim::SimAudioHardware* hardware = nullptr;
    Platform::Sim::SimClamshell* lid = nullptr;
};
