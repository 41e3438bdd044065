/*
 * Draws a soft band or shadow of a capsule twice and bounds how far the two pictures' alpha may
 * differ. One layer is painted, blurred and, for the band, masked; the other is filled from a
 * table of alpha by depth inside the outline. Both layers share one area and pixel ratio, so
 * pixels compare index by index. A separate test pins the signed distance to the outline by
 * hand-worked points.
 */
#include "Pill/SoftCapsule.h"
#include "Ui/OffscreenLayer.h"

#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

namespace {

// Half the shorter side as radius makes the ends semicircles: 126 x 48 gives 24, and 48 x 48
// becomes a full circle.
QPainterPath capsulePath(const QRectF& rect) {
    QPainterPath path;
    const double radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

struct Difference {
    int largest = 0;
    double mean = 0;
};

// The loops and the divisor come from a, so a must not be empty and b must be at least as large.
Difference alphaDifference(const QImage& a, const QImage& b) {
    Difference found;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y)));
            found.largest = std::max(found.largest, d);
            sum += d;
        }
    found.mean = sum / (a.width() * a.height());
    return found;
}

// The closed forms draw what painting, blurring and masking drew: a band along the inside of
// the outline and a shadow, for wide and round capsules, at one and two pixels per point.
TEST(SoftCapsuleTest, TheClosedFormsDrawWhatTheBlurDrew) {
    struct Case {
        QSizeF size;
        double ratio;
        double width; // the band's depth; 0 for the shadow
        double sigma;
    };
    const Case cases[] = {{{126, 48}, 2, 7.8, 3.3},
                          {{126, 48}, 1, 2.7, 1.2},
                          {{48, 48}, 2, 4.0, 1.5},
                          {{126, 48}, 1, 0, 7.2},
                          {{48, 48}, 2, 0, 7.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.size.width() << "x" << c.size.height() << " at " << c.ratio << ", depth "
                     << c.width << ", blur " << c.sigma);
        const QRectF rect(QPointF(0, 0), c.size);
        // Three sigmas of margin give the blur room to fade out: a sigma of 7.2 adds 21.6 points
        // on each side.
        const QRectF area = rect.adjusted(-3 * c.sigma, -3 * c.sigma, 3 * c.sigma, 3 * c.sigma);
        const double pixel = 1 / c.ratio;
        OffscreenLayer blurred(area, c.ratio);
        OffscreenLayer closed(area, c.ratio);
        if (c.width > 0) {
            blurred.paint([&](QPainter& p) {
                QPen pen(Qt::black, c.width);
                pen.setJoinStyle(Qt::MiterJoin);
                // A pen straddles its path, so the path moves in by half the width. At 7.8 it runs
                // 3.9 inside, and the ink reaches from the outline to 7.8 deep.
                const double inset = c.width / 2;
                p.strokePath(capsulePath(rect.adjusted(inset, inset, -inset, -inset)), pen);
            });
            // The blur has to come before the mask, which then cuts off the spill and leaves the
            // band's outer edge sharp.
            blurred.blur(c.sigma);
            blurred.maskWith(capsulePath(rect));
            const auto profile = SoftCapsule::Profile<>::of(
                [&](double inside) {
                    return SoftCapsule::alpha255(
                        SoftCapsule::band(inside, c.width, c.sigma, pixel));
                },
                -pixel / 2, c.width + 4 * c.sigma, pixel);
            SoftCapsule::fill(closed, rect, profile,
                              [](std::uint8_t alpha, int, int) { return QRgb(alpha) << 24; });
        } else {
            blurred.paint([&](QPainter& p) { p.fillPath(capsulePath(rect), Qt::black); });
            blurred.blur(c.sigma);
            const auto profile = SoftCapsule::Profile<>::of(
                [&](double inside) {
                    return SoftCapsule::alpha255(SoftCapsule::below(inside / c.sigma));
                },
                -3 * c.sigma, 3 * c.sigma, pixel, std::uint8_t(255));
            SoftCapsule::fill(closed, rect, profile,
                              [](std::uint8_t alpha, int, int) { return QRgb(alpha) << 24; });
        }
        const Difference d = alphaDifference(blurred.image(), closed.image());
        // A box blur is only near a normal one, and the outline's edge is antialiased once
        // instead of twice: the shades differ by a few steps, never in kind.
        EXPECT_LE(d.largest, 32);
        EXPECT_LE(d.mean, c.width > 0 ? 2 : 6);
    }
}

TEST(SoftCapsuleTest, DistancesToTheOutline) {
    const QRectF wide(0, 0, 100, 40);
    EXPECT_DOUBLE_EQ(SoftCapsule::distance(wide, QPointF(50, 20)), -20) << "the middle";
    EXPECT_DOUBLE_EQ(SoftCapsule::distance(wide, QPointF(50, 0)), 0) << "the top edge";
    EXPECT_DOUBLE_EQ(SoftCapsule::distance(wide, QPointF(110, 20)), 10) << "past the round end";
    // The nearest end circle is centred at (20, 20), 30 away on both axes: about 42.43 less the
    // radius 20 is 22.43.
    EXPECT_NEAR(SoftCapsule::distance(wide, QPointF(-10, -10)), std::hypot(30, 30) - 20, 1e-9);
    const QRectF tall(0, 0, 20, 60);
    // The lower end is centred at (10, 50) with radius 10, so a point 15 below that centre lies 5
    // outside.
    EXPECT_DOUBLE_EQ(SoftCapsule::distance(tall, QPointF(10, 65)), 5);
}

} // namespace
