#include "Ui/WrappingCheckBox.h"

#include "Runtime/Regex.h"
#include "Ui/KeyboardFocus.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <algorithm>

namespace {

// Room round the box and the words for the ring.
constexpr int ringRoom = 3;
constexpr int wordFlags =
    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

} // namespace

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed, QSizePolicy::CheckBox);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize WrappingCheckBox::indicator() const {
    return {style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this),
            style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this)};
}

int WrappingCheckBox::gap() const {
    return style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

int WrappingCheckBox::textWidth(int width) const {
    return std::max(1, width - 2 * ringRoom - indicator().width() - gap());
}

QRect WrappingCheckBox::wordsIn(const QRect& box) const {
    const int left = ringRoom + indicator().width() + gap();
    return QRect(left, ringRoom, textWidth(box.width()), box.height() - 2 * ringRoom);
}

int WrappingCheckBox::heightForWidth(int width) const {
    const QRect words =
        fontMetrics().boundingRect(QRect(0, 0, textWidth(width), 1 << 20), wordFlags, text());
    return std::max(indicator().height(), words.height()) + 2 * ringRoom;
}

// How wide `words` stand on one line, as the wrapping lays them out: in some fonts the last
// letter reaches past its advance, and words given only their advance wrap.
int WrappingCheckBox::unwrapped(const QString& words) const {
    return fontMetrics().boundingRect(QRect(0, 0, 1 << 20, 1 << 20), wordFlags, words).width();
}

QSize WrappingCheckBox::sizeHint() const {
    const int width = unwrapped(text()) + indicator().width() + gap() + 2 * ringRoom + 1;
    return {width, heightForWidth(width)};
}

// As narrow as its longest word allows. A no-break space holds its neighbours together, on the
// line as here.
QSize WrappingCheckBox::minimumSizeHint() const {
    static const Regex blanks(uR"([ \t\n\x0B\f\r]+)");
    int word = 0;
    for (const QString& part : blanks.split(text()))
        word = std::max(word, unwrapped(part));
    const int width = word + indicator().width() + gap() + 2 * ringRoom + 1;
    return {width, heightForWidth(width)};
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect words = wordsIn(rect());
    const int lineHeight = fontMetrics().height();
    const int textHeight =
        fontMetrics().boundingRect(QRect(0, 0, words.width(), 1 << 20), wordFlags, text()).height();
    // The box stands by the first line.
    const int firstLine = words.top() + std::max(0, (words.height() - textHeight) / 2);
    QStyleOptionButton box = option;
    box.rect =
        QRect(QPoint(ringRoom, firstLine + (lineHeight - indicator().height()) / 2), indicator());
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
    style()->drawItemText(&painter, words, wordFlags, palette(), isEnabled(), text(),
                          QPalette::WindowText);
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(KeyboardFocus::ringColor(*this), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}
