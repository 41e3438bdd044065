#pragma once

#include "Onboarding/OnboardingPage.h"

#include <QString>

// The pages that ask for one thing and need no page type of their own: welcome, the retired
// privacy page, the microphone, the Dock question and the closing page.
namespace BasicSteps {

// Posted by the closing page's "Customize Now", its object the stored name of the settings tab
// the application opens.
inline const QString showSettingsNotification = QStringLiteral("CorvaneShowSettings");

OnboardingPage* welcome(OnboardingModel& model, bool reduceMotion);
OnboardingPage* privacy(OnboardingModel& model);
OnboardingPage* microphone(OnboardingModel& model);
OnboardingPage* dock(OnboardingModel& model);
OnboardingPage* done(OnboardingModel& model, bool reduceMotion);

} // namespace BasicSteps
