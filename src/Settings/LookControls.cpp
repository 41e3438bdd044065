/*
 * Paints small previews of a pill's look and the buttons that let a user choose among them. The
 * paint helpers take their colours from a widget's palette, and the previews draw into whatever
 * painter they are handed, so a button can scale or fade them. The shared button base turns
 * pointer and selection changes into eased progress values from 0 to 1; each button's paint code
 * reads these and blends its resting look into its hovered and chosen ones. A chip also keeps a
 * shadow effect and, when animated, a repaint timer in step with its state.
 */
#include "Settings/LookControls.h"

#include "Orb/OrbEngine.h"
#include "Pill/MarshmallowBody.h"
#include "Pill/PillEffects.h"
#include "Runtime/Scheduler.h"
#include "Settings/SettingsViews.h"
#include "Ui/AccessibleControls.h"
#include "Ui/OffscreenLayer.h"
#include "Ui/TextStyles.h"

#include <QConicalGradient>
#include <QEasingCurve>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

namespace LookPaint {

QColor primary(const QWidget* widget, double alpha) {
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(float(alpha));
    return color;
}

QColor secondary(const QWidget* widget) {
    return primary(widget, 0.55);
}

QColor tertiary(const QWidget* widget) {
    return primary(widget, 0.30);
}

QColor accent(const QWidget* widget) {
    return widget->palette().color(QPalette::Highlight);
}

QColor windowBackground(const QWidget* widget) {
    return widget->palette().color(QPalette::Window);
}

QFont font(double points, QFont::Weight weight) {
    return TextStyles::sized(points, weight);
}

// Keeps text with changing digits from shifting sideways. If 1 to 9 are each as wide as 0 the font
// is returned as it is; otherwise the system's fixed-width font takes over its size and weight.
QFont monospacedDigits(const QFont& font) {
    const QFontMetricsF metrics(font);
    const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
    bool even = true;
    for (char digit = '1'; digit <= '9'; ++digit)
        even = even && metrics.horizontalAdvance(QLatin1Char(digit)) == zero;
    if (even)
        return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The pixel size is -1 for a font set in points, so the size is copied in the unit the font
    // uses.
    if (font.pixelSize() > 0)
        fixed.setPixelSize(font.pixelSize());
    else
        fixed.setPointSizeF(font.pointSizeF());
    fixed.setWeight(font.weight());
    return fixed;
}

QPainterPath rounded(const QRectF& rect, double radius) {
    // A continuous corner leaves each edge about 1.53 radii before the corner, so that the
    // curvature grows smoothly instead of jumping where the arc begins.
    constexpr double reach = 1.52866483;
    QPainterPath path;
    // Two smooth corners must fit on the shorter side. A side of 28 allows 28 / 2 / 1.529, about
    // 9.16: radius 8 gets the smooth corner, while radius 14 takes the plain branch below.
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2 / reach);
    if (r < radius || r <= 0) {
        // No room for the smooth corner: a capsule, or the plain corner it would crowd out.
        path.addRoundedRect(rect, radius, radius);
        return path;
    }
    const double l = rect.left(), t = rect.top(), w = rect.right(), b = rect.bottom();
    // One corner, from the end of one edge to the start of the next, in the corner's own frame:
    // `along` runs along the edge just left, `across` towards the next edge.
    const auto corner = [&](QPointF tip, QPointF along, QPointF across) {
        // Maps fractions of the radius to a point: `a` is measured from the tip back along the
        // edge just left, `c` from the tip along the next edge.
        const auto at = [&](double a, double c) {
            return tip + along * (a * r) + across * (c * r);
        };
        // Three curves joined by two short lines, running from (reach, 0) to (0, reach). The
        // numbers mirror each other about the diagonal, so changing one means changing its
        // partner.
        path.cubicTo(at(1.08849323, 0), at(0.86840689, 0), at(0.66993427, 0.06549600));
        path.lineTo(at(0.63149399, 0.07491100));
        path.cubicTo(at(0.37282392, 0.16905899), at(0.16906013, 0.37282401),
                     at(0.07491176, 0.63149399));
        path.lineTo(at(0.06549600, 0.66993427));
        path.cubicTo(at(0, 0.86840701), at(0, 1.08849299), at(0, reach));
    };
    // Clockwise from the end of the top left corner. Each edge stops `reach * r` short of the next
    // tip, exactly where the corner's first curve begins. Here `w` and `b` are the right and
    // bottom coordinates, not a width and a height.
    path.moveTo(l + reach * r, t);
    path.lineTo(w - reach * r, t);
    corner({w, t}, {-1, 0}, {0, 1});
    path.lineTo(w, b - reach * r);
    corner({w, b}, {0, -1}, {-1, 0});
    path.lineTo(l + reach * r, b);
    corner({l, b}, {1, 0}, {0, -1});
    path.lineTo(l, t + reach * r);
    corner({l, t}, {0, 1}, {1, 0});
    path.closeSubpath();
    return path;
}

// Half the shorter side is more than a smooth corner can have, so `rounded` answers with its plain
// rounded rectangle.
QPainterPath capsule(const QRectF& rect) {
    return rounded(rect, std::min(rect.width(), rect.height()) / 2);
}

// Spreads the colours evenly: three stand at 0, 0.5 and 1. A single colour has its own branch
// because the spacing would divide by zero. An empty list gives a gradient without stops, which Qt
// paints from black to white.
QLinearGradient gradient(const QList<QColor>& colors, QPointF from, QPointF to) {
    QLinearGradient sweep(from, to);
    if (colors.isEmpty())
        return sweep;
    if (colors.size() == 1) {
        sweep.setColorAt(0, colors.front());
        sweep.setColorAt(1, colors.front());
        return sweep;
    }
    for (qsizetype i = 0; i < colors.size(); ++i)
        sweep.setColorAt(double(i) / double(colors.size() - 1), colors[i]);
    return sweep;
}

// The backgrounds a chip's coloured border has to stand out from. The 0.055 and 0.28 repeat the
// resting fill and the theme tint in Chip::paintEvent and have to change along with them.
QList<QColor> chipGrounds(const QWidget* widget, const QList<QColor>& theme) {
    const QColor window = windowBackground(widget);
    const QColor chip = over(primary(widget, 0.055), window);
    // The tint runs through every theme colour across the chip.
    QList<QColor> grounds{chip, window};
    for (QColor color : theme) {
        color.setAlphaF(color.alphaF() * 0.28f);
        grounds << over(color, chip);
    }
    return grounds;
}

void lockBadge(QPainter& painter, const QWidget* widget, QPointF centre) {
    // A 7-point lock padded 2.5 points all round.
    constexpr double glyph = 7;
    constexpr double diameter = glyph + 5;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(windowBackground(widget));
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
    // The symbol is rendered at the device's pixel ratio to stay sharp; 2 stands in when the
    // painter has no device.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 2;
    drawPixels(painter, QRectF(centre.x() - glyph / 2, centre.y() - glyph / 2, glyph, glyph),
               SettingsViews::symbol("lock.fill", secondary(widget), int(glyph), ratio).toImage());
    painter.restore();
}

} // namespace LookPaint

namespace {

QColor gray(double white, double alpha = 1) {
    return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
}

QColor fromRGB(const RGB& color, double alpha = 1) {
    return QColor::fromRgbF(float(color.r), float(color.g), float(color.b), float(alpha));
}

// Scales the alpha the colour already has, where `primary` replaces it.
QColor faded(QColor color, double alpha) {
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

} // namespace

void MiniFace::paint(QPainter& painter, const QRectF& box, double t) const {
    // A face that isn't awake is drawn at a fixed time and level, so its picture doesn't change
    // with `t`. Awake, the level swings between 0.3 and 0.6.
    const double time = awake ? t : 1.2;
    const double level = awake ? std::abs(std::sin(6 * t)) * 0.3 + 0.3 : 0.15;
    const QPainterPath shape = LookPaint::capsule(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, gray(0.12));
    // Intersecting keeps a clip the caller has already set.
    painter.setClipPath(shape, Qt::IntersectClip);
    PillEffectsLayer layer;
    layer.effects = {PillEffect::face};
    layer.skin = skin;
    layer.level = level;
    layer.t = time;
    layer.face = style;
    layer.faceColored = colored;
    layer.glasses = glasses;
    layer.cheeks = true;
    layer.faceSpread = 0.145;
    // Drawn at one and a half times the box and scaled down about its centre.
    const QSizeF drawn(box.width() * 1.5, box.height() * 1.5);
    // The layer draws from its own origin, so the painter moves to the box's centre, shrinks, then
    // steps back by half the larger size. A 30 by 12 box is drawn as 45 by 18 and, at two thirds,
    // fills the box exactly.
    painter.translate(box.center());
    painter.scale(2.0 / 3, 2.0 / 3);
    painter.translate(-drawn.width() / 2, -drawn.height() / 2);
    layer.draw(painter, drawn);
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The rim comes after the restore, so neither the clip nor the scaling touches it. The inset
    // of 0.25, half the pen, keeps it within the box.
    painter.setPen(QPen(gray(1, 0.12), 0.5));
    painter.drawPath(LookPaint::capsule(box.adjusted(0.25, 0.25, -0.25, -0.25)));
    painter.restore();
}

// The order of the branches decides which setting wins: glass comes before a flat colour, and a
// flat colour before the marshmallow finish. What remains gets a dark body whose border carries
// the theme, or a white sheen without one.
void MaterialChip::paint(QPainter& painter, const QRectF& box) const {
    const QPainterPath shape = LookPaint::capsule(box);
    const QList<QColor> border = theme.value_or(QList<QColor>{gray(1, 0.7), gray(1, 0.3)});
    // A pen straddles its path, so the capsule is drawn in by half the width to keep the stroke
    // inside the box.
    const auto stroke = [&](const QBrush& brush, double width) {
        painter.setPen(QPen(brush, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(
            LookPaint::capsule(box.adjusted(width / 2, width / 2, -width / 2, -width / 2)));
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (finish == PillFinish::glass) {
        painter.fillPath(shape, gray(1, 0.22));
        if (theme) {
            // A tint of 0 still shows the theme at a quarter of the opacity, and a tint of 1 at
            // three quarters.
            painter.setOpacity(painter.opacity() * (tint * 0.5 + 0.25));
            painter.fillPath(shape, LookPaint::gradient(*theme, box.topLeft(), box.topRight()));
            painter.setOpacity(1);
        }
        stroke(gray(1, 0.75), 0.75);
        painter.fillPath(LookPaint::capsule(QRectF(box.center().x() - 5, box.top() + 2, 10, 1.5)),
                         gray(1, 0.6));
    } else if (flat) {
        painter.fillPath(shape, fromRGB(MarshmallowFlavors::flatRGB(*flat)));
        stroke(gray(0, 0.15), 0.5);
    } else if (finish == PillFinish::marshmallow) {
        QLinearGradient sides(box.topLeft(), box.topRight());
        for (const GradientStop& stop : MarshmallowFlavors::sides(marshmallow))
            sides.setColorAt(stop.at, fromRGB(stop.color));
        painter.fillPath(shape, sides);
        if (marshmallow == MarshmallowFlavor::toasted) {
            painter.setClipPath(shape);
            // The browned top is a strip 4 high, blurred in a layer of its own and then trimmed to
            // the capsule by the clip. The layer is 3 larger on each side to give the blur room.
            OffscreenLayer top(painter, box.adjusted(-3, -3, 3, 3));
            top.paint([&](QPainter& p) {
                p.fillPath(LookPaint::capsule(QRectF(box.left(), box.top(), box.width(), 4)),
                           QColor::fromRgbF(0.78f, 0.5f, 0.2f, 0.8f));
            });
            top.blur(1);
            top.drawInto(painter);
            painter.setClipping(false);
        }
        stroke(gray(0, 0.15), 0.5);
    } else {
        painter.fillPath(shape, gray(0.1));
        stroke(LookPaint::gradient(border, box.topLeft(), box.bottomRight()), 1.5);
    }
    painter.restore();
}

void Swatch::paint(QPainter& painter, const QPointF& centre, const QWidget* style) const {
    const QRectF circle(centre.x() - size / 2, centre.y() - size / 2, size, size);
    QPainterPath round;
    round.addEllipse(circle);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (color == PillColor::off) {
        painter.fillPath(round, LookPaint::windowBackground(style));
        // "No colour" is a window-coloured disc with a diagonal bar as long as the diameter; the
        // clip rounds off the bar's ends.
        painter.setClipPath(round);
        painter.translate(centre);
        painter.rotate(45);
        painter.fillRect(QRectF(-0.75, -size / 2, 1.5, size), LookPaint::secondary(style));
        painter.resetTransform();
        painter.setClipping(false);
    } else {
        // The stops stand at i / n and the first colour returns at 1, so the sweep closes without
        // a seam: three colours stand at 0, 1/3 and 2/3, then the first again.
        QConicalGradient sweep(centre, 0);
        const QList<QColor> stops = PillPalette::gradient(color);
        for (qsizetype i = 0; i < stops.size(); ++i)
            sweep.setColorAt(stops.size() == 1 ? 0 : double(i) / double(stops.size()), stops[i]);
        if (!stops.isEmpty())
            sweep.setColorAt(1, stops.front());
        painter.fillPath(round, sweep);
    }
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(LookPaint::primary(style, 0.15), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

namespace LockLabelStyle {

namespace {

constexpr double icon = 8;

QFont titleFont() {
    return LookPaint::monospacedDigits(LookPaint::font(10, QFont::DemiBold));
}

} // namespace

// Across: 5 of padding, the icon, a gap of 2, the text and 5 more. `paint` places the icon and the
// text with the same numbers, so both have to change together, and the same font has to be used
// for measuring and drawing.
QSizeF size(const QString& title) {
    const QFontMetricsF metrics(titleFont());
    return {5 + icon + 2 + metrics.horizontalAdvance(title) + 5,
            std::max(icon, metrics.height()) + 3};
}

void paint(QPainter& painter, const QPointF& topLeft, const QString& title, const QWidget* style) {
    const QSizeF box = size(title);
    const QRectF rect(topLeft, box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(LookPaint::capsule(rect), LookPaint::primary(style, 0.08));
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 2;
    painter.drawPixmap(
        QRectF(rect.left() + 5, rect.center().y() - icon / 2, icon, icon),
        SettingsViews::symbol("lock.fill", LookPaint::secondary(style), int(icon), ratio),
        QRectF());
    painter.setFont(titleFont());
    painter.setPen(LookPaint::secondary(style));
    painter.drawText(rect.adjusted(5 + icon + 2, 0, -5, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     title);
    painter.restore();
}

} // namespace LockLabelStyle

LookButton::LookButton(double hoverSeconds, double selectSeconds, QWidget* parent)
    : QAbstractButton(parent), hover(hoverSeconds, [this] { eased(); }),
      selection(selectSeconds, [this] { eased(); }) {
    AccessibleControls::onOrOff(this);
    setCheckable(true);
    // Needed for hovering: without tracking, moves arrive only while a mouse button is down, and
    // `event` takes the hover from moves.
    setMouseTracking(true);
}

void LookButton::setSelected(bool on) {
    setChecked(on);
    // A control out of sight has nothing to ease.
    selection.to(on ? 1 : 0, isVisible());
}

void LookButton::setOpacity(double value) {
    dim = value;
    update();
}

void LookButton::enterEvent(QEnterEvent*) {
    // Shown, hidden or moved widgets send this under a pointer at rest; the pointer's own move
    // follows a real arrival.
    pointerInside = true;
}

void LookButton::leaveEvent(QEvent*) {
    pointerInside = false;
    setPointerOver(false);
}

// Hover needs two steps, an enter and then a move, so a button that appears under a resting
// pointer doesn't light up. The event still goes on to the base class, which needs it for
// pressing.
bool LookButton::event(QEvent* event) {
    if (event->type() == QEvent::MouseMove && pointerInside)
        setPointerOver(true);
    return QAbstractButton::event(event);
}

// Sets both flags at once, without waiting for the move that `event` asks for, because scrolling
// shifts the control while the pointer rests.
void LookButton::scrolledUnderPointer(bool under) {
    pointerInside = under;
    setPointerOver(under);
}

void LookButton::setPointerOver(bool over) {
    // Each mouse move over the button ends up here; returning early keeps the signals to one per
    // real change.
    if (over == pointerOver)
        return;
    pointerOver = over;
    hover.to(over ? 1 : 0, isVisible());
    update();
    // Sent last, so that a receiver sees the new hover state.
    emit over ? pointerEntered() : pointerLeft();
}

void LookButton::mousePressEvent(QMouseEvent* event) {
    modifiers = event->modifiers();
    QAbstractButton::mousePressEvent(event);
}

void LookButton::mouseReleaseEvent(QMouseEvent* event) {
    // The modifiers held when the click completes decide what it means.
    modifiers = event->modifiers();
    // The base class emits clicked() from within this call, so the modifiers have to be stored
    // before it.
    QAbstractButton::mouseReleaseEvent(event);
}

namespace {

constexpr double chipHeight = 28;
// Room above the chip for its lift and the lock badge, and to its right for the badge.
constexpr double chipTop = 4;
// The badge is 12 across and centred 2 inside the chip's top right corner, so at rest it reaches 6
// - 2 = 4 beyond both edges. `sizeHint` adds this room and `chipRect` takes it off again.
constexpr double badgeRoom = 4;

} // namespace

Chip::Chip(QSizeF pictureSize, Picture picture, QString text, bool square, QWidget* parent)
    : LookButton(0.14, 0.2, parent), pictureSize(pictureSize), picture(std::move(picture)),
      name(std::move(text)), square(square), press(0.12, [this] { update(); }) {
    setAccessibleName(name);
    connect(this, &QAbstractButton::pressed, this, [this] { press.to(1); });
    connect(this, &QAbstractButton::released, this, [this] { press.to(0); });
}

// Fully pressed, the chip shrinks to 0.94 of its size.
double Chip::squish() const {
    return 1 - 0.06 * press.value();
}

// Zero for an empty theme, which is also what lets `updateShadow` read the theme's first colour
// without checking.
double Chip::shadowAlpha() const {
    return theme.isEmpty() ? 0 : 0.35 * selectedProgress();
}

// The theme adjusted for the border, judged against the grounds the chip can show behind it; the
// tint itself uses the theme as it is.
QList<QColor> Chip::inkTheme() const {
    return LookPaint::legible(theme, LookPaint::chipGrounds(this, theme));
}

void Chip::eased() {
    updateShadow();
    update();
}

// The effect exists only while there is a shadow to show, as Qt paints a widget with an effect
// through an extra pass. Installing null deletes the old effect. Halfway through a selection the
// alpha is 0.35 * 0.5 = 0.175.
void Chip::updateShadow() {
    const double alpha = shadowAlpha();
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
    if (alpha <= 0) {
        if (shadow)
            setGraphicsEffect(nullptr);
        return;
    }
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect(this);
        // A blur of radius 6 each way.
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 1);
        setGraphicsEffect(shadow);
    }
    shadow->setColor(faded(theme.front(), alpha));
}

void Chip::setLocked(bool on) {
    isLocked = on;
    update();
}

void Chip::setTheme(const QList<QColor>& colors) {
    if (colors == theme)
        return;
    theme = colors;
    updateShadow();
    update();
}

void Chip::setPicture(Picture drawing) {
    picture = std::move(drawing);
    update();
}

// Switching off needs no cancelling: the pending tick finds `moving` false and doesn't schedule
// another.
void Chip::setAnimated(bool on) {
    moving = on;
    if (on)
        tick();
    update();
}

QFont Chip::textFont() const {
    return LookPaint::font(12, selected() ? QFont::DemiBold : QFont::Medium);
}

// Measures with the bolder weight whether or not the chip is selected, so that selecting it
// doesn't change its width. A 20-wide picture with text 40 wide asks for 22 + 20 + 6 + 40 + 4 = 92
// by 32 when not square.
QSize Chip::sizeHint() const {
    const double padding = square ? 8 : 11;
    double width = 2 * padding + pictureSize.width();
    if (!name.isEmpty())
        width += (pictureSize.width() > 0 ? 6 : 0) +
                 QFontMetricsF(LookPaint::font(12, QFont::DemiBold)).horizontalAdvance(name);
    return {int(std::ceil(width + badgeRoom)), int(chipHeight + chipTop)};
}

// The chip's place at rest, without the hover lift, so the outline stays still while the chip
// moves.
LookButton::Outline Chip::outline() const {
    return {QRectF(0, chipTop, width() - badgeRoom, chipHeight), 8};
}

// Hovering raises the chip by up to one point. The lift fades out as the chip becomes selected,
// and a disabled chip has none.
QRectF Chip::chipRect() const {
    const double lift = isEnabled() ? hoverProgress() * (1 - selectedProgress()) : 0;
    return {0, chipTop - lift, width() - badgeRoom, chipHeight};
}

// The tick loop ends while the chip is hidden, so showing it has to start the loop again.
void Chip::showEvent(QShowEvent*) {
    if (moving)
        tick();
}

// Repaints about 30 times a second. `ticking` allows one pending callback at a time, however often
// the chip is shown or switched on, and the guarded pointer covers a chip deleted before its
// callback runs.
void Chip::tick() {
    if (ticking)
        return;
    ticking = true;
    QPointer<Chip> self(this);
    Runtime::scheduler().after(1.0 / 30, [self] {
        if (!self)
            return;
        // Cleared before the checks, so that a loop ending here can be started again later.
        self->ticking = false;
        if (!self->moving || !self->isVisible())
            return;
        self->update();
        self->tick();
    });
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    const QRectF chip = chipRect();
    const bool live = isEnabled();
    const double over = live ? hoverProgress() : 0;
    const double chosen = selectedProgress();
    // The press shrinks everything drawn below about the chip's centre.
    p.translate(chip.center());
    p.scale(squish(), squish());
    p.translate(-chip.center());
    const QPainterPath shape = LookPaint::rounded(chip, 8);
    p.fillPath(shape, LookPaint::primary(this, 0.055 + 0.045 * over));
    // The coloured look fades in while the plain outline below fades out. At a quarter of the way
    // the tint has 0.28 * 0.25 = 0.07 of the opacity, the coloured border 0.25 and the plain
    // outline 0.75.
    if (chosen > 0) {
        p.save();
        p.setOpacity(p.opacity() * 0.28 * chosen);
        p.fillPath(shape, LookPaint::gradient(theme, chip.topLeft(), chip.bottomRight()));
        // setOpacity replaces the current value, so this starts again from the chip's own opacity;
        // otherwise the tint's 0.28 would weaken the border too.
        p.setOpacity(opacity() * chosen);
        p.setPen(QPen(LookPaint::gradient(inkTheme(), chip.topLeft(), chip.bottomRight()), 1.5));
        // Half the pen comes off the rectangle and off the radius, 8 - 0.75 = 7.25, so the stroke
        // follows the chip's edge from inside.
        p.drawPath(LookPaint::rounded(chip.adjusted(0.75, 0.75, -0.75, -0.75), 7.25));
        p.restore();
    }
    if (chosen < 1) {
        p.save();
        p.setOpacity(p.opacity() * (1 - chosen));
        p.setPen(QPen(LookPaint::primary(this, 0.07 + 0.11 * over), 1));
        p.drawPath(LookPaint::rounded(chip.adjusted(0.5, 0.5, -0.5, -0.5), 7.5));
        p.restore();
    }
    const double padding = square ? 8 : 11;
    double x = chip.left() + padding;
    // Text alone is centred using the weight now shown, since the chip's width was reserved for
    // the bolder one.
    if (!name.isEmpty() && pictureSize.width() <= 0)
        x = chip.left() + (chip.width() - QFontMetricsF(textFont()).horizontalAdvance(name)) / 2;
    if (picture && pictureSize.width() > 0) {
        const QRectF box(x, chip.center().y() - pictureSize.height() / 2, pictureSize.width(),
                         pictureSize.height());
        // Whatever the picture does to the painter is undone before the text is drawn.
        p.save();
        picture(p, box);
        p.restore();
        x = box.right() + 6;
    }
    if (!name.isEmpty()) {
        p.setFont(textFont());
        p.setPen(isLocked ? LookPaint::secondary(this) : LookPaint::primary(this));
        p.drawText(QRectF(x, chip.top(), chip.right() - x, chip.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, name);
    }
    if (isLocked)
        LookPaint::lockBadge(p, this, QPointF(chip.right() - 2, chip.top() + 2));
}

SwatchButton::SwatchButton(PillColor color, QWidget* parent)
    : LookButton(0.12, 0.2, parent), color(color) {
    setAccessibleName(color == PillColor::off ? QStringLiteral("No color") : title(color));
}

void SwatchButton::setLocked(bool on) {
    isLocked = on;
    update();
}

// A chosen swatch stands at 1.08 and a hovered one at 1.1; a locked one doesn't grow on hover.
// Half chosen under the pointer gives 1 + 0.04 + 0.05 = 1.09.
double SwatchButton::scale() const {
    const double chosen = selectedProgress();
    return 1 + 0.08 * chosen + (1 - chosen) * (isLocked ? 0 : 0.1 * hoverProgress());
}

void SwatchButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    const QPointF centre = QRectF(rect()).center();
    const double grown = scale();
    const double chosen = selectedProgress();
    p.translate(centre);
    p.scale(grown, grown);
    p.translate(-centre);
    const QList<QColor> stops = PillPalette::gradient(color);
    if (chosen > 0 && color != PillColor::off && !stops.isEmpty()) {
        // The glow: the first colour of the gradient, softly round the button.
        OffscreenLayer glow(p, QRectF(rect()));
        glow.paint([&](QPainter& l) {
            l.setPen(Qt::NoPen);
            l.setBrush(faded(stops.front(), 0.55 * chosen));
            l.drawEllipse(centre, 12, 12);
        });
        glow.blur(3);
        glow.drawInto(p);
    }
    p.save();
    // A locked swatch is dimmed until the pointer is over it; the lock badge is drawn after the
    // restore and isn't dimmed with it.
    p.setOpacity(p.opacity() * (isLocked && !hovering() ? 0.45 : 1));
    Swatch{color, 22}.paint(p, centre, this);
    p.restore();
    if (chosen > 0) {
        QBrush ring = LookPaint::secondary(this);
        if (color != PillColor::off) {
            // The ring is a stroke: a pale colour darkens to show on the window.
            const QList<QColor> inks =
                LookPaint::legible(stops, {LookPaint::windowBackground(this)});
            QConicalGradient sweep(centre, 0);
            for (qsizetype i = 0; i < inks.size(); ++i)
                sweep.setColorAt(double(i) / double(inks.size()), inks[i]);
            if (!inks.isEmpty())
                sweep.setColorAt(1, inks.front());
            ring = sweep;
        }
        p.save();
        p.setOpacity(p.opacity() * chosen);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        // With a pen of 2 the ring covers radii 12 to 14, leaving a gap of 1 round the swatch,
        // whose radius is 11.
        p.drawEllipse(centre, 13, 13);
        p.restore();
    }
    if (isLocked)
        LookPaint::lockBadge(p, this, centre + QPointF(10, -10));
}

SizeChoice::SizeChoice(PillSize size, QWidget* parent)
    : LookButton(0.15, 0.15, parent), size(size) {
    const QString name = QString::fromUtf8(rawValue(size).data(), qsizetype(rawValue(size).size()));
    setAccessibleName(name.left(1).toUpper() + name.mid(1) + " size");
    setText(name.left(1).toUpper() + name.mid(1));
}

// Small and large are 0.85 and 1.2 times the medium capsule: 26 * 0.85 = 22.1 and 26 * 1.2 = 31.2.
// The last return serves a value outside the enumeration.
QSizeF SizeChoice::capsule(PillSize size) {
    switch (size) {
    case PillSize::small:
        return {22.1, 8.5};
    case PillSize::medium:
        return {26, 10};
    case PillSize::large:
        return {31.2, 12};
    }
    return {26, 10};
}

double SizeChoice::capsuleAlpha() const {
    const double chosen = selectedProgress();
    return chosen + (1 - chosen) * (0.30 + 0.15 * hoverProgress());
}

// Zero at rest, in which case `paintEvent` skips the fill; 0.05 hovered and 0.09 chosen.
double SizeChoice::backgroundAlpha() const {
    const double chosen = selectedProgress();
    return 0.09 * chosen + (1 - chosen) * 0.05 * hoverProgress();
}

void SizeChoice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double chosen = selectedProgress();
    const QRectF box(0, 0, 58, 36);
    const QPainterPath shape = LookPaint::rounded(box, 7);
    if (backgroundAlpha() > 0)
        p.fillPath(shape, LookPaint::primary(this, backgroundAlpha()));
    if (chosen > 0) {
        QColor border = LookPaint::accent(this);
        border.setAlphaF(float(0.7 * chosen));
        p.setPen(QPen(border, 1));
        p.drawPath(LookPaint::rounded(box.adjusted(0.5, 0.5, -0.5, -0.5), 6.5));
    }
    const QFont font = LookPaint::font(11, selected() ? QFont::DemiBold : QFont::Normal);
    const double textHeight = QFontMetricsF(font).height();
    // Centres a capsule slot of 13, a gap of 3 and the label: with text 14 high the top is (36 -
    // 30) / 2 = 3. The slot is the same for each size and taller than the largest capsule, 12, so
    // labels in neighbouring choices line up. The label's offset of 16 below is the slot plus the
    // gap.
    const double top = (box.height() - 13 - 3 - textHeight) / 2;
    const QSizeF pill = capsule(size);
    const QRectF capsuleRect(box.center().x() - pill.width() / 2, top + (13 - pill.height()) / 2,
                             pill.width(), pill.height());
    const QPainterPath capsuleShape = LookPaint::capsule(capsuleRect);
    const double resting = 0.30 + 0.15 * hoverProgress();
    // Two fills cross-fade because the colour changes as well as the strength: the text colour
    // goes out while the accent comes in.
    if (chosen < 1)
        p.fillPath(capsuleShape, LookPaint::primary(this, resting * (1 - chosen)));
    if (chosen > 0) {
        p.save();
        p.setOpacity(chosen);
        p.fillPath(capsuleShape, LookPaint::accent(this));
        p.restore();
    }
    p.setFont(font);
    p.setPen(selected() ? LookPaint::primary(this) : LookPaint::secondary(this));
    p.drawText(QRectF(0, top + 16, box.width(), textHeight), Qt::AlignCenter, text());
}
