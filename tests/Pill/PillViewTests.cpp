/*
 * Drives PillView through chosen phases, looks and clock times, then examines either the PillFrame
 * that step returns or the image that render and paint produce. Most tests start from viewIn,
 * which shows a listening pill and switches its phase at clock 1, so every time in the tables
 * counts from there. Views given a frozen time are stepped or rendered at that same time, while
 * the presence tests leave it out and step frame by frame to let the animation run. Where a test
 * needs both the frame's numbers and its picture, it builds two identical views and uses one for
 * each.
 */
#include "Pill/PillView.h"
#include "PillLooks.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using Phase = AppState::Phase;
using Kind = PillLayerKind;

// Device pixels per point. The 420 x 100 panel therefore renders as 840 x 200 pixels, and its
// centre (210, 50) is pixel (420, 100).
constexpr double ratio = 2;
const QSizeF panel(420, 100);

// A pill that was shown listening at clock 0 and changed to `phase` at clock 1.
PillView viewIn(Phase phase, const PillLook& look, bool latched = false, double level = 0.4,
                std::optional<double> frozenAt = std::nullopt) {
    PillInput input;
    input.phase = Phase::listening;
    input.presented = true;
    input.latched = latched;
    input.level = level;
    // The view must be built while the phase is still listening. Setting the new phase first would
    // leave setInput no change to time, and the morph and hold tests depend on that change
    // happening at clock 1.
    PillView view(input, look, frozenAt);
    input.phase = phase;
    if (phase == Phase::failed)
        input.errorMessage = QStringLiteral("No microphone");
    if (phase == Phase::unlocked)
        input.celebrating = Milestone{1000, QStringLiteral("1,000 words")};
    view.setInput(input, 1);
    return view;
}

std::vector<Kind> kinds(const PillFrame& frame) {
    std::vector<Kind> out;
    for (const auto& layer : frame.layers)
        out.push_back(layer.kind);
    return out;
}

// One row of the table: which phase and look, at what clock time, and the layers expected in the
// order the frame lists them, each with its opacity.
struct LayerCase {
    const char* name;
    Phase phase;
    PillLook look;
    double t;
    bool latched;
    std::vector<PillFrameLayer> layers;
};

TEST(PillFrameLayers, OrderConditionsAndOpacitiesPerPhase) {
    const auto solid = PillFinish::solid;
    const auto marsh = PillFinish::marshmallow;
    // Time 5 lies well past the morph, which ends at 1.78. Time 1.1 falls in the hold before it
    // starts at 1.18, and 1.5 is half a second into the celebration. The galaxy row's opacity
    // comes to 0.6 * 0.35 + 0.3 = 0.51.
    const std::vector<LayerCase> cases{
        {"failed alone: the icon, no glow, no effects",
         Phase::failed,
         lookOf(PillColor::mint, solid, {PillEffect::comet}),
         5,
         false,
         {{Kind::surface, 1}, {Kind::content, 1}}},
        {"thinking after the morph: surface, depth, dots and slot",
         Phase::transcribing,
         lookOf(PillColor::mint, marsh, {PillEffect::face}, FaceShape::tavrin),
         5,
         false,
         {{Kind::surface, 1}, {Kind::depth, 1}, {Kind::dots, 1}, {Kind::content, 1}}},
        {"hold window: still live, glow at full colour, hands-free dot",
         Phase::transcribing,
         lookOf(PillColor::mint, solid, {PillEffect::comet}),
         1.1,
         true,
         {{Kind::surface, 1},
          {Kind::glow, 1},
          {Kind::effects, 1},
          {Kind::dots, 1},
          {Kind::handsFreeDot, 1}}},
        {"listening on clear glass: the voice light only",
         Phase::listening,
         lookOf(PillColor::glass, std::nullopt),
         5,
         false,
         {{Kind::voiceLight, 1}}},
        {"galaxy under glass: the star field at body x (0.6 tint + 0.3)",
         Phase::listening,
         lookOf(PillColor::galaxy, PillFinish::glass),
         5,
         false,
         {{Kind::galaxySurface, 0.6 * 0.35 + 0.3}, {Kind::glow, 1}}},
        {"compact marshmallow latched: the ring",
         Phase::listening,
         lookOf(PillColor::mint, marsh, {PillEffect::face}, FaceShape::tavrin),
         5,
         true,
         {{Kind::surface, 1}, {Kind::depth, 1}, {Kind::effects, 1}, {Kind::handsFreeRing, 1}}},
        {"compact pixels latched: no mark, no body, no ring glow",
         Phase::listening,
         lookOf(PillColor::mint, solid, {PillEffect::pixels}),
         5,
         true,
         {{Kind::surface, 0}, {Kind::effects, 1}}},
        {"text mode listening with a face: the face in the slot, the words, the dot",
         Phase::listening,
         lookOf(PillColor::mint, solid, {PillEffect::face}, FaceShape::pill, true),
         5,
         true,
         {{Kind::surface, 1},
          {Kind::glow, 1},
          {Kind::slottedEffects, 1},
          {Kind::content, 1},
          {Kind::handsFreeDot, 1}}},
        {"unlocked: live glow, words and the burst on top",
         Phase::unlocked,
         lookOf(PillColor::mint, solid),
         1.5,
         false,
         {{Kind::surface, 1}, {Kind::glow, 1}, {Kind::content, 1}, {Kind::sparkles, 1}}},
    };
    for (const auto& c : cases) {
        PillView view = viewIn(c.phase, c.look, c.latched, 0.4, c.t);
        const PillFrame frame = view.step(c.t);
        // Must stop the test on a mismatch, because the loop below indexes the frame's layers by
        // the expected count.
        ASSERT_EQ(kinds(frame).size(), c.layers.size()) << c.name;
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            EXPECT_EQ(frame.layers[i].kind, c.layers[i].kind) << c.name << " layer " << i;
            // The text fades in with the pill's width, so its opacity is checked elsewhere.
            if (c.layers[i].kind != Kind::content) {
                EXPECT_NEAR(frame.layers[i].opacity, c.layers[i].opacity, 1e-9)
                    << c.name << " layer " << i;
            }
        }
    }
}

TEST(PillFrameLayers, LiveLayersFadeWithTheMorphAndVanishAfterIt) {
    const PillLook look = lookOf(PillColor::mint, PillFinish::solid, {PillEffect::core});
    // The morph starts 0.18 s after the change at clock 1 and lasts 0.6 s.
    struct Step {
        double t;
        double p;
        double glow;
        double effects;
    };
    // Halfway, at p = 0.5, the glow is 1 - 0.9 = 0.1, while the effects would be 1 - 1.1 = -0.1
    // and are held at 0. At a quarter they are 0.55 and 0.45. The last step lies beyond the
    // morph's end, where p stays at 1.
    for (const Step& s :
         {Step{1.18 + 0.3, 0.5, 1 - 1.8 * 0.5, 0},
          Step{1.18 + 0.15, 0.25, 1 - 1.8 * 0.25, 1 - 2.2 * 0.25}, Step{1.18 + 0.7, 1, 0, 0}}) {
        PillView view = viewIn(Phase::transcribing, look, false, 0.4, s.t);
        const PillFrame frame = view.step(s.t);
        EXPECT_NEAR(frame.p, s.p, 1e-9) << s.t;
        EXPECT_NEAR(frame.opacityOf(Kind::glow), s.glow, 1e-9) << s.t;
        EXPECT_NEAR(frame.opacityOf(Kind::effects), s.effects, 1e-9) << s.t;
        // A finished morph must drop the glow layer altogether, not keep it at opacity 0.
        EXPECT_EQ(frame.has(Kind::glow), s.p < 1) << s.t;
    }
}

TEST(PillFramePresence, HidingPillShrinksDropsAndFadesFasterThanItShrinks) {
    // The same presence of 0.5 is used in both directions, because the flag picks different
    // figures: a hiding pill has scale 0.9 and drop 4, an arriving one 0.91 and 0.5 * 12 * 1.2 =
    // 7.2.
    const auto hiding = pillPresence(0.5, false, 1);
    EXPECT_DOUBLE_EQ(hiding.scale, 0.9);
    EXPECT_DOUBLE_EQ(hiding.drop, 4);
    EXPECT_NEAR(hiding.opacity, 0.75178125, 1e-12);
    const auto coming = pillPresence(0.5, true, 1.2);
    EXPECT_DOUBLE_EQ(coming.scale, 0.91);
    EXPECT_DOUBLE_EQ(coming.drop, 0.5 * 12 * 1.2);
    // Fully present, the pill must rest exactly in place, with no leftover drop or transparency.
    const auto settled = pillPresence(1, true, 1);
    EXPECT_DOUBLE_EQ(settled.opacity, 1);
    EXPECT_DOUBLE_EQ(settled.drop, 0);
}

TEST(PillFramePresence, WordsFadeInOverTheLastPartOfTheGrowth) {
    // Nothing shows until the pill reaches 85% of its full width, then the fade is linear: 92.5 of
    // 100 gives (0.925 - 0.85) / 0.15 = 0.5. Widths outside that range are held at 0 or 1.
    for (const auto& [width, expected] :
         {std::pair{85.0, 0.0}, {80.0, 0.0}, {92.5, 0.5}, {100.0, 1.0}, {120.0, 1.0}})
        EXPECT_NEAR(contentFade(width, 100), expected, 1e-12) << width;
    // A full width of zero leaves nothing to grow towards, so the words are simply shown and no
    // division by zero can arise.
    EXPECT_EQ(contentFade(10, 0), 1);
}

TEST(PillFrameGlass, GlassFollowsPixelsColourAndTint) {
    struct Case {
        PillLook look;
        PillGlass glass;
    };
    PillLook untinted = lookOf(PillColor::mint, PillFinish::glass);
    // So faint a tint counts as no tint, and the glass turns clear although the look has a colour.
    untinted.tint = 0.005;
    // The first and fifth rows differ only in the pixels effect, which shows that pixels override
    // the tint and give identity glass.
    for (const auto& c : {Case{lookOf(PillColor::mint, PillFinish::glass, {PillEffect::pixels}),
                               PillGlass::identity},
                          Case{lookOf(PillColor::glass, std::nullopt), PillGlass::clear},
                          Case{lookOf(PillColor::off, PillFinish::glass), PillGlass::clear},
                          Case{untinted, PillGlass::clear},
                          Case{lookOf(PillColor::mint, PillFinish::glass), PillGlass::tinted},
                          Case{lookOf(PillColor::mint, PillFinish::solid), PillGlass::none}}) {
        PillView view = viewIn(Phase::listening, c.look, false, 0.4, 5);
        const PillFrame frame = view.step(5);
        EXPECT_EQ(frame.glass, c.glass) << rawValue(c.look.color);
        if (c.glass == PillGlass::tinted) {
            // The alpha is 0.6 * 0.35 + 0.1 = 0.31. The tolerance is about half of one 8-bit alpha
            // step.
            EXPECT_NEAR(frame.tint.alphaF(), 0.6 * 0.35 + 0.1, 0.002);
        }
    }
}

TEST(PillFrameGlass, HiddenGlassPillDrawsNothing) {
    PillInput input;
    input.phase = Phase::listening;
    // `presented` is left unset here, unlike in the other tests, so this pill has never been
    // shown.
    PillView view(input, lookOf(PillColor::glass, std::nullopt), 3.0);
    EXPECT_TRUE(view.step(3).layers.empty());
    const QImage image = view.render(panel, ratio, 3);
    // Every third pixel each way is enough to find a body or a glow, and the ASSERT stops at the
    // first hit and so avoids thousands of messages.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
}

TEST(PillFrameThinking, OrbFollowsThePhaseAndTheLoadingPresetIsFixed) {
    PillLook look = lookOf(PillColor::mint, PillFinish::solid);
    look.thinking = ThinkingStyle::orbits;
    // Both views share the orbits look and differ only in phase, so the different state and speed
    // below come from loading itself.
    PillView thinking = viewIn(Phase::transcribing, look, false, 0, 5);
    const PillFrame frame = thinking.step(5);
    ASSERT_TRUE(frame.orb);
    EXPECT_EQ(*frame.orb, OrbState::working);
    EXPECT_DOUBLE_EQ(frame.preset.speed, 3.9); // small table: the compact box is 26 points
    PillView loading = viewIn(Phase::loading, look, false, 0, 5);
    const PillFrame load = loading.step(5);
    EXPECT_EQ(*load.orb, OrbState::connecting);
    EXPECT_DOUBLE_EQ(load.preset.speed, 3.315);
    EXPECT_DOUBLE_EQ(load.preset.opt("nodeN", 0), 41);
}

// Where ink lands in a rendered frame, in points of the panel.
QRectF inkBounds(const QImage& image) {
    // The edges start reversed so that the first inked pixel sets all four. If none is found,
    // `right` stays at -1 and the result is an empty rectangle.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    // `right` and `bottom` are the last inked pixels, so 1 is added to cover them whole. A single
    // pixel at x = 10 gives left 5 and width 0.5 points.
    return QRectF(left / ratio, top / ratio, (right + 1 - left) / ratio,
                  (bottom + 1 - top) / ratio);
}

// A look to render in one phase. The name also becomes the file name of the saved picture, so it
// has to be unique and fit for a path.
struct PhaseShot {
    const char* name;
    Phase phase;
    PillLook look;
    bool latched;
};

std::vector<PhaseShot> phaseShots() {
    const auto solid = PillFinish::solid;
    return {
        {"listening", Phase::listening, lookOf(PillColor::rainbow, solid, {PillEffect::comet}),
         false},
        {"listening-glass", Phase::listening, lookOf(PillColor::glass, std::nullopt), true},
        {"listening-face", Phase::listening,
         lookOf(PillColor::mint, PillFinish::marshmallow, {PillEffect::face}, FaceShape::tavrin),
         true},
        {"listening-pixels", Phase::listening,
         lookOf(PillColor::galaxy, PillFinish::glass, {PillEffect::pixels}), false},
        {"listening-words", Phase::listening,
         lookOf(PillColor::sky, solid, {PillEffect::face, PillEffect::comet}, FaceShape::pill,
                true),
         true},
        {"loading", Phase::loading, lookOf(PillColor::sunset, solid), false},
        {"transcribing", Phase::transcribing, lookOf(PillColor::ocean, solid), false},
        {"failed", Phase::failed, lookOf(PillColor::mint, solid), false},
        {"copied", Phase::copied, lookOf(PillColor::glass, std::nullopt, {}, FaceShape::pill, true),
         false},
        {"paused", Phase::paused, lookOf(PillColor::aurora, solid), false},
        {"unlocked", Phase::unlocked, lookOf(PillColor::gold, solid), false},
    };
}

TEST(PillFrameDrawing, EveryPhaseIsDrawnCentredAndStaysNearTheBody) {
    const QString folder = QStringLiteral(TAVRIN_ARTIFACT_DIR) + "/pill-frames";
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto shots = phaseShots();
    // Every frame again over a grey backdrop, for people to look at.
    QImage sheet(int(panel.width() * ratio), int(panel.height() * ratio * shots.size()),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(QColor(92, 96, 110));
    QPainter onSheet(&sheet);
    int row = 0;
    for (const auto& shot : shots) {
        // One view gives the frame's geometry and a twin is rendered. Stepping and then rendering
        // a single view would advance it twice.
        PillView view = viewIn(shot.phase, shot.look, shot.latched, 0.5, 5);
        const PillFrame frame = view.step(5);
        PillView same = viewIn(shot.phase, shot.look, shot.latched, 0.5, 5);
        const QImage image = same.render(panel, ratio, 5);
        ASSERT_EQ(image.size(), QSize(840, 200)) << shot.name;
        ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        // The body is centred in the panel at (210, 50) and moved vertically by the frame's own
        // offset. Its size comes from the frame, so the bounds follow whatever the content needs.
        const QRectF body(
            QPointF(210 - frame.size.width() / 2, 50 + frame.yOffset - frame.size.height() / 2),
            frame.size);
        const QRectF ink = inkBounds(image);
        ASSERT_FALSE(ink.isEmpty()) << shot.name;
        // The shadow's blur, 2 points down (or the celebration's
        // burst) is all that may reach beyond the body.
        const double s = sizeFactor(shot.look.size);
        // At a size factor of 1 this allows 3 * 6 + 2 + 1 = 21 points for the shadow, or 65 for
        // the celebration's sparks.
        const double reach = shot.phase == Phase::unlocked ? 45 * s + 20 : 3 * 6 * s + 2 + 1;
        EXPECT_TRUE(body.adjusted(-reach, -reach, reach, reach).contains(ink))
            << shot.name << " ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x"
            << ink.height();
        // The shadow spreads evenly on both sides of the body.
        if (shot.look.material() != PillFinish::glass && shot.phase != Phase::unlocked) {
            EXPECT_NEAR(body.left() - ink.left(), ink.right() - body.right(), 1.0) << shot.name;
        }
        // The middle of the body is covered.
        EXPECT_GT(qAlpha(image.pixel(420, 100)), 60) << shot.name;
        EXPECT_TRUE(image.save(folder + "/" + shot.name + ".png"));
        onSheet.drawImage(QPointF(0, row++ * panel.height()), image);
    }
    // The painter has to let go of the sheet before the sheet is saved.
    onSheet.end();
    EXPECT_TRUE(sheet.save(folder + "/all-phases.png"));
}

TEST(PillFrameDrawing, FrameAtAGivenTimeIsReproducibleAndTimeMovesIt) {
    PillLook look = lookOf(PillColor::ocean, PillFinish::solid);
    look.thinking = ThinkingStyle::ribbon;
    // Two separately built views must agree to the pixel, so a frame depends on its inputs and the
    // clock and not on the view's identity. The later view shows that the ribbon really moves,
    // without which equality would mean little.
    PillView first = viewIn(Phase::transcribing, look, false, 0, 7);
    PillView second = viewIn(Phase::transcribing, look, false, 0, 7);
    const QImage a = first.render(panel, ratio, 7);
    EXPECT_EQ(a, second.render(panel, ratio, 7));
    PillView later = viewIn(Phase::transcribing, look, false, 0, 7.5);
    EXPECT_NE(a, later.render(panel, ratio, 7.5));
}

TEST(PillFrameDrawing, HandsFreeDotSitsAtTheTrailingEdge) {
    PillView view =
        viewIn(Phase::listening, lookOf(PillColor::mint, PillFinish::solid), true, 0, 5);
    const PillFrame frame = view.step(5);
    PillView same =
        viewIn(Phase::listening, lookOf(PillColor::mint, PillFinish::solid), true, 0, 5);
    const QImage image = same.render(panel, ratio, 5);
    // The dot's centre: 9 points of padding and half its 5-point width in from the right end.
    const QPointF dot(210 + frame.size.width() / 2 - 9 - 2.5, 50);
    const QColor c = image.pixelColor(int(dot.x() * ratio), int(dot.y() * ratio));
    EXPECT_GT(c.lightnessF(), 0.8);
    // The same spot mirrored to the leading end must show the dark body, so a pill that is bright
    // all over cannot pass.
    const QPointF mirrored(210 - frame.size.width() / 2 + 9 + 2.5, 50);
    EXPECT_LT(image.pixelColor(int(mirrored.x() * ratio), int(mirrored.y() * ratio)).lightnessF(),
              0.5);
}

TEST(PillFrameDrawing, GrowingPillMovesFromItsCurrentPresence) {
    PillInput input;
    input.phase = Phase::listening;
    input.presented = true;
    // No frozen time is given, so presence really animates: thirty-one steps at 60 per second
    // cover half a second from the first sight at clock 10.
    PillView view(input, lookOf(PillColor::mint, PillFinish::solid));
    std::vector<double> opacities;
    for (int i = 0; i <= 30; ++i)
        opacities.push_back(view.step(10 + i / 60.0).opacity);
    EXPECT_LT(opacities.front(), 0.05);
    EXPECT_GT(opacities.back(), 0.95);
    // Only the first ten frames must never step back; later ones are held to the final value
    // alone.
    for (std::size_t i = 1; i < 10; ++i)
        EXPECT_GE(opacities[i], opacities[i - 1]);
}

} // namespace

namespace {

TEST(PillFrameDrawing, HidingPillIsDrawnSmallerAndFainterAsOneGroup) {
    PillInput input;
    input.phase = Phase::failed;
    input.presented = true;
    PillView view(input, lookOf(PillColor::mint, PillFinish::solid));
    double t = 20;
    // One second of steps lets the pill arrive fully, so the hiding below starts from rest.
    for (int i = 0; i < 60; ++i, t += 1.0 / 60)
        view.step(t);
    input.presented = false;
    view.setInput(input, t);
    PillFrame frame = view.step(t);
    // Steps finely until presence first falls to 0.6 or less, which catches the pill partway out,
    // where scale and opacity are both below 1.
    while (frame.presence > 0.6) {
        t += 1.0 / 120;
        frame = view.step(t);
    }
    ASSERT_LT(frame.scale, 1);
    ASSERT_LT(frame.opacity, 1);
    QImage image(840, 200, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // Paints the very frame just measured. Going through render would take the time again and
        // could move the animation on.
        view.paint(p, QRectF(0, 0, 420, 100), frame);
    }
    const int row = int((50 + frame.yOffset) * ratio);
    // The opaque body shows through the group's opacity alone.
    EXPECT_NEAR(qAlpha(image.pixel(420, row)), 255 * frame.opacity, 4);
    // Finds the body's width along its middle row. Pixels of at least 90% of the group's opacity
    // count as body, which leaves out the fainter shadow at the ends.
    int left = 840, right = 0;
    for (int x = 0; x < 840; ++x)
        if (qAlpha(image.pixel(x, row)) >= 0.9 * 255 * frame.opacity) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    EXPECT_NEAR((right + 1 - left) / ratio, frame.scale * frame.size.width(), 1.5);
}

} // namespace

namespace {

TEST(PillFrameThinking, DotsStyleFollowsTheLook) {
    // What the look should make of the dots: whether they take colours, whether those are
    // lightened for the galaxy, a fixed ink if any, and whether parts and bloom are set.
    struct Case {
        const char* name;
        PillLook look;
        bool colourful;
        bool galaxyMix;
        std::optional<RGB> ink;
        bool parts;
        bool bloom;
    };
    PillLook plainDots = lookOf(PillColor::mint, PillFinish::solid);
    plainDots.colorfulDots = false;
    const std::vector<Case> cases{
        {"solid mint", lookOf(PillColor::mint, PillFinish::solid), true, false, std::nullopt, false,
         false},
        {"solid glass colour", lookOf(PillColor::glass, PillFinish::solid), false, false,
         std::nullopt, false, false},
        {"glass finish", lookOf(PillColor::glass, std::nullopt), true, false, std::nullopt, false,
         false},
        {"solid off", lookOf(PillColor::off, PillFinish::solid), false, false, std::nullopt, false,
         false},
        {"galaxy", lookOf(PillColor::galaxy, PillFinish::solid), true, true, std::nullopt, false,
         false},
        {"grey dots chosen", plainDots, false, false, std::nullopt, false, false},
        {"pixels fill the pill", lookOf(PillColor::sky, PillFinish::solid, {PillEffect::gradient}),
         true, false, std::nullopt, true, false},
        {"marshmallow", lookOf(PillColor::mint, PillFinish::marshmallow, {}, FaceShape::tavrin),
         false, false, RGB{0.17, 0.15, 0.16}, false, true},
    };
    for (const auto& c : cases) {
        PillView view = viewIn(Phase::transcribing, c.look, false, 0, 5);
        const PillFrame frame = view.step(5);
        const PillDots::Style style = view.dotsStyle(frame);
        const auto stops = PillPalette::stops(c.look.skin());
        EXPECT_EQ(style.rim, stops) << c.name;
        // Has to be an ASSERT, because the colourful branch reads through the optional.
        ASSERT_EQ(style.dots.has_value(), c.colourful) << c.name;
        if (c.colourful) {
            ASSERT_EQ(style.dots->size(), stops.size());
            // Galaxy dots are the skin's stops mixed 35% towards white; other colourful looks use
            // the stops as they are. The rim above takes the unmixed stops in every case.
            const RGB expected = c.galaxyMix ? towardWhite(stops[0], 0.35) : stops[0];
            EXPECT_EQ((*style.dots)[0], expected) << c.name;
        }
        EXPECT_EQ(style.ink, c.ink) << c.name;
        EXPECT_EQ(style.parts.has_value(), c.parts) << c.name;
        EXPECT_EQ(style.bloom, c.bloom) << c.name;
        EXPECT_FALSE(style.halo);
    }
}

} // namespace

namespace {

TEST(PillFrameDrawing, GalaxyShowsOnlyThroughThePixelCells) {
    PillLook look = lookOf(PillColor::galaxy, PillFinish::glass, {PillEffect::pixels});
    PillView view = viewIn(Phase::listening, look, false, 0, 5);
    const PillFrame frame = view.step(5);
    ASSERT_EQ(frame.glass, PillGlass::identity);
    PillView same = viewIn(Phase::listening, look, false, 0, 5);
    const QImage image = same.render(panel, ratio, 5);
    // Turns a point of the panel into the pixel containing it. The gap at (213.3, 53.3) becomes
    // pixel (426, 106).
    const auto alphaAt = [&](QPointF p) {
        return qAlpha(image.pixel(int(std::floor(p.x() * ratio)), int(std::floor(p.y() * ratio))));
    };
    const QPointF centre(210, 50);
    // The middle cell is steady and lit; the corner where four cells meet is a gap.
    EXPECT_GT(alphaAt(centre), 150);
    // The galaxy must not fill the gaps between cells, so a pixel a few points from the lit centre
    // has to be nearly transparent.
    EXPECT_LT(alphaAt(centre + QPointF(3.3, 3.3)), 40);
}

} // namespace

namespace {

TEST(PillFrameContent, MeasuredContentSizesTheTextPill) {
    const PillLook look = lookOf(PillColor::mint, PillFinish::solid, {}, FaceShape::pill, true);
    // Builds a shown text pill frozen at 5, so its size is settled and the two views differ in
    // their message alone.
    auto failedWith = [&](const QString& message) {
        PillInput input;
        input.phase = Phase::failed;
        input.presented = true;
        input.errorMessage = message;
        return PillView(input, look, 5.0);
    };
    PillView shortName = failedWith("No mic");
    PillView longName = failedWith("The microphone stopped answering");
    const QSizeF small = shortName.contentSize();
    const QSizeF large = longName.contentSize();
    // The longer message must widen the pill but not heighten it: both stay at 30 + 14 = 44
    // points, so the text keeps to one line.
    EXPECT_GT(large.width(), small.width() + 50);
    // One line of text beside the 30-point icon slot, 7 points above and below.
    EXPECT_DOUBLE_EQ(small.height(), 30 + 2 * 7);
    EXPECT_DOUBLE_EQ(large.height(), small.height());
    // A frozen text pill is drawn at its content's size.
    EXPECT_EQ(longName.step(5).size, large);
    EXPECT_EQ(longName.label(), "The microphone stopped answering");
    // Compact: the failed icon alone in its slot with 5 points round it.
    PillInput failed;
    failed.phase = Phase::failed;
    failed.presented = true;
    // 26 points of icon slot plus 5 on each side give 36 x 36. No error message is set, and in the
    // compact look none is needed.
    EXPECT_EQ(PillView(failed, lookOf(PillColor::mint, PillFinish::solid), 5.0).contentSize(),
              QSizeF(26 + 10, 26 + 10));
}

} // namespace
