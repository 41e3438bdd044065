#pragma once

#include <array>

// 3 x 3 colour matrices in row-major order (element 3i + j: row i, column j), as the web's
// filter effects define them on the luminance weights 0.213, 0.715 and 0.072.
namespace BeamColorMatrix {

using Matrix = std::array<double, 9>;
using Floats = std::array<float, 9>;

inline constexpr Floats identity{1, 0, 0, 0, 1, 0, 0, 0, 1};

Matrix hueRotate(double degrees);
Matrix saturate(double factor);
// A x B.
Matrix multiply(const Matrix& a, const Matrix& b);
// Turns the hue, then scales by the brightness, then sets the saturation.
Floats composed(double hueDegrees, double brightness, double saturation);

} // namespace BeamColorMatrix
