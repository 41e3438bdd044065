#pragma once

#include "Model/AppState.h"
#include "Onboarding/LivePill.h"

// The pill as a character: it acts out listening or thinking, never idle, in the calm or the
// glad look, 1.9 times its size in a 240 × 150 frame.
class TavrinAvatar : public LivePill {
    Q_OBJECT
public:
    static PillLook calm();
    static PillLook glad();
    // What the pill shows for a dictation phase and microphone level.
    static PillInput input(AppState::Phase phase, double level);

    TavrinAvatar(AppState::Phase phase, double level, bool happy, bool reduceMotion,
                 QWidget* parent = nullptr);
    void set(AppState::Phase phase, double level, bool happy);
};

// The welcome page's mascot: idle, level 0, happy.
TavrinAvatar* makeWelcomePill(bool reduceMotion, QWidget* parent = nullptr);
