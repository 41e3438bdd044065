#pragma once

#include "Beam/BeamSpec.h"

#include <vector>

// The easing curves and keyframe sampling the beams share; pure functions.
namespace BeamAnimation {

// The web's "ease": control points (0.25, 0.1) and (0.25, 1).
double cssEase(double x);
// The web's "ease-in-out": control points (0.42, 0) and (0.58, 1).
double cssEaseInOut(double x);

// The value of a table of [percent, value] rows at `phase` (a fraction of its cycle). Rows of
// fewer than two numbers are passed over.
double sampleKeyframes(const BeamSpec::Rows& table, double phase, bool easeInOut);

// The line beam's animated values at one moment.
struct LineFrameValues {
    double travelX = 0;
    double travelW = 0;
    double breathe = 0;
    double spike = 0;
    double spike2 = 0;
    double edgeFade = 0;

    bool operator==(const LineFrameValues&) const = default;
};

LineFrameValues lineFrameValues(const BeamSpec::KeyframeTables& tables, double time,
                                double duration);

} // namespace BeamAnimation
