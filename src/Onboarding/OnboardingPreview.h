#pragma once

#include <QStringList>

// "--onboardingpreview": the set-up window by itself on the step the arguments name, for 12 s
// or until its "--snapshot" is written. It fetches no model and registers no talk key.
namespace OnboardingPreview {

int run(const QStringList& arguments);

} // namespace OnboardingPreview
