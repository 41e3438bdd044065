/*
 * Checks the pane's model alone, without widgets: which caption it gives, how long a confirmation
 * lasts, which choice counts as tried on and how tall the stage gets. The fixture puts a virtual
 * scheduler in place of real time, so a test moves the clock itself, and the model reads the word
 * count through a callback into the fixture. Each test plays pointer and click events as direct
 * calls and reads the state back. The scheduler is installed before a model is made and stays
 * until the model is gone.
 */
#include "Install.h"
#include "Runtime/VirtualScheduler.h"
#include "Settings/PillPaneModel.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

class PillPaneModelTest : public ::testing::Test {
public:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        // The expected captions group digits with the American comma, as in "15,000", whatever the
        // locale of the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override {
        // The model goes first, while its scheduler is still installed, because a confirmation can
        // leave a task pending there.
        model.reset();
        QLocale::setDefault(QLocale::system());
        Runtime::setScheduler(nullptr);
    }

    PillPaneModel& made() {
        // A second call destroys the earlier model, so a reference from the first call must not be
        // used again.
        model = std::make_unique<PillPaneModel>([this] { return words; });
        return *model;
    }

    static TryOn choice(const QString& id, const QString& title, std::optional<int> lockWords = {},
                        std::optional<QString> hint = {}) {
        TryOn tryOn{id, title, PillLook{}, std::nullopt, std::nullopt, hint};
        // Without `lockWords` the lock stays empty, which makes the choice an earned one.
        if (lockWords)
            tryOn.lock = Milestone{*lockWords, title, {}, {}, {}, {}, {}, {}, {}};
        return tryOn;
    }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
    int words = 0;
    std::unique_ptr<PillPaneModel> model;
};

TEST_F(PillPaneModelTest, CaptionTellsTheDistanceToALockWithGrouping) {
    struct Case {
        int words;
        int lock;
        const char* caption;
    };
    const Case cases[] = {
        {120, 300, "Solid unlocks at 300 words. 180 to go."},
        {12345, 15000, "Solid unlocks at 15,000 words. 2,655 to go."},
        {400, 300, "Solid unlocks at 300 words. 0 to go."},
    };
    for (const Case& c : cases) {
        // The distance is lock minus words: 15,000 - 12,345 = 2,655. At 400 words of 300 it stops
        // at 0 instead of going to -100.
        words = c.words;
        PillPaneModel& pane = made();
        pane.clickLocked(choice("finish.solid", "Solid", c.lock));
        EXPECT_EQ(pane.caption(), c.caption) << c.words;
    }
}

TEST_F(PillPaneModelTest, CaptionFallsFromConfirmationToHintToTheInvitation) {
    PillPaneModel& pane = made();
    EXPECT_EQ(pane.caption(), "Point at anything to try it on.");
    const TryOn pill = choice("shape.pill", "Pill", {}, QString("Round ends."));
    pane.enter(pill);
    EXPECT_EQ(pane.caption(), "Round ends.");
    pane.confirm("Shape: Pill");
    EXPECT_EQ(pane.caption(), "✓ Shape: Pill");
    // The confirmation lasts 1.8 s. The pointer never left the pill, so its hint comes back.
    clock->advance(1.8);
    EXPECT_EQ(pane.caption(), "Round ends.");
    pane.enter(choice("shape.tavrin", "Tavrin"));
    EXPECT_EQ(pane.caption(), "Click to use it.");
}

TEST_F(PillPaneModelTest, ANewerConfirmationIsNotClearedByTheOlderTimer) {
    PillPaneModel& pane = made();
    pane.confirm("Shape: Pill");
    clock->advance(1.0);
    pane.confirm("Solid");
    // The time is now 2.7 s: the first confirmation would have ended at 1.8, the second ends at
    // 1.0 + 1.8 = 2.8.
    clock->advance(1.7);
    EXPECT_EQ(pane.picked(), QString("Solid"));
    clock->advance(0.1);
    EXPECT_EQ(pane.picked(), std::nullopt);
}

TEST_F(PillPaneModelTest, ALockedNoteOutlivesItsChoiceUntilAnotherIsPointedAt) {
    PillPaneModel& pane = made();
    const TryOn solid = choice("finish.solid", "Solid", 300);
    pane.enter(solid);
    pane.clickLocked(solid);
    pane.leave(solid);
    EXPECT_EQ(pane.trying(), std::nullopt);
    EXPECT_EQ(pane.lockedNote(), solid);
    EXPECT_EQ(pane.caption(), "Solid unlocks at 300 words. 300 to go.");
    // Pointing at the same choice again keeps the note; only a different one clears it.
    pane.enter(solid);
    EXPECT_EQ(pane.lockedNote(), solid);
    pane.enter(choice("shape.pill", "Pill"));
    EXPECT_EQ(pane.lockedNote(), std::nullopt);
}

TEST_F(PillPaneModelTest, LeavingAChoiceClearsOnlyItsOwnTryOn) {
    PillPaneModel& pane = made();
    const TryOn pill = choice("shape.pill", "Pill");
    const TryOn tavrin = choice("shape.tavrin", "Tavrin");
    pane.enter(pill);
    pane.enter(tavrin);
    // The leave for the pill arrives after the enter for Tavrin, so it must not clear the newer
    // try-on.
    pane.leave(pill);
    EXPECT_EQ(pane.trying(), tavrin);
    pane.leave(tavrin);
    EXPECT_EQ(pane.trying(), std::nullopt);
}

TEST_F(PillPaneModelTest, FitClampsTheStageAndIgnoresOnePointChanges) {
    PillPaneModel& pane = made();
    pane.measured(570, 800); // chrome 420 → 380, limited to 320
    EXPECT_EQ(pane.chrome(), 420);
    EXPECT_EQ(pane.stageHeight(), 320);
    struct Step {
        double page;
        double stage;
    };
    // The steps share one pane, so each starts from the height before it. With 420 of chrome, 721
    // would give 301 and 719 would give 299, both one point from 300 and ignored; 718.4 is 1.6
    // away and gives 298. A page of 300 would leave -120, raised to 96.
    const Step steps[] = {{720, 300},   {721, 300}, {719, 300},
                          {718.4, 298}, {300, 96},  {10000, 320}};
    for (const Step& step : steps) {
        pane.fit(step.page);
        EXPECT_EQ(pane.stageHeight(), step.stage) << step.page;
    }
}

TEST_F(PillPaneModelTest, APaneDestroyedAfterAConfirmationLeavesNoTaskBehind) {
    int changes = 0;
    PillPaneModel& pane = made();
    pane.changed = [&] {
        ++changes;
    };
    pane.confirm("Solid");
    clock->advance(1.0);
    model.reset();
    const int before = changes;
    // Well past the 1.8 s at which the confirmation would have ended.
    clock->advance(5.0);
    EXPECT_EQ(changes, before);
}

// What a click wore replaces the look tried on only while the pointer is on that same choice:
// a click that reaches a choice the pointer is not on leaves the tried look alone.
TEST_F(PillPaneModelTest, AWornLookReplacesOnlyTheSameChoicesTryOn) {
    PillLook mix;
    mix.effects = {PillEffect::face, PillEffect::comet};
    for (const QString& clicked : {QStringLiteral("inside.comet"), QStringLiteral("text")}) {
        PillPaneModel& pane = made();
        int redraws = 0;
        pane.changed = [&] {
            ++redraws;
        };
        pane.enter(choice("inside.comet", "Comet"));
        const PillLook tried = pane.trying()->look;
        pane.wore(clicked, mix);
        const bool same = clicked == "inside.comet";
        EXPECT_EQ(pane.trying()->look, same ? mix : tried) << clicked.toStdString();
        EXPECT_EQ(pane.trying()->id, "inside.comet");
        // Entering redraws once; `wore` adds a second redraw only when the ids match.
        EXPECT_EQ(redraws, same ? 2 : 1) << clicked.toStdString();
    }
}

} // namespace
