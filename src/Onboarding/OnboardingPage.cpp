/*
 * Keeps a set-up page in step with the model and finds where the keyboard goes on it. A change in
 * the model calls the page's own refresh(), while the key targets are searched for in reading
 * order at each request, so controls added or checked later count.
 */
#include "Onboarding/OnboardingPage.h"

#include "Onboarding/OnboardingControls.h"
#include "Onboarding/OnboardingTheme.h"
#include "Onboarding/ReadingOrder.h"

#include <QAbstractButton>
#include <QVBoxLayout>

OnboardingPage::OnboardingPage(OnboardingModel& model, QWidget* parent)
    : QWidget(parent), model(model) {
    connect(&model, &OnboardingModel::changed, this, [this] { refresh(); });
}

QWidget* OnboardingPage::mainControl() const {
    const std::vector<QWidget*> controls = ReadingOrder::controls(*this);
    // A checked choice wins even when a filled button comes before it in reading order.
    for (auto* control : controls)
        if (const auto* choice = qobject_cast<QAbstractButton*>(control);
            choice && choice->isCheckable() && choice->isChecked())
            return control;
    if (auto* button = defaultButton())
        return button;
    return controls.empty() ? nullptr : controls.front();
}

QAbstractButton* OnboardingPage::defaultButton() const {
    for (auto* control : ReadingOrder::controls(*this))
        if (auto* button = qobject_cast<BigButton*>(control))
            return button;
    return nullptr;
}

void OnboardingPage::setLayoutView(StepLayout* layout) {
    page = layout;
    auto* holder = new QVBoxLayout(this);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(layout);
}

// The pastel is that of the model's step at the time of the call, so the step must be set before
// the page is built.
StepLayout::Spec pageSpec(const OnboardingModel& model, QWidget* art, const QString& title,
                          const QString& message) {
    StepLayout::Spec made;
    made.art = art;
    made.title = title;
    made.message = message;
    made.pastelColor = OnboardingTheme::pageColor(OnboardingTheme::pastel(model.step()));
    return made;
}
