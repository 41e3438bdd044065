/*
 * Turns the model's shown pages and current step into a row of dot sizes and opacities, and paints
 * it centred. `follow` compares the new resting row with the last one, then either jumps to it or
 * starts an easing that rewrites `now`, the row `paintEvent` reads.
 */
#include "Onboarding/ProgressDots.h"

#include "Onboarding/OnboardingTheme.h"

#include <QPainter>
#include <algorithm>

std::vector<ProgressDots::Dot>
ProgressDots::dotsFor(const std::vector<OnboardingModel::Step>& shown, OnboardingModel::Step step) {
    // The third of four pages gives opacities 0.45, 0.45, 1 and 0.16. A step that isn't found
    // leaves `at` at 0, so the whole row is faint.
    const auto found = std::find(shown.begin(), shown.end(), step);
    const int at = found == shown.end() ? 0 : int(found - shown.begin());
    std::vector<Dot> dots(shown.size());
    for (int i = 0; i < int(dots.size()); ++i) {
        if (found != shown.end() && i == at)
            dots[std::size_t(i)] = {wideDot, 1};
        else
            dots[std::size_t(i)] = {dotSize, i < at ? 0.45 : 0.16};
    }
    return dots;
}

ProgressDots::ProgressDots(const OnboardingModel& model, QWidget* parent)
    : QWidget(parent), model(model), to(dotsFor(model.shownSteps(), model.step())), now(to),
      motion(easeSeconds, Motion::Curve::easeOut) {
    // Room for every page of the order; the row is centred in it.
    const double dots = double(OnboardingModel::steps.size());
    // One wide dot, the others small, and a gap of one dot's size between neighbours: five pages
    // would take 22 + 28 + 28 = 78.
    setFixedSize(int(wideDot + (dots - 1) * dotSize + (dots - 1) * dotSize), int(dotSize));
}

void ProgressDots::follow() {
    const std::vector<Dot> target = dotsFor(model.shownSteps(), model.step());
    if (target == to)
        return;
    // The easing pairs dots by index, so it can't run between rows of different lengths. The
    // running one is finished before the vectors it indexes are replaced.
    if (target.size() != to.size()) {
        motion.finish();
        to = now = target;
        update();
        return;
    }
    // Starting from the dots as drawn keeps a change in mid-easing from jumping.
    from = now;
    to = target;
    motion.start([this](double e) {
        for (std::size_t i = 0; i < now.size(); ++i)
            now[i] = e >= 1 ? to[i]
                            : Dot{from[i].width + (to[i].width - from[i].width) * e,
                                  from[i].opacity + (to[i].opacity - from[i].opacity) * e};
        update();
    });
}

void ProgressDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    double total = dotSize * double(now.size() - 1);
    for (const Dot& dot : now)
        total += dot.width;
    double x = (width() - total) / 2;
    for (const Dot& dot : now) {
        QColor color = OnboardingTheme::ink();
        color.setAlphaF(float(dot.opacity));
        p.setBrush(color);
        p.drawRoundedRect(QRectF(x, 0, dot.width, dotSize), dotSize / 2, dotSize / 2);
        x += dot.width + dotSize;
    }
}
