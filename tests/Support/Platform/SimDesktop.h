#pragma once

#include "Install.h"
#include "LogLines.h"
#include "Platform/Log.h"
#include "Platform/Sim/SimAccessibility.h"
#include "Platform/Sim/SimBundleInfo.h"
#include "Platform/Sim/SimClipboard.h"
#include "Platform/Sim/SimHotKeys.h"
#include "Platform/Sim/SimKeyEvents.h"
#include "Platform/Sim/SimWorkspace.h"
#include "Runtime/VirtualScheduler.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

// Process ids for the simulated desktop's applications. Linux gives no process an id of 2^22 or
// more, so none is ever the test program's own, which Tavrin neither reads nor pastes into.
namespace SimPid {
inline constexpr pid_t app = (1 << 22) + 4242;
inline constexpr pid_t secondApp = (1 << 22) + 5151;
inline constexpr pid_t thirdApp = (1 << 22) + 6161;
} // namespace SimPid

// A fresh simulated desktop for each test: clock, keys, hot keys, Accessibility, the clipboard
// and the primary selection, the application in front and the desktop files. Accessibility messages
// spend their answer time on the clock.
class SimDesktop : public ::testing::Test {
public:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        ax = install<Platform::Sim::SimAccessibility>(Platform::setAccessibility);
        ax->elapse = [this](double seconds) {
            clock->advance(seconds);
        };
        keys = install<Platform::Sim::SimKeyEvents>(Platform::setKeyEvents);
        hotKeys = install<Platform::Sim::SimHotKeys>(Platform::setHotKeys);
        board = install<Platform::Sim::SimClipboard>(Platform::setClipboard);
        selection = install<Platform::Sim::SimClipboard>(Platform::setPrimarySelection);
        workspace = install<Platform::Sim::SimWorkspace>(Platform::setWorkspace);
        bundles = install<Platform::Sim::SimBundleInfo>(Platform::setBundleInfo);
        logStart = logMark();
    }
    void TearDown() override {
        Platform::setBundleInfo(nullptr);
        Platform::setWorkspace(nullptr);
        Platform::setPrimarySelection(nullptr);
        Platform::setClipboard(nullptr);
        Platform::setHotKeys(nullptr);
        Platform::setKeyEvents(nullptr);
        Platform::setAccessibility(nullptr);
        Runtime::setScheduler(nullptr);
    }

    // The lines logged since the test began, without their time stamps.
    QStringList logged() { return loggedSince(logStart); }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
    Platform::Sim::SimAccessibility* ax = nullptr;
    Platform::Sim::SimKeyEvents* keys = nullptr;
    Platform::Sim::SimHotKeys* hotKeys = nullptr;
    Platform::Sim::SimClipboard* board = nullptr;
    Platform::Sim::SimClipboard* selection = nullptr;
    Platform::Sim::SimWorkspace* workspace = nullptr;
    Platform::Sim::SimBundleInfo* bundles = nullptr;
    qint64 logStart = 0;
};
