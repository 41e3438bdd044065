/*
 * Shows a pill acting out a stage moment on a dark rounded background. The constructor wraps the
 * moment in an input function that LivePill is given along with the look; setLook() later changes
 * the look alone, and the moment plays on.
 */
#include "Onboarding/LookStage.h"

#include "Onboarding/OnboardingTheme.h"
#include "Orb/OrbEngine.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double cornerRadius = 14;
constexpr double stillAt = 1.5;

} // namespace

LookStage::LookStage(const PillLook& look, StageMoment moment, double height, double scale,
                     bool reduceMotion, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(int(height));
    setMinimumWidth(200);
    // The time of creation is captured as the moment's start, so it plays from its beginning
    // rather than from wherever the clock stands.
    const double start = OrbClock::animationTime();
    std::function<PillInput(double)> input = [moment, start](double t) {
        return moment.input(t, start);
    };
    // Ignores the time it is given, so the pose is the same whenever it is asked for.
    if (reduceMotion)
        input = [moment](double) {
            return moment.input(stillAt, 0);
        };
    pill = new LivePill(input, look, scale, reduceMotion ? std::optional(stillAt) : std::nullopt,
                        this);
    setAccessibleName({});
    setFocusPolicy(Qt::NoFocus);
}

void LookStage::setLook(const PillLook& look) {
    pill->setLook(look);
}

// No layout holds the pill, so it is stretched over the stage by hand.
void LookStage::resizeEvent(QResizeEvent*) {
    pill->setGeometry(rect());
}

void LookStage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    p.fillPath(shape, OnboardingTheme::dark());
    p.setPen(QPen(OnboardingTheme::edge(), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}
