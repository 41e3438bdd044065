#pragma once

#include "Install.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Runtime/VirtualScheduler.h"
#include "Settings/PillPane.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>
#include <memory>

// The Look tab's pane on a virtual clock, for a user with a given count of words: what it shows
// and the controls a person points at and clicks.
class PillPaneFixture : public ::testing::Test {
public:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        wordsAt(0);
    }
    void TearDown() override {
        pane.reset();
        QLocale::setDefault(QLocale::system());
        Runtime::setScheduler(nullptr);
    }

    void wordsAt(int words, int seen = 0) {
        auto defaults = std::make_shared<Platform::Sim::MemorySettingsStore>();
        defaults->set("usageWords", qint64(words));
        defaults->set("usageSeenWords", qint64(seen));
        pane.reset();
        usage = std::make_unique<Usage>(defaults);
    }

    PillPane& made() {
        pane = std::make_unique<PillPane>(prefs, *usage);
        pane->resize(760, 900);
        return *pane;
    }

    template <class W> W* named(const QString& name) {
        for (W* widget : pane->widget()->findChildren<W*>())
            if (widget->accessibleName() == name || widget->text() == name)
                return widget;
        return nullptr;
    }

    // Runs the queued rebuild a setting's change asks for.
    void settle() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
    Preferences prefs{std::make_shared<Platform::Sim::MemorySettingsStore>()};
    std::unique_ptr<Usage> usage;
    std::unique_ptr<PillPane> pane;
};
