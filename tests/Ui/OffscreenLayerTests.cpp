#include "PillCanvas.h"
#include "Ui/OffscreenLayer.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(OffscreenLayerBlur, SpreadsAnEdgeLikeAGaussianAndKeepsTheInk) {
    // Left half opaque: the blurred edge follows the normal distribution's tail.
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixelColor(x, y, QColor(255, 255, 255, 255));
    QImage blurred = image;
    blurImage(blurred, 6);
    auto alpha = [&](double x) {
        return qAlpha(blurred.pixel(int(x), 100)) / 255.0;
    };
    EXPECT_NEAR(alpha(99.5), 0.5, 0.05);
    EXPECT_NEAR(alpha(99.5 + 6), 0.1587, 0.04);
    EXPECT_NEAR(alpha(99.5 - 6), 0.8413, 0.04);
    EXPECT_EQ(alpha(99.5 + 30), 0);
    EXPECT_EQ(alpha(50), 1);
    double before = 0, after = 0;
    for (int x = 20; x < 180; ++x) {
        before += qAlpha(image.pixel(x, 100));
        after += qAlpha(blurred.pixel(x, 100));
    }
    EXPECT_NEAR(after, before, 255);
    // Away from the top and bottom, rows are blurred alike; toward them the ink fades out.
    EXPECT_EQ(blurred.pixel(103, 60), blurred.pixel(103, 140));
    EXPECT_LT(qAlpha(blurred.pixel(50, 0)), qAlpha(blurred.pixel(50, 100)));

    QImage untouched = image;
    blurImage(untouched, 0);
    EXPECT_EQ(untouched, image);
}

TEST(OffscreenLayerBlur, InkReachingTheImagesEdgeFadesThereAsIfTheEdgeWereNotThere) {
    // Beyond the image counts as transparent: an image filled to its edges blurs at its edges as
    // a half-plane does at its own edge, for a blur done at full and at half resolution.
    for (double sigma : {2.0, 6.0, 12.0}) {
        QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        blurImage(image, sigma);
        const auto tail = [sigma](double distance) {
            return 0.5 * std::erfc(-distance / sigma / std::sqrt(2.0));
        };
        for (int x : {0, 1, 3, 6}) {
            const double alpha = qAlpha(image.pixel(x, 60)) / 255.0;
            EXPECT_NEAR(alpha, tail(x + 0.5), 0.04) << "sigma " << sigma << " x " << x;
        }
        EXPECT_NEAR(qAlpha(image.pixel(0, 0)) / 255.0, tail(0.5) * tail(0.5), 0.04) << sigma;
        EXPECT_EQ(qAlpha(image.pixel(60, 60)), 255) << sigma;
    }
}

TEST(OffscreenLayerTest, AMaskCutsTheLayerWithAnAntialiasedEdge) {
    PillCanvas canvas({40, 40});
    canvas.draw([](QPainter& p) {
        OffscreenLayer layer(p, QRectF(0, 0, 40, 40));
        layer.paint([](QPainter& l) { l.fillRect(QRectF(0, 0, 40, 40), Qt::red); });
        QPainterPath circle;
        circle.addEllipse(QPointF(20, 20), 10.25, 10.25);
        layer.maskWith(circle);
        layer.drawInto(p);
    });
    EXPECT_EQ(canvas.alphaAt({20, 20}), 1);
    EXPECT_EQ(canvas.alphaAt({20, 9}), 0);
    const double edge = canvas.alphaAt({30.1, 20});
    EXPECT_GT(edge, 0.2);
    EXPECT_LT(edge, 0.8);
}

// Each row of a layer carries ink in its own few columns only, a staircase. Drawn smaller than
// its pixels, every step still shows: picked nearest, whole rows would be skipped, and words drawn
// in a layer would lose lines of their letters. Drawn one for one, the pixels are copied as they
// are, each step one whole pixel tall.
TEST(OffscreenLayerTest, EveryRowOfALayerShowsWhateverTheScale) {
    struct Case {
        double scale;
        double canvasRatio;
    };
    constexpr int rows = 40;
    constexpr int step = 3;
    for (const Case c : {Case{0.82, 1}, Case{0.969, 1}, Case{0.6, 1.5}, Case{1, 1}, Case{1, 2}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " on " << c.canvasRatio << "x");
        QImage canvas(int(std::ceil(rows * step * c.canvasRatio)),
                      int(std::ceil(rows * c.canvasRatio)), QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(c.canvasRatio);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.scale(c.scale, c.scale);
        const double ratio = std::max(OffscreenLayer::ratioFor(painter), 1.0);
        OffscreenLayer layer(painter, QRectF(0, 0, rows * step / ratio, rows / ratio));
        ASSERT_EQ(layer.image().size(), QSize(rows * step, rows));
        for (int y = 0; y < rows; ++y)
            for (int x = y * step; x < (y + 1) * step; ++x)
                layer.image().setPixel(x, y, qRgba(255, 255, 255, 255));
        layer.drawInto(painter);
        painter.end();
        // Canvas pixels per layer pixel.
        const double pixels = c.scale * c.canvasRatio / ratio;
        for (int y = 0; y < rows; ++y) {
            // The step's columns on the canvas, inset from their ends.
            const int left = int(std::ceil(y * step * pixels + 0.5));
            const int right = int(std::floor((y + 1) * step * pixels - 0.5));
            int strongest = 0;
            int inked = 0;
            for (int row = 0; row < canvas.height(); ++row) {
                int most = 0;
                for (int x = left; x <= right; ++x)
                    most = std::max(most, qAlpha(canvas.pixel(x, row)));
                strongest = std::max(strongest, most);
                inked += most > 0;
            }
            if (pixels == 1) {
                EXPECT_EQ(strongest, 255) << "step " << y;
                EXPECT_EQ(inked, 1) << "step " << y;
            } else {
                EXPECT_GT(strongest, 80) << "step " << y;
            }
        }
    }
}
