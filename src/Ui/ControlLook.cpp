/*
 * Wraps the application's style and lets it draw most things first, then lays edges, rings and the
 * default button's fill on top. The button code hands the wrapped style a changed copy of the
 * option, while its own tests read the option as it came. Colours are worked out from the palette
 * at hand through the contrast helpers, so they follow a change of palette without being stored.
 */
#include "Ui/ControlLook.h"

#include "Ui/Contrast.h"
#include "Ui/KeyboardFocus.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

namespace {

// A colour between two, `share` of the way from `from` to `to`.
QColor between(const QColor& from, const QColor& to, double share) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                            float(from.greenF() + (to.greenF() - from.greenF()) * share),
                            float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// The keys are in use in the window, not a click's.
bool keyboardFocus(const QStyleOption& option) {
    return (option.state & QStyle::State_HasFocus) &&
           (option.state & QStyle::State_KeyboardFocusChange);
}

void drawRing(QPainter& painter, const QRectF& around, const QPalette& palette, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(KeyboardFocus::ringColor(palette), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so moving the path in by 1 keeps the whole stroke
    // inside the rectangle.
    painter.drawRoundedRect(around.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

void drawEdge(QPainter& painter, const QRectF& around, const QColor& color, double width,
              double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    const double in = width / 2;
    painter.drawRoundedRect(around.adjusted(in, in, -in, -in), radius, radius);
    painter.restore();
}

// Both the bevel and the label ask this, so the highlight fill and the text colour that goes with
// it change together. A flat or disabled default button counts as an ordinary one, and so does an
// option that is not a button's.
bool isDefault(const QStyleOption& option) {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(&option);
    return button && (button->features & QStyleOptionButton::DefaultButton) &&
           !(button->features & QStyleOptionButton::Flat) && (option.state & QStyle::State_Enabled);
}

} // namespace

ControlLook::ControlLook(QStyle* desktop) : QProxyStyle(desktop) {}

void ControlLook::install() {
    // A second call finds the wrapper in place and leaves it, so edges and rings are not drawn
    // twice over.
    if (dynamic_cast<ControlLook*>(QApplication::style()))
        return;
    // The proxy takes ownership of the style it wraps, so that style lives on when the
    // application's style is replaced.
    QApplication::setStyle(new ControlLook(QApplication::style()));
}

QColor ControlLook::placeholder(const QPalette& palette) {
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    const QColor given = palette.color(QPalette::PlaceholderText);
    // As it shows on the field, where it is see-through.
    const QColor shown = Contrast::over(given, base);
    // Alike enough to pass for typed text: halfway to the field, still read on it.
    if (Contrast::contrast(shown, text) >= 1.8 && Contrast::contrast(shown, base) >= 3)
        return given;
    // Black text on a white field gives a mid grey, about 4 to 1 against the field, which passes
    // as it is. A blend too close to the field is moved further from it.
    return Contrast::legible(between(text, base, 0.5), {base});
}

QColor ControlLook::fieldEdge(const QPalette& palette) {
    // A Mid that already stands out from both is kept. With Mid, window and field all black, it is
    // lightened to a lightness of about 0.38, the first step past the wanted ratio.
    return Contrast::legible(palette.color(QPalette::Mid),
                             {palette.color(QPalette::Window), palette.color(QPalette::Base)});
}

void ControlLook::polish(QPalette& palette) {
    // The wrapped style goes first, since what it sets in the palette is what the placeholder is
    // worked out from.
    QProxyStyle::polish(palette);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QPalette one = palette;
        // The colours are looked up without naming a group, so the copy has to be switched to the
        // group being worked on.
        one.setCurrentColorGroup(group);
        palette.setColor(group, QPalette::PlaceholderText, placeholder(one));
    }
}

void ControlLook::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    switch (element) {
    case PE_FrameFocusRect:
        // Some styles draw a faint dotted box, others nothing where the keys are.
        if (keyboardFocus(*option))
            drawRing(*painter, option->rect, option->palette, 3);
        // The wrapped style is not called here, so focus gained by a click draws no mark.
        return;
    case PE_PanelLineEdit:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // A line edit without a frame has a line width of 0 and gets neither edge nor ring.
        if (const auto* field = qstyleoption_cast<const QStyleOptionFrame*>(option);
            field && field->lineWidth > 0) {
            drawEdge(*painter, option->rect, fieldEdge(option->palette), 1, 3);
            // Any focus counts here, a click's too, unlike the other controls: typing goes to this
            // field. The ring comes after the edge and covers it.
            if (option->state & State_HasFocus)
                drawRing(*painter, option->rect, option->palette, 3);
        }
        return;
    case PE_IndicatorCheckBox:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        drawEdge(*painter, option->rect, fieldEdge(option->palette), 1, 2);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void ControlLook::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The option is const and belongs to the caller, so flags and colours are changed in a copy.
    QStyleOptionButton plain = *button;
    switch (element) {
    case CE_PushButton:
        // The style's own focus mark is the default button's outline in some styles: the ring
        // alone shows where the keys are.
        plain.state &= ~State_HasFocus;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        // Reads the option as it came, since the copy has lost its focus flag, and draws last so
        // that nothing covers the ring.
        if (keyboardFocus(*option))
            drawRing(*painter, option->rect, option->palette, 4);
        return;
    case CE_PushButtonBevel:
        plain.state &= ~State_HasFocus;
        // Without this flag the wrapped style draws an ordinary bevel, and the fill below is the
        // one mark of the default button.
        plain.features &= ~QStyleOptionButton::DefaultButton;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        // Filled over the finished bevel, 3 in from each side, so the bevel's own border still
        // shows around it.
        if (isDefault(*option)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(option->palette.color(QPalette::Highlight));
            painter->drawRoundedRect(QRectF(option->rect).adjusted(3, 3, -3, -3), 3, 3);
            painter->restore();
        }
        return;
    case CE_PushButtonLabel:
        if (isDefault(*option))
            plain.palette.setColor(QPalette::ButtonText,
                                   option->palette.color(QPalette::HighlightedText));
        QProxyStyle::drawControl(element, &plain, painter, widget);
        return;
    default:
        QProxyStyle::drawControl(element, option, painter, widget);
    }
}
