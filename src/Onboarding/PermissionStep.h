#pragma once

#include "Onboarding/OnboardingPage.h"

#include <QWidget>

// The help card: where the system's box leads, with a picture of the privacy list's row whose
// switch blinks every 1.2 s while the card is shown.
class InstructionCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double blinkInterval = 1.2;

    explicit InstructionCard(QWidget* parent = nullptr);
    bool on() const { return switchedOn; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void blink();

    bool switchedOn = false;
    std::uint64_t timer = 0;
    bool ticking = false;
};

// A page that asks for one permission: not asked, waiting for the grant, or granted.
class PermissionStep : public OnboardingPage {
    Q_OBJECT
public:
    struct Spec {
        QString symbol;
        QString title;
        QString message;
        std::function<bool(const OnboardingModel&)> granted;
        QString doneText;
        QString pane;
        QString service;
        std::function<void(OnboardingModel&)> allow;
    };

    // The Accessibility page ("paste") and the retired key-listening page ("listen").
    static Spec typing();
    static Spec listening(const QString& key);

    PermissionStep(OnboardingModel& model, Spec spec, QWidget* parent = nullptr);
    void refresh() override;

private:
    void addWaiting();

    Spec spec;
    int drawn = -1;
};
