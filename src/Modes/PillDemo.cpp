/*
 * Paints rehearsing pills for the demo windows. Both views ask PillRehearsal for the input at the
 * scene's time and start offset and pass it to their DemoPill objects. The row view builds a pill
 * for each PillColor up front and draws them all from the same input, so they move together above
 * one level bar. Its layout is worked out in base coordinates, which the painter's transform then
 * enlarges.
 */
#include "Modes/PillDemo.h"

#include "Orb/OrbEngine.h"
#include "Pill/PillRehearsal.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr QSizeF cell{200, 100};
constexpr double captionGap = 8;
constexpr double stackGap = 14;
constexpr QSizeF bar{160, 4};
const QColor rowBackground = QColor::fromRgbF(0.16f, 0.17f, 0.23f);

// The radius is half the height, so the ends are fully round. A width of zero or less draws
// nothing, as for the level bar at level 0.
void capsule(QPainter& painter, const QRectF& rect, double opacity) {
    if (rect.width() <= 0)
        return;
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(path, QColor::fromRgbF(1, 1, 1, float(opacity)));
}

} // namespace

PillDemoView::PillDemoView(double zoom, const PillLook& look, double start, QWidget* parent)
    : DemoScene(baseSize * zoom, rowBackground, parent), zoom(zoom), start(start) {
    // The pills keep the order of allCases, and draw relies on it when it looks up a pill's title
    // by index.
    for (const auto color : allCases<PillColor>()) {
        PillLook worn = look;
        worn.color = color;
        pills.push_back(std::make_unique<DemoPill>(worn));
    }
}

QString PillDemoView::slowCaption() {
    const double scale = OrbClock::timeScale();
    if (scale == 1)
        return {};
    // A time scale of 0.25 gives "4× slower". The cast cuts fractions, so 0.4, which is 2.5 times
    // slower, shows as 2.
    return QString::number(int(1 / scale)) + QString::fromUtf8("× slower");
}

void PillDemoView::draw(QPainter& painter, double t) {
    const PillInput input = PillRehearsal::input(t, start);
    const DemoText caption = DemoText::caption();
    const double rowHeight = cell.height() + captionGap + caption.lineHeight();
    const double stackHeight = rowHeight + stackGap + bar.height();
    const QRectF frame(QPointF(0, 0), baseSize);
    const double top = (frame.height() - stackHeight) / 2;
    // Centres the row on the base. With six colours, for example, it is 1200 wide and starts at
    // 300 - 600 = -300, so the outer pills fall outside the 600 wide base.
    const double rowLeft = frame.center().x() - pills.size() * cell.width() / 2;

    painter.save();
    const QPointF centre = QRectF(QPointF(0, 0), this->frame()).center();
    // The three transforms apply to the layout from the last to the first: the base's centre moves
    // to the origin, is scaled there, then moves to the centre of the scene. The local frame hides
    // the method of that name, hence this->frame() above.
    painter.translate(centre);
    painter.scale(zoom, zoom);
    painter.translate(-frame.center());
    for (std::size_t i = 0; i < pills.size(); ++i) {
        const QRectF area(rowLeft + i * cell.width(), top, cell.width(), cell.height());
        pills[i]->draw(painter, area, input, t);
        const QRectF label(area.left(), area.bottom() + captionGap, cell.width(),
                           caption.lineHeight());
        DemoText{12, QFont::Medium, 0.7}.draw(painter, label, title(allCases<PillColor>()[i]),
                                              Qt::AlignCenter);
    }
    const QRectF track(frame.center().x() - bar.width() / 2, top + rowHeight + stackGap,
                       bar.width(), bar.height());
    // The faint track has the full width of 160, and the fill over it takes the level held within
    // 0 to 1: 0.25 gives 40.
    capsule(painter, track, 0.12);
    capsule(painter,
            QRectF(track.topLeft(),
                   QSizeF(std::clamp(input.level, 0.0, 1.0) * bar.width(), bar.height())),
            0.6);
    // The row is wider than the window, so the caption stands over its visible start.
    if (const QString slow = slowCaption(); !slow.isEmpty())
        DemoText{11, QFont::DemiBold, 0.5}.draw(painter, QRectF(16, top - 24, 300, 16), slow);
    painter.restore();
}

PillClipView::PillClipView(const PillLook& look, double start, QWidget* parent)
    : DemoScene(baseSize, std::nullopt, parent), start(start), pill(look) {}

void PillClipView::draw(QPainter& painter, double t) {
    pill.draw(painter, QRectF(QPointF(0, 0), baseSize), PillRehearsal::input(t, start), t);
}
