/*
 * Builds colour matrices for hue and saturation and chains them by multiplication. composed puts
 * the saturation on the left, so it acts on a colour after the hue and brightness, and narrows to
 * float only at the end.
 */
#include "Beam/BeamColorMatrix.h"

#include <cmath>

namespace BeamColorMatrix {

// Each row sums to 1 at every angle, so greys keep their value; 0 degrees gives the identity.
Matrix hueRotate(double degrees) {
    const double a = degrees * 3.141592653589793 / 180;
    const double c = std::cos(a), s = std::sin(a);
    return {0.213 + c * 0.787 - s * 0.213, 0.715 - c * 0.715 - s * 0.715,
            0.072 - c * 0.072 + s * 0.928, 0.213 - c * 0.213 + s * 0.143,
            0.715 + c * 0.285 + s * 0.140, 0.072 - c * 0.072 - s * 0.283,
            0.213 - c * 0.213 - s * 0.787, 0.715 - c * 0.715 + s * 0.715,
            0.072 + c * 0.928 + s * 0.072};
}

// A factor of 1 gives the identity; 0 makes the three rows equal, which turns every colour into
// the grey of its luminance.
Matrix saturate(double s) {
    return {0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s,
            0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s,
            0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s};
}

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    return out;
}

Floats composed(double hueDegrees, double brightness, double saturation) {
    Matrix h = hueRotate(hueDegrees);
    for (double& element : h)
        element *= brightness;
    const Matrix m = multiply(BeamColorMatrix::saturate(saturation), h);
    Floats out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = float(m[i]);
    return out;
}

} // namespace BeamColorMatrix
