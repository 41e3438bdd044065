/*
 * Runs a timed animation as a chain of one-shot scheduler timers. step() works out progress from
 * the clock, not from a count of frames, so late frames shorten nothing and stretch nothing; it
 * then passes on the eased value and books the next step until the time is up.
 */
#include "Onboarding/Motion.h"

#include <QEasingCurve>
#include <QPointF>
#include <algorithm>
#include <utility>

namespace {

QEasingCurve bezier(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace

double Motion::eased(Curve curve, double progress) {
    // The standard timing curves: quick then settling, or slow at both ends.
    static const QEasingCurve easeOut = bezier(0, 0, 0.58, 1);
    static const QEasingCurve easeInOut = bezier(0.42, 0, 0.58, 1);
    // A late last step overshoots: 0.54 s into a 0.45 s run gives 1.2, which counts as 1.
    const double p = std::clamp(progress, 0.0, 1.0);
    if (p >= 1)
        return 1;
    return (curve == Curve::easeOut ? easeOut : easeInOut).valueForProgress(p);
}

Motion::Motion(double seconds, Curve curve, QObject* parent)
    : QObject(parent), seconds(seconds), curve(curve) {}

Motion::~Motion() {
    if (timer)
        Runtime::scheduler().cancel(*timer);
}

// A run still under way is dropped without its `done` being called.
void Motion::start(std::function<void(double)> onFrame, std::function<void()> onDone) {
    if (timer)
        Runtime::scheduler().cancel(*timer);
    timer.reset();
    frame = std::move(onFrame);
    done = std::move(onDone);
    began = Runtime::scheduler().now();
    step();
}

void Motion::finish() {
    if (!timer)
        return;
    Runtime::scheduler().cancel(*timer);
    began = Runtime::scheduler().now() - seconds;
    step();
}

void Motion::step() {
    timer.reset();
    const double elapsed = Runtime::scheduler().now() - began;
    // With no duration the first step is also the last, so `done` runs inside start().
    const double progress = seconds > 0 ? elapsed / seconds : 1;
    if (frame)
        frame(eased(curve, progress));
    if (progress < 1) {
        timer = Runtime::scheduler().after(frameInterval, [this] { step(); });
        return;
    }
    // `done` may delete this motion's owner, and this motion with it.
    if (auto finished = std::exchange(done, nullptr))
        finished();
}
