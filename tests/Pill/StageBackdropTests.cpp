#include "Pill/StageBackdrop.h"
#include "PillCanvas.h"

#include <gtest/gtest.h>

namespace {

QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}

void expectNear(const QColor& actual, const QColor& expected, int tolerance = 6) {
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << actual.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << actual.name().toStdString();
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << actual.name().toStdString();
}

PillCanvas drawn(StageBackdrop::Case backdrop, QSizeF size = {400, 150}) {
    PillCanvas canvas(size, 20);
    canvas.draw([&](QPainter& p) { StageBackdrop{backdrop}.view(p, QRectF(QPointF(0, 0), size)); });
    return canvas;
}

} // namespace

TEST(StageBackdrop, NamesIconsAndHelpTextsInPickerOrder) {
    const std::vector<std::tuple<StageBackdrop::Case, QString, QString, QString>> cases{
        {StageBackdrop::dark, "dark", "moon.fill", "Dark"},
        {StageBackdrop::light, "light", "sun.max.fill", "Light"},
        {StageBackdrop::colorful, "colorful", "photo.fill", "Colorful"},
    };
    ASSERT_EQ(StageBackdrop::all.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [backdrop, raw, symbol, help] = cases[i];
        EXPECT_EQ(StageBackdrop::all[i], backdrop);
        EXPECT_EQ(StageBackdrop{backdrop}.rawValue(), raw);
        EXPECT_EQ(StageBackdrop{backdrop}.symbol(), symbol);
        EXPECT_EQ(StageBackdrop{backdrop}.helpText(), help);
        EXPECT_EQ(StageBackdrop::fromRawValue(raw), StageBackdrop{backdrop});
    }
    EXPECT_EQ(StageBackdrop::fromRawValue("Dark"), std::nullopt);
}

TEST(StageBackdrop, PlainBackdropsRunFromTheTopLeftToTheBottomRight) {
    const PillCanvas dark = drawn(StageBackdrop::dark);
    expectNear(dark.at({0.5, 0.5}), rgb(0.22, 0.25, 0.36));
    expectNear(dark.at({399.5, 149.5}), rgb(0.12, 0.13, 0.19));
    const PillCanvas light = drawn(StageBackdrop::light);
    expectNear(light.at({0.5, 0.5}), rgb(0.93, 0.94, 0.97));
    expectNear(light.at({399.5, 149.5}), rgb(0.80, 0.84, 0.91));
    for (const PillCanvas* canvas : {&dark, &light}) {
        EXPECT_EQ(canvas->at({200, 75}).alpha(), 255);
        EXPECT_EQ(canvas->alphaAt({-1, 75}), 0) << "painted left of its rect";
        EXPECT_EQ(canvas->alphaAt({200, 151}), 0) << "painted below its rect";
    }
}

TEST(StageBackdrop, ColorfulLaysBlurredCirclesAndBarsOverTheSweep) {
    const QSizeF size(400, 150);
    const PillCanvas colorful = drawn(StageBackdrop::colorful, size);
    // Thirty bars 2 points wide and 22 apart, centred: the centre falls in the middle of a gap,
    // and a bar starts 11 points right of it.
    const QColor onBar = colorful.at({212, 5});
    const QColor besideBar = colorful.at({200, 5});
    EXPECT_GT(onBar.lightness(), besideBar.lightness() + 20);
    // The teal circle sits 120 points left of the centre and 30 down; the yellow one 140 right
    // and 30 up. Their centres take their own colours over the sweep's.
    const QColor teal = colorful.at({80, 105});
    EXPECT_GT(teal.green(), teal.red());
    const QColor yellow = colorful.at({342, 45});
    EXPECT_GT(yellow.green(), 170);
    EXPECT_GT(yellow.red(), yellow.blue() + 80);
    // The circles' blur stays on the stage.
    EXPECT_EQ(colorful.alphaAt({-5, 105}), 0);
    EXPECT_EQ(colorful.alphaAt({342, -5}), 0);
    // A second stage of the same size draws the same picture from the kept blur.
    EXPECT_EQ(drawn(StageBackdrop::colorful, size).image, colorful.image);
}
