/*
 * Counts the pixels that differ between two images over the first one's width and height, so the
 * second must be at least as large.
 */
#pragma once

#include <QImage>
#include <cstdlib>

// Pixels whose colour differs by more than `tolerance` in any channel.
inline int differing(const QImage& a, const QImage& b, int tolerance = 8) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // At tolerance 8 a step of 8 passes and 9 counts, once however many channels differ.
            if (std::abs(qRed(p) - qRed(q)) > tolerance ||
                std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance ||
                std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++count;
        }
    return count;
}
