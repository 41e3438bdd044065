#include "Onboarding/OnboardingView.h"
#include "OnboardingSupport.h"
#include "Platform/KeyCodes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <map>

namespace {

using Step = OnboardingModel::Step;
using MicrophoneStatus = Platform::PrivacyAccess::MicrophoneStatus;

class OnboardingModelTest : public OnboardingDesktop {};

} // namespace

// The move table from a page put on screen directly: forward skips granted pages and a warm
// model's loading page; backward goes to the page the walk would have shown before, so it skips
// them too; the ends stay put but still clear the page's request state.
TEST_F(OnboardingModelTest, NextAndBackFollowTheOrderSkippingWhatIsNoLongerNeeded) {
    struct Case {
        Step from;
        bool granted;
        bool warm;
        Step next;
        Step back;
    };
    const std::vector<Case> cases{
        {Step::welcome, false, false, Step::microphone, Step::welcome},
        {Step::welcome, true, true, Step::key, Step::welcome},
        {Step::microphone, false, false, Step::key, Step::welcome},
        {Step::key, false, false, Step::paste, Step::microphone},
        {Step::key, true, false, Step::material, Step::welcome},
        {Step::paste, true, false, Step::material, Step::key},
        {Step::material, false, false, Step::color, Step::paste},
        {Step::color, false, false, Step::loading, Step::material},
        {Step::color, false, true, Step::tryIt, Step::material},
        {Step::loading, false, false, Step::tryIt, Step::color},
        {Step::tryIt, false, false, Step::dock, Step::loading},
        {Step::tryIt, true, true, Step::dock, Step::color},
        {Step::dock, false, false, Step::done, Step::tryIt},
        {Step::done, false, false, Step::done, Step::dock},
    };
    for (const auto& c : cases) {
        c.granted ? grantAll() : grantNone();
        for (bool forward : {true, false}) {
            auto model = makeModel();
            model->setModelWarm(c.warm);
            model->setStep(c.from);
            model->setAskedForCurrentStep(true);
            forward ? model->next() : model->back();
            EXPECT_EQ(model->step(), forward ? c.next : c.back)
                << OnboardingModel::name(c.from).toStdString() << (forward ? " next" : " back");
            EXPECT_FALSE(model->askedForCurrentStep());
            EXPECT_FALSE(model->fixMessage());
        }
    }
}

// Back retraces the pages the walk showed, newest first: never a page the walk passed over, again
// a page shown before its grant came, and not a warm model's loading page. The dots count the
// same pages all the way, forward and back, and each page keeps its place among them: a page
// shown once keeps its dot after Back has gone before it, though the walk would now pass over it
// (its grant came, or the model is warm). A detour from the try-it page keeps the walk it left.
TEST_F(OnboardingModelTest, BackRetracesTheWalkAndTheDotsKeepTheirCount) {
    struct Case {
        const char* name;
        bool dock;
        bool granted;
        std::vector<Step> walk;
    };
    const std::vector<Case> cases{
        {"everything allowed, no taskbar",
         false,
         true,
         {Step::welcome, Step::key, Step::material, Step::color, Step::loading, Step::tryIt,
          Step::done}},
        {"each grant given on its page, a taskbar",
         true,
         false,
         {Step::welcome, Step::microphone, Step::key, Step::paste, Step::material, Step::color,
          Step::loading, Step::tryIt, Step::dock, Step::done}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->dock = c.dock;
        c.granted ? grantAll() : grantNone();
        auto model = makeModel();
        const std::size_t dots = model->shownSteps().size();
        EXPECT_EQ(dots, c.walk.size());
        const auto label = [&] {
            return OnboardingView::progressLabel(model->shownSteps(), model->step());
        };
        std::vector<Step> walked{model->step()};
        std::map<Step, QString> forwardLabels{{model->step(), label()}};
        for (int page = 0; page < 12 && model->step() != Step::done; ++page) {
            doWhatThePageAsksAndGoOn(*model);
            walked.push_back(model->step());
            forwardLabels[model->step()] = label();
            EXPECT_EQ(model->shownSteps().size(), dots)
                << "forward to " << OnboardingModel::name(model->step()).toStdString();
        }
        EXPECT_EQ(walked, c.walk);

        std::vector<Step> retraced{model->step()};
        for (int page = 0; page < 12 && model->step() != Step::welcome; ++page) {
            model->back();
            retraced.push_back(model->step());
            EXPECT_EQ(label(), forwardLabels[model->step()])
                << "back to " << OnboardingModel::name(model->step()).toStdString();
        }
        std::vector<Step> expected(c.walk.rbegin(), c.walk.rend());
        std::erase(expected, Step::loading);
        EXPECT_EQ(retraced, expected);
        model->back();
        EXPECT_EQ(model->step(), Step::welcome);
    }

    grantAll();
    auto model = makeModel();
    for (int page = 0; page < 5; ++page)
        model->next();
    ASSERT_EQ(model->step(), Step::tryIt);
    model->setReturnTo(Step::tryIt);
    model->setStep(Step::paste);
    model->back();
    EXPECT_EQ(model->step(), Step::tryIt);
    model->back();
    EXPECT_EQ(model->step(), Step::loading) << "the walk from before the detour";
}

// The model gets ready while its loading page is on screen, and the newcomer goes Back from there:
// the page before it keeps its place and the dots their count, the loading page's among them.
TEST_F(OnboardingModelTest, BackFromTheLoadingPageOnceTheModelIsReadyKeepsTheDots) {
    app->dock = false;
    grantAll();
    auto model = makeModel();
    const auto label = [&] {
        return OnboardingView::progressLabel(model->shownSteps(), model->step());
    };
    while (model->step() != Step::color)
        doWhatThePageAsksAndGoOn(*model);
    const QString onColor = label();
    model->next();
    ASSERT_EQ(model->step(), Step::loading);
    const QString onLoading = label();
    model->setModelWarm(true);
    EXPECT_EQ(label(), onLoading);
    model->back();
    ASSERT_EQ(model->step(), Step::color);
    EXPECT_EQ(label(), onColor) << "on the loading page: " << onLoading.toStdString();
    model->next();
    EXPECT_EQ(model->step(), Step::tryIt);
    EXPECT_EQ(label().section(" of ", 1), onColor.section(" of ", 1));
}

TEST_F(OnboardingModelTest, WithoutADockItsQuestionIsSkippedBothWays) {
    app->dock = false;
    auto model = makeModel();
    model->setStep(Step::tryIt);
    model->next();
    EXPECT_EQ(model->step(), Step::done);
    EXPECT_TRUE(prefs->hasOnboarded());
    model->back();
    EXPECT_EQ(model->step(), Step::tryIt);
}

TEST_F(OnboardingModelTest, ADetourFromTryItReturnsThereEitherWayAndOnlyOnce) {
    grantNone();
    for (bool forward : {true, false}) {
        prefs->setHasOnboarded(false);
        auto model = makeModel();
        model->setStep(Step::tryIt);
        model->setReturnTo(Step::tryIt);
        model->setStep(Step::paste);
        forward ? model->next() : model->back();
        EXPECT_EQ(model->step(), Step::tryIt);
        EXPECT_FALSE(model->returnTo());
        EXPECT_FALSE(prefs->hasOnboarded());
        model->next();
        EXPECT_EQ(model->step(), Step::dock);
    }
}

TEST_F(OnboardingModelTest, RetiredStepsLandOnThePastePageAndLoadingKeepsItsFirstStamp) {
    auto model = makeModel();
    for (Step retired : {Step::privacy, Step::listen}) {
        model->setStep(retired);
        EXPECT_EQ(model->step(), Step::paste);
    }
    EXPECT_FALSE(OnboardingModel::fromRawValue(12));
    EXPECT_EQ(OnboardingModel::fromRawValue(11), Step::loading);

    model->setStep(Step::loading);
    const auto since = model->loadingSince();
    clock->advance(3);
    model->setStep(Step::loading);
    EXPECT_EQ(model->loadingSince(), since);
}

// Set-up counts as done in four places; the window's close button is not one of them.
TEST_F(OnboardingModelTest, LeavingTryItForwardOrAPracticeThatLandedMarksSetUpDone) {
    auto model = makeModel();
    model->setStep(Step::tryIt);
    model->back();
    EXPECT_FALSE(prefs->hasOnboarded());
    model->setStep(Step::tryIt);
    model->next();
    EXPECT_TRUE(prefs->hasOnboarded());

    prefs->setHasOnboarded(false);
    model->setTryWorked(false);
    EXPECT_FALSE(prefs->hasOnboarded());
    model->setTryWorked(true);
    EXPECT_TRUE(prefs->hasOnboarded());
}

// A grant that turns on while its page shows brings Tavrin forward and moves on 0.7 s later,
// unless the user moved first; a grant already on, or one for another page, moves nothing.
TEST_F(OnboardingModelTest, TheGrantPollMovesOnOnlyForAGrantThatJustTurnedOn) {
    grantNone();
    auto model = makeModel();
    model->setStep(Step::paste);
    model->start();
    clock->runUntilIdle();
    EXPECT_EQ(engine.trustRefreshes, 1);

    ax->trusted = true;
    clock->advance(1.0);
    EXPECT_EQ(app->activations, 1);
    clock->advance(0.69);
    EXPECT_EQ(model->step(), Step::paste);
    clock->advance(0.01);
    EXPECT_EQ(model->step(), Step::material);

    grantNone();
    model->setStep(Step::microphone);
    clock->advance(1.0);
    privacy->microphone = MicrophoneStatus::authorized;
    clock->advance(0.5);
    EXPECT_EQ(app->activations, 2);
    model->back();
    clock->advance(1.0);
    EXPECT_EQ(model->step(), Step::welcome);

    privacy->microphone = MicrophoneStatus::notDetermined;
    model->setStep(Step::key);
    clock->advance(1.0);
    privacy->microphone = MicrophoneStatus::authorized;
    clock->advance(2.0);
    EXPECT_EQ(model->step(), Step::key);
}

TEST_F(OnboardingModelTest, StartingTwiceKeepsOnePollAndStopEndsIt) {
    auto model = makeModel();
    model->start();
    model->start();
    clock->advance(2.5);
    EXPECT_EQ(engine.trustRefreshes, 3);
    model->stop();
    clock->advance(5);
    EXPECT_EQ(engine.trustRefreshes, 3);
    EXPECT_FALSE(model->polling());
}

TEST_F(OnboardingModelTest, MicrophoneRequestPromptsOnceThenOpensTheSettings) {
    grantNone();
    auto model = makeModel();
    model->setStep(Step::microphone);
    privacy->microphoneAnswer = false;
    model->allowMicrophone();
    clock->runUntilIdle();
    EXPECT_TRUE(model->askedForCurrentStep());
    EXPECT_EQ(privacy->microphoneRequests, 1);
    EXPECT_TRUE(privacy->panesOpened.isEmpty());

    model->allowMicrophone();
    EXPECT_EQ(privacy->microphoneRequests, 1);
    EXPECT_EQ(privacy->panesOpened, QStringList{"Privacy_Microphone"});

    privacy->microphone = MicrophoneStatus::notDetermined;
    privacy->microphoneAnswer = true;
    model->allowMicrophone();
    clock->runUntilIdle();
    EXPECT_EQ(model->step(), Step::key);
}

TEST_F(OnboardingModelTest, AStuckGrantRepairReportsTheToolsOutcome) {
    struct Case {
        QString service;
        std::optional<std::optional<int>> exit;
        double settleAfter;
        QString message;
        int reveals;
        int accessibilityAsks;
        int listenAsks;
    };
    const QString failed = "Couldn't clear it. Remove Tavrin with \u2212, then drag it back in.";
    const std::vector<Case> cases{
        {"Accessibility", 0, 0, "Cleared it. Now switch Tavrin on again.", 0, 1, 0},
        {"ListenEvent", 0, 0, "Cleared it. Now switch Tavrin on again.", 0, 0, 1},
        {"Accessibility", 1, 0, failed, 1, 0, 0},
        {"Accessibility", std::optional<int>(), 0, failed, 1, 0, 0},
        // The tool hangs: the limit settles it and a late answer changes nothing.
        {"Accessibility", std::nullopt, 10, failed, 1, 0, 0},
    };
    for (const auto& c : cases) {
        auto model = makeModel();
        *privacy = {};
        privacy->resetAnswer = c.exit;
        model->fixStuckPermission(c.service);
        if (c.settleAfter > 0) {
            clock->advance(c.settleAfter - 0.01);
            EXPECT_FALSE(model->fixMessage());
        }
        clock->advance(0.61);
        EXPECT_EQ(model->fixMessage().value_or(""), c.message) << c.service.toStdString();
        EXPECT_EQ(privacy->reveals, c.reveals);
        EXPECT_EQ(privacy->accessibilityRequests, c.accessibilityAsks);
        EXPECT_EQ(privacy->listenEventRequests, c.listenAsks);
        EXPECT_EQ(model->askedForCurrentStep(), c.message.startsWith("Cleared"));
        ASSERT_EQ(privacy->resets.size(), 1u);
        EXPECT_EQ(privacy->resets[0].bundleIdentifier, app->identifier);
        if (!c.exit) {
            privacy->resets[0].done(0);
            clock->runUntilIdle();
            EXPECT_EQ(model->fixMessage().value_or(""), failed);
        }
        model->next();
        EXPECT_FALSE(model->fixMessage());
    }
    EXPECT_TRUE(logged().contains("tccutil reset Accessibility exit=none"));
    EXPECT_TRUE(logged().contains("tccutil reset ListenEvent exit=0"));
}

TEST_F(OnboardingModelTest, PickingAKeyStoresAndAppliesIt) {
    auto model = makeModel();
    const Hotkey rightAlt{Hotkey::Kind::modifier, Platform::KeyCode::rightOption, 0};
    model->pickKey(rightAlt);
    EXPECT_EQ(prefs->hotkey(), rightAlt);
    const QJsonObject stored = QJsonObject::fromVariantMap(suite->object("hotkey").toMap());
    EXPECT_EQ(Hotkey::fromJson(QJsonDocument(stored).toJson()), rightAlt);
    EXPECT_EQ(engine.hotkeysApplied, 1);
}

// How a visit of the loading page ends, by when the warm-up answers and how.
TEST_F(OnboardingModelTest, TheLoadingPageStaysItsMinimumAndLeavesWithTheOutcome) {
    struct Case {
        const char* name;
        double answerAt; // seconds after entering; negative: never
        bool loaded;
        double leaveAt;
        bool warm;
        bool gaveUp;
    };
    const std::vector<Case> cases{
        {"quick success", 3, true, 8.8, true, false},
        {"slow success", 9.5, true, 9.5, true, false},
        {"failure", 1, false, 8.8, false, false},
        {"no answer", -1, false, 120, false, true},
    };
    for (const auto& c : cases) {
        auto model = makeModel();
        model->setStep(Step::color);
        model->next();
        model->prepareModel();
        model->prepareModel();
        ASSERT_EQ(engine.unanswered(), 1u) << c.name;
        const double entered = clock->now();
        const auto advanceTo = [&](double t) {
            clock->advance(entered + t - clock->now());
        };
        if (c.answerAt >= 0) {
            advanceTo(c.answerAt);
            EXPECT_EQ(model->step(), Step::loading) << c.name;
            engine.answer(c.loaded);
        }
        if (c.leaveAt > clock->now() - entered) {
            advanceTo(c.leaveAt - 0.01);
            EXPECT_EQ(model->step(), Step::loading) << c.name;
            advanceTo(c.leaveAt + 0.01);
        }
        EXPECT_EQ(model->step(), Step::tryIt) << c.name;
        EXPECT_EQ(model->modelWarm(), c.warm) << c.name;
        EXPECT_EQ(model->loadGaveUp(), c.gaveUp) << c.name;
        if (c.answerAt < 0) {
            // A late success still warms the model but moves no page.
            engine.answer(true);
            EXPECT_TRUE(model->modelWarm());
            EXPECT_EQ(model->step(), Step::tryIt);
        }
    }
}

TEST_F(OnboardingModelTest, LeavingLoadingCancelsTheDelayedMoveAndAReturnRestartsTheMinimum) {
    auto model = makeModel();
    model->setStep(Step::loading);
    model->prepareModel();
    clock->advance(3);
    engine.answer(true);
    model->setStep(Step::color);
    clock->advance(1);
    model->setStep(Step::loading);
    clock->advance(8.7);
    EXPECT_EQ(model->step(), Step::loading);
    // A warm model: nothing more leaves the page by itself, and prepareModel does nothing.
    model->setLoadGaveUp(true);
    model->prepareModel();
    EXPECT_TRUE(model->loadGaveUp());
    EXPECT_EQ(engine.warmUps, 1);
}

TEST_F(OnboardingModelTest, AFailedDownloadEndsThePreparationAtOnce) {
    // No offline model either, and no download of it under way: nothing to dictate with until
    // the download succeeds.
    models->present[Speech::ModelKind::transcriber] = false;
    download = std::make_unique<ModelDownload>();
    auto model = makeModel();
    download->setState(ModelDownload::State::downloading(0.2));
    model->setStep(Step::loading);
    model->prepareModel();
    clock->advance(2);
    EXPECT_TRUE(model->preparing());
    download->setState(ModelDownload::State::failed("offline"));
    clock->advance(0.5);
    EXPECT_FALSE(model->preparing());
    EXPECT_EQ(engine.warmUps, 0);
    clock->advance(6.3);
    EXPECT_EQ(model->step(), Step::tryIt);
    EXPECT_FALSE(model->modelWarm());
}

// Closing the window stops every wait; nothing of the model runs afterwards, also once the
// model itself is gone.
TEST_F(OnboardingModelTest, StopAndDestructionLeaveNoWorkBehind) {
    grantNone();
    auto model = makeModel();
    model->setStep(Step::paste);
    model->start();
    clock->runUntilIdle();
    ax->trusted = true;
    clock->advance(1.0);
    download->setState(ModelDownload::State::ready());
    model->setStep(Step::loading);
    model->prepareModel();
    model->fixStuckPermission("Accessibility");
    clock->runUntilIdle();
    model->stop();
    engine.answer(true);
    EXPECT_FALSE(model->modelWarm());
    model.reset();
    privacy->resets.back().done(1);
    clock->advance(200);
    EXPECT_FALSE(clock->hasPendingWork());
    EXPECT_EQ(privacy->reveals, 0);
}
