/*
 * Drives the set-up walk: which page comes next or before, when a grant or a warm model moves it
 * on, and how a stuck permission is cleared. A move settles the step first, then records it as
 * seen, then announces it. While the window is open, and not a preview, a repeating poll reads the
 * grants; a preparation waits for the download, warms the model up and leaves the loading page.
 * Delayed work and callbacks reach the model through the shared `life` pointer, which the
 * destructor nulls, so what outlives the model does nothing. A detour must be set before
 * setStep(), or the walk is rebuilt.
 */
#include "Onboarding/OnboardingModel.h"

#include "Dictation/AudioRecorder.h"
#include "Dictation/ModelDownload.h"
#include "Model/Preferences.h"
#include "Onboarding/AppIdentity.h"
#include "Platform/Accessibility.h"
#include "Platform/Application.h"
#include "Platform/KeyEvents.h"
#include "Platform/Log.h"
#include "Platform/PrivacyAccess.h"

#include <algorithm>

using Step = OnboardingModel::Step;

namespace {

constexpr const char* fallbackBundleIdentifier = "dev.quillerbay.wispen";

bool hasDock() {
    return Platform::application().hasDock();
}

bool isRetired(Step step) {
    return step == Step::privacy || step == Step::listen;
}

std::optional<std::size_t> position(Step step) {
    const auto& order = OnboardingModel::steps;
    const auto found = std::find(order.begin(), order.end(), step);
    if (found == order.end())
        return std::nullopt;
    return std::size_t(found - order.begin());
}

} // namespace

// One run of getting the model ready. Pending callbacks hold their own reference, so `cancelled`
// still reaches them after stop() has dropped `warming`.
struct OnboardingModel::Preparation {
    bool cancelled = false;
    std::optional<Runtime::Scheduler::TimerId> read;
};

const std::array<Step, 10> OnboardingModel::steps{
    Step::welcome, Step::microphone, Step::key,   Step::paste, Step::material,
    Step::color,   Step::loading,    Step::tryIt, Step::dock,  Step::done};

const std::array<Step, 12> OnboardingModel::allSteps{
    Step::welcome, Step::privacy,  Step::microphone, Step::key,  Step::listen, Step::paste,
    Step::tryIt,   Step::material, Step::color,      Step::dock, Step::done,   Step::loading};

// Indexed by raw value, so a new step needs its name at that index: loading is 11 and comes last
// here, though it is seventh in `steps`.
QString OnboardingModel::name(Step step) {
    static const std::array<QString, 12> names{"welcome", "privacy", "microphone", "key",
                                               "listen",  "paste",   "tryIt",      "material",
                                               "color",   "dock",    "done",       "loading"};
    return names[std::size_t(step)];
}

std::optional<Step> OnboardingModel::fromRawValue(int raw) {
    if (raw < 0 || raw > 11)
        return std::nullopt;
    return Step(raw);
}

// phaseBefore starts at the engine's present phase, so a dictation already listening is not
// mistaken for one that begins now.
OnboardingModel::OnboardingModel(Engine& engine, Preferences& prefs, ModelDownload& download,
                                 Options options)
    : engine(engine), preferences(prefs), models(download), options(options),
      life(std::make_shared<OnboardingModel*>(this)), phaseBefore(engine.state().phase()) {
    connect(&engine.state(), &AppState::changed, this, &OnboardingModel::followDictation);
    refresh();
}

OnboardingModel::~OnboardingModel() {
    // stop() cancels the timers the model keeps; nulling `life` then silences those it does not,
    // such as a delayed move after a grant.
    stop();
    *life = nullptr;
}

// ---- Scheduling bound to the model

Runtime::Scheduler::TimerId OnboardingModel::after(double seconds,
                                                   std::function<void(OnboardingModel&)> work) {
    return Runtime::scheduler().after(seconds, [life = life, work = std::move(work)] {
        if (*life)
            work(**life);
    });
}

void OnboardingModel::onMain(std::function<void(OnboardingModel&)> work) {
    Runtime::scheduler().post([life = life, work = std::move(work)] {
        if (*life)
            work(**life);
    });
}

void OnboardingModel::cancel(std::optional<Runtime::Scheduler::TimerId>& timer) {
    if (timer)
        Runtime::scheduler().cancel(*timer);
    timer.reset();
}

// ---- Published fields

void OnboardingModel::setPracticeText(const QString& text) {
    practice = text;
    emit changed();
}

void OnboardingModel::addToPractice(const QString& text) {
    if (text.trimmed().isEmpty())
        return;
    // front() and back() need non-empty strings, which the check above and isEmpty() ensure.
    // "Hello" then "there" gives "Hello there"; after "Hello " no space is added.
    const bool spaced = practice.isEmpty() || practice.back().isSpace() || text.front().isSpace();
    setPracticeText(practice + (spaced ? text : " " + text));
}

std::optional<QString> OnboardingModel::takeEarlyTry() {
    return std::exchange(earlyTry, std::nullopt);
}

void OnboardingModel::followDictation() {
    const AppState& state = engine.state();
    // The phase is noted even while the window is closed, so opening it in mid-dictation does not
    // look like a start.
    const AppState::Phase before = std::exchange(phaseBefore, state.phase());
    if (!open || before == state.phase() || state.phase() != AppState::Phase::listening)
        return;
    // The loading page invites a first try before the try-it page is there to watch it.
    if (current != Step::tryIt && !worked)
        earlyTry = state.lastText();
}

void OnboardingModel::setAskedForCurrentStep(bool value) {
    asked = value;
    emit changed();
}

void OnboardingModel::setModelWarm(bool value) {
    warm = value;
    emit changed();
}

void OnboardingModel::setLoadGaveUp(bool value) {
    gaveUp = value;
    emit changed();
}

void OnboardingModel::setTryWorked(bool value) {
    worked = value;
    // Only true writes the preference; a later false leaves set-up marked as done.
    if (value)
        preferences.setHasOnboarded(true);
    emit changed();
}

void OnboardingModel::setGrants(bool value) {
    mic = listen = paste = value;
    emit changed();
}

// ---- Steps

void OnboardingModel::setStep(Step step) {
    // Without a detour the history is rebuilt as though the user had walked here: for paste with
    // the microphone granted, `behind` becomes welcome and key. A retired step is measured as
    // paste, since it has no place in the order.
    if (!detourFrom) {
        behind = wayTo(isRetired(step) ? Step::paste : step);
        seen = behind;
    }
    assignStep(step, false);
}

std::vector<Step> OnboardingModel::wayTo(Step step) const {
    std::vector<Step> way;
    const std::size_t at = position(step).value_or(0);
    for (std::size_t i = 0; i < at; ++i)
        if (!passedOver(steps[i]))
            way.push_back(steps[i]);
    return way;
}

void OnboardingModel::assignStep(Step step, bool animated) {
    const Step old = current;
    current = step;
    // Runs before the page is recorded and announced because it may replace a retired `current`
    // with paste; `seen` and the listeners then get the final step.
    observe(old);
    if (std::ranges::find(seen, current) == seen.end())
        seen.push_back(current);
    emit stepChanged(old, animated);
    emit changed();
}

void OnboardingModel::observe(Step old) {
    if (isRetired(current)) {
        const Step retired = current;
        current = Step::paste;
        observe(retired);
        return;
    }
    if (current == Step::loading && old != Step::loading)
        loadingStart = Runtime::scheduler().now();
    if (current != Step::loading)
        cancel(leaveDelay);
}

void OnboardingModel::next() {
    asked = false;
    fix.reset();
    const auto at = position(current);
    if (!at || *at + 1 == steps.size()) {
        emit changed();
        return;
    }
    // A detour ends by returning to the page it left and pushes nothing on `behind`, so Back works
    // as it did before.
    if (const auto back = std::exchange(detourFrom, std::nullopt)) {
        assignStep(*back, true);
        return;
    }
    if (current == Step::tryIt)
        preferences.setHasOnboarded(true);
    std::size_t candidate = *at + 1;
    // The last page is never skipped, which also keeps the index in range. From color with a warm
    // model, index 6 (loading) is passed over and 7 (tryIt) shown.
    while (candidate + 1 < steps.size() && passedOver(steps[candidate]))
        ++candidate;
    behind.push_back(current);
    assignStep(steps[candidate], true);
}

bool OnboardingModel::passedOver(Step step) const {
    return (step == Step::microphone && mic) || (step == Step::paste && paste) ||
           (step == Step::loading && warm) || (step == Step::dock && !hasDock());
}

std::vector<Step> OnboardingModel::shownSteps() const {
    const auto at = position(current);
    std::vector<Step> shown;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step step = steps[i];
        const bool walked = std::ranges::find(seen, step) != seen.end();
        // A page ahead that would be skipped counts only if already seen, so granting the
        // microphone after its page was shown does not shorten the list.
        const bool ahead = at && i > *at && !passedOver(step);
        if (walked || step == current || ahead)
            shown.push_back(step);
    }
    return shown;
}

void OnboardingModel::back() {
    asked = false;
    fix.reset();
    if (const auto back = std::exchange(detourFrom, std::nullopt)) {
        assignStep(*back, true);
        return;
    }
    // A warm model leaves its loading page nothing to wait for.
    while (behind.size() > 1 && behind.back() == Step::loading && warm)
        behind.pop_back();
    if (behind.empty()) {
        emit changed();
        return;
    }
    const Step previous = behind.back();
    behind.pop_back();
    assignStep(previous, true);
}

// ---- Grants

void OnboardingModel::start() {
    open = true;
    if (!options.preview)
        models.ensure();
    refresh();
    if (current == Step::loading) {
        loadingStart = Runtime::scheduler().now();
        prepareModel();
    }
    // A second start() would otherwise leave two polls running, as each tick arms its successor.
    cancel(poll);
    if (options.preview)
        return;
    poll = after(0, [](OnboardingModel& model) { model.tick(); });
}

void OnboardingModel::stop() {
    open = false;
    earlyTry.reset();
    cancel(poll);
    if (warming) {
        // Reaches callbacks still to come, such as the end of a running warm-up, so that their
        // result is ignored.
        warming->cancelled = true;
        cancel(warming->read);
        warming.reset();
    }
    cancel(giveUp);
    cancel(leaveDelay);
}

void OnboardingModel::refresh() {
    auto& access = Platform::privacyAccess();
    const bool trusted = Platform::accessibility().isProcessTrusted();
    mic = access.microphoneStatus() == Platform::PrivacyAccess::MicrophoneStatus::authorized;
    listen = Platform::keyEvents().preflightListenEventAccess() || trusted;
    paste = trusted;
    emit changed();
}

void OnboardingModel::tick() {
    // The next read is armed first: the early returns below cannot break the chain, and a stop()
    // during this tick still cancels it.
    poll = after(pollInterval, [](OnboardingModel& model) { model.tick(); });
    const bool micBefore = mic;
    const bool pasteBefore = paste;
    refresh();
    engine.refreshIfTrustChanged();
    bool before = false;
    bool now = false;
    if (current == Step::microphone) {
        before = micBefore;
        now = mic;
    } else if (current == Step::paste) {
        before = pasteBefore;
        now = paste;
    } else {
        return;
    }
    // Only a change from missing to given moves on; going Back to a page whose grant was already
    // there leaves the user on it.
    if (!now || before)
        return;
    Platform::application().activate();
    moveAfterGrant(current);
}

void OnboardingModel::moveAfterGrant(Step noted) {
    // Within the 0.7 seconds the user may have moved, or the microphone's own answer may have
    // called next(); then `noted` no longer matches and no page is skipped.
    after(grantedMoveDelay, [noted](OnboardingModel& model) {
        if (model.current == noted)
            model.next();
    });
}

void OnboardingModel::allowMicrophone() {
    setAskedForCurrentStep(true);
    auto& access = Platform::privacyAccess();
    // Once the request has been answered, asking again shows no prompt, so the settings pane is
    // opened instead.
    if (access.microphoneStatus() != Platform::PrivacyAccess::MicrophoneStatus::notDetermined) {
        openPane("Privacy_Microphone");
        return;
    }
    access.requestMicrophone([life = life](bool) {
        // `life` is read on the scheduler, not where the callback happens to run. The flag passed
        // in is ignored, as refresh() reads the status itself.
        Runtime::scheduler().post([life] {
            if (!*life)
                return;
            auto& model = **life;
            model.refresh();
            if (model.mic && model.current == Step::microphone)
                model.next();
        });
    });
}

void OnboardingModel::allowPasting() {
    setAskedForCurrentStep(true);
    Platform::privacyAccess().requestAccessibility();
}

void OnboardingModel::openPane(const QString& anchor) {
    Platform::privacyAccess().openPane(anchor);
}

void OnboardingModel::fixStuckPermission(const QString& service) {
    QString bundle = Platform::application().bundleIdentifier();
    if (bundle.isEmpty())
        bundle = fallbackBundleIdentifier;
    // The tool runs away from the main thread and may hang; whichever of its answer and the
    // limit comes first settles the repair, so the window keeps drawing meanwhile.
    auto settled = std::make_shared<bool>(false);
    // The answer and the time limit share one `settled` flag: the first sets it and finishes, the
    // other finds it true and returns, so the timer needs no cancelling.
    const auto settle = [service, settled](OnboardingModel& model, std::optional<int> status) {
        if (std::exchange(*settled, true))
            return;
        model.finishReset(service, status);
    };
    after(resetToolLimit, [settle](OnboardingModel& model) { settle(model, std::nullopt); });
    Platform::privacyAccess().resetGrant(service, bundle,
                                         [life = life, settle](std::optional<int> status) {
                                             Runtime::scheduler().post([life, settle, status] {
                                                 if (*life)
                                                     settle(**life, status);
                                             });
                                         });
}

void OnboardingModel::finishReset(const QString& service, std::optional<int> status) {
    Log::info("tccutil reset " + service +
              " exit=" + (status ? QString::number(*status) : QStringLiteral("none")));
    const QString name = AppIdentity::shownName();
    // A missing status compares unequal to 0, so a tool that ran past resetToolLimit is treated
    // like one that failed.
    if (status != 0) {
        fix = "Couldn't clear it. Remove " + name + " with \u2212, then drag it back in.";
        emit changed();
        after(revealDelay, [](OnboardingModel&) { Platform::privacyAccess().revealApplication(); });
        return;
    }
    fix = "Cleared it. Now switch " + name + " on again.";
    asked = true;
    emit changed();
    // A cleared grant has to be requested afresh; a service other than Accessibility is taken as
    // listening to key events.
    if (service == "Accessibility")
        Platform::privacyAccess().requestAccessibility();
    else
        Platform::privacyAccess().requestListenEvent();
}

void OnboardingModel::pickKey(const Hotkey& hotkey) {
    preferences.setHotkey(hotkey);
    engine.applyHotkey();
    emit changed();
}

// ---- The speech model

void OnboardingModel::prepareModel() {
    if (warm || warming)
        return;
    setLoadGaveUp(false);
    warming = std::make_shared<Preparation>();
    awaitDownload(warming);
}

void OnboardingModel::awaitDownload(std::shared_ptr<Preparation> preparation) {
    preparation->read.reset();
    if (preparation->cancelled)
        return;
    // The offline model dictates while the transducer is still coming, so it is enough to warm up.
    if (models.hasUsableModel()) {
        beginWarmUp(preparation);
        return;
    }
    switch (models.state().kind) {
    case ModelDownload::State::Case::failed:
        // Ends the wait without marking the model warm or given up, so prepareModel() can start
        // anew.
        leaveLoading(false);
        return;
    default:
        preparation->read = after(downloadReadInterval, [preparation](OnboardingModel& model) {
            model.awaitDownload(preparation);
        });
    }
}

void OnboardingModel::beginWarmUp(std::shared_ptr<Preparation> preparation) {
    // Reaching the limit ends the wait but not the warm-up: `cancelled` stays false, so a load
    // that finishes later still marks the model warm.
    giveUp = after(warmUpLimit, [](OnboardingModel& model) {
        model.giveUp.reset();
        model.setLoadGaveUp(true);
        model.leaveLoading(false);
    });
    spawn(engine.warmUp(), [life = life, preparation](Outcome<bool> outcome) {
        if (!*life || preparation->cancelled)
            return;
        const bool loaded = outcome.succeeded() && outcome.take();
        (**life).leaveLoading(loaded);
    });
}

void OnboardingModel::leaveLoading(bool loaded) {
    cancel(giveUp);
    warming.reset();
    if (loaded)
        setModelWarm(true);
    if (current != Step::loading)
        return;
    // No recorded start counts as long enough. A model ready after 3 seconds waits another 5.8
    // before the page moves on; one ready after 9 moves at once.
    const double shown = loadingStart ? Runtime::scheduler().now() - *loadingStart : loadingMinimum;
    if (shown >= loadingMinimum) {
        next();
        return;
    }
    cancel(leaveDelay);
    // The start time identifies the visit: if the page was entered again meanwhile, the stamps
    // differ and this move does not cut the new visit short.
    const auto stamp = loadingStart;
    leaveDelay = after(loadingMinimum - shown, [stamp](OnboardingModel& model) {
        model.leaveDelay.reset();
        if (model.current == Step::loading && model.loadingStart == stamp)
            model.next();
    });
}
