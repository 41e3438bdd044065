/*
 * Draws one tile: a small live preview of a pill, its title, and the distance to go while it is
 * locked. The button's signals feed the `tile` member, which calls back into stateChanged; that
 * refreshes the view, starts the shake and repaints. Each paint gives the view the tile's current
 * time and renders a fresh frame. The ticker runs only while the tile is shown.
 */
#include "Settings/LookTile.h"

#include "Pill/StageBackdrop.h"
#include "Runtime/Scheduler.h"
#include "Settings/CompactCount.h"
#include "Settings/SettingsViews.h"
#include "Ui/AccessibleControls.h"
#include "Ui/OffscreenLayer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <array>

namespace {

constexpr double previewScale = 0.82;
constexpr double titleSize = 11.5;
constexpr double lockRow = 15;
constexpr double gap = 6;
constexpr double underGap = 3;
constexpr double previewRadius = 8;
// How long a new preview pill has been there already.
constexpr double warmUp = 1;

} // namespace

// The order matters: describe and warmedView read `tile`, and the callback is hooked up only once
// `view` exists, because stateChanged uses it without a check.
LookTile::LookTile(TileSpec spec, std::function<void()> onLocked, QWidget* parent)
    : LookButton(0.15, 0.15, parent), tile(std::move(spec), std::move(onLocked)) {
    describe();
    view = warmedView();
    tile.changed = [this] {
        stateChanged();
    };
    connect(this, &QAbstractButton::clicked, this, [this] { tile.click(); });
    connect(this, &LookButton::pointerEntered, this, [this] { tile.setHovering(true); });
    connect(this, &LookButton::pointerLeft, this, [this] { tile.setHovering(false); });
    // The shake: 0, -4, +4, -3, +2 and back to 0, each step 0.05 s.
    nudge.setDuration(250);
    nudge.setStartValue(0.0);
    nudge.setEndValue(1.0);
    connect(&nudge, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// Deleting through std::unique_ptr needs the complete PillView type, which is known here.
LookTile::~LookTile() = default;

void LookTile::describe() {
    setSelected(tile.spec().selected);
    AccessibleControls::setName(this, tile.spec().title);
    AccessibleControls::setDescription(this, tile.accessibleValue());
    setToolTip(tile.toolTip());
}

void LookTile::setSpec(TileSpec spec) {
    // Compared before the move, as the old spec is gone afterwards. When the look is the same, the
    // view is left alone and its animation runs on undisturbed.
    const bool sameLook = spec.look == tile.spec().look;
    tile.setSpec(std::move(spec));
    describe();
    if (!sameLook)
        view->setLook(previewLook());
    update();
}

// Builds a view one second in the past and steps it up to now at 30 steps a second. At t = 10 it
// starts at 9 and takes about thirty steps; the input for 10 itself comes with the next paint.
std::unique_ptr<PillView> LookTile::warmedView() const {
    const StageMoment moment = tile.spec().moment;
    const double t = tile.time();
    auto made = std::make_unique<PillView>(moment.input(t - warmUp, tile.start()), previewLook(),
                                           tile.frozenAt(), 60);
    // A new view would show the pill coming in; the tile shows it already there.
    for (double at = t - warmUp; at < t; at += 1.0 / 30) {
        made->setInput(moment.input(at, tile.start()), at);
        made->step(at);
    }
    return made;
}

// Text and size are forced, so the tile keeps the same proportions whatever the spec's look says
// about them.
PillLook LookTile::previewLook() const {
    PillLook look = tile.spec().look;
    look.showsText = false;
    look.size = PillSize::small;
    return look;
}

double LookTile::shake() const {
    if (nudge.state() != QAbstractAnimation::Running)
        return 0;
    static constexpr std::array<double, 6> offsets{0, -4, 4, -3, 2, 0};
    // Spreads the animation's 0 to 1 over five steps between six offsets. At 0.5 this gives 2.5:
    // step 2, halfway from 4 to -3, so 0.5.
    const double at = nudge.currentValue().toDouble() * 5;
    // At the very end the value is 5, which would read a seventh offset. Held at 4, the step gives
    // `within` = 1 and lands on the last offset, 0.
    const int step = std::min(4, int(at));
    const double within = at - step;
    const double from = offsets[std::size_t(step)];
    return from + (offsets[std::size_t(step) + 1] - from) * within;
}

QSize LookTile::sizeHint() const {
    // Room for the lock row is counted in even when nothing is locked, so earning a tile does not
    // change its height.
    const double title = QFontMetricsF(LookPaint::font(titleSize)).height();
    return {int(columnWidth),
            int(std::ceil(tile.spec().height + gap + title + underGap + lockRow))};
}

// Covers the preview only, not the title and lock row below it.
LookButton::Outline LookTile::outline() const {
    return {QRectF(0, 0, width(), tile.spec().height), previewRadius};
}

void LookTile::stateChanged() {
    // The frozen time is given to a view when it is made, so a change of it calls for a new view.
    if (view->frozenAt() != tile.frozenAt())
        view = warmedView();
    if (tile.nudges() != shaken) {
        shaken = tile.nudges();
        // Starting an animation that is already running does nothing, so it is stopped first; a
        // second nudge then shakes from the beginning.
        nudge.stop();
        nudge.start();
    }
    update();
    ticker.stop();
    // A hidden tile stays without a ticker until showEvent starts it.
    if (isVisible())
        ticker.start();
}

void LookTile::drawPreview(QPainter& painter, const QRectF& rect) {
    const double t = tile.time();
    const QPainterPath shape = LookPaint::rounded(rect, previewRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(shape, Qt::IntersectClip);
    StageBackdrop{StageBackdrop::dark}.view(painter, rect);
    view->setInput(tile.spec().moment.input(t, tile.start()), t);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // Dividing by 0.82 asks for more room than there is: a rect 82 wide gets a frame 100 wide,
    // which is then fitted into the 82.
    const QSizeF area = rect.size() / previewScale;
    const QImage frame = view->render(area, ratio, t);
    // Drawn larger and fitted into the rect: the pill shrinks about its centre.
    drawPixels(painter, rect, frame);
    painter.restore();
}

void LookTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TileSpec& spec = tile.spec();
    const QRectF preview(0, 0, width(), spec.height);
    p.save();
    const double grown = tile.scale();
    // Moving to the centre, scaling and moving back makes the preview grow about its middle and
    // not from the corner.
    p.translate(preview.center());
    p.scale(grown, grown);
    p.translate(-preview.center());
    p.setOpacity(tile.opacity());
    drawPreview(p, preview.adjusted(1, 1, -1, -1));
    p.setOpacity(1);
    // The two borders cross-fade: at 0.25 the plain one is drawn at 0.75 and the accent one at
    // 0.25. The plain line is 1 wide and inset 1.5, covering 1 to 2 from the edge; the accent line
    // is 2 wide and inset 1, covering 0 to 2.
    const double chosen = selectedProgress();
    if (chosen < 1) {
        p.setOpacity(1 - chosen);
        p.setPen(QPen(LookPaint::primary(this, 0.08 + 0.20 * hoverProgress()), 1));
        p.drawPath(LookPaint::rounded(preview.adjusted(1.5, 1.5, -1.5, -1.5), previewRadius));
    }
    if (chosen > 0) {
        p.setOpacity(chosen);
        p.setPen(QPen(LookPaint::accent(this), 2));
        p.drawPath(LookPaint::rounded(preview.adjusted(1, 1, -1, -1), previewRadius));
        // The check mark grows from nothing as it fades in, and shrinks away as it goes.
        const double mark = 13;
        const QRectF markRect(preview.right() - 5 - mark, preview.top() + 5, mark, mark);
        p.translate(markRect.center());
        p.scale(chosen, chosen);
        p.translate(-markRect.center());
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // A white disc, 2 smaller on each side, lies under the symbol so that whatever the symbol
        // leaves clear shows white and not the preview.
        p.drawEllipse(markRect.adjusted(2, 2, -2, -2));
        p.drawPixmap(markRect,
                     SettingsViews::symbol("checkmark.circle.fill", LookPaint::accent(this),
                                           int(mark), devicePixelRatioF()),
                     QRectF());
    }
    // Ends the scaling and the fading here, so the title and the lock label keep their size and
    // place while the preview grows.
    p.restore();
    const QFont font = LookPaint::font(titleSize, selected() ? QFont::DemiBold : QFont::Normal);
    const double titleHeight = QFontMetricsF(font).height();
    const QRectF title(0, preview.bottom() + gap, width(), titleHeight);
    p.setFont(font);
    p.setPen(spec.lock ? LookPaint::secondary(this) : LookPaint::primary(this));
    p.drawText(title, Qt::AlignCenter, spec.title);
    // Only the label takes the shake; the title and the preview stay still.
    if (spec.lock) {
        const QString count = compactCount(spec.lock->words);
        const QSizeF label = LockLabelStyle::size(count);
        LockLabelStyle::paint(
            p, QPointF((width() - label.width()) / 2 + shake(), title.bottom() + underGap), count,
            this);
    }
}

void LookTile::showEvent(QShowEvent*) {
    ticker.start();
}

// Stops the repaints of a tile nobody sees; showEvent takes them up again.
void LookTile::hideEvent(QHideEvent*) {
    ticker.stop();
}
