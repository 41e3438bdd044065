/*
 * Builds the column a set-up page is made of and keeps its changing parts up to date. The
 * constructor stacks art, words, done line and action rows between two stretches, which hold the
 * column in the middle of the page. Later calls change the labels in place, while the done line
 * runs its own easing from whatever state it is in. Actions are replaced as a whole, with the
 * keyboard focus carried over by control name.
 */
#include "Onboarding/StepLayout.h"

#include "Onboarding/Motion.h"
#include "Onboarding/OnboardingTheme.h"
#include "Ui/Symbols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr int discDiameter = 132;

// The name `rebuildActions` matches controls by. Anything that isn't a button gives an empty name,
// and its focus is then not carried over.
QString controlName(const QWidget* widget) {
    const auto* control = qobject_cast<const QAbstractButton*>(widget);
    if (!control)
        return {};
    return control->accessibleName().isEmpty() ? control->text() : control->accessibleName();
}

// The art area: the disc behind the art, both centred.
class ArtArea : public QWidget {
public:
    // Both parts are optional: without art the area still keeps its height, and without a disc
    // colour nothing is painted. An art height under 132 cuts the disc at top and bottom, since a
    // widget paints within its own bounds.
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

} // namespace

// The done line: a tick and its words, growing from nothing while fading in when the step is
// done, and shrinking away when it no longer is.
class DoneLine : public QWidget {
public:
    static constexpr double iconSize = 16;
    static constexpr double gap = 6;

    DoneLine() : motion(0.2, Motion::Curve::easeOut) {
        setFont(OnboardingTheme::font(14, QFont::Medium));
        hide();
    }
    // The size hint depends on the words, so the layout has to be told to ask for it again.
    void setText(const QString& text) {
        words = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    // Asking for the state already aimed at does nothing, so repeated refreshes don't restart the
    // easing.
    void setDone(bool done) {
        if (done == target)
            return;
        target = done;
        // The easing starts from the presence reached so far. A line turned back at 0.6 goes to 0,
        // and is at 0.3 when `e` is 0.5.
        const double start = presence;
        // The line has to be visible before it grows, but is hidden again only after it has
        // shrunk, or the shrinking would not be seen.
        if (done)
            show();
        motion.start(
            [this, start, done](double e) {
                presence = start + ((done ? 1.0 : 0.0) - start) * e;
                update();
            },
            [this, done] {
                if (!done)
                    hide();
            });
    }
    bool done() const { return target; }
    double shown() const { return presence; }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {int(iconSize + gap) + metrics.horizontalAdvance(words) + 2,
                std::max(int(iconSize), metrics.height())};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (presence <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(presence);
        const QSizeF line = sizeHint();
        const QPointF centre = QRectF(rect()).center();
        // Moving to the centre, scaling, then moving back by half the line's size makes the line
        // grow from its middle instead of its top left corner.
        p.translate(centre);
        p.scale(presence, presence);
        p.translate(-line.width() / 2, -line.height() / 2);
        Symbols::draw(p, "checkmark.circle.fill",
                      QRectF(1, (line.height() - iconSize) / 2 + 1, iconSize - 2, iconSize - 2),
                      OnboardingTheme::good());
        p.setFont(font());
        p.setPen(OnboardingTheme::ink());
        p.drawText(QRectF(iconSize + gap, 0, line.width() - iconSize - gap, line.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, words);
    }

private:
    QString words;
    bool target = false;
    double presence = 0;
    Motion motion;
};

namespace {

// A label draws its text in the palette's WindowText role; the other roles keep their colours.
void colour(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

// The row becomes the widget's parent and deletes it along with itself. The row has no parent
// until the caller puts it in a layout.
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
    // The disc appears in the plain style alone, in the page's own disc colour if it has one,
    // otherwise in the pastel.
    if (spec.disc && OnboardingTheme::style() == OnboardingTheme::Style::plain)
        disc = spec.discColor.value_or(spec.pastelColor);
    column->addWidget(new ArtArea(spec.art, disc, spec.artHeight));

    auto* words = new QVBoxLayout;
    words->setSpacing(10);
    titleLabel = new QLabel(spec.title);
    titleLabel->setFont(OnboardingTheme::font(26, QFont::Bold));
    titleLabel->setAlignment(Qt::AlignHCenter);
    // A large desktop font makes some titles wider than the page.
    titleLabel->setWordWrap(true);
    colour(titleLabel, OnboardingTheme::ink());
    messageLabel = new QLabel;
    messageLabel->setFont(OnboardingTheme::font(14));
    messageLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setWordWrap(true);
    colour(messageLabel, OnboardingTheme::dim());
    words->addWidget(titleLabel);
    words->addWidget(messageLabel);
    column->addLayout(words);
    // Set through the method so that an empty message is hidden from the start and takes no room
    // or spacing in the column.
    setMessage(spec.message);

    doneLine = new DoneLine;
    column->addWidget(doneLine, 0, Qt::AlignHCenter);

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

// The words change at once, even when the line is going away: the text passed with `done` false is
// the one seen shrinking.
void StepLayout::setDone(bool done, const QString& text) {
    doneLine->setText(text);
    doneLine->setDone(done);
}

bool StepLayout::done() const {
    return doneLine->done();
}

double StepLayout::doneShown() const {
    return doneLine->shown();
}

void StepLayout::clearActions() {
    // Taking an item out of the layout leaves its widget a child of the page. Deletion waits for
    // the event loop, so without hiding it the old control would stay drawn among the new ones.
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

void StepLayout::rebuildActions(const std::function<void()>& build) {
    // Focus and name are read before clearing, because hiding a focused control takes the focus
    // from it.
    const QWidget* had = QApplication::focusWidget();
    const QString name = had && isAncestorOf(had) ? controlName(had) : QString();
    // Cleared buttons are still children of the page until the event loop runs. Without this list
    // the search below could hand the focus to an old button of the same name that is about to go.
    const QList<QAbstractButton*> old = findChildren<QAbstractButton*>();
    clearActions();
    build();
    if (name.isEmpty())
        return;
    for (auto* control : findChildren<QAbstractButton*>())
        if (!old.contains(control) && controlName(control) == name) {
            // A layout shows a newly added widget only later, and a hidden widget can't take the
            // keys. If several new controls share the name, the first one found gets them.
            control->show();
            control->setFocus(Qt::OtherFocusReason);
            return;
        }
}
