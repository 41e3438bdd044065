#pragma once

#include "Dictation/ModelDownload.h"
#include "Model/Preferences.h"
#include "Onboarding/OnboardingModel.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimApplication.h"
#include "Platform/Sim/SimPrivacyAccess.h"
#include "SimDesktop.h"
#include "Speech/Sim/SimSpeechModels.h"

#include <coroutine>

// The dictation engine as the set-up sees it: warm-ups wait until the test answers them.
class FakeEngine : public OnboardingModel::Engine {
public:
    // Unanswered warm-ups end as failures, so no coroutine outlives the test.
    ~FakeEngine() override {
        while (unanswered() > 0)
            answer(false);
    }
    AppState& state() override { return appState; }
    Task<bool> warmUp() override {
        ++warmUps;
        if (warmAlready)
            co_return true;
        auto slot = std::make_shared<Pending>();
        pending.push_back(slot);
        // A raw pointer: GCC 12 may destroy a lambda awaited as a temporary twice.
        Pending* waiting = slot.get();
        co_await Handover([waiting](std::coroutine_handle<> handle) { waiting->caller = handle; });
        co_return slot->loaded;
    }
    void applyHotkey() override {
        ++hotkeysApplied;
        suspended = false;
    }
    void suspendHotkey() override { suspended = true; }
    void refreshIfTrustChanged() override { ++trustRefreshes; }

    // Ends the oldest unanswered warm-up with `loaded`.
    void answer(bool loaded) {
        auto slot = pending.front();
        pending.erase(pending.begin());
        slot->loaded = loaded;
        slot->caller.resume();
    }
    std::size_t unanswered() const { return pending.size(); }

    AppState appState;
    // A model the loading page has warmed: each warm-up answers at once.
    bool warmAlready = false;
    int warmUps = 0;
    int hotkeysApplied = 0;
    bool suspended = false; // the talk key let go for a recording
    int trustRefreshes = 0;

private:
    struct Pending {
        std::coroutine_handle<> caller;
        bool loaded = false;
    };
    std::vector<std::shared_ptr<Pending>> pending;
};

// A simulated desktop with the set-up's services: grants, the speech model on disk, a
// settings store of its own and an engine the test drives.
class OnboardingDesktop : public SimDesktop {
public:
    void SetUp() override {
        SimDesktop::SetUp();
        privacy = install<Platform::Sim::SimPrivacyAccess>(Platform::setPrivacyAccess);
        app = install<Platform::Sim::SimApplication>(Platform::setApplication);
        models = install<Speech::Sim::SimSpeechModels>(Speech::setSpeechModels);
        for (auto kind : {Speech::ModelKind::transcriber, Speech::ModelKind::keywordSpotter,
                          Speech::ModelKind::transducer})
            models->present[kind] = true;
        prefs = std::make_unique<Preferences>(suite);
        download = std::make_unique<ModelDownload>();
        download->ensure();
    }
    void TearDown() override {
        download.reset();
        prefs.reset();
        Speech::setSpeechModels(nullptr);
        Platform::setApplication(nullptr);
        Platform::setPrivacyAccess(nullptr);
        SimDesktop::TearDown();
    }

    std::unique_ptr<OnboardingModel> makeModel(OnboardingModel::Options options = {}) {
        return std::make_unique<OnboardingModel>(engine, *prefs, *download, options);
    }
    void grantAll() {
        privacy->microphone = Platform::PrivacyAccess::MicrophoneStatus::authorized;
        ax->trusted = true;
    }
    // What the user does on the page `model` shows, then Continue: allow what it asks for; the
    // speech model warms up while the loading page is shown.
    void doWhatThePageAsksAndGoOn(OnboardingModel& model) {
        if (model.step() == OnboardingModel::Step::microphone)
            privacy->microphone = Platform::PrivacyAccess::MicrophoneStatus::authorized;
        if (model.step() == OnboardingModel::Step::paste)
            ax->trusted = true;
        if (model.step() == OnboardingModel::Step::loading)
            model.setModelWarm(true);
        model.refresh();
        model.next();
    }
    void grantNone() {
        privacy->microphone = Platform::PrivacyAccess::MicrophoneStatus::notDetermined;
        ax->trusted = false;
        keys->listenAccess = false;
    }

    Platform::Sim::SimPrivacyAccess* privacy = nullptr;
    Platform::Sim::SimApplication* app = nullptr;
    Speech::Sim::SimSpeechModels* models = nullptr;
    std::shared_ptr<Platform::Sim::MemorySettingsStore> suite =
        std::make_shared<Platform::Sim::MemorySettingsStore>();
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<ModelDownload> download;
    FakeEngine engine;
};
