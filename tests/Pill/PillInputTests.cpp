/*
 * Checks the logic that turns the application state into what the pill shows, without drawing
 * anything. PillInput is a snapshot of that state. PillPresentation is fed through appear,
 * phaseChanged and presentedChanged, and remembers the shown phase and the moments at which
 * listening, the morph and the celebration start. The functions for label, hint, icon and orb take
 * the shown phase as an argument, since it can differ from the phase in the input. Clock times are
 * passed in by hand, so no test waits for real time.
 */
#include "Pill/PillInput.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Phase = AppState::Phase;

// The input starts as presented, because presentedChanged restarts listening just when that flag
// is true. A test of hiding clears it afterwards.
PillInput inputIn(Phase phase) {
    PillInput input;
    input.phase = phase;
    input.presented = true;
    return input;
}

// Arguments of one phaseChanged call. The clock uses the same time scale as the stamps read back
// later.
struct PhaseStep {
    Phase phase;
    double clock;
    bool reduceMotion = false;
};

// A row is played by appearing with the initial phase, replaying the steps in order and comparing
// the final state. An empty optional means that the stamp must be unset, which is not the same as
// zero.
struct PhaseCase {
    const char* name;
    Phase initial;
    std::vector<PhaseStep> steps;
    Phase shown;
    std::optional<double> morphStart;
    std::optional<double> celebrateStart;
};

} // namespace

TEST(PillPresentationTest, PhaseChangesMoveTheShownPhaseAndStampTheirMoments) {
    // The morph starts 0.18 after the change from listening to a thinking phase, so clock 10 gives
    // 10.18. A second thinking phase does not restamp it: loading at 1 and transcribing at 3 keep
    // 1.18. Coming from failed there is no listening shape to hold, so no stamp is made. The
    // celebration takes the clock unchanged and follows the latest unlock, 9 rather than 5.
    const std::vector<PhaseCase> cases{
        {"listening to transcribing morphs after a short hold",
         Phase::listening,
         {{Phase::transcribing, 10}},
         Phase::transcribing,
         10.18,
         std::nullopt},
        {"reduce motion keeps the morph unset",
         Phase::listening,
         {{Phase::transcribing, 10, true}},
         Phase::transcribing,
         std::nullopt,
         std::nullopt},
        {"listening to loading morphs too",
         Phase::listening,
         {{Phase::loading, 4}},
         Phase::loading,
         4.18,
         std::nullopt},
        {"idle changes nothing",
         Phase::listening,
         {{Phase::idle, 3}, {Phase::listening, 4}},
         Phase::listening,
         std::nullopt,
         std::nullopt},
        {"failed then transcribing shows the thinking shape at once",
         Phase::listening,
         {{Phase::failed, 1}, {Phase::transcribing, 2}},
         Phase::transcribing,
         std::nullopt,
         std::nullopt},
        {"loading then transcribing keeps the first morph",
         Phase::listening,
         {{Phase::loading, 1}, {Phase::transcribing, 3}},
         Phase::transcribing,
         1.18,
         std::nullopt},
        {"a non-thinking phase clears the morph",
         Phase::listening,
         {{Phase::transcribing, 1}, {Phase::copied, 2}},
         Phase::copied,
         std::nullopt,
         std::nullopt},
        {"every unlock restamps the celebration",
         Phase::listening,
         {{Phase::unlocked, 5}, {Phase::copied, 6}, {Phase::unlocked, 9}},
         Phase::unlocked,
         std::nullopt,
         9},
        {"idle at the start presents listening",
         Phase::idle,
         {},
         Phase::listening,
         std::nullopt,
         std::nullopt},
        {"a view appearing on a phase presents it",
         Phase::paused,
         {},
         Phase::paused,
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        // A new presentation for each row, since stamps outlive a phase change and would leak into
        // the next row.
        PillPresentation presentation;
        // In the rows without steps this call alone has to settle the shown phase; idle turns into
        // listening there.
        presentation.appear(inputIn(c.initial));
        for (const auto& step : c.steps)
            presentation.phaseChanged(step.phase, step.clock, step.reduceMotion);
        EXPECT_EQ(presentation.shown(), c.shown) << c.name;
        // Presence is asserted first and ends the test on a mismatch, so the dereference below
        // cannot reach an empty optional.
        ASSERT_EQ(presentation.morphStart().has_value(), c.morphStart.has_value()) << c.name;
        if (c.morphStart) {
            // The stamp is a sum such as 10 + 0.18, which binary fractions cannot hold exactly,
            // hence the tolerance. The celebration stamp is the clock itself and can be compared
            // exactly.
            EXPECT_NEAR(*presentation.morphStart(), *c.morphStart, 1e-9) << c.name;
        }
        EXPECT_EQ(presentation.celebrateStart(), c.celebrateStart) << c.name;
    }
}

TEST(PillPresentationTest, PresentingWhileListeningRestartsListeningAndDropsTheMorph) {
    PillPresentation presentation;
    // A fresh presentation already counts as listening, so this change stamps a morph that the
    // next call has to drop.
    presentation.phaseChanged(Phase::transcribing, 1, false);
    PillInput input = inputIn(Phase::listening);
    presentation.presentedChanged(input, 7);
    EXPECT_EQ(presentation.shown(), Phase::listening);
    EXPECT_FALSE(presentation.morphStart());
    EXPECT_EQ(presentation.listenStart(), 7.0);

    // Hiding, or presenting another phase, leaves everything as it was.
    presentation.phaseChanged(Phase::transcribing, 8, false);
    // The input still says listening, so the cleared flag is what keeps the next call from
    // restarting listening at 9.
    input.presented = false;
    presentation.presentedChanged(input, 9);
    PillInput copied = inputIn(Phase::copied);
    // Now the flag is true but the phase is copied. The shown phase still stays at transcribing,
    // because a phase change has to come through phaseChanged.
    presentation.presentedChanged(copied, 10);
    EXPECT_EQ(presentation.shown(), Phase::transcribing);
    // The morph stamped at 8 survives both calls: 8 + 0.18.
    EXPECT_NEAR(*presentation.morphStart(), 8.18, 1e-9);
    EXPECT_EQ(presentation.listenStart(), 7.0);
}

TEST(PillPresentationTest, TheListeningShapeIsHeldUntilTheMorphBegins) {
    PillPresentation presentation;
    // Puts the morph at 2 + 0.18 = 2.18. The hold covers 2.1 but ends at the start itself, so 2.18
    // already counts as morphing.
    presentation.phaseChanged(Phase::transcribing, 2, false);
    EXPECT_TRUE(presentation.listeningOrHeld(2.1));
    EXPECT_FALSE(presentation.listeningOrHeld(2.18));
    EXPECT_FALSE(presentation.listeningOrHeld(5));
}

TEST(PillPresentationTest, PausedAndUnlockedAlwaysShowWords) {
    // Two looks that differ in showsText alone. With the quiet one the phase decides whether there
    // are words.
    PillLook quiet;
    PillLook wordy;
    wordy.showsText = true;
    for (Phase phase : {Phase::listening, Phase::loading, Phase::transcribing, Phase::failed,
                        Phase::copied, Phase::paused, Phase::unlocked}) {
        PillPresentation presentation;
        presentation.appear(inputIn(phase));
        // These two phases force text mode even when the look asks for none, and compact must be
        // the exact opposite of text mode.
        const bool words = phase == Phase::paused || phase == Phase::unlocked;
        EXPECT_EQ(presentation.textMode(quiet), words) << int(phase);
        EXPECT_EQ(presentation.compact(quiet), !words) << int(phase);
        EXPECT_TRUE(presentation.textMode(wordy)) << int(phase);
    }
}

TEST(PillLabelTest, EveryShownPhaseHasItsWords) {
    // The loop assigns model after running setUp, so a model set inside setUp would be
    // overwritten. An unset hint means no hint at all, which differs from an empty string.
    struct Case {
        const char* name;
        Phase shown;
        std::function<void(PillInput&)> setUp;
        PillModelState model;
        QString label;
        std::optional<QString> hint;
    };
    // Some rows capture these by reference, so both must live until the loop has run the setUp
    // functions.
    const Milestone milestone{1000, "Galaxy"};
    const PillNotice notice{"Fresh words", "Click to review", PillNotice::Action::review};
    const auto none = [](PillInput&) {
    };
    // The download share is cut down, not rounded: 0.999 gives 99%, so 100% is not shown early,
    // and a value that is not a number gives 0%. The model kinds checking, failed and ready share
    // one label. For copied, the reason picks the hint and can change the label too, while the
    // paste keys are put into the label as given. The message "No microphone found" brings a hint,
    // but "No microphone" does not.
    const std::vector<Case> cases{
        {"listening", Phase::listening, none, {}, "Listening", "Release to finish · esc to cancel"},
        {"hands-free",
         Phase::listening,
         [](PillInput& i) { i.latched = true; },
         {},
         "Listening, hands-free",
         "Press again to finish · esc to cancel"},
        {"downloading",
         Phase::loading,
         none,
         {PillModelState::Kind::downloading, 0.42},
         "Getting the speech model… 42%",
         "First use takes a few seconds"},
        {"almost downloaded",
         Phase::loading,
         none,
         {PillModelState::Kind::downloading, 0.999},
         "Getting the speech model… 99%",
         "First use takes a few seconds"},
        {"a broken fraction",
         Phase::loading,
         none,
         {PillModelState::Kind::downloading, std::nan("")},
         "Getting the speech model… 0%",
         "First use takes a few seconds"},
        {"preparing",
         Phase::loading,
         none,
         {PillModelState::Kind::preparing},
         "Setting up the speech model…",
         "First use takes a few seconds"},
        {"checking",
         Phase::loading,
         none,
         {PillModelState::Kind::checking},
         "Waking up the model…",
         "First use takes a few seconds"},
        {"model failed",
         Phase::loading,
         none,
         {PillModelState::Kind::failed},
         "Waking up the model…",
         "First use takes a few seconds"},
        {"ready",
         Phase::loading,
         none,
         {PillModelState::Kind::ready},
         "Waking up the model…",
         "First use takes a few seconds"},
        {"transcribing", Phase::transcribing, none, {}, "Writing…", std::nullopt},
        {"failed with a message",
         Phase::failed,
         [](PillInput& i) { i.errorMessage = "No microphone"; },
         {},
         "No microphone",
         std::nullopt},
        {"failed without one", Phase::failed, none, {}, "Something went wrong", std::nullopt},
        {"failed: no input device at all",
         Phase::failed,
         [](PillInput& i) { i.errorMessage = "No microphone found"; },
         {},
         "No microphone found",
         "Plug in a mic, then try again"},
        {"copied",
         Phase::copied,
         none,
         {},
         "Copied. Press Ctrl+V to paste",
         "Allow Accessibility in Settings to paste automatically"},
        {"copied for a terminal",
         Phase::copied,
         [](PillInput& i) { i.pasteKeys = "Ctrl+Shift+V"; },
         {},
         "Copied. Press Ctrl+Shift+V to paste",
         "Allow Accessibility in Settings to paste automatically"},
        {"copied: the app spoken to left the front",
         Phase::copied,
         [](PillInput& i) { i.copiedReason = AppState::CopiedReason::appChanged; },
         {},
         "Copied. Press Ctrl+V to paste",
         "The app you spoke to is no longer in front"},
        {"copied: the keys were pressed where the app in front took no paste",
         Phase::copied,
         [](PillInput& i) { i.copiedReason = AppState::CopiedReason::notTaken; },
         {},
         "Copied. Press Ctrl+V in the field you want",
         "The app in front didn't take the paste"},
        {"copied: the app shows no paste keys to press",
         Phase::copied,
         [](PillInput& i) { i.copiedReason = AppState::CopiedReason::wayUnknown; },
         {},
         "Copied. Paste it from the app's menu",
         "This app shows no paste keys Tavrin can press"},
        {"paused for an app",
         Phase::paused,
         [](PillInput& i) { i.pausedFor = "Chess"; },
         {},
         "Paused for Chess",
         "Back when you quit it · or Resume from the tray"},
        {"paused for nothing named",
         Phase::paused,
         none,
         {},
         "Paused for a game",
         "Back when you quit it · or Resume from the tray"},
        {"a milestone",
         Phase::unlocked,
         [&](PillInput& i) { i.celebrating = milestone; },
         {},
         "Unlocked: Galaxy",
         "Try it in Settings → Customization"},
        {"nothing named",
         Phase::unlocked,
         none,
         {},
         "Unlocked: something new",
         "Try it in Settings → Customization"},
        {"a notice wins over a milestone",
         Phase::unlocked,
         [&](PillInput& i) {
             // Both are set to fix the precedence: the notice supplies label and hint, and the
             // milestone's name does not appear.
             i.celebrating = milestone;
             i.notice = notice;
         },
         {},
         "Fresh words",
         "Click to review"},
        {"a notice's empty hint stays empty",
         Phase::unlocked,
         [](PillInput& i) {
             // An empty hint is a value of its own. It must come back as an empty string and not
             // fall back to the Settings hint.
             i.notice = PillNotice{"Heads up", "", std::nullopt};
         },
         {},
         "Heads up",
         ""},
    };
    for (const auto& c : cases) {
        PillInput input = inputIn(c.shown);
        c.setUp(input);
        input.model = c.model;
        EXPECT_EQ(pillLabel(c.shown, input), c.label) << c.name;
        EXPECT_EQ(pillHint(c.shown, input), c.hint) << c.name;
    }
}

TEST(PillIconTest, EachPhaseHasItsIconAndTint) {
    // The shown phase alone does not settle the icon: while listening, textMode and effects matter
    // as well.
    struct Case {
        Phase shown;
        bool textMode;
        PillEffects effects;
        PillIconChoice icon;
    };
    // While listening, the effect slot needs both text mode and an effect that can sit beside
    // words: face, pixels or equalizer. Comet and core give the empty choice, and so does a face
    // without text. The thinking phases take the dots slot with no tint.
    const std::vector<Case> cases{
        {Phase::failed, false, {}, {PillIcon::warning, PillIconTint::orange}},
        {Phase::copied, true, {}, {PillIcon::clipboard, PillIconTint::ink}},
        {Phase::paused, true, {}, {PillIcon::pause, PillIconTint::softWhite}},
        {Phase::unlocked, true, {}, {PillIcon::sparkles, PillIconTint::yellow}},
        {Phase::loading, false, {}, {PillIcon::dotsSlot, PillIconTint::none}},
        {Phase::transcribing, true, {}, {PillIcon::dotsSlot, PillIconTint::none}},
        {Phase::listening, true, {PillEffect::face}, {PillIcon::effectSlot, PillIconTint::none}},
        {Phase::listening, true, {PillEffect::pixels}, {PillIcon::effectSlot, PillIconTint::none}},
        {Phase::listening,
         true,
         {PillEffect::equalizer},
         {PillIcon::effectSlot, PillIconTint::none}},
        {Phase::listening, true, {PillEffect::comet, PillEffect::core}, {}},
        {Phase::listening, false, {PillEffect::face}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pillIcon(c.shown, c.textMode, c.effects), c.icon) << int(c.shown);
}

TEST(PillOrbChoiceTest, TranscribingFollowsTheThinkingStyleAndLoadingAlwaysConnects) {
    // The strings name orb states, not pill phases, which is why the wave style maps to
    // "listening" although the pill is transcribing.
    const std::vector<std::pair<ThinkingStyle, QString>> styles{
        {ThinkingStyle::ribbon, "composing"}, {ThinkingStyle::ring, "breathing"},
        {ThinkingStyle::orbits, "working"},   {ThinkingStyle::web, "connecting"},
        {ThinkingStyle::wave, "listening"},
    };
    for (const auto& [style, state] : styles) {
        const auto writing = pillOrbChoice(Phase::transcribing, style);
        // Ends the test on an empty choice, before the accesses below would read through it.
        ASSERT_TRUE(writing);
        EXPECT_EQ(writing->state, state);
        // The missing preset sets transcribing apart from loading, which brings its own speed and
        // options whatever the style.
        EXPECT_FALSE(writing->preset);
        const auto loading = pillOrbChoice(Phase::loading, style);
        // The choice and its preset can each be empty, so both are checked before the preset is
        // read.
        ASSERT_TRUE(loading && loading->preset);
        EXPECT_EQ(loading->state, "connecting");
        EXPECT_EQ(loading->preset->speed, 3.315);
        // The map is compared as a whole, so an extra or missing option fails just as a wrong
        // number does.
        const std::map<QString, double> options{
            {"nodeN", 41},        {"thr", 0.72},  {"signals", 7}, {"nodeR", 1.33},
            {"nodeRDepth", 1.71}, {"lineW", 0.8}, {"rsPow", 0.6}, {"rMin", 0.3}};
        EXPECT_EQ(loading->preset->options, options);
    }
    // Outside the thinking phases the choice is empty even though a style is passed.
    for (Phase phase :
         {Phase::listening, Phase::failed, Phase::copied, Phase::paused, Phase::unlocked})
        EXPECT_FALSE(pillOrbChoice(phase, ThinkingStyle::web)) << int(phase);
}

TEST(PillInputTest, IsFilledFromTheAppStateFieldByField) {
    // The comparison at the end covers the whole input, so a field that from leaves out or swaps
    // with another shows up there.
    AppState state;
    state.setPhase(Phase::failed);
    state.setLevel(0.4);
    state.setLatched(true);
    state.setErrorMessage(QString("Oops"));
    state.setPausedFor(QString("Chess"));
    state.setCelebrating(Milestone{500, "Glass"});
    state.setNotice(PillNotice{"t", "h", std::nullopt});
    state.setPasteKeys("Shift+Insert");
    state.setCopiedReason(AppState::CopiedReason::notTaken);
    // The second argument becomes presented, the last value inside the braces below.
    const PillInput input = PillInput::from(state, true);
    // These values are matched by position, so reordering or inserting fields in PillInput shifts
    // them. The model is not listed and keeps its default.
    PillInput expected{Phase::failed,
                       0.4,
                       true,
                       QString("Oops"),
                       QString("Chess"),
                       Milestone{500, "Glass"},
                       PillNotice{"t", "h", std::nullopt},
                       true};
    expected.pasteKeys = "Shift+Insert";
    expected.copiedReason = AppState::CopiedReason::notTaken;
    EXPECT_EQ(input, expected);
}
