/*
 * Checks which image sizes are refused and the exact words of each refusal, where no value means
 * the image may be made.
 */
#include "Ui/ImageBounds.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// At most 16384 pixels a side and 512 MB at 4 bytes a pixel; fractions of a pixel are dropped,
// as the image is made.
TEST(ImageBounds, AnImageIsDrawnOnlyWithinTheSideAndTheMemoryLimits) {
    const double infinity = std::numeric_limits<double>::infinity();
    const char* large = " is too large: at most 16384 pixels a side and 512 MB an image";
    const struct {
        QSizeF pixels;
        std::optional<QString> refusal;
    } cases[] = {
        {{1, 1}, std::nullopt},
        {{16384, 8192}, std::nullopt},
        {{16384.9, 8192.9}, std::nullopt},
        {{8192, 16384}, std::nullopt},
        {{16385, 1}, QString("a frame of 16385 × 1 pixels") + large},
        {{1, 16385}, QString("a frame of 1 × 16385 pixels") + large},
        {{16384, 8193}, QString("a frame of 16384 × 8193 pixels") + large},
        {{120000, 40000}, QString("a frame of 120000 × 40000 pixels") + large},
        {{7.6e12, 8.2e12}, QString("a frame of 7.6e+12 × 8.2e+12 pixels") + large},
        {{infinity, 10}, QString("a frame of inf × 10 pixels") + large},
        {{0.5, 100}, QString("a frame of 0 × 100 pixels holds nothing to draw")},
        {{-3, 100}, QString("a frame of 0 × 100 pixels holds nothing to draw")},
    };
    for (const auto& row : cases)
        EXPECT_EQ(ImageBounds::refusal("a frame", row.pixels), row.refusal)
            << row.pixels.width() << " x " << row.pixels.height();
    // This check looks at the upper limits alone, so an empty size passes here though the full
    // refusal rejects it.
    EXPECT_EQ(ImageBounds::tooLarge("the window", {0, 0}), std::nullopt)
        << "a window is made at least as large as the system allows";
}

} // namespace
