/*
 * Draws a shortened text through the style and leaves a text that fits to QLabel, with a tooltip
 * for the cut one.
 */
#include "Ui/ElidedLabel.h"

#include "Ui/Elision.h"

#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Elision cuts by characters, which could split the tags of a rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QString ElidedLabel::shownText() const {
    return Elision::fitted(text(), fontMetrics(), contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
    const QSize whole = QLabel::minimumSizeHint();
    // Lets a layout squeeze the label to about six characters: at 7 per character a text 200 wide
    // may shrink to 42, while one 30 wide keeps its 30.
    return {std::min(whole.width(), fontMetrics().averageCharWidth() * 6), whole.height()};
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

bool ElidedLabel::event(QEvent* event) {
    return Elision::showWhole(event, this, text(), shownText()) || QLabel::event(event);
}
