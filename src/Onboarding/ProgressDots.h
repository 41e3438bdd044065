#pragma once

#include "Onboarding/Motion.h"
#include "Onboarding/OnboardingModel.h"

#include <QWidget>
#include <vector>

// The row of dots over the set-up pages, one for each page this user sees: the current step's dot
// wide and dark, the dots before it half faded, those after it faint. A change of step eases
// there over 0.22 s; a change in the number of pages shown takes effect at once.
class ProgressDots : public QWidget {
public:
    static constexpr double easeSeconds = 0.22;
    static constexpr double dotSize = 7;
    static constexpr double wideDot = 22;

    struct Dot {
        double width = dotSize;
        double opacity = 0.16;

        bool operator==(const Dot&) const = default;
    };
    // The dots at rest for `step` among the pages `shown`; a step not among them (a retired
    // step) has no wide dot.
    static std::vector<Dot> dotsFor(const std::vector<OnboardingModel::Step>& shown,
                                    OnboardingModel::Step step);

    explicit ProgressDots(const OnboardingModel& model, QWidget* parent = nullptr);

    // Moves to the model's step, easing from the dots shown now.
    void follow();
    const std::vector<Dot>& shown() const { return now; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const OnboardingModel& model;
    std::vector<Dot> from;
    std::vector<Dot> to;
    std::vector<Dot> now;
    Motion motion;
};
