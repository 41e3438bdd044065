#pragma once

#include "Onboarding/OnboardingModel.h"

#include <QStringList>

// "--onboardingpreview": the set-up window by itself on the step the arguments name, for 12 s
// or until its "--snapshot" is written. It fetches no model and registers no talk key.
namespace OnboardingPreview {

int run(const QStringList& arguments);
// The page a step word shows: the step itself, or the page set-up shows in place of a step it
// never asks here.
OnboardingModel::Step pageShown(OnboardingModel::Step step);
// The model states "--modelstate" shows.
const QStringList& modelStates();

} // namespace OnboardingPreview
