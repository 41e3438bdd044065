/*
 * Finds a pill by boxing the pixels of a cell that differ from the background, then counts such
 * pixels in the column one in from each end of the box.
 */
#include "DrawnPill.h"

#include <cstdlib>

DrawnPill DrawnPill::in(const QImage& picture, const QRect& cell) {
    const QRgb background = picture.pixel(1, 1);
    // The channel differences are summed: 20 in each of three makes 60, still background; 61 is
    // ink.
    const auto inked = [&](int x, int y) {
        const QRgb p = picture.pixel(x, y);
        return std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                   std::abs(qBlue(p) - qBlue(background)) >
               60;
    };
    DrawnPill pill;
    const QRect inside = cell & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (inked(x, y))
                pill.bounds |= QRect(x, y, 1, 1);
    // In a box under 3 pixels wide the two inner columns would cross or fall outside, so both
    // heights stay 0.
    if (pill.bounds.width() < 3)
        return pill;
    for (int y = pill.bounds.top(); y <= pill.bounds.bottom(); ++y) {
        pill.leftEnd += inked(pill.bounds.left() + 1, y);
        pill.rightEnd += inked(pill.bounds.right() - 1, y);
    }
    return pill;
}
