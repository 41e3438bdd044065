/*
 * Reads a widget tree as a person would see it: the helpers deliver posted events first, then walk
 * the children and keep those not hidden relative to the root, so the window itself need not be on
 * screen. The fixture adds a usage record and a set-up model to the simulated desktop, for a test
 * to build pages on.
 */
#pragma once

#include "Model/Usage.h"
#include "OnboardingSupport.h"
#include "Platform/Sim/MemorySettingsStore.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <memory>

// The set-up window's pages on the simulated desktop, and what a person sees on them.

using Step = OnboardingModel::Step;
using Phase = AppState::Phase;

// Layouts show the controls they take in a shown page once posted events run.
inline void settle() {
    QCoreApplication::sendPostedEvents();
}

inline QStringList buttons(const QWidget& root) {
    settle();
    QStringList titles;
    // A button without text is listed by its accessible name, so one that shows only an icon still
    // appears.
    for (auto* button : root.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&root))
            titles << (button->text().isEmpty() ? button->accessibleName() : button->text());
    return titles;
}

inline QStringList texts(const QWidget& root) {
    settle();
    QStringList shown;
    for (auto* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root) && !label->text().isEmpty())
            shown << label->text();
    return shown;
}

// Answers the first visible match, or null when there is none, so a caller must check before
// clicking.
inline QAbstractButton* button(const QWidget& root, const QString& title) {
    settle();
    for (auto* found : root.findChildren<QAbstractButton*>())
        if (found->isVisibleTo(&root) &&
            (found->text() == title || found->accessibleName() == title))
            return found;
    return nullptr;
}

class OnboardingPagesTest : public OnboardingDesktop {
protected:
    void SetUp() override {
        OnboardingDesktop::SetUp();
        usage = std::make_unique<Usage>(std::make_shared<Platform::Sim::MemorySettingsStore>());
        model = makeModel();
    }
    void TearDown() override {
        // The model was built on the preferences and the download that the base's TearDown
        // destroys, so it has to go first.
        model.reset();
        usage.reset();
        OnboardingDesktop::TearDown();
    }

    std::unique_ptr<Usage> usage;
    std::unique_ptr<OnboardingModel> model;
};
