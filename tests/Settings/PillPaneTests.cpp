/*
 * Drives the whole pane through its widgets and checks what is stored, what the stage, badge and
 * caption show, and how the controls are drawn and animated. A typical test sets words and
 * preferences, builds the pane, finds a control by its name, sends it pointer, mouse, wheel or
 * accessibility events, settles, and reads the result back. Animations and timeouts run on a
 * virtual clock that the tests advance, so a motion can be caught part way. The colour tests
 * render the pane's content to an image and measure its pixels.
 */
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "PillPaneFixture.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Settings/LookControls.h"
#include "Settings/LookTile.h"
#include "Settings/PillPane.h"
#include "Settings/PillStage.h"
#include "Settings/SegmentedPicker.h"
#include "Settings/UnlockProgress.h"
#include "WidgetProbes.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QWheelEvent>
#include <gtest/gtest.h>

class PillPaneTest : public PillPaneFixture {};

TEST_F(PillPaneTest, AFreshInstallCannotBeResetAndAResetStoresWhatAFreshInstallReads) {
    made();
    auto* reset = named<QPushButton>("Reset to the default look");
    ASSERT_TRUE(reset);
    EXPECT_FALSE(reset->isEnabled());
    named<SizeChoice>("Large size")->click();
    settle();
    // Looked up again after settling, so the check does not depend on the button having survived
    // the change.
    reset = named<QPushButton>("Reset to the default look");
    ASSERT_TRUE(reset->isEnabled());
    reset->click();
    settle();
    EXPECT_EQ(pane->caption(), "✓ Back to the default look");
    EXPECT_FALSE(named<QPushButton>("Reset to the default look")->isEnabled());
    // Preferences over an empty store give the defaults, so the test compares against them without
    // repeating their values.
    Preferences fresh{std::make_shared<Platform::Sim::MemorySettingsStore>()};
    EXPECT_EQ(usage->look(prefs), usage->look(fresh));
    EXPECT_EQ(prefs.faceShape(), fresh.faceShape());
    EXPECT_EQ(prefs.pillEffects(), fresh.pillEffects());
}

TEST_F(PillPaneTest, PointingAtALockedChoicePreviewsItAndAClickTellsTheDistance) {
    wordsAt(120);
    made();
    EXPECT_EQ(pane->badgeText(), "Your look");
    EXPECT_EQ(pane->caption(), "Point at anything to try it on.");
    Chip* solid = named<Chip>("Solid");
    ASSERT_TRUE(solid);
    EXPECT_TRUE(solid->locked());
    pointerOn(solid);
    EXPECT_EQ(pane->badgeText(), "Preview: Solid");
    EXPECT_TRUE(pane->badgeLocked());
    EXPECT_EQ(pane->stage()->look().material(), PillFinish::solid);
    // Pointing is enough to show the distance, 300 - 120 = 180; the click below makes it stay.
    EXPECT_EQ(pane->caption(), "Solid unlocks at 300 words. 180 to go.");
    solid->click();
    // With the pointer gone the badge returns to the worn look, but the caption keeps the locked
    // note, and the click has stored nothing: the finish is still glass.
    pointerOff(solid);
    settle();
    EXPECT_EQ(prefs.pillFinish(), PillFinish::glass);
    EXPECT_EQ(pane->badgeText(), "Your look");
    EXPECT_EQ(pane->caption(), "Solid unlocks at 300 words. 180 to go.");
}

TEST_F(PillPaneTest, AnEffectTheShapeCannotHoldIsStillTriedOnWithItsHint) {
    wordsAt(200000);
    prefs.setFaceShape(FaceShape::tavrin);
    made();
    Chip* comet = named<Chip>("Comet");
    ASSERT_TRUE(comet);
    // The chip has to be disabled here, or the test would only show that an ordinary chip can be
    // tried on.
    ASSERT_FALSE(comet->isEnabled());
    pointerOn(comet);
    EXPECT_EQ(pane->badgeText(), "Trying on Comet");
    EXPECT_EQ(pane->caption(), "A light races around the rim. Ctrl-click to mix.");
    EXPECT_TRUE(pane->stage()->look().effects.empty()) << "the stage shows the pill without it";
}

TEST_F(PillPaneTest, AnEarnedClickWearsTheLookAndConfirmsItForAWhile) {
    made();
    Chip* pill = named<Chip>("Pill");
    ASSERT_TRUE(pill);
    pointerOn(pill);
    EXPECT_EQ(pane->badgeText(), "Trying on Pill");
    pill->click();
    settle();
    EXPECT_EQ(prefs.faceShape(), FaceShape::pill);
    EXPECT_EQ(pane->caption(), "✓ Shape: Pill");
    EXPECT_TRUE(named<Chip>("Pill")->selected());
    EXPECT_FALSE(named<Chip>("Tavrin")->selected());
    // The confirmation's 1.8 s run out.
    clock->advance(1.8);
    // The pointer is still on the shape: its hint shows again.
    EXPECT_EQ(pane->caption(), "Click to use it.");
}

TEST_F(PillPaneTest, AClickRestylesTheControlsInPlaceSoThePointedOneStays) {
    wordsAt(200000);
    prefs.setFaceShape(FaceShape::pill);
    made();
    pane->show();
    settle();
    Chip* comet = named<Chip>("Comet");
    Chip* face = named<Chip>("Face");
    ASSERT_TRUE(comet && face);
    EXPECT_TRUE(face->selected());
    pointerOn(comet);
    comet->click();
    settle();
    // Compares pointers, not names: a rebuilt chip would have the same name but would no longer be
    // the one the pointer entered.
    EXPECT_EQ(named<Chip>("Comet"), comet) << "the chip under the pointer was replaced";
    EXPECT_TRUE(comet->selected());
    // A plain click wears Comet alone, so Face loses its selection.
    EXPECT_FALSE(face->selected());
    EXPECT_EQ(pane->badgeText(), "Trying on Comet");
    EXPECT_EQ(pane->caption(), "✓ Inside: Comet");
    EXPECT_EQ(pane->stage()->look().effects, PillEffects{PillEffect::comet});
}

// The tab's content drawn at twice its size, and where `widget` lies on it.
struct Drawn {
    QImage image;
    QPointF origin;
};

Drawn rendered(PillPane& pane, QWidget& widget) {
    QWidget* content = pane.widget();
    // Twice the pixels with a pixel ratio of 2: painting still works in points, while reading the
    // image needs point coordinates times 2.
    QImage image(content->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // Parts the content leaves unpainted then read as the window colour, not as leftover memory.
    image.fill(content->palette().color(QPalette::Window));
    content->render(&image);
    // The origin is in points, relative to the content; callers double it when they index pixels.
    return {image, widget.mapTo(content, QPointF(0, 0))};
}

// The strongest contrast a pixel of `box` has with `ground`.
double strongest(const QImage& image, const QRectF& box, const QColor& ground) {
    // 1 is the contrast of a colour with itself, so an empty box or one filled with `ground` gives
    // 1.
    double most = 1;
    // The box is in points, so its edges are doubled into pixels; the right and bottom edges are
    // left out.
    for (int y = int(box.top() * 2); y < int(box.bottom() * 2); ++y)
        for (int x = int(box.left() * 2); x < int(box.right() * 2); ++x)
            most = std::max(most, LookPaint::contrast(image.pixelColor(x, y), ground));
    return most;
}

// A symbol or border drawn in the look's colour stands out at least 3 to 1 from the chip it sits
// on, the pale pastels too; the swatches keep their own colours.
TEST_F(PillPaneTest, SelectedSymbolsAndBordersStandOutInEveryColour) {
    wordsAt(200000);
    prefs.setFaceShape(FaceShape::pill);
    prefs.setPillEffects({PillEffect::comet});
    using enum PillColor;
    for (const PillColor color : {off, mint, sky, blush, peach, galaxy})
        for (const bool selected : {true, false}) {
            prefs.setPillColor(color);
            // Six colours, each selected and not, make twelve panes, each built with its colour
            // already stored.
            made();
            pane->show();
            settle();
            // Comet is the only effect worn, so its chip is the selected one and Core serves as
            // the unselected one.
            Chip* chip = named<Chip>(selected ? "Comet" : "Core");
            ASSERT_TRUE(chip);
            ASSERT_EQ(chip->selected(), selected);
            const auto [image, origin] = rendered(*pane, *chip);
            const QRectF box = chip->chipRect().translated(origin);
            // Taken 4 points in from the left edge at mid-height, past the 2-point strip that is
            // measured below for the border.
            const QColor fill =
                image.pixelColor(int(box.left() + 4) * 2, int(box.center().y()) * 2);
            // A square of 14 points around the chip's centre, where the symbol is drawn.
            const QRectF symbol(box.center().x() - 7, box.center().y() - 7, 14, 14);
            const std::string what =
                rawValue(color).data() + std::string(selected ? ", selected" : ", not selected");
            EXPECT_GE(strongest(image, symbol, fill), 3) << what << " symbol";
            if (selected) {
                // A piece of the left border, 2 points wide and 4 high, at mid-height, away from
                // the corners.
                const QRectF edge(box.left(), box.center().y() - 2, 2, 4);
                EXPECT_GE(strongest(image, edge, fill), 3) << what << " border";
            }
            if (color != off) {
                // The swatch itself keeps its colour: only strokes and symbols are darkened.
                auto* swatch = named<SwatchButton>(title(color));
                ASSERT_TRUE(swatch);
                const auto [disc, at] = rendered(*pane, *swatch);
                const QPointF middle = at + QRectF(swatch->rect()).center();
                const QColor centre = disc.pixelColor(int(middle.x() + 3) * 2, int(middle.y()) * 2);
                const QColor first = PillPalette::gradient(color).front();
                // Lightness runs from 0 to 255. A gap under 60 leaves room for the gradient moving
                // on from its first colour, but not for a strongly darkened swatch.
                EXPECT_LT(std::abs(centre.lightness() - first.lightness()), 60) << what;
            }
        }
}

// How strongly the strip beside a chip's own rectangle, in the room its widget keeps for the lock
// badge, is tinted away from the window: only the chip's shadow falls there.
int shadowBeside(PillPane& pane, Chip& chip) {
    const auto [image, origin] = rendered(pane, chip);
    const QRectF box = chip.chipRect().translated(origin);
    const QColor window = pane.palette().color(QPalette::Window);
    int strongest = 0;
    // Steps of 0.5 point visit every pixel of the doubled image. The strip starts 0.5 point
    // outside the chip and covers six pixel columns, and 6 points are left off at the top and
    // bottom.
    for (double y = box.top() + 6; y < box.bottom() - 6; y += 0.5)
        for (double x = box.right() + 0.5; x < box.right() + 3.5; x += 0.5)
            strongest =
                std::max(strongest, distance(image.pixelColor(int(x * 2), int(y * 2)), window));
    return strongest;
}

// The selected chip casts a shadow of the theme's first colour. A click moves it to the new
// choice, easing in with the selection, and leaves the old chip without one.
TEST_F(PillPaneTest, TheSelectedChipsShadowFollowsTheSelection) {
    wordsAt(200000);
    prefs.setFaceShape(FaceShape::pill);
    prefs.setPillColor(PillColor::galaxy);
    made();
    pane->show();
    settle();
    Chip* pill = named<Chip>("Pill");
    Chip* circle = named<Chip>("Circle");
    ASSERT_TRUE(pill && circle && pill->selected());
    // An unselected chip gives the reading without a shadow, so the checks are relative to it and
    // need not assume it is 0.
    const int none = shadowBeside(*pane, *named<Chip>("Tavrin"));
    EXPECT_GT(shadowBeside(*pane, *pill), none + 10);
    EXPECT_EQ(shadowBeside(*pane, *circle), none);
    circle->click();
    settle();
    // Half of the 0.2 s the selection takes to ease in.
    clock->advance(0.1);
    const int halfway = shadowBeside(*pane, *circle);
    EXPECT_GT(halfway, none + 3) << "the new chip's shadow comes in with its selection";
    // 0.25 s in all, past the end of the easing, so the shadow must now be stronger than it was
    // halfway.
    clock->advance(0.15);
    ASSERT_TRUE(circle->selected());
    EXPECT_GT(shadowBeside(*pane, *circle), std::max(halfway, none + 10));
    EXPECT_EQ(shadowBeside(*pane, *pill), none) << "the shadow stayed on the old chip";
}

TEST_F(PillPaneTest, ThePastelBarStandsOutFromItsTrack) {
    wordsAt(1500);
    prefs.setPillColor(PillColor::mint);
    made();
    pane->show();
    settle();
    ProgressTrack* track = pane->rewards()->progressTrack();
    // A fixed half replaces the fraction the word count gave, so 25% of the width lies on the bar
    // and 90% on the bare track.
    track->setFraction(0.5);
    const auto [image, origin] = rendered(*pane, *track);
    const QPointF middle = origin + QPointF(track->width() * 0.25, track->height() * 0.7);
    const QPointF empty = origin + QPointF(track->width() * 0.9, track->height() * 0.7);
    const QColor ground = image.pixelColor(int(empty.x()) * 2, int(empty.y()) * 2);
    EXPECT_GE(
        LookPaint::contrast(image.pixelColor(int(middle.x()) * 2, int(middle.y()) * 2), ground), 3);
}

// The most opaque colour of `icon` drawn at 12 points: the ink its symbol is drawn in.
QColor inkOf(const QIcon& icon) {
    const QImage image = icon.pixmap(12).toImage().convertToFormat(QImage::Format_ARGB32);
    // Starts at alpha 0, so an icon with nothing drawn returns a transparent colour, which the
    // caller's alpha check rejects. Among equally opaque pixels the first one wins.
    QColor ink(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > ink.alpha())
                ink = image.pixelColor(x, y);
    return ink;
}

// The stage's background symbols stand out from their buttons under the desktop's light palette
// and under a dark one.
TEST_F(PillPaneTest, TheBackgroundSymbolsStandOutFromTheirButtonsUnderLightAndDarkPalettes) {
    const QPalette kept = QApplication::palette();
    const QPalette dark = darkPalette(QColor("#424245"));
    for (const auto& [name, palette] : {std::pair{"light", kept}, std::pair{"dark", dark}}) {
        SCOPED_TRACE(name);
        // Set before the pane is built, so its icons are made under this palette from the start.
        QApplication::setPalette(palette);
        made();
        SegmentedPicker* picker = nullptr;
        // Pickers are told apart by accessible name, since the pane may hold more than one.
        for (auto* found : pane->findChildren<SegmentedPicker*>())
            if (found->accessibleName() == "Background")
                picker = found;
        ASSERT_TRUE(picker && picker->segment(0));
        // `segment` gives null past the last one, which ends the loop; the assertion above makes
        // sure at least one is checked.
        for (int index = 0; QAbstractButton* segment = picker->segment(index); ++index) {
            const QColor ink = inkOf(segment->icon());
            // The ink must be nearly solid: the contrast of a faint pixel's colour would say
            // little about what is seen.
            ASSERT_GT(ink.alpha(), 200) << segment->accessibleName().toStdString();
            EXPECT_GE(LookPaint::contrast(ink, segment->palette().color(QPalette::Button)), 3)
                << segment->accessibleName().toStdString() << ": " << ink.name().toStdString();
        }
    }
    QApplication::setPalette(kept);
}

// Status text keeps the pill shape: the whole shape row, its note too, is dimmed, while the
// material row's note about marshmallow stays as it is.
TEST_F(PillPaneTest, TheShapeRowsNoteIsDimmedWithTheRow) {
    prefs.setFaceShape(FaceShape::pill);
    prefs.setHudShowsText(true);
    made();
    pane->show();
    settle();
    // Returns the darkest grey inside a label, which is the core of its letters, from 0 for black
    // to 255 for white. A missing label fails the expectation and returns 255 instead of being
    // dereferenced.
    const auto darkest = [&](const QString& text) {
        QLabel* note = named<QLabel>(text);
        EXPECT_TRUE(note && note->isVisible()) << text.toStdString();
        if (!note)
            return 255;
        const auto [image, origin] = rendered(*pane, *note);
        int least = 255;
        for (int y = int(origin.y()) * 2; y < int(origin.y() + note->height()) * 2; ++y)
            for (int x = int(origin.x()) * 2; x < int(origin.x() + note->width()) * 2; ++x)
                least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    // Dimming on a light window makes the letters lighter, so the dimmed note has the higher
    // value, here by more than 20 levels.
    EXPECT_GT(darkest("Status text keeps it a pill"),
              darkest("Marshmallow is only for the Tavrin shape") + 20);
}

TEST_F(PillPaneTest, ControlsThatStayPlayTheirMotions) {
    wordsAt(200000);
    made();
    pane->show();
    settle();
    Chip* pill = named<Chip>("Pill");
    ASSERT_TRUE(pill);
    // A press squishes the chip to 0.94 over 0.12 s, and the release lets it go again.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pill, &press);
    // 0.05 s into a motion of 0.12 s, so the value lies strictly between 1 and 0.94.
    clock->advance(0.05);
    EXPECT_GT(pill->squish(), 0.94);
    EXPECT_LT(pill->squish(), 1);
    // 0.15 s in all: the motion has ended, and the chip stays at 0.94 while the button is held.
    clock->advance(0.1);
    EXPECT_DOUBLE_EQ(pill->squish(), 0.94);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pill, &release);
    settle();
    // Press and release together made a real click, so the shape is stored as well.
    ASSERT_EQ(prefs.faceShape(), FaceShape::pill);
    clock->advance(0.2);
    EXPECT_DOUBLE_EQ(pill->squish(), 1);
    // The new choice eases into its selected look over 0.2 s, its shadow with it.
    pill = named<Chip>("Circle");
    // From here `pill` points to the Circle chip; the Pill chip is looked up again below to see
    // that it lost its selection.
    pill->click();
    settle();
    clock->advance(0.1);
    EXPECT_GT(pill->selectedProgress(), 0);
    EXPECT_LT(pill->selectedProgress(), 1);
    EXPECT_GT(pill->shadowAlpha(), 0);
    // Exactly 0.2 s after the click: both values must have reached their ends, with the shadow at
    // its full alpha of 0.35.
    clock->advance(0.1);
    EXPECT_DOUBLE_EQ(pill->selectedProgress(), 1);
    EXPECT_DOUBLE_EQ(pill->shadowAlpha(), 0.35);
    EXPECT_DOUBLE_EQ(named<Chip>("Pill")->selectedProgress(), 0);
    // The badge's new text fades in over the old one in 0.15 s.
    pointerOn(named<Chip>("Tavrin"));
    EXPECT_EQ(pane->badgeText(), "Trying on Tavrin");
    // No time has passed since the pointer came, so the fade cannot be finished.
    EXPECT_LT(pane->badgeProgress(), 1);
    clock->advance(0.15);
    EXPECT_DOUBLE_EQ(pane->badgeProgress(), 1);
    pointerOff(named<Chip>("Tavrin"));
    // A tile's check mark grows in over 0.15 s.
    LookTile* ring = pane->widget()->findChildren<LookTile*>().value(1);
    ASSERT_TRUE(ring);
    ring->click();
    settle();
    EXPECT_TRUE(ring->selected());
    // 0.07 s is inside the 0.15 s motion; the further 0.1 s makes 0.17 and ends it.
    clock->advance(0.07);
    EXPECT_GT(ring->selectedProgress(), 0);
    EXPECT_LT(ring->selectedProgress(), 1);
    clock->advance(0.1);
    EXPECT_DOUBLE_EQ(ring->selectedProgress(), 1);
}

TEST_F(PillPaneTest, CtrlClickMixesEffectsWithTheStackingPerk) {
    wordsAt(200000);
    prefs.setFaceShape(FaceShape::pill);
    prefs.setPillEffects({PillEffect::face});
    made();
    Chip* comet = named<Chip>("Comet");
    ASSERT_TRUE(comet);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::ControlModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10),
                        Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    // The pane was never shown, so the chip is given a size here: Qt counts a release as a click
    // only when it falls inside the button, and (10, 10) has to be inside.
    comet->resize(comet->sizeHint());
    QApplication::sendEvent(comet, &press);
    QApplication::sendEvent(comet, &release);
    settle();
    EXPECT_EQ(prefs.pillEffects(), (PillEffects{PillEffect::face, PillEffect::comet}));
    EXPECT_EQ(pane->caption(), "✓ Comet on");
    // A click without Ctrl replaces the whole mix, so face and comet both go.
    named<Chip>("Pixels")->click();
    settle();
    EXPECT_EQ(prefs.pillEffects(), (PillEffects{PillEffect::pixels}));
    EXPECT_EQ(pane->caption(), "✓ Inside: Pixels");
}

// With the pointer resting on Comet, each click shows on the stage at once what is now worn: a
// Ctrl-click mixes Comet in beside the face or takes it out again, a plain click wears it alone.
TEST_F(PillPaneTest, TheStageShowsTheMixAtOnceAfterACtrlClick) {
    wordsAt(200000);
    prefs.setFaceShape(FaceShape::pill);
    prefs.setPillEffects({PillEffect::face});
    made();
    pane->show();
    settle();
    Chip* chip = named<Chip>("Comet");
    ASSERT_TRUE(chip);
    pointerOn(chip);
    // Pointing alone previews Comet by itself, not mixed with the worn face, so the first
    // Ctrl-click must visibly change the stage.
    ASSERT_EQ(pane->stage()->look().effects, PillEffects{PillEffect::comet});
    struct Step {
        Qt::KeyboardModifiers modifiers;
        PillEffects worn;
        QString caption;
    };
    using enum PillEffect;
    // Each step starts from what the one before left worn: face becomes face and comet, then face
    // again, then comet.
    const std::vector<Step> steps{
        {Qt::ControlModifier, {face, comet}, "✓ Comet on"},
        {Qt::ControlModifier, {face}, "✓ Comet off"},
        {Qt::NoModifier, {comet}, "✓ Inside: Comet"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.caption.toStdString());
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10),
                          chip->mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::LeftButton,
                          step.modifiers);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10),
                            chip->mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::NoButton,
                            step.modifiers);
        QApplication::sendEvent(chip, &press);
        QApplication::sendEvent(chip, &release);
        settle();
        EXPECT_EQ(prefs.pillEffects(), step.worn);
        EXPECT_EQ(pane->caption(), step.caption);
        // The pointer has not left the chip, so the badge still names it even when the click took
        // Comet off.
        EXPECT_EQ(pane->badgeText(), "Trying on Comet");
        EXPECT_EQ(pane->stage()->look().effects, step.worn);
    }
}

// The look button under `global`, if any.
LookButton* buttonAt(PillPane& pane, QPoint global) {
    QWidget* content = pane.widget();
    // `childAt` finds the innermost widget, which may be a part inside a button, so the search
    // climbs through the parents until it meets a look button. A point outside the content gives
    // null at once.
    for (QWidget* hit = content->childAt(content->mapFromGlobal(global)); hit;
         hit = hit->parentWidget())
        if (auto* button = qobject_cast<LookButton*>(hit))
            return button;
    return nullptr;
}

// One notch of the wheel at `global`, where the scroll area takes it when no control does.
void wheel(PillPane& pane, QPoint global, int notches) {
    // One notch is 120 in Qt's angle units; a negative count scrolls down, towards higher scroll
    // bar values.
    QWheelEvent turn(pane.viewport()->mapFromGlobal(QPointF(global)), QPointF(global), QPoint(),
                     QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                     false);
    QApplication::sendEvent(pane.viewport(), &turn);
}

// The wheel scrolls the tab under a pointer at rest: the try-on, the stage and the caption go
// with the control now under the pointer, and the one it left no longer counts as pointed at;
// scrolled back, the first one is tried on again.
TEST_F(PillPaneTest, AfterAWheelScrollTheControlNowUnderThePointerIsTriedOn) {
    made();
    pane->resize(760, 800);
    pane->show();
    settle();
    // The distance one notch scrolls, in points: the lines per notch times the scroll bar's single
    // step.
    const int notch = QApplication::wheelScrollLines() * pane->verticalScrollBar()->singleStep();
    // With less room than this the scroll would stop early, and the point worked out below would
    // miss the Large button.
    ASSERT_GE(pane->verticalScrollBar()->maximum(), notch);
    auto* large = named<SizeChoice>("Large size");
    ASSERT_TRUE(large);
    // Where the Large button will lie once the wheel has scrolled one notch down.
    const QPoint global = large->mapToGlobal(QPoint(large->width() / 2, 8)) - QPoint(0, notch);
    // The point must be visible before the scroll, or no pointer could rest there.
    ASSERT_TRUE(pane->viewport()->rect().contains(pane->viewport()->mapFromGlobal(global)));
    LookButton* above = buttonAt(*pane, global);
    ASSERT_TRUE(above && above != large) << "no other choice a notch above the Large button";
    // No real pointer is involved, so the enter and the move that would bring one here are sent by
    // hand.
    QEnterEvent enter(above->mapFromGlobal(QPointF(global)), above->mapFromGlobal(QPointF(global)),
                      QPointF(global));
    QApplication::sendEvent(above, &enter);
    QMouseEvent move(QEvent::MouseMove, above->mapFromGlobal(QPointF(global)), QPointF(global),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(above, &move);
    // Kept to compare with after scrolling back, so the test need not know which control lies
    // there.
    const QString triedFirst = pane->badgeText();
    const QString captionFirst = pane->caption();
    ASSERT_NE(triedFirst, "Your look");
    ASSERT_TRUE(captionFirst.contains("unlocks at")) << "a locked tile: its caption stands out";

    // Only the wheel event is sent: no enter, leave or move comes from the test, so the pane
    // itself must pass the hover on.
    wheel(*pane, global, -1);
    ASSERT_EQ(pane->verticalScrollBar()->value(), notch);
    EXPECT_FALSE(above->hovering());
    EXPECT_TRUE(large->hovering());
    EXPECT_EQ(pane->badgeText(), "Trying on Large size");
    EXPECT_EQ(pane->caption(), "Click to use it.");
    EXPECT_EQ(pane->stage()->look().size, PillSize::large);
    EXPECT_EQ(pane->stage()->moment(), StageMoment{StageMoment::loop});

    wheel(*pane, global, 1);
    ASSERT_EQ(pane->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(large->hovering());
    EXPECT_TRUE(above->hovering());
    EXPECT_EQ(pane->badgeText(), triedFirst);
    EXPECT_EQ(pane->caption(), captionFirst);
}

TEST_F(PillPaneTest, TheThinkingTilesPlayTheThinkingMomentOnTheStage) {
    made();
    const auto tiles = pane->widget()->findChildren<LookTile*>();
    ASSERT_EQ(tiles.size(), 5);
    EXPECT_EQ(pane->stage()->moment(), StageMoment{StageMoment::loop});
    pointerOn(tiles[0]);
    EXPECT_EQ(pane->stage()->moment(), StageMoment{StageMoment::thinking});
    EXPECT_EQ(pane->badgeText(), "Trying on Web");
    pointerOff(tiles[0]);
    // Leaving the tile gives the stage back its own moment, since nothing was clicked.
    EXPECT_EQ(pane->stage()->moment(), StageMoment{StageMoment::loop});
}

TEST_F(PillPaneTest, TheStageKeepsItsMomentThroughLooksAndBackdrops) {
    made();
    pane->setMoment(StageMoment{StageMoment::talking});
    const double started = pane->stage()->start();
    // Time has to pass first: a restart at the same instant would give the same start and go
    // unnoticed.
    clock->advance(2);
    pane->setMoment(StageMoment{StageMoment::talking});
    pane->setBackdrop(StageBackdrop{StageBackdrop::colorful});
    prefs.setPillColor(PillColor::mint);
    settle();
    EXPECT_EQ(pane->stage()->start(), started);
    // A different moment does restart the stage's clock, while the backdrop chosen earlier stays.
    pane->setMoment(StageMoment{StageMoment::thinking});
    EXPECT_GT(pane->stage()->start(), started);
    EXPECT_EQ(pane->stage()->backdrop(), StageBackdrop{StageBackdrop::colorful});
}

TEST_F(PillPaneTest, APaneOrTileGoneEarlyLeavesNothingToRun) {
    made();
    named<Chip>("Pill")->click();
    settle();
    // The confirmation runs for 1.8 s, so the pane goes while its end is still pending.
    clock->advance(1);
    pane.reset();
    EXPECT_FALSE(clock->hasPendingWork());
    {
        // A tile on its own, without a pane: its own destructor has to cancel its redraw timer
        // when the block ends.
        LookTile tile(TileSpec{"Web", PillLook{}, StageMoment{StageMoment::thinking}, false,
                               std::nullopt, 64,
                               [] {
                               }},
                      [] {});
        clock->advance(1);
    }
    EXPECT_FALSE(clock->hasPendingWork());
    // Would run anything still scheduled for the destroyed pane or tile.
    clock->advance(5);
}

TEST_F(PillPaneTest, LeavingTheTabMarksTheRewardsSeenAndStartsItAfresh) {
    wordsAt(200);
    ASSERT_TRUE(usage->hasNew());
    made();
    pane->show();
    pane->setMoment(StageMoment{StageMoment::thinking});
    pane->setBackdrop(StageBackdrop{StageBackdrop::light});
    // The click leaves a confirmation showing, so hiding has something to clear besides the moment
    // and the backdrop.
    named<Chip>("Pill")->click();
    pane->hide();
    EXPECT_FALSE(usage->hasNew());
    EXPECT_EQ(pane->moment(), StageMoment{StageMoment::loop});
    EXPECT_EQ(pane->backdrop(), StageBackdrop{StageBackdrop::dark});
    // No time has passed since the click, so it was the hiding that cleared the confirmation and
    // not its timer.
    EXPECT_FALSE(pane->model().picked());
    clock->advance(5);
}

TEST_F(PillPaneTest, TheTintSliderFadesInWhenAColourComesAndOutWhenItGoes) {
    made();
    auto* slider = pane->widget()->findChild<QSlider*>();
    ASSERT_TRUE(slider);
    // The pane is not shown in this test, so plain `isVisible` would always be false;
    // `isVisibleTo` asks whether the slider would show if the pane did.
    EXPECT_FALSE(slider->isVisibleTo(pane.get()));
    prefs.setPillColor(PillColor::mint);
    settle();
    EXPECT_TRUE(slider->isVisibleTo(pane.get()));
    QWidget* group = slider->parentWidget();
    // The fade runs through a graphics effect on the slider's group; once it ends, the effect is
    // removed.
    EXPECT_TRUE(group->graphicsEffect()) << "it appears at once";
    clock->advance(0.25);
    EXPECT_FALSE(group->graphicsEffect());
    // The slider counts in thousandths: 800 is stored as a tint of 0.8.
    slider->setValue(800);
    EXPECT_DOUBLE_EQ(prefs.glassTint(), 0.8);
    settle();
    EXPECT_EQ(pane->widget()->findChild<QSlider*>(), slider) << "moving it rebuilds nothing";
    prefs.setPillColor(PillColor::off);
    settle();
    EXPECT_TRUE(slider->isVisibleTo(pane.get())) << "it fades before it goes";
    clock->advance(0.25);
    EXPECT_FALSE(slider->isVisibleTo(pane.get()));
}

TEST_F(PillPaneTest, TheStageGrowsToFillATallPageAndShrinksInAShortOne) {
    made();
    const auto shownAt = [&](int height) {
        pane->resize(550, height);
        pane->show();
        // A resize can take several rounds to settle, because a new stage height changes the
        // layout it is worked out from.
        for (int i = 0; i < 4; ++i)
            settle();
        return pane->stage()->height();
    };
    // 320 and 96 are the same limits the model keeps: the tall page has room to spare and no
    // scrolling, the short one must scroll.
    EXPECT_EQ(shownAt(2400), 320);
    EXPECT_EQ(pane->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(shownAt(500), 96);
    EXPECT_GT(pane->verticalScrollBar()->maximum(), 0);
    const int fitted = shownAt(1000);
    EXPECT_GT(fitted, 96);
    EXPECT_LT(fitted, 320);
    // Has to follow the height of 1000 directly, since the change is judged against the height
    // shown before.
    EXPECT_EQ(shownAt(1001), fitted) << "a change of one point leaves the stage alone";
}

TEST_F(PillPaneTest, AShownTabRedrawsItsStageAndAHiddenOneRunsNoTimer) {
    made();
    pane->show();
    settle();
    EXPECT_TRUE(pane->stage()->ticking());
    clock->advance(2);
    EXPECT_TRUE(pane->stage()->ticking());
    for (LookTile* tile : pane->widget()->findChildren<LookTile*>()) {
        EXPECT_TRUE(tile->ticking());
        // The interval is in seconds of the virtual clock.
        EXPECT_DOUBLE_EQ(tile->tickInterval(), 60) << "a tile at rest redraws once a minute";
    }
    pane->hide();
    EXPECT_FALSE(pane->stage()->ticking());
    // Covers the tiles too: one timer left running anywhere in the pane would count as pending
    // work.
    EXPECT_FALSE(clock->hasPendingWork());
}

namespace {

// The action a screen reader or voice control offers on a control of the pane.
void act(QWidget* control, const QString& action) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(control);
    ASSERT_TRUE(read && read->actionInterface());
    // Checked first, so a control that lacks the action fails with the list of those it offers. A
    // failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(read->actionInterface()->actionNames().contains(action))
        << read->actionInterface()->actionNames().join(", ").toStdString();
    read->actionInterface()->doAction(action);
}

} // namespace

// What a screen reader or voice control does to a control is what a click does, and is kept:
// toggling "Status text in the pill" puts the words in the pill for good, and the rows whose
// choices are one of several read as radio buttons whose toggle wears the choice.
TEST_F(PillPaneTest, AScreenReadersToggleIsKeptAsAClickIs) {
    wordsAt(200000);
    prefs.setPillEffects({PillEffect::face});
    made();
    auto* words = named<QCheckBox>("Status text in the pill");
    ASSERT_TRUE(words);
    const QString toggle = QAccessibleActionInterface::toggleAction();
    // The box starts unchecked on a fresh install, so the first toggle turns it on and the second
    // off; each must reach both the preference and the box.
    for (const bool on : {true, false}) {
        act(words, toggle);
        settle();
        EXPECT_EQ(prefs.hudShowsText(), on);
        EXPECT_EQ(named<QCheckBox>("Status text in the pill")->isChecked(), on);
    }
    for (const QString& choice : {"Pill", "Mint", "Cat face"}) {
        SCOPED_TRACE(choice.toStdString());
        // Looked up by the base type, so one loop serves choices of different kinds.
        auto* control = named<LookButton>(choice);
        ASSERT_TRUE(control);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(control)->role(), QAccessible::RadioButton);
        act(control, toggle);
        settle();
        EXPECT_TRUE(named<LookButton>(choice)->selected());
    }
    // Read after all three toggles, so this also shows that a later choice did not undo an earlier
    // one.
    EXPECT_EQ(prefs.faceShape(), FaceShape::pill);
    EXPECT_EQ(prefs.pillColor(), PillColor::mint);
    EXPECT_EQ(prefs.faceStyle(), FaceStyle::cat);
}
