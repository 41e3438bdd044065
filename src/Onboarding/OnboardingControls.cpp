/*
 * Supplies the set-up window's buttons, links, tiles and hints, painted by hand in the theme's
 * colours. The buttons share one pattern: the constructor sets text, font and action, sizeHint()
 * measures the text and adds room around it, and paintEvent() draws the shape and the words, then
 * calls drawFocusRing(), which decides for itself whether a ring is due.
 */
#include "Onboarding/OnboardingControls.h"

#include "Onboarding/OnboardingTheme.h"
#include "Ui/AccessibleControls.h"
#include "Ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// An empty action is allowed and makes a click do nothing. The button is also the connection's
// context, so the connection ends with it.
void connectAction(QAbstractButton* button, std::function<void()> action) {
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
}

QSize textSize(const QFont& font, const QString& text) {
    return QFontMetrics(font).size(Qt::TextSingleLine, text);
}

void setTextColor(QWidget* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

BigButton::BigButton(const QString& title, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setText(title);
    setFont(OnboardingTheme::font(14, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connectAction(this, std::move(action));
}

QSize BigButton::sizeHint() const {
    const QSize label = textSize(font(), text());
    // Short titles share one width, 220 + 44 = 264, so buttons on successive pages look alike; a
    // longer title widens its button.
    return {std::max(220, label.width()) + 44, label.height() + 22};
}

void BigButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QColor fill = OnboardingTheme::ink();
    if (isDown())
        fill.setAlphaF(0.8f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(box, Qt::AlignCenter, text());
    // White and 3 inside the edge, since the button's own fill is dark.
    drawFocusRing(p, *this, box, box.height() / 2, 3, Qt::white);
}

ChoiceButton::ChoiceButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    AccessibleControls::oneOfSeveral(this);
}

// A click on the button that is already on leaves it on, where a plain checkable button would
// switch off. Nothing here switches off the others; the page showing them has to do that.
void ChoiceButton::nextCheckState() {
    setChecked(true);
}

OutlineButton::OutlineButton(const QString& title, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setText(title);
    setFont(OnboardingTheme::font(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    connectAction(this, std::move(action));
}

QSize OutlineButton::sizeHint() const {
    const QSize label = textSize(font(), text());
    return {label.width() + 28, label.height() + 12};
}

void OutlineButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor border = OnboardingTheme::ink();
    border.setAlphaF(0.3f);
    p.setPen(QPen(border, 1));
    // Pressing makes the white fill more opaque, and the outline and words stay as they are.
    p.setBrush(QColor(255, 255, 255, isDown() ? 230 : 153));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(OnboardingTheme::ink());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
    drawFocusRing(p, *this, rect(), height() / 2.0, 0, OnboardingTheme::focus());
}

QuietLink::QuietLink(const QString& title, std::function<void()> action, QWidget* parent,
                     bool underlined)
    : QAbstractButton(parent), underlined(underlined) {
    setText(title);
    setFont(OnboardingTheme::callout());
    setCursor(Qt::PointingHandCursor);
    connectAction(this, std::move(action));
}

QSize QuietLink::sizeHint() const {
    // Room for the focus ring around the words.
    return textSize(font(), text()) + QSize(16, 6);
}

void QuietLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A copy, so the underline is used for painting only and the widget's own font stays
    // unchanged.
    QFont shown = font();
    shown.setUnderline(underlined);
    QColor color = OnboardingTheme::dim();
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    p.setPen(color);
    p.setFont(shown);
    p.drawText(rect(), Qt::AlignCenter, text());
    drawFocusRing(p, *this, rect(), 6, 0, OnboardingTheme::focus());
}

OnboardingTile::OnboardingTile(const QString& symbol, double size, QWidget* parent)
    : QWidget(parent), symbol(symbol) {
    setFixedSize(int(size), int(size));
}

void OnboardingTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // Corner and symbol scale with the tile: at 76 the radius is about 20 and the symbol about 35
    // across.
    const double radius = 0.26 * box.width();
    p.setPen(Qt::NoPen);
    p.setBrush(OnboardingTheme::ink());
    p.drawRoundedRect(box, radius, radius);
    const double glyph = 0.46 * box.width();
    Symbols::draw(p, symbol,
                  QRectF(box.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                  Qt::white);
}

Hint::Hint(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Set before the minimum width below, which is measured with this font. That width is the text
    // on one line plus 4, or maxWidth if the text is longer, in which case it wraps.
    setFont(OnboardingTheme::callout());
    setWordWrap(true);
    // A centred wrapping label would otherwise be squeezed to its narrowest.
    setMinimumWidth(std::min(maxWidth, QFontMetrics(font()).horizontalAdvance(text) + 4));
    setAlignment(Qt::AlignHCenter);
    setTextColor(this, OnboardingTheme::dim());
}

// `outline` and `radius` describe the control's shape, and `inset` is how far inside it the ring's
// outer edge lies.
void drawFocusRing(QPainter& painter, const QWidget& control, const QRectF& outline, double radius,
                   double inset, const QColor& color) {
    // Qt sets this window attribute when focus moves by keyboard, so a control that got focus from
    // a click shows no ring.
    if (!control.hasFocus() || !control.window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    constexpr double width = 2;
    // The pen is centred on its path, hence the extra half width: an inset of 3 puts the path 4 in
    // and the stroke from 3 to 5. The radius shrinks by the same amount to keep the corners
    // concentric, but not below 0.
    const double in = inset + width / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline.adjusted(in, in, -in, -in), std::max(0.0, radius - in),
                            std::max(0.0, radius - in));
    painter.restore();
}

// Lets ModelStatusView take on this window's colours and buttons. The function in it returns a
// button without a parent, so whoever calls it has to place it.
ModelStatusLook modelStatusLook() {
    return {OnboardingTheme::dim(), OnboardingTheme::warn(),
            [](const QString& title, std::function<void()> action) -> QWidget* {
                return new OutlineButton(title, std::move(action));
            }};
}
