#include "Onboarding/OnboardingPage.h"

#include "Onboarding/OnboardingTheme.h"

#include <QVBoxLayout>

OnboardingPage::OnboardingPage(OnboardingModel& model, QWidget* parent)
    : QWidget(parent), model(model) {
    connect(&model, &OnboardingModel::changed, this, [this] { refresh(); });
}

void OnboardingPage::setLayoutView(StepLayout* layout) {
    page = layout;
    auto* holder = new QVBoxLayout(this);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(layout);
}

StepLayout::Spec pageSpec(const OnboardingModel& model, QWidget* art, const QString& title,
                          const QString& message) {
    StepLayout::Spec made;
    made.art = art;
    made.title = title;
    made.message = message;
    made.pastelColor = OnboardingTheme::pageColor(OnboardingTheme::pastel(model.step()));
    return made;
}
