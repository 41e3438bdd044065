/*
 * Builds a SettingsModel over in-memory preferences and simulated services, so that a suite can
 * drive panes and inspect what they changed. SetUp installs the services first, then makes the
 * store, the preferences and the model, each built on the one before. TearDown drops the model
 * before it clears the services.
 */
#pragma once

#include "IdleDictation.h"
#include "Install.h"
#include "Model/Preferences.h"
#include "Platform/ScriptedLanguageModel.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimApplication.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "Platform/Sim/SimLoginItems.h"
#include "Settings/SettingsModel.h"
#include "SimDesktop.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

// The settings window's model on the simulated desktop, with no microphone, a scripted language
// model and preferences in memory; the pages a pane asks to open are recorded.
class SettingsPanesFixture : public SimDesktop {
public:
    void SetUp() override {
        SimDesktop::SetUp();
        hardware = install<Platform::Sim::SimAudioHardware>(Platform::setAudioHardware);
        hardware->clear();
        install<Platform::Sim::SimLoginItems>(Platform::setLoginItems);
        language = install<Platform::ScriptedLanguageModel>(Platform::setLanguageModel);
        store = std::make_shared<Platform::Sim::MemorySettingsStore>();
        prefs = std::make_unique<Preferences>(store);
        model = std::make_unique<SettingsModel>(dictation, nullptr, *prefs);
        // The anchor is recorded whatever the answer. pagesExist is read at each call, so a test
        // can turn it off after SetUp to make later requests return false.
        model->openPage = [this](const QString& anchor) {
            pages << anchor;
            return pagesExist;
        };
    }
    void TearDown() override {
        model.reset();
        Platform::setApplication(nullptr);
        Platform::setLanguageModel(nullptr);
        Platform::setLoginItems(nullptr);
        Platform::setAudioHardware(nullptr);
        SimDesktop::TearDown();
    }

    template <class W> QList<W*> all(QWidget& root) { return root.findChildren<W*>(); }

    Platform::Sim::SimAudioHardware* hardware = nullptr;
    Platform::ScriptedLanguageModel* language = nullptr;
    std::shared_ptr<Platform::Sim::MemorySettingsStore> store;
    std::unique_ptr<Preferences> prefs;
    IdleDictation dictation;
    // Declared after dictation and prefs, which it is built on, so that member destruction also
    // takes it before them.
    std::unique_ptr<SettingsModel> model;
    QStringList pages;
    bool pagesExist = true;
};
