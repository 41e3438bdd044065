#pragma once

#include "Onboarding/OnboardingPage.h"

// The pages that ask for one thing and need no page type of their own: welcome, the retired
// privacy page, the microphone, the Dock question and the closing page.
namespace BasicSteps {

OnboardingPage* welcome(OnboardingModel& model, bool reduceMotion);
OnboardingPage* privacy(OnboardingModel& model);
OnboardingPage* microphone(OnboardingModel& model);
OnboardingPage* dock(OnboardingModel& model);
OnboardingPage* done(OnboardingModel& model, bool reduceMotion);

} // namespace BasicSteps
