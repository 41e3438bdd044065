/*
 * Turns the app's state into what the pill says and shows. PillInput::from takes one snapshot of
 * AppState, while PillPresentation remembers the phase on view and when it changed, since the pill
 * outlasts its phase while the panel fades out. The free functions then choose label, hint, icon
 * and thinking animation from that presented phase rather than from input.phase, so the words stay
 * put during the fade.
 */
#include "Pill/PillInput.h"

#include <cmath>

namespace {

using Phase = AppState::Phase;

bool thinking(Phase phase) {
    return phase == Phase::loading || phase == Phase::transcribing;
}

// A fraction the download state never gives (NaN, out of range) must not reach the integer
// conversion, where it is undefined.
int percentOf(double fraction) {
    // NaN > 0 is false, so the negated test sends NaN to 0 along with zero and negative fractions.
    if (!(fraction > 0))
        return 0;
    // Truncation reserves 100 for a complete download: 0.999 gives 99. Infinity is cut to 1 first
    // and gives 100.
    return int(std::trunc(std::min(fraction, 1.0) * 100));
}

QString loadingLabel(const PillModelState& model) {
    switch (model.kind) {
    case PillModelState::Kind::downloading:
        return QStringLiteral("Getting the speech model… %1%").arg(percentOf(model.fraction));
    case PillModelState::Kind::preparing:
        return QStringLiteral("Setting up the speech model…");
    // These kinds get the general wording after the switch. With no default here, a compiler that
    // warns about unhandled enumerators points to this spot when a Kind is added.
    case PillModelState::Kind::failed:
    case PillModelState::Kind::checking:
    case PillModelState::Kind::ready:
        break;
    }
    return QStringLiteral("Waking up the model…");
}

QString copiedHint(AppState::CopiedReason reason) {
    switch (reason) {
    case AppState::CopiedReason::noAccessibility:
        break;
    case AppState::CopiedReason::appChanged:
        return QStringLiteral("The app you spoke to is no longer in front");
    case AppState::CopiedReason::notTaken:
        return QStringLiteral("The app in front didn't take the paste");
    case AppState::CopiedReason::wayUnknown:
        return QStringLiteral("This app shows no paste keys Tavrin can press");
    }
    return QStringLiteral("Allow Accessibility in Settings to paste automatically");
}

QString unlockedLabel(const PillInput& input) {
    // A notice wins over a celebrated milestone, the same order as in pillHint, so both lines of
    // the pill speak of the same thing.
    if (input.notice)
        return input.notice->title;
    return QStringLiteral("Unlocked: ") +
           (input.celebrating ? input.celebrating->title : QStringLiteral("something new"));
}

PillOrbChoice::Preset loadingPreset() {
    return {3.315,
            {{"nodeN", 41},
             {"thr", 0.72},
             {"signals", 7},
             {"nodeR", 1.33},
             {"nodeRDepth", 1.71},
             {"lineW", 0.8},
             {"rsPow", 0.6},
             {"rMin", 0.3}}};
}

QString thinkingState(ThinkingStyle style) {
    switch (style) {
    case ThinkingStyle::ribbon:
        return QStringLiteral("composing");
    case ThinkingStyle::ring:
        return QStringLiteral("breathing");
    case ThinkingStyle::orbits:
        return QStringLiteral("working");
    case ThinkingStyle::web:
        return QStringLiteral("connecting");
    case ThinkingStyle::wave:
        break;
    }
    return QStringLiteral("listening");
}

// What to do about a failure whose words do not say it: dictation's own message when it found no
// input device at all.
std::optional<QString> failureHint(const std::optional<QString>& message) {
    // Matched word for word: if the message is reworded where it is raised, the hint disappears.
    // An empty optional equals no string and gives no hint.
    if (message == QStringLiteral("No microphone found"))
        return QStringLiteral("Plug in a mic, then try again");
    return std::nullopt;
}

} // namespace

PillInput PillInput::from(const AppState& state, bool presented) {
    // Positional initialisation: the values must follow the order in which PillInput declares its
    // members, up to `presented`. The model is not read from the state; it stays at its default,
    // ready, until the caller sets it.
    PillInput input{state.phase(),     state.level(),       state.latched(), state.errorMessage(),
                    state.pausedFor(), state.celebrating(), state.notice(),  presented};
    input.pasteKeys = state.pasteKeys();
    input.copiedReason = state.copiedReason();
    return input;
}

// Picks up the phase of a view created mid-dictation, as phaseChanged is not told the first value.
// Idle leaves the phase already held, and no times are recorded.
void PillPresentation::appear(const PillInput& input) {
    if (input.phase != Phase::idle)
        shownPhase = input.phase;
}

void PillPresentation::phaseChanged(Phase phase, double clock, bool reduceMotion) {
    // The pill keeps presenting the last phase while the panel fades out.
    if (phase == Phase::idle)
        return;
    // Tests the phase shown so far against the new one, so shownPhase must not be overwritten
    // before the end. Going from listening to thinking at clock 10 sets the morph to begin at
    // 10.18, and holding() keeps the listening shape until then; with reduced motion no start is
    // set.
    if (shownPhase == Phase::listening) {
        if (!thinking(phase))
            morph.reset();
        else if (!reduceMotion)
            morph = clock + 0.18;
    } else if (!thinking(phase)) {
        // Leaving for a phase that does not think drops the morph. A move from loading to
        // transcribing gets past both branches, so a morph under way is not restarted.
        morph.reset();
    }
    if (phase == Phase::unlocked)
        celebrate = clock;
    shownPhase = phase;
}

void PillPresentation::presentedChanged(const PillInput& input, double clock) {
    // A panel shown while listening starts afresh, with no leftover morph and a new listening
    // time. Hiding changes nothing, so the pill fades out in the phase it had.
    if (!input.presented || input.phase != Phase::listening)
        return;
    shownPhase = Phase::listening;
    morph.reset();
    listen = clock;
}

bool PillPresentation::holding(double t) const {
    return morph && t < *morph;
}

bool PillPresentation::listeningOrHeld(double t) const {
    return shownPhase == Phase::listening || holding(t);
}

bool PillPresentation::textMode(const PillLook& look) const {
    return look.showsText || shownPhase == Phase::paused || shownPhase == Phase::unlocked;
}

QString pillLabel(Phase shown, const PillInput& input) {
    switch (shown) {
    case Phase::idle:
    case Phase::listening:
        return input.latched ? QStringLiteral("Listening, hands-free")
                             : QStringLiteral("Listening");
    case Phase::loading:
        return loadingLabel(input.model);
    case Phase::transcribing:
        return QStringLiteral("Writing…");
    case Phase::failed:
        return input.errorMessage.value_or(QStringLiteral("Something went wrong"));
    case Phase::copied:
        if (input.copiedReason == AppState::CopiedReason::wayUnknown)
            return QStringLiteral("Copied. Paste it from the app's menu");
        // The keys were pressed already where nothing takes text: they are for the field the
        // words are meant for.
        if (input.copiedReason == AppState::CopiedReason::notTaken)
            return "Copied. Press " + input.pasteKeys + " in the field you want";
        return "Copied. Press " + input.pasteKeys + " to paste";
    case Phase::paused:
        return QStringLiteral("Paused for ") + input.pausedFor.value_or(QStringLiteral("a game"));
    case Phase::unlocked:
        break;
    }
    return unlockedLabel(input);
}

std::optional<QString> pillHint(Phase shown, const PillInput& input) {
    switch (shown) {
    case Phase::idle:
    case Phase::listening:
        return input.latched ? QStringLiteral("Press again to finish · esc to cancel")
                             : QStringLiteral("Release to finish · esc to cancel");
    case Phase::loading:
        return QStringLiteral("First use takes a few seconds");
    case Phase::transcribing:
        return std::nullopt;
    case Phase::failed:
        return failureHint(input.errorMessage);
    case Phase::copied:
        return copiedHint(input.copiedReason);
    case Phase::paused:
        return QStringLiteral("Back when you quit it · or Resume from the tray");
    case Phase::unlocked:
        break;
    }
    if (input.notice)
        return input.notice->hint;
    return QStringLiteral("Try it in Settings → Customization");
}

PillIconChoice pillIcon(Phase shown, bool textMode, const PillEffects& effects) {
    switch (shown) {
    case Phase::failed:
        return {PillIcon::warning, PillIconTint::orange};
    case Phase::copied:
        return {PillIcon::clipboard, PillIconTint::ink};
    case Phase::paused:
        return {PillIcon::pause, PillIconTint::softWhite};
    case Phase::unlocked:
        return {PillIcon::sparkles, PillIconTint::yellow};
    case Phase::loading:
    case Phase::transcribing:
        return {PillIcon::dotsSlot, PillIconTint::none};
    case Phase::idle:
    case Phase::listening:
        break;
    }
    // Keep these three effects in step with PillMetrics::slottedEffects, which names the ones that
    // go into the slot.
    const bool slotted = effects.contains(PillEffect::face) ||
                         effects.contains(PillEffect::pixels) ||
                         effects.contains(PillEffect::equalizer);
    if (textMode && slotted)
        return {PillIcon::effectSlot, PillIconTint::none};
    return {};
}

std::optional<PillOrbChoice> pillOrbChoice(Phase shown, ThinkingStyle thinking) {
    if (shown == Phase::transcribing)
        return PillOrbChoice{thinkingState(thinking), std::nullopt};
    // Loading ignores the chosen thinking style: it uses the same state as the web style but
    // brings its own speed and options.
    if (shown == Phase::loading)
        return PillOrbChoice{QStringLiteral("connecting"), loadingPreset()};
    return std::nullopt;
}
