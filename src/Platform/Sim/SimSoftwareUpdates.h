#pragma once

#include "Platform/SoftwareUpdates.h"

namespace Platform::Sim {

// An update framework whose findings a test delivers by calling the delegate it was given.
class SimSoftwareUpdates : public SoftwareUpdates {
public:
    bool isPresent = true;
    Delegate* delegate = nullptr;
    int controllers = 0;
    bool updaterStarted = false;
    int checks = 0;

    bool present() const override { return isPresent; }
    void makeController(Delegate* newDelegate, bool startUpdater) override {
        ++controllers;
        delegate = newDelegate;
        updaterStarted = startUpdater;
    }
    void checkForUpdates() override { ++checks; }
};

} // namespace Platform::Sim
