/*
 * Measures and paints text character by character, with digits in equal cells and other characters
 * at their own width. The size hint, the character starts and the painting all step by advance(),
 * so they agree on the spacing.
 */
#include "Ui/NumberLabel.h"

#include <QPainter>
#include <cmath>

NumberLabel::NumberLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

double NumberLabel::digitCell() const {
    // Measured anew at each call, so a changed font needs no reset.
    const QFontMetricsF metrics(font());
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

double NumberLabel::advance(QChar character) const {
    return character.isDigit() ? digitCell() : QFontMetricsF(font()).horizontalAdvance(character);
}

std::vector<double> NumberLabel::characterStarts() const {
    std::vector<double> starts;
    double x = 0;
    for (const QChar character : text()) {
        starts.push_back(x);
        x += advance(character);
    }
    return starts;
}

QSize NumberLabel::sizeHint() const {
    double width = 0;
    for (const QChar character : text())
        width += advance(character);
    // Rounded up, so a text 20.3 wide asks for 21 and is not cut.
    return {int(std::ceil(width)), QFontMetrics(font()).height()};
}

QSize NumberLabel::minimumSizeHint() const {
    return sizeHint();
}

// Replaces QLabel's own painting, so the label's alignment has no effect here.
void NumberLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    // Set to the right, where a percentage ends its row.
    double x = width() - sizeHint().width();
    for (const QChar character : text()) {
        // A digit narrower than its cell is centred: 5 wide in a cell of 8, it starts 1.5 in.
        const double cell = advance(character);
        const double glyph = metrics.horizontalAdvance(character);
        p.drawText(QPointF(x + (cell - glyph) / 2, metrics.ascent()), QString(character));
        x += cell;
    }
}
