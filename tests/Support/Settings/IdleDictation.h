#pragma once

#include "Model/AppState.h"
#include "Settings/SettingsModel.h"

// The settings window's view of dictation with nothing behind it: a state of its own, and keys
// applied or suspended without effect.
class IdleDictation : public SettingsModel::Dictation {
public:
    AppState& state() override { return appState; }
    void applyHotkey() override {}
    void suspendHotkey() override {}
    void refreshIfTrustChanged() override {}
    AppState appState;
};
