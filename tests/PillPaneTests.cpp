/*
 * Exercises the look settings from single controls up to the whole pane, without a real pointer or
 * real time. The first tests render chips, swatches, faces and size buttons and compare pixels or
 * alpha values. The fixture then builds a pane over in-memory preferences and a chosen word count,
 * and drives it with synthetic events and a virtual clock. Setting changes queue a rebuild, so
 * tests call settle() before looking at the result and look their widgets up again.
 */
#include "Install.h"
#include "PillCanvas.h"
#include "Platform/Sim/MemoryDefaults.h"
#include "Platform/Sim/VirtualScheduler.h"
#include "Settings/LookControls.h"
#include "Settings/LookTile.h"
#include "Settings/PillPane.h"
#include "Settings/PillStage.h"
#include "Settings/Preferences.h"
#include "Settings/UnlockProgress.h"
#include "Usage.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The widget is never laid out by a parent, so it gets its preferred size before it is rendered.
QImage grabbed(QWidget& widget) {
    widget.resize(widget.sizeHint());
    return widget.grab().toImage();
}

// How far a pixel's colour is from `color`, summed over the channels.
int distance(const QColor& pixel, const QColor& color) {
    return std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
           std::abs(pixel.blue() - color.blue());
}

QColor pixelAt(const QImage& image, QPointF point) {
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(int(point.x() * ratio), int(point.y() * ratio));
}

// Delivers the event straight to the widget, so hovering works without a visible window and
// doesn't depend on where the real pointer is.
void pointerOn(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(widget, &enter);
}

void pointerOff(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

} // namespace

TEST(LookControls, ASelectedChipIsEdgedInTheThemeAndAnUnselectedOneIsNot) {
    const QColor theme(230, 30, 40);
    QImage edges[2];
    for (bool selected : {false, true}) {
        Chip chip({0, 0}, {}, "Solid", false);
        chip.setTheme({theme, theme});
        chip.setSelected(selected);
        const QImage image = grabbed(chip);
        const QRectF box = chip.chipRect();
        edges[selected] = image;
        // Half a point inside the left side, at mid height, the sample lands on the edge line and
        // clear of the rounded corners and the label.
        const QColor edge = pixelAt(image, {box.left() + 0.5, box.center().y()});
        if (selected)
            EXPECT_LT(distance(edge, theme), 120) << edge.name().toStdString();
        else
            EXPECT_GT(distance(edge, theme), 200) << edge.name().toStdString();
    }
    EXPECT_NE(edges[0], edges[1]);
}

TEST(LookControls, ALockedChipOrSwatchCarriesItsBadgeAtTheTopTrailingCorner) {
    // Renders the same control with and without its lock and returns one pixel, so a difference
    // between the two calls can come only from the lock state.
    const auto badgeArea = [](QWidget& control, bool locked, QPointF corner) {
        if (auto* chip = qobject_cast<Chip*>(&control))
            chip->setLocked(locked);
        else if (auto* swatch = qobject_cast<SwatchButton*>(&control))
            swatch->setLocked(locked);
        const QImage image = grabbed(control);
        return pixelAt(image, corner);
    };
    Chip chip({0, 0}, {}, "Solid", false);
    chip.resize(chip.sizeHint());
    const QPointF chipCorner(chip.chipRect().right() - 2, chip.chipRect().top() + 2);
    EXPECT_NE(badgeArea(chip, true, chipCorner), badgeArea(chip, false, chipCorner));
    SwatchButton swatch(PillColor::galaxy);
    // Ten points right of and ten above the middle of the swatch at (15, 15), since y grows
    // downwards.
    const QPointF swatchCorner(15 + 10, 15 - 10);
    EXPECT_NE(badgeArea(swatch, true, swatchCorner), badgeArea(swatch, false, swatchCorner));
}

TEST(LookControls, TheOffSwatchIsCrossedByItsBar) {
    QWidget style;
    PillCanvas canvas({30, 30});
    canvas.draw([&](QPainter& p) { Swatch{PillColor::off, 22}.paint(p, {15, 15}, &style); });
    const QColor onBar = canvas.at({15, 15});
    const QColor offBar = canvas.at({15 - 5, 15 - 5});
    // A transparent pixel would make the colour comparison below meaningless, so opacity is
    // required first.
    ASSERT_EQ(offBar.alpha(), 255);
    const QColor background = style.palette().color(QPalette::Window);
    EXPECT_LT(distance(offBar, background), 20);
    EXPECT_GT(distance(onBar, background), 60);
    // The bar runs from the lower left to the upper right.
    EXPECT_LT(distance(canvas.at({15 - 5, 15 + 5}), onBar), 30);
}

TEST(LookControls, ASleepingFaceHoldsStillAndAnAwakeOneTalks) {
    // Draws a fresh face at a given time, so two frames can differ only through the time passed
    // in.
    const auto frame = [](bool awake, double t) {
        PillCanvas canvas({MiniFace::width, MiniFace::height});
        canvas.draw([&](QPainter& p) {
            MiniFace{FaceStyle::happy, PillColor::mint, false, awake, GlassesStyle::visor}.paint(
                p, QRectF(0, 0, MiniFace::width, MiniFace::height), t);
        });
        return canvas.image;
    };
    EXPECT_EQ(frame(false, 0.1), frame(false, 2.35));
    EXPECT_NE(frame(true, 0.1), frame(true, 2.35));
}

TEST(LookControls, ASizeButtonShowsItsStateInItsCapsuleAndBackground) {
    struct Case {
        bool selected;
        bool hovered;
        double capsule;
        double background;
    };
    // Selection wins over hovering: the last two rows expect the same values.
    const std::vector<Case> cases{
        {false, false, 0.30, 0},
        {false, true, 0.45, 0.05},
        {true, false, 1, 0.09},
        {true, true, 1, 0.09},
    };
    for (const Case& c : cases) {
        SizeChoice button(PillSize::large);
        button.setSelected(c.selected);
        if (c.hovered)
            pointerOn(&button);
        EXPECT_NEAR(button.capsuleAlpha(), c.capsule, 1e-9) << c.selected << c.hovered;
        EXPECT_NEAR(button.backgroundAlpha(), c.background, 1e-9) << c.selected << c.hovered;
    }
    // Both capsules keep one shape, 2.6 times as wide as high: 22.1 / 8.5 and 31.2 / 12.
    EXPECT_EQ(SizeChoice::capsule(PillSize::small), QSizeF(22.1, 8.5));
    EXPECT_EQ(SizeChoice::capsule(PillSize::large), QSizeF(31.2, 12));
}

// A click merely reports itself. The selection changes through setSelected(), so the owner can
// refuse a click, as the pane does for a locked choice.
TEST(LookControls, AClickNeverTogglesTheSelectedTraitItself) {
    Chip chip({0, 0}, {}, "Pill", false);
    int clicks = 0;
    QObject::connect(&chip, &QAbstractButton::clicked, [&] { ++clicks; });
    chip.click();
    EXPECT_FALSE(chip.selected());
    chip.setSelected(true);
    chip.click();
    EXPECT_TRUE(chip.selected());
    EXPECT_EQ(clicks, 2);
}

// Members are destroyed in reverse order, so the pane goes before the usage and preferences it was
// built from. Keep that order when adding members.
class LookWidgetsTest : public ::testing::Test {
public:
    void SetUp() override {
        clock = install<Platform::Sim::VirtualScheduler>(Platform::setScheduler);
        // Pins the number format, so captions don't vary with the machine's locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        wordsAt(0);
    }
    void TearDown() override {
        // The pane goes while the virtual scheduler is still installed, so its cleanup meets the
        // scheduler it was built with.
        pane.reset();
        QLocale::setDefault(QLocale::system());
        Platform::setScheduler(nullptr);
    }

    // Replaces the usage with one that has counted this many words. The pane is dropped first
    // because it was built from the old usage, so call this before made().
    void wordsAt(int words) {
        auto defaults = std::make_shared<Platform::Sim::MemoryDefaults>();
        defaults->set("usageWords", qint64(words));
        pane.reset();
        usage = std::make_unique<Usage>(defaults);
    }

    PillPane& made() {
        pane = std::make_unique<PillPane>(prefs, *usage);
        pane->resize(760, 900);
        return *pane;
    }

    // Finds the first widget of type W by accessible name or visible text, or returns null. Don't
    // keep the result across settle(), since a rebuild may replace the widget.
    template <class W> W* named(const QString& name) {
        for (W* widget : pane->widget()->findChildren<W*>())
            if (widget->accessibleName() == name || widget->text() == name)
                return widget;
        return nullptr;
    }

    // Runs the queued rebuild a setting's change asks for.
    void settle() {
        QApplication::processEvents();
        // processEvents() alone leaves deleteLater() objects alive when no event loop is running,
        // so their deletion is forced here. Otherwise named() could still find widgets from before
        // the rebuild.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Platform::Sim::VirtualScheduler* clock = nullptr;
    Preferences prefs{std::make_shared<Platform::Sim::MemoryDefaults>()};
    std::unique_ptr<Usage> usage;
    std::unique_ptr<PillPane> pane;
};

TEST_F(LookWidgetsTest, ARestingTileHoldsItsFrameAndAPlayingOneMoves) {
    const auto frame = [](LookTile& tile) {
        PillCanvas canvas({LookTile::columnWidth, 64});
        canvas.draw([&](QPainter& p) { tile.drawPreview(p, QRectF(0, 0, 92, 64)); });
        return canvas.image;
    };
    PillLook look;
    look.thinking = ThinkingStyle::orbits;
    LookTile tile(TileSpec{"Orbits", look, StageMoment{StageMoment::thinking}, false, std::nullopt,
                           64,
                           [] {
                           }},
                  [] {});
    // Drawn as the tile's timer draws it while it plays: a frame every 1/30 s.
    const auto play = [&](double seconds) {
        // The clock moves before each frame is drawn, so the tile sees steady small steps and not
        // one jump.
        for (double t = 0; t < seconds; t += 1.0 / 30) {
            clock->advance(1.0 / 30);
            frame(tile);
        }
        return frame(tile);
    };
    const QImage early = play(0.4);
    EXPECT_NE(play(0.4), early) << "a new tile plays";
    // Two runs of 0.4 s and this second make about 1.8 s, by which time an untouched tile must
    // have come to rest.
    clock->advance(1);
    ASSERT_TRUE(tile.state().frozenAt());
    const QImage resting = frame(tile);
    clock->advance(3);
    EXPECT_EQ(frame(tile), resting);
    pointerOn(&tile);
    EXPECT_NE(play(0.3), resting) << "the pointer brings it back to life";
    pointerOff(&tile);
    // Taken right after the pointer leaves: the tile must hold this very frame and not play on or
    // jump back to the earlier resting one.
    const QImage left = frame(tile);
    clock->advance(2);
    EXPECT_EQ(frame(tile), left);
}

TEST_F(LookWidgetsTest, AFreshInstallCannotBeResetAndAResetStoresWhatAFreshInstallReads) {
    made();
    auto* reset = named<QPushButton>("Reset to the default look");
    ASSERT_TRUE(reset);
    EXPECT_FALSE(reset->isEnabled());
    named<SizeChoice>("Large size")->click();
    settle();
    reset = named<QPushButton>("Reset to the default look");
    ASSERT_TRUE(reset->isEnabled());
    reset->click();
    settle();
    EXPECT_EQ(pane->caption(), "✓ Back to the default look");
    EXPECT_FALSE(named<QPushButton>("Reset to the default look")->isEnabled());
    Preferences fresh{std::make_shared<Platform::Sim::MemoryDefaults>()};
    // Both looks go through the same usage, so the word count can't cause a difference; what
    // remains is what the preferences hold.
    EXPECT_EQ(usage->look(prefs), usage->look(fresh));
    EXPECT_EQ(prefs.faceShape(), fresh.faceShape());
    EXPECT_EQ(prefs.pillEffects(), fresh.pillEffects());
}

TEST_F(LookWidgetsTest, PointingAtALockedChoicePreviewsItAndAClickTellsTheDistance) {
    // With 120 words and a threshold of 300, the caption must say 180 to go.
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
    EXPECT_EQ(pane->caption(), "Solid unlocks at 300 words. 180 to go.");
    solid->click();
    pointerOff(solid);
    settle();
    EXPECT_EQ(prefs.pillFinish(), PillFinish::glass);
    EXPECT_EQ(pane->badgeText(), "Your look");
    // The hover caption had the same words, so this check counts after the pointer has left: the
    // click's message has to stay by itself.
    EXPECT_EQ(pane->caption(), "Solid unlocks at 300 words. 180 to go.");
}

TEST_F(LookWidgetsTest, AnEarnedClickWearsTheLookAndConfirmsItForAWhile) {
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
    // The confirmation has run out after 1.8 s.
    clock->advance(1.8);
    // The pointer is still on the shape: its hint shows again.
    EXPECT_EQ(pane->caption(), "Click to use it.");
}

TEST_F(LookWidgetsTest, CtrlClickMixesEffectsWithTheStackingPerk) {
    // A count this high earns the stacking perk, without which the effects could not be combined.
    wordsAt(200000);
    prefs.setFaceShape(FaceShape::pill);
    prefs.setPillEffects({PillEffect::face});
    made();
    Chip* comet = named<Chip>("Comet");
    ASSERT_TRUE(comet);
    // click() can't carry a modifier key, so the press and release are built by hand with Ctrl
    // held.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::ControlModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10),
                        Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    // The release must fall inside the button to count as a click, so the chip needs a size that
    // contains (10, 10).
    comet->resize(comet->sizeHint());
    QApplication::sendEvent(comet, &press);
    QApplication::sendEvent(comet, &release);
    settle();
    EXPECT_EQ(prefs.pillEffects(), (PillEffects{PillEffect::face, PillEffect::comet}));
    EXPECT_EQ(pane->caption(), "✓ Comet on");
    // A plain click replaces the whole set, dropping both face and comet.
    named<Chip>("Pixels")->click();
    settle();
    EXPECT_EQ(prefs.pillEffects(), (PillEffects{PillEffect::pixels}));
    EXPECT_EQ(pane->caption(), "✓ Inside: Pixels");
}

TEST_F(LookWidgetsTest, TheThinkingTilesPlayTheThinkingMomentOnTheStage) {
    made();
    const auto tiles = pane->widget()->findChildren<LookTile*>();
    ASSERT_EQ(tiles.size(), 5);
    EXPECT_EQ(pane->stage()->moment(), StageMoment{StageMoment::loop});
    pointerOn(tiles[0]);
    EXPECT_EQ(pane->stage()->moment(), StageMoment{StageMoment::thinking});
    EXPECT_EQ(pane->badgeText(), "Trying on Web");
    pointerOff(tiles[0]);
    EXPECT_EQ(pane->stage()->moment(), StageMoment{StageMoment::loop});
}

TEST_F(LookWidgetsTest, TheStageKeepsItsMomentThroughLooksAndBackdrops) {
    made();
    pane->setMoment(StageMoment{StageMoment::talking});
    const double started = pane->stage()->start();
    clock->advance(2);
    // Choosing the current moment again two seconds later must not restart it; a restart would
    // show as a later start time.
    pane->setMoment(StageMoment{StageMoment::talking});
    pane->setBackdrop(StageBackdrop{StageBackdrop::colorful});
    prefs.setPillColor(PillColor::mint);
    settle();
    EXPECT_EQ(pane->stage()->start(), started);
    // A different moment does restart, and the two seconds passed above make its start strictly
    // later.
    pane->setMoment(StageMoment{StageMoment::thinking});
    EXPECT_GT(pane->stage()->start(), started);
    EXPECT_EQ(pane->stage()->backdrop(), StageBackdrop{StageBackdrop::colorful});
}

TEST_F(LookWidgetsTest, APaneOrTileGoneEarlyLeavesNothingToRun) {
    made();
    named<Chip>("Pill")->click();
    settle();
    // One second is less than the 1.8 s the confirmation lasts, so the pane goes away while that
    // is still showing.
    clock->advance(1);
    pane.reset();
    EXPECT_FALSE(clock->hasPendingWork());
    {
        LookTile tile(TileSpec{"Web", PillLook{}, StageMoment{StageMoment::thinking}, false,
                               std::nullopt, 64,
                               [] {
                               }},
                      [] {});
        // The tile leaves scope one second after it was made, so its destructor has to cancel
        // whatever it had scheduled.
        clock->advance(1);
    }
    EXPECT_FALSE(clock->hasPendingWork());
    // Runs the clock on, so a callback left behind by either object would get its chance to fire
    // here.
    clock->advance(5);
}

TEST_F(LookWidgetsTest, TheRewardsPanelShowsTheNextRungAndItsDistance) {
    made();
    UnlockProgress* panel = pane->rewards();
    ASSERT_TRUE(panel);
    // With no words counted, the text and the bar's target must both stand at zero.
    EXPECT_EQ(panel->accessibleDescription(), "0 percent of the way to Happy face");
    EXPECT_DOUBLE_EQ(panel->target(), 0);
}
