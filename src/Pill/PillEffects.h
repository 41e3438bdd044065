#pragma once

// The inner effects drawn inside the pill.
namespace PillEffectsLayer {

// How far inside a W x H capsule the square of half side `halfSide` centred at (dx, dy) from
// the pill's centre lies: the smallest clearance of its four corners, positive only when every
// corner is strictly inside. The pixels effect draws a cell only where this is positive.
double cellClearance(double dx, double dy, double halfSide, double width, double height);

} // namespace PillEffectsLayer
