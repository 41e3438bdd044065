/*
 * Paints a shortened text itself and leaves every other case to QLineEdit. Painting and tooltip
 * both compare the shown text with the real one, so they agree on when it is cut.
 */
#include "Ui/ElidedField.h"

#include "Ui/Elision.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The space a line edit keeps on each side of its text.
constexpr int textMargin = 2;

} // namespace

ElidedField::ElidedField(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

QRect ElidedField::textArea() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    // Contents 100 wide with no text margins leave 96 for the text.
    return contents.marginsRemoved(textMargins()).adjusted(textMargin, 0, -textMargin, 0);
}

QString ElidedField::shownText() const {
    // In the echo modes that hide typing, returning the text unchanged sends painting to
    // QLineEdit, which masks it, and keeps it out of the tooltip.
    if (hasFocus() || echoMode() != Normal)
        return text();
    return Elision::fitted(text(), fontMetrics(), textArea().width());
}

void ElidedField::paintEvent(QPaintEvent* event) {
    const QString shown = shownText();
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // QLineEdit's painting is skipped here, so the panel has to be drawn first, under the text.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(textArea(), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

bool ElidedField::event(QEvent* event) {
    return Elision::showWhole(event, this, text(), shownText()) || QLineEdit::event(event);
}
