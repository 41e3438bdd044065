/*
 * Builds the set-up pages that consist of a picture, a few words and some buttons. Each is a
 * LivePage, which boils the part of the model it depends on down to one number and redraws its
 * actions when a refresh finds that number changed. Pages that depend on nothing go through
 * fixedPage. Buttons write to the model or its preferences and then move on; the closing page
 * marks the set-up as finished and calls the model's onDone.
 */
#include "Onboarding/BasicSteps.h"

#include "Dictation/ModelDownload.h"
#include "Model/Notifications.h"
#include "Model/Preferences.h"
#include "Onboarding/AppIdentity.h"
#include "Onboarding/OnboardingControls.h"
#include "Onboarding/OnboardingTheme.h"
#include "Onboarding/TavrinAvatar.h"
#include "Platform/PrivacyAccess.h"

#include <algorithm>

namespace BasicSteps {

namespace {

constexpr double tileSize = 76;

// A page whose actions follow the model.
class LivePage : public OnboardingPage {
public:
    using Redraw = std::function<void(LivePage&)>;
    // What the actions depend on; they are rebuilt only when it changes.
    using State = std::function<int(const OnboardingModel&)>;

    // The layout must be set before the first refresh, since the redraw callback works on it.
    LivePage(OnboardingModel& model, const StepLayout::Spec& spec, State state, Redraw redraw)
        : OnboardingPage(model), state(std::move(state)), redraw(std::move(redraw)) {
        setLayoutView(new StepLayout(spec));
        refresh();
    }
    void refresh() override {
        const int now = state(model);
        // The new state is stored before the redraw, so a refresh set off by the redraw itself
        // finds nothing changed and stops there.
        if (std::exchange(drawn, now) != now)
            redraw(*this);
    }
    OnboardingModel& data() { return model; }
    StepLayout& view() { return *page; }
    void add(QWidget* widget) { page->actions()->addWidget(centred(widget)); }

private:
    State state;
    Redraw redraw;
    // The state functions here give 0 or more, so -1 makes the constructor's refresh draw the
    // page.
    int drawn = -1;
};

// A page drawn once: its state is 0 for good, which differs from the initial -1 in the constructor
// and from nothing afterwards.
LivePage* fixedPage(OnboardingModel& model, StepLayout::Spec spec, LivePage::Redraw build) {
    return new LivePage(
        model, spec, [](const OnboardingModel&) { return 0; }, std::move(build));
}

QString microphoneHint() {
    // Without privacy lists there is no switch to point to, so the hint speaks of the device
    // instead.
    if (!Platform::privacyAccess().hasPrivacyLists())
        return "No microphone answered. Plug one in or choose an input in your sound settings.";
    return "Said no before? Switch " + AppIdentity::shownName() + " on in the list.";
}

// Permissions are promised only to a user who will be asked for one.
bool asksForPermission(const OnboardingModel& model) {
    return std::ranges::any_of(model.shownSteps(), [](OnboardingModel::Step step) {
        return step == OnboardingModel::Step::microphone || step == OnboardingModel::Step::paste;
    });
}

} // namespace

OnboardingPage* welcome(OnboardingModel& model, bool reduceMotion) {
    auto spec = pageSpec(model, makeWelcomePill(reduceMotion), "Thanks for downloading Tavrin!");
    spec.discColor = OnboardingTheme::dark();
    return new LivePage(
        model, spec, [](const OnboardingModel& model) { return int(asksForPermission(model)); },
        [](LivePage& page) {
            auto& model = page.data();
            // Set within the redraw, so the wording changes along with the actions when the
            // permission steps come or go.
            page.view().setMessage(
                asksForPermission(model)
                    ? "We'll walk you through a few quick permissions to get started."
                    : "We'll walk you through a few quick steps to get started.");
            page.view().rebuildActions([&page, &model] {
                page.add(new BigButton("Get Started", [&model] { model.next(); }));
            });
        });
}

OnboardingPage* privacy(OnboardingModel& model) {
    return fixedPage(model,
                     pageSpec(model, new OnboardingTile("lock.fill", tileSize),
                              "It stays on your computer",
                              "Audio isn't saved, and nothing you say is sent anywhere."),
                     [](LivePage& page) {
                         page.add(new BigButton("Next", [&model = page.data()] { model.next(); }));
                     });
}

OnboardingPage* microphone(OnboardingModel& model) {
    return new LivePage(
        model,
        pageSpec(model, new OnboardingTile("mic.fill", tileSize), "Let Tavrin hear you",
                 "Only while you hold your key. Your voice stays on your computer."),
        [](const OnboardingModel& model) {
            // Gives each pair of answers its own number: 0 for neither, 1 for asked but not
            // granted, 2 for granted without asking, 3 for both. A change in either one redraws
            // the page.
            return int(model.micGranted()) * 2 + int(model.askedForCurrentStep());
        },
        [](LivePage& page) {
            auto& model = page.data();
            page.view().setDone(model.micGranted(), "Microphone allowed");
            // The buttons below are appended, so those of the previous state have to go first.
            page.view().clearActions();
            if (model.micGranted()) {
                page.add(new BigButton("Continue", [&model] { model.next(); }));
                return;
            }
            page.add(new BigButton("Allow Microphone", [&model] { model.allowMicrophone(); }));
            // Shown only in state 1, after a request that has not led to access; before the first
            // request it would be premature.
            if (model.askedForCurrentStep())
                page.add(new Hint(microphoneHint()));
        });
}

OnboardingPage* dock(OnboardingModel& model) {
    return fixedPage(model,
                     pageSpec(model, new OnboardingTile("dock.rectangle", tileSize),
                              "Keep Tavrin in the taskbar?"),
                     [](LivePage& page) {
                         auto& model = page.data();
                         page.add(new BigButton("Yes", [&model] {
                             // Both answers are written out, so "No" also replaces a value stored
                             // earlier.
                             model.prefs().setShowInDock(true);
                             model.next();
                         }));
                         page.add(new OutlineButton("No", [&model] {
                             model.prefs().setShowInDock(false);
                             model.next();
                         }));
                     });
}

OnboardingPage* done(OnboardingModel& model, bool reduceMotion) {
    const QString lives = "It lives in your tray, and more looks are in Settings.";
    // Warm may mean the offline model: all is loaded only once the larger model is here too.
    const bool loaded =
        model.modelWarm() && model.download().state().kind == ModelDownload::State::Case::ready;
    const QString message = loaded ? "Tavrin is all loaded up. " + lives : lives;
    auto* avatar = new TavrinAvatar(AppState::Phase::idle, 0, true, reduceMotion);
    return fixedPage(model, pageSpec(model, avatar, "You're good to go!", message),
                     [](LivePage& page) {
                         auto& model = page.data();
                         page.add(new BigButton("Done", [&model] {
                             // Stored before onDone runs, so whatever that sets off already finds
                             // the set-up finished.
                             model.prefs().setHasOnboarded(true);
                             // onDone may be unset, and calling an empty std::function throws.
                             if (model.onDone)
                                 model.onDone();
                         }));
                         page.add(new QuietLink("Customize Now", [&model] {
                             model.prefs().setHasOnboarded(true);
                             if (model.onDone)
                                 model.onDone();
                             // Sent last, once onDone has returned, and it uses neither the page
                             // nor the model. The settings open on the tab stored as "pill".
                             Notifications::post(showSettingsNotification, QString("pill"));
                         }));
                     });
}

} // namespace BasicSteps
