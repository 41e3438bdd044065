#include "Onboarding/StepLayout.h"

#include "Onboarding/OnboardingTheme.h"
#include "Onboarding/Symbols.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr int discDiameter = 132;

// The art area: the disc behind the art, both centred.
class ArtArea : public QWidget {
public:
    ArtArea(QWidget* art, std::optional<QColor> disc, double height) : disc(disc) {
        setFixedHeight(int(height));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (art)
            layout->addWidget(art, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!disc)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(*disc);
        const QPointF centre = QRectF(rect()).center();
        p.drawEllipse(centre, discDiameter / 2.0, discDiameter / 2.0);
    }

private:
    std::optional<QColor> disc;
};

class DoneIcon : public QWidget {
public:
    DoneIcon() { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Symbols::draw(p, "checkmark.circle.fill", QRectF(rect()).adjusted(1, 1, -1, -1),
                      OnboardingTheme::good());
    }
};

void colour(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

QWidget* centred(QWidget* widget) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretches on both sides rather than an alignment: a layout asks an aligned widget for its
    // height at the whole row's width, so a wrapping text in a narrower widget would be given
    // too few lines.
    layout->addStretch(1);
    layout->addWidget(widget);
    layout->addStretch(1);
    return row;
}

StepLayout::StepLayout(const Spec& spec, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addStretch(1);
    std::optional<QColor> disc;
    if (spec.disc && OnboardingTheme::style() == OnboardingTheme::Style::plain)
        disc = spec.discColor.value_or(spec.pastelColor);
    column->addWidget(new ArtArea(spec.art, disc, spec.artHeight));

    auto* words = new QVBoxLayout;
    words->setSpacing(10);
    titleLabel = new QLabel(spec.title);
    titleLabel->setFont(OnboardingTheme::font(26, QFont::Bold));
    titleLabel->setAlignment(Qt::AlignHCenter);
    colour(titleLabel, OnboardingTheme::ink());
    messageLabel = new QLabel;
    messageLabel->setFont(OnboardingTheme::font(14));
    messageLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setWordWrap(true);
    colour(messageLabel, OnboardingTheme::dim());
    words->addWidget(titleLabel);
    words->addWidget(messageLabel);
    column->addLayout(words);
    setMessage(spec.message);

    doneRow = new QWidget;
    auto* doneLayout = new QHBoxLayout(doneRow);
    doneLayout->setContentsMargins(0, 0, 0, 0);
    doneLayout->addStretch(1);
    doneLayout->addWidget(new DoneIcon);
    doneText = new QLabel;
    doneText->setFont(OnboardingTheme::font(14, QFont::Medium));
    colour(doneText, OnboardingTheme::ink());
    doneLayout->addWidget(doneText);
    doneLayout->addStretch(1);
    doneRow->hide();
    column->addWidget(doneRow);

    actionRows = new QVBoxLayout;
    actionRows->setSpacing(10);
    actionRows->setContentsMargins(0, 6, 0, 0);
    column->addLayout(actionRows);
    column->addStretch(1);
}

void StepLayout::setTitle(const QString& title) {
    titleLabel->setText(title);
}

void StepLayout::setMessage(const QString& message) {
    messageLabel->setText(message);
    messageLabel->setHidden(message.isEmpty());
}

void StepLayout::setDone(bool done, const QString& text) {
    doneText->setText(text);
    doneRow->setVisible(done);
}

void StepLayout::clearActions() {
    while (auto* item = actionRows->takeAt(0)) {
        if (auto* widget = item->widget()) {
            // The clicked control may be among them: it goes once its click is over.
            widget->hide();
            widget->deleteLater();
        }
        if (auto* layout = item->layout())
            delete layout;
        delete item;
    }
}
