/*
 * Opens a popup window beside a control and shapes it as a rounded box with an arrow. popUp()
 * takes the control's place in screen coordinates, lets place() choose the side and the frame, and
 * stores the result in `where`. outline() reads `where` for both the painting and the window's
 * mask, so it must be set before setGeometry(), whose resize event cuts the mask.
 */
#include "Ui/Popover.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Room kept between the control and the arrow's tip, and between the window and the screen's
// edges.
constexpr int gap = 2;
constexpr int margin = 4;

} // namespace

Popover::Placement Popover::place(QSize content, const QRect& anchor, const QRect& area) {
    const QRect room = area.adjusted(margin, margin, -margin, -margin);
    const int wanted = content.height() + arrowHeight;
    // QRect::bottom() is the last row inside, hence the + 1. With the room's last row at 799 and
    // the anchor's at 699, 800 - 702 leaves 98 pixels.
    const int below = room.bottom() + 1 - (anchor.bottom() + 1 + gap);
    const int aboveRoom = anchor.top() - gap - room.top();
    Placement placed;
    // Above only when the content does not fit below and there is more room above; a tie stays
    // below. Wanting 200 with 98 below and 300 above opens above; with 60 above it stays below,
    // cut to 98.
    placed.above = wanted > below && aboveRoom > below;
    const int height =
        std::max(arrowHeight + 1, std::min(wanted, placed.above ? aboveRoom : below));
    const int width = std::min(content.width(), room.width());
    // Centred on the control, then pushed inside the room. The width is already limited to the
    // room's, so clamp's lower bound never passes its upper one.
    const int left =
        std::clamp(anchor.center().x() - width / 2, room.left(), room.right() + 1 - width);
    const int top = placed.above ? anchor.top() - gap - height : anchor.bottom() + 1 + gap;
    placed.frame = QRect(left, top, width, height);
    // Keeps the arrow's base off the rounded corners: the inset is 10 + 10 = 20, so a frame 200
    // wide allows 20 to 180. The inner max keeps the range valid for a frame narrower than 40.
    const int inset = cornerRadius + arrowWidth / 2;
    placed.arrowX = std::clamp(anchor.center().x() - left, inset, std::max(inset, width - inset));
    return placed;
}

Popover::Popover(QWidget* content, QWidget* parent) : QWidget(parent, Qt::Popup), inside(content) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, arrowHeight, 0, 0);
    column->setSpacing(0);
    column->addWidget(content);
}

void Popover::popUp(QWidget* anchor, const QRect& bounds) {
    const QRect control(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QScreen* screen = anchor->screen();
    QRect area = screen ? screen->availableGeometry() : QRect(control.topLeft(), QSize());
    // A window partly off the screen leaves too little of itself: the screen alone bounds it.
    if (const QRect within = area & bounds;
        bounds.isValid() && within.width() >= inside->sizeHint().width() + 2 * margin)
        area = within;
    where = place(inside->sizeHint(), control, area);
    // The strip kept free for the arrow has to change sides with it, or the content would cover
    // the arrow.
    layout()->setContentsMargins(0, where.above ? 0 : arrowHeight, 0,
                                 where.above ? arrowHeight : 0);
    setGeometry(where.frame);
    show();
}

QPainterPath Popover::outline() const {
    // Half a pixel in, so that the one-pixel edge line fills whole pixels and is not cut by the
    // window's border.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF body =
        where.above ? box.adjusted(0, 0, 0, -arrowHeight) : box.adjusted(0, arrowHeight, 0, 0);
    QPainterPath path;
    path.addRoundedRect(body, cornerRadius, cornerRadius);
    QPainterPath arrow;
    const double tipY = where.above ? box.bottom() : box.top();
    // The arrow's base reaches one pixel into the body, so that united() merges the two into one
    // outline with no line between them.
    const double baseY = where.above ? body.bottom() - 1 : body.top() + 1;
    arrow.moveTo(where.arrowX - arrowWidth / 2.0, baseY);
    arrow.lineTo(where.arrowX, tipY);
    arrow.lineTo(where.arrowX + arrowWidth / 2.0, baseY);
    arrow.closeSubpath();
    return path.united(arrow);
}

void Popover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = outline();
    p.fillPath(shape, palette().color(QPalette::Window));
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.18f);
    p.setPen(QPen(edge, 1));
    p.drawPath(shape);
}

void Popover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void Popover::resizeEvent(QResizeEvent*) {
    // Cut to its outline: a desktop without a compositor shows no transparent corners.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
}
