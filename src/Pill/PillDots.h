#pragma once

// The thinking dots inside the pill: how they arrive while the pill turns from the listening
// shape into the thinking shape.
namespace PillDots {

// The cubic ease in and out, clamped: 0 at or below 0, 1 at or above 1.
double ease(double x);

// The share of its offset from the box centre at which a blooming dot stands at arrival
// progress `p`, for a dot whose place lies `rho` (0 at the centre, 1 at the rim) out: dots
// further out start later, and every dot grows from 0.15 of its offset to its place.
double bloomScale(double p, double rho);

// The opacity factor of the web's lines at arrival progress `p`: under the bloom they wait
// until three quarters of the arrival, otherwise they fade in with p squared.
double lineFactor(double p, bool bloomIntro);

} // namespace PillDots
