#include "Settings/LookFocusRing.h"

#include "Settings/LookControls.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

namespace {

// Room round the control for the ring and its gap.
constexpr int reach = int(LookFocusRing::gap + LookFocusRing::width) + 2;

// Lays the frame over everything on the scrolling page, not under the control, where later
// neighbours would cover it, and leaves its whole rectangle to the drawing.
class RingStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
            return reach;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_FocusFrame_AboveWidget)
            return 1;
        if (hint == SH_FocusFrame_Mask)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QStyle* ringStyle() {
    static QPointer<QStyle> made;
    if (!made) {
        made = new RingStyle;
        made->setParent(qApp);
    }
    return made;
}

} // namespace

LookFocusRing::LookFocusRing(QWidget* area) : QFocusFrame(area), area(area) {
    setStyle(ringStyle());
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* focused) { follow(focused); });
}

void LookFocusRing::follow(QWidget* focused) {
    auto* control = qobject_cast<LookButton*>(focused);
    setWidget(control && area->isAncestorOf(control) ? control : nullptr);
    update();
}

void LookFocusRing::paintEvent(QPaintEvent*) {
    const auto* control = qobject_cast<const LookButton*>(widget());
    // Once the keys have moved the focus in this window, as its other controls show theirs.
    if (!control || !control->hasFocus() ||
        !control->window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    const LookButton::Outline card = control->outline();
    const QPointF at = control->mapTo(window(), QPoint()) - mapTo(window(), QPoint());
    const double out = gap + width / 2;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(LookPaint::primary(control), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(LookPaint::rounded(card.rect.translated(at).adjusted(-out, -out, out, out),
                                        card.radius + out));
}
