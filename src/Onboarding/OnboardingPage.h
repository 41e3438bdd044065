#pragma once

#include "Onboarding/OnboardingModel.h"
#include "Onboarding/StepLayout.h"

#include <QWidget>

class QAbstractButton;

// One page of the set-up window, made afresh for each visit of its step. It redraws what it
// shows from the model on every change.
class OnboardingPage : public QWidget {
    Q_OBJECT
public:
    OnboardingPage(OnboardingModel& model, QWidget* parent = nullptr);
    // Reads the model again.
    virtual void refresh() {}
    // The page has come to rest in the window: slid in, or shown without a slide.
    virtual void arrived() {}
    // Where the keys start on the page: the choice made, else the filled button that leads on or
    // asks, else the first control; none on a page without controls.
    virtual QWidget* mainControl() const;
    // The filled button that leads on or asks, which Return presses where the keys are on no
    // button; none on a page without one.
    QAbstractButton* defaultButton() const;
    StepLayout* layoutView() const { return page; }

protected:
    // Puts the page's layout in place; pages call it once from their constructor.
    void setLayoutView(StepLayout* layout);

    OnboardingModel& model;
    StepLayout* page = nullptr;
};

// A page layout's inputs with the disc in the page colour of the step's pastel.
StepLayout::Spec pageSpec(const OnboardingModel& model, QWidget* art, const QString& title,
                          const QString& message = {});
