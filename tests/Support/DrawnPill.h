#pragma once

#include <QImage>
#include <QRect>

// A pill as a scene's picture shows it in one cell: what stands out from the background (the
// picture's top-left pixel) and how tall it is one pixel in from each end. A whole pill has round
// ends of about one height; one cut off at a layer's edge ends in a tall flat cut.
struct DrawnPill {
    QRect bounds;
    int leftEnd = 0;
    int rightEnd = 0;

    static DrawnPill in(const QImage& picture, const QRect& cell);
    bool roundAtBothEnds() const { return rightEnd <= leftEnd + 6; }
};
