/*
 * Turns the pill's input, look and clock time into pictures. The `step` method measures the
 * content, advances the springs and derives a PillFrame: size, presence, opacities and a list of
 * layers from back to front. The `paint` method then draws that frame without advancing anything,
 * fading and scaling the pill as one group when needed, and `drawPill` hands each layer to its own
 * drawing method. Those methods rebuild a PillMetrics from the view's members and the content size
 * stored by the last step, so a step must come before painting. Shadow, content and glow beam are
 * kept between frames.
 */
#include "Pill/PillView.h"

#include "Pill/ListeningGlow.h"
#include "Pill/MarshmallowBody.h"
#include "Pill/PillIcons.h"
#include "Pill/PillRgba.h"
#include "Pill/PillSurfaces.h"
#include "Pill/SoftCapsule.h"
#include "Ui/OffscreenLayer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using Phase = AppState::Phase;

// The resolution of layers so blurred that finer pixels would not show.
constexpr double softRatio = 1;

// Eases 0..1 onto 0..1 with flat ends. Outside that range the cubic turns back, so callers limit
// `x` first.
double smoothstep(double x) {
    return x * x * (3 - 2 * x);
}

QColor white(double alpha) {
    // Clamped because QColor rejects components out of range and would give an invalid colour.
    return QColor::fromRgbF(1, 1, 1, float(std::clamp(alpha, 0.0, 1.0)));
}

// The ink of light bodies as exact components; QColor would round them to floats.
RGB inkOf(MarshmallowFlavor flavor) {
    return flavor == MarshmallowFlavor::toasted ? RGB{0.27, 0.15, 0.07} : RGB{0.17, 0.15, 0.16};
}

bool contains(const PillEffects& effects, PillEffect effect) {
    return effects.contains(effect);
}

// Text sizes are in points of the pill's canvas; a font's point size is turned into them
// through the device's logical resolution, which every QImage shares.
const QImage& referenceDevice() {
    static const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    return device;
}

QFont fontOf(QFont::Weight weight, double size, const QPaintDevice& device) {
    QFont font;
    // Undoes the device's scaling from points to pixels: at 96 dpi a size of 12 becomes 9 pt,
    // which the device turns back into 12 units.
    font.setPointSizeF(size * 72.0 / device.logicalDpiY());
    font.setWeight(weight);
    return font;
}

// One line of text in one font. Its extent is measured on the reference device, so layout needs no
// painter, while drawing builds the font for the painter's actual device.
struct TextLine {
    QString text;
    QFont::Weight weight = QFont::Normal;
    double size = 0;

    QSizeF extent() const {
        const QFontMetricsF m(fontOf(weight, size, referenceDevice()), &referenceDevice());
        return {m.horizontalAdvance(text), m.height()};
    }
    void draw(QPainter& p, QPointF topLeft, const QColor& colour) const {
        const QPaintDevice& device =
            p.device() ? *p.device() : static_cast<const QPaintDevice&>(referenceDevice());
        const QFont font = fontOf(weight, size, device);
        p.setFont(font);
        p.setPen(colour);
        // drawText expects the baseline, so the ascent is added to the top-left corner.
        p.drawText(topLeft + QPointF(0, QFontMetricsF(font, &device).ascent()), text);
    }
};

// The text-mode content: the icon slot beside a label and hint, at its ideal size.
struct ContentLayout {
    // Positions count from the content's own top-left corner. `labelAt` and `hintAt` mean
    // something only while the matching text is set.
    QSizeF size;
    std::optional<QRectF> slot;
    PillIconChoice icon;
    double iconSize = 0;
    std::optional<TextLine> label;
    std::optional<TextLine> hint;
    QPointF labelAt;
    QPointF hintAt;
};

double iconFontSize(PillIcon icon, double s) {
    switch (icon) {
    case PillIcon::warning:
        return 12 * s;
    case PillIcon::clipboard:
        return 13 * s;
    default:
        break;
    }
    return 15 * s;
}

// Measures the texts, then places slot and text side by side, both centred on the taller of the
// two. At scale 1, outside listening, a 24-point slot and a 60 x 30 text give a slot at (7, 10),
// text at (39, 7) and a size of 113 x 44.
ContentLayout layoutContent(const PillInput& input, const PillLook& look,
                            const PillPresentation& shown, double orbSize) {
    const double s = sizeFactor(look.size);
    const bool text = shown.textMode(look);
    const bool listening = shown.shown() == Phase::listening;
    ContentLayout l;
    l.icon = pillIcon(shown.shown(), text, look.effects);
    l.iconSize = iconFontSize(l.icon.icon, s);
    double textWidth = 0, textHeight = 0;
    if (text) {
        l.label = TextLine{pillLabel(shown.shown(), input), QFont::DemiBold, 12 * s};
        const QSizeF labelSize = l.label->extent();
        textWidth = labelSize.width();
        textHeight = labelSize.height();
        if (const auto hint = pillHint(shown.shown(), input)) {
            l.hint = TextLine{*hint, QFont::Medium, 10.5 * s};
            const QSizeF hintSize = l.hint->extent();
            // The text block is as wide as its wider line, with one point between label and hint.
            // The hint's position below repeats that same point.
            textWidth = std::max(textWidth, hintSize.width());
            textHeight += 1 + hintSize.height();
        }
        // Extra height while listening. Half of it is added above the label further down, so the
        // text stays centred.
        if (listening)
            textHeight += 8 * s;
    }
    const double vertical = (text ? 7 : 5) * s;
    const double leading = (text ? (listening ? 14 : 7) : 5) * s;
    const double trailing = (text ? 14 : 5) * s;
    // Without an icon the slot takes no width, and the gap after it is dropped too.
    const bool slot = l.icon.icon != PillIcon::none;
    const double slotSide = slot ? orbSize : 0;
    const double inner = std::max(slotSide, textHeight);
    double x = leading;
    if (slot) {
        l.slot = QRectF(x, vertical + (inner - slotSide) / 2, slotSide, slotSide);
        x += slotSide + (text ? 8 * s : 0);
    }
    if (text) {
        double y = vertical + (inner - textHeight) / 2 + (listening ? 4 * s : 0);
        l.labelAt = {x, y};
        if (l.hint)
            l.hintAt = {x, y + l.label->extent().height() + 1};
        x += textWidth;
    }
    l.size = {x + trailing, inner + 2 * vertical};
    return l;
}

// Draws `paint` with a soft shadow of its own shape under it.
void withShadow(QPainter& target, const QRectF& area, double shadowAlpha, double radius,
                double opacity, const std::function<void(QPainter&)>& paint) {
    // The plain case paints straight into the target. A layer is needed only for a shadow or for
    // fading the painting as a whole.
    if (shadowAlpha <= 0 && opacity >= 1) {
        target.save();
        paint(target);
        target.restore();
        return;
    }
    if (shadowAlpha <= 0) {
        OffscreenLayer layer(target, area);
        layer.paint(paint);
        layer.drawInto(target, opacity);
        return;
    }
    // Three radii of room on each side let the blur run out before the layer's edge.
    const QRectF wide = area.adjusted(-3 * radius, -3 * radius, 3 * radius, 3 * radius);
    OffscreenLayer layer(target, wide);
    layer.paint(paint);
    OffscreenLayer shadow(target, wide);
    // The shadow gets its own pixels, so recolouring them leaves the painted layer untouched.
    shadow.image() = layer.image().copy();
    {
        QPainter p(&shadow.image());
        // SourceIn keeps the alpha already there and replaces the colour, which turns the painting
        // into a black silhouette at `shadowAlpha`.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shadow.image().rect(), QColor::fromRgbF(0, 0, 0, float(shadowAlpha)));
    }
    shadow.blur(radius);
    // Shadow and painting are joined before the opacity is applied. Faded one by one, the shadow
    // would show through the painting.
    OffscreenLayer group(target, wide);
    group.paint([&](QPainter& p) {
        shadow.drawInto(p);
        layer.drawInto(p);
    });
    group.drawInto(target, opacity);
}

} // namespace

bool PillFrame::has(PillLayerKind kind) const {
    return std::any_of(layers.begin(), layers.end(),
                       [kind](const PillFrameLayer& l) { return l.kind == kind; });
}

// Gives the first layer of the kind. Zero can mean an absent layer or a present one at zero
// opacity; `has` tells them apart.
double PillFrame::opacityOf(PillLayerKind kind) const {
    for (const auto& l : layers)
        if (l.kind == kind)
            return l.opacity;
    return 0;
}

// Scale, opacity and drop for a spring value `a` that the caller has clamped to 0..1. At a = 0.5 a
// shown pill has scale 0.91, opacity about 0.75 and a drop of 6 size factors. A leaving pill takes
// the lower of two curves: at a = 0.2 the square gives 0.16 against about 0.18, so it thins out
// sooner near the end.
PillPresence pillPresence(double a, bool presented, double sizeFactor) {
    const double e = smoothstep(std::min(1.35 * a, 1.0));
    return {presented ? 0.82 + 0.18 * a : 0.8 + 0.2 * a,
            presented ? e : std::min(std::pow(std::min(2 * a, 1.0), 2), e),
            (1 - a) * (presented ? 12 : 8) * sizeFactor};
}

// Hides content until the pill is nearly wide enough: 0 up to 85 % of the content's width, 1 at
// full width, 0.5 at 92.5 %. No content counts as fully shown, which also avoids dividing by zero.
double contentFade(double width, double contentWidth) {
    if (contentWidth <= 0)
        return 1;
    return std::clamp((width - 0.85 * contentWidth) / (0.15 * contentWidth), 0.0, 1.0);
}

QColor pillIconColor(PillIconTint tint, const QColor& ink) {
    switch (tint) {
    case PillIconTint::orange:
        return QColor(255, 149, 0);
    case PillIconTint::yellow:
        return QColor(255, 204, 0);
    case PillIconTint::softWhite:
        return white(0.85);
    case PillIconTint::ink:
        return ink;
    case PillIconTint::none:
        break;
    }
    return Qt::transparent;
}

PillView::PillView(const PillInput& input, const PillLook& look, std::optional<double> frozenAt,
                   double maxFPS)
    : in(input), lk(look), frozen(frozenAt), fps(maxFPS) {
    // Sets up the presentation from the first input, so `setInput` has to report nothing but
    // changes.
    shown.appear(in);
}

void PillView::setInput(const PillInput& input, double clock) {
    // The old input is copied before it is replaced, because both comparisons below need it. The
    // phase change is reported before the presence change, and an input that alters neither, such
    // as a new level, reports nothing.
    const PillInput old = in;
    in = input;
    if (input.phase != old.phase)
        shown.phaseChanged(input.phase, clock, reduceMotion);
    if (input.presented != old.presented)
        shown.presentedChanged(in, clock);
}

void PillView::setLook(const PillLook& look) {
    lk = look;
}

double PillView::clock() const {
    return frozen ? *frozen : OrbClock::animationTime();
}

QString PillView::label() const {
    return pillLabel(shown.shown(), in);
}

std::optional<QString> PillView::hint() const {
    return pillHint(shown.shown(), in);
}

QSizeF PillView::contentSize() const {
    // The content size is what is being worked out here, so these metrics get zero for it and are
    // asked for the orb size alone.
    const PillMetrics m(in, lk, shown, QSizeF(0, 0), frozen);
    return layoutContent(in, lk, shown, m.orbSize()).size;
}

// A short-lived helper that refers to this view's own members. Its content size is the one stored
// by the last `step`.
PillMetrics PillView::metrics() const {
    return PillMetrics(in, lk, shown, measured, frozen);
}

// Advances the springs, so it is meant to run once per drawn frame with a time that moves forward.
// The result holds the values for painting; the drawing methods read the rest from the view.
PillFrame PillView::step(double t) {
    // Must come before `metrics`, which passes the stored size on to the size springs.
    measured = contentSize();
    const PillMetrics m = metrics();
    const double s = m.scale();
    PillFrame f;
    f.t = t;
    f.size = m.pillSize(springs, t);
    const double appear = m.stepAppear(springs, t);
    f.p = m.morphProgress(t);
    // A damped spring can overshoot its target. The curves below expect 0..1.
    const double a = std::clamp(appear, 0.0, 1.0);
    f.presence = a;
    const bool presented = in.presented;
    const PillPresence presence = pillPresence(a, presented, s);
    f.scale = presence.scale;
    f.opacity = presence.opacity;
    // While shown, a marshmallow shorter than its resting height is moved down by half the
    // difference, which keeps its bottom edge in place: 40 against a rest of 44 gives 2 points.
    const double rest = m.tavrinRest() ? (m.tavrinRest()->height - f.size.height()) / 2 : 0;
    f.yOffset = presented ? presence.drop + rest : presence.drop;

    const bool glassFinish = lk.material() == PillFinish::glass;
    const Phase phase = shown.shown();
    const auto morph = shown.morphStart();
    // Counts as live until the morph begins, so a morph start that lies ahead keeps the listening
    // look for the time between.
    f.live = phase == Phase::listening || phase == Phase::unlocked || (morph && t < *morph);
    // The unlocked phase has no microphone level to follow, so a pulse between 0.3 and 0.8 repeats
    // about every 1.26 s.
    f.voice = phase == Phase::unlocked    ? 0.55 + 0.25 * std::sin(5 * t)
              : phase == Phase::listening ? in.level
                                          : 0;
    f.body = m.pixelsOnly(t) ? 0 : 1;
    f.faceLevel = m.stepFaceLevel(springs, t);
    const PillEffects slotted = m.slottedEffects();
    const bool faceFills = contains(lk.effects, PillEffect::face) && slotted.empty();
    // Ringless pills and a face across the body ease out until p = 0.65. Otherwise the fade is
    // linear and gone by p of about 0.45.
    if (f.live)
        f.ringFade = 1;
    else if (m.ringless() || faceFills)
        f.ringFade = 1 - smoothstep(std::clamp(f.p / 0.65, 0.0, 1.0));
    else
        f.ringFade = std::max(0.0, 1 - 2.2 * f.p);
    // A leaving pill without glass loses its colours faster than its body: at a = 0.5 they are
    // down to 0.125.
    f.colour = glassFinish || presented ? 1 : a * a * a;
    f.glowAlpha = f.colour * f.ringFade;
    for (auto effect : lk.effects)
        if (!slotted.contains(effect))
            f.inner.insert(effect);
    // A preset that comes with the choice wins; otherwise one is resolved for the state and the
    // orb's size. Without a choice `orb` stays empty and no dots layer is added.
    if (const auto choice = pillOrbChoice(phase, lk.thinking)) {
        f.orb = orbStateFromRaw(choice->state);
        f.preset = choice->preset ? OrbPreset{choice->preset->speed, choice->preset->options}
                                  : OrbPreset::resolve(*f.orb, m.orbSize());
    }

    if (glassFinish) {
        if (m.pixelsOnly(t))
            f.glass = PillGlass::identity;
        else if (lk.color == PillColor::glass || lk.color == PillColor::off || lk.tint <= 0.01)
            f.glass = PillGlass::clear;
        else {
            f.glass = PillGlass::tinted;
            // The tint wanders through the colour's stops, one turn in 16 s. Its alpha is 0.7 at
            // full tint strength.
            const RGB c =
                PillPalette::sample(PillPalette::stops(lk.color), 0, fracKeepingSign(t / 16) * 360);
            f.tint = rgba(c, 0.6 * lk.tint + 0.1);
        }
        // Replaces the scale taken from `pillPresence` above, so it has to come after it.
        f.scale = 0.86 + 0.14 * a;
        if (!presented && a <= 0.02)
            return f; // the glass container is empty
    }

    // Layers are painted in the order they are added, so the sequence of the calls below is the
    // stacking from back to front.
    auto add = [&f](PillLayerKind kind, double opacity) {
        f.layers.push_back({kind, opacity});
    };
    const bool tavrin = m.tavrin().has_value();
    if (!glassFinish)
        add(PillLayerKind::surface, f.body);
    else if (lk.color == PillColor::galaxy)
        add(PillLayerKind::galaxySurface, f.body * (0.6 * lk.tint + 0.3));
    if (tavrin)
        add(PillLayerKind::depth, f.body);
    if (f.live || f.p < 1) {
        // A marshmallow has its depth layer and a ringless pill its effects, so neither gets a
        // ring of light. The fade after the live phase is complete at p of about 0.56.
        if (!m.ringless() && !tavrin) {
            const bool glassSkin = lk.skin() == PillColor::glass || lk.skin() == PillColor::off;
            add(glassFinish && glassSkin ? PillLayerKind::voiceLight : PillLayerKind::glow,
                f.colour * (f.live ? 1 : std::max(0.0, 1 - 1.8 * f.p)));
        }
        if (!f.inner.empty())
            add(PillLayerKind::effects, f.glowAlpha);
        if (!slotted.empty())
            add(PillLayerKind::slottedEffects, f.glowAlpha);
    }
    if (f.orb)
        add(PillLayerKind::dots, f.colour);
    // In text mode the content stays, faded by how far the pill has grown round it. A compact pill
    // shows its icon only once it is no longer live.
    if (m.textMode() || !f.live) {
        add(PillLayerKind::content,
            m.textMode() ? contentFade(f.size.width(), measured.width()) : 1);
    }
    if (in.latched && f.live) {
        const bool pixels = contains(lk.effects, PillEffect::pixels);
        const bool faceOrBars =
            contains(lk.effects, PillEffect::face) || contains(lk.effects, PillEffect::equalizer);
        // Three outcomes: compact with pixels gets no extra mark, a wide pill or a bare compact
        // capsule gets the dot, and a compact marshmallow, face or equalizer gets the ring, since
        // the middle is taken.
        if (m.compact() && pixels) {
            // Nothing: the pixels' stop mark shows the hands-free state.
        } else if (!m.compact() || (!tavrin && !faceOrBars)) {
            add(PillLayerKind::handsFreeDot, 1);
        } else {
            add(PillLayerKind::handsFreeRing, 1);
        }
    }
    const bool burst =
        phase == Phase::unlocked && shown.celebrateStart() && (!glassFinish || presented);
    if (burst)
        add(PillLayerKind::sparkles, 1);
    return f;
}

QImage PillView::render(QSizeF area, double ratio, double t) {
    // Rounded up, so a fractional area loses no pixels at its right and bottom edges.
    const QSize pixels(int(std::ceil(area.width() * ratio)), int(std::ceil(area.height() * ratio)));
    // The last frame's pixels are reused once the caller has let go of them.
    if (canvas.size() != pixels || canvas.devicePixelRatio() != ratio) {
        canvas = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(ratio);
    }
    // QImage shares its pixels, so if a caller still holds the last frame, writing here detaches
    // first and leaves the caller's picture unchanged.
    canvas.fill(Qt::transparent);
    const PillFrame frame = step(t);
    {
        // The inner block ends the painter before the image is handed out.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, QRectF(QPointF(0, 0), area), frame);
    }
    return canvas;
}

void PillView::paint(QPainter& painter, const QRectF& area, const PillFrame& frame) const {
    // An empty layer list also stops the glass pane, which `drawPill` would otherwise draw without
    // asking for a layer.
    if (frame.layers.empty() || frame.opacity <= 0)
        return;
    const QSizeF size = frame.size;
    const double s = sizeFactor(lk.size);
    // The group's room: the body, its shadow and the celebration burst around it.
    const QSizeF room(size.width() + 90 * s + 40, size.height() + 50 * s + 40);
    const QPointF centre = area.center() + QPointF(0, frame.yOffset);
    const QPointF origin = centre - QPointF(size.width() / 2, size.height() / 2);
    painter.save();
    // The presence spring comes to rest a rounding error short of 1 as often as not; a group
    // scaled or faded by less than shows costs an offscreen pass of the whole room every frame.
    const bool whole = std::abs(frame.scale - 1) < 1e-3 && frame.opacity > 0.999;
    if (whole) {
        painter.translate(origin);
        drawPill(painter, frame);
        painter.restore();
        return;
    }
    // Scaled and faded as one group: drawn unscaled offscreen, then composited.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // The room in the body's coordinates, with a negative corner: a 36 x 36 body at scale 1 has a
    // room of 166 x 126 starting at (-65, -45).
    const QRectF local(
        QPointF(size.width() / 2 - room.width() / 2, size.height() / 2 - room.height() / 2), room);
    QImage group(int(std::ceil(room.width() * ratio)), int(std::ceil(room.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    group.setDevicePixelRatio(ratio);
    group.fill(Qt::transparent);
    {
        QPainter g(&group);
        g.setRenderHint(QPainter::Antialiasing);
        // Moves the body's top-left corner to the origin that the drawing methods expect, leaving
        // the margin round it for shadow and stars.
        g.translate(-local.topLeft());
        drawPill(g, frame);
    }
    // The origin goes to the pill's centre before scaling, so the pill grows and shrinks about its
    // middle and not about a corner.
    painter.translate(centre);
    painter.scale(frame.scale, frame.scale);
    painter.setOpacity(frame.opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(local.topLeft() - QPointF(size.width() / 2, size.height() / 2), room),
                      group);
    painter.restore();
}

// Draws in body coordinates, with (0, 0) at the body's top-left corner. The glass pane is not a
// layer of the frame and goes under all of them.
void PillView::drawPill(QPainter& p, const PillFrame& frame) const {
    if (lk.material() == PillFinish::glass)
        drawGlass(p, frame);
    for (const auto& layer : frame.layers) {
        // Layers at zero are listed but cost nothing here, as the body's are when just the pixels
        // show.
        if (layer.opacity <= 0)
            continue;
        switch (layer.kind) {
        case PillLayerKind::surface:
            drawSurface(p, frame, layer.opacity);
            break;
        case PillLayerKind::galaxySurface:
            drawGalaxy(p, frame, layer.opacity);
            break;
        case PillLayerKind::depth:
            drawDepth(p, frame, layer.opacity);
            break;
        case PillLayerKind::glow:
        case PillLayerKind::voiceLight:
            drawGlow(p, frame, layer.kind, layer.opacity);
            break;
        case PillLayerKind::effects:
            drawEffects(p, frame, layer.opacity);
            break;
        case PillLayerKind::slottedEffects:
            drawSlotted(p, frame, layer.opacity);
            break;
        case PillLayerKind::dots:
            drawDots(p, frame, layer.opacity);
            break;
        case PillLayerKind::content:
            drawContent(p, frame, layer.opacity);
            break;
        case PillLayerKind::handsFreeDot:
        case PillLayerKind::handsFreeRing:
            drawHandsFree(p, frame, layer.kind);
            break;
        case PillLayerKind::sparkles:
            drawSparkles(p, frame);
            break;
        }
    }
}

// Paints the pane with paths for a marshmallow outline and leaves the plain capsule to the
// row-based version. Both use the same pane colour, sheen and rim, so a change to one belongs in
// the other too.
void PillView::drawGlass(QPainter& p, const PillFrame& frame) const {
    if (frame.glass == PillGlass::identity || frame.glass == PillGlass::none)
        return;
    const PillMetrics m = metrics();
    const QRectF rect(QPointF(0, 0), frame.size);
    if (!m.tavrin()) {
        drawGlassCapsule(p, frame);
        return;
    }
    const QPainterPath shape = m.outline(CornerStyle::continuous).path(rect);
    // A dark, see-through pane with a light rim stands in for the platform's glass.
    p.fillPath(shape, QColor::fromRgbF(0.09f, 0.09f, 0.11f, 0.55f));
    if (frame.glass == PillGlass::tinted)
        p.fillPath(shape, frame.tint);
    QLinearGradient sheen(0, 0, 0, rect.height());
    sheen.setColorAt(0, white(0.14));
    sheen.setColorAt(0.5, white(0.02));
    sheen.setColorAt(1, white(0));
    p.fillPath(shape, sheen);
    // Half the pen's 0.7 width, which puts the rim just inside the outline.
    p.strokePath(m.outline(CornerStyle::continuous).inset(0.35).path(rect), QPen(white(0.3), 0.7));
}

namespace {

// A premultiplied colour in floats, for laying translucent paints over one another.
struct Paint {
    double r = 0, g = 0, b = 0, a = 0;

    static Paint of(const QColor& colour) {
        const double alpha = colour.alphaF();
        return {colour.redF() * alpha, colour.greenF() * alpha, colour.blueF() * alpha, alpha};
    }
    // Source-over for premultiplied values: what lies below shows through by one minus this alpha.
    Paint over(const Paint& below) const {
        const double rest = 1 - a;
        return {r + below.r * rest, g + below.g * rest, b + below.b * rest, a + below.a * rest};
    }
    QRgb pixel() const {
        const auto channel = [](double v) {
            return int(std::clamp(v, 0.0, 1.0) * 255 + 0.5);
        };
        return qRgba(channel(r), channel(g), channel(b), channel(a));
    }
};

// How much of a pixel `pixel` wide at `inside` a line `width` wide, lying just inside the
// outline, covers.
double lineCoverage(double inside, double width, double pixel) {
    // The overlap of two intervals, the pixel's and the line's, as a share of the pixel. With a
    // pixel of 1 and a width of 0.7, a pixel centred 0.5 inside is covered by 0.7 and one centred
    // on the outline by 0.5. No overlap would come out negative, hence the clamp.
    const double half = pixel / 2;
    return std::clamp((std::min(inside + half, width) - std::max(inside - half, 0.0)) / pixel, 0.0,
                      1.0);
}

} // namespace

void PillView::drawGlassCapsule(QPainter& p, const PillFrame& frame) const {
    const QRectF rect(QPointF(0, 0), frame.size);
    // Painted straight into one layer: Qt hands translucent fills and strokes of this size to
    // other threads, which costs more than the pane itself.
    OffscreenLayer pane(p, rect);
    const double pixel = 1 / pane.image().devicePixelRatio();
    constexpr double rimWidth = 0.7;
    // How much of the pixel the pane covers, and the rim line over it.
    const auto profile = SoftCapsule::Profile<std::uint16_t>::of(
        [&](double inside) {
            // Two coverages share one table entry: the pane in the high byte, the rim in the low
            // byte. The closing value, 255 << 8, is full pane without rim, as holds deeper inside.
            return std::uint16_t(SoftCapsule::alpha255(SoftCapsule::coverage(inside, pixel)) << 8 |
                                 SoftCapsule::alpha255(lineCoverage(inside, rimWidth, pixel)));
        },
        -pixel, rimWidth + pixel, pixel, std::uint16_t(255 << 8));
    // A dark, see-through pane, the tint and the sheen from the top, by row.
    const Paint dark = Paint::of(QColor::fromRgbF(0.09f, 0.09f, 0.11f, 0.55f));
    const Paint tinted = frame.glass == PillGlass::tinted ? Paint::of(frame.tint).over(dark) : dark;
    // Tint and sheen vary only from top to bottom, so one colour per pixel row is enough and the
    // fill below just looks it up.
    std::vector<QRgb> rows(std::size_t(pane.image().height()));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const double at = (pane.area().top() + (double(y) + 0.5) * pixel) / rect.height();
        // The same sheen as the gradient in `drawGlass`: 0.14 at the top, 0.02 in the middle, 0 at
        // the bottom, so 0.08 a quarter of the way down. The row's centre is what gets sampled.
        const double sheen =
            at < 0.5 ? 0.14 - 0.24 * std::max(at, 0.0) : 0.02 * (1 - std::min((at - 0.5) * 2, 1.0));
        rows[y] = Paint{sheen, sheen, sheen, sheen}.over(tinted).pixel();
    }
    // The row's pane over what it covers of the pixel, the white rim at 0.3 over that.
    SoftCapsule::fill(pane, rect, profile, [&](std::uint16_t shade, int, int y) {
        const std::uint32_t cover = shade >> 8;
        // The rim's alpha of 0.3 is 77 out of 255, and adding 127 before dividing by 255 rounds to
        // nearest.
        const std::uint32_t rim = ((shade & 0xff) * 77 + 127) / 255;
        const QRgb base = rows[std::size_t(y)];
        // White premultiplied has the same value in all four channels, so one formula serves
        // colour and alpha. With a full rim a covered value of 140 becomes 77 + 98 = 175, and 255
        // stays 255.
        const auto channel = [&](std::uint32_t v) {
            const std::uint32_t covered = (v * cover + 127) / 255;
            return rim + (covered * (255 - rim) + 127) / 255;
        };
        return (channel(qAlpha(base)) << 24) | (channel(qRed(base)) << 16) |
               (channel(qGreen(base)) << 8) | channel(qBlue(base));
    });
    pane.drawInto(p);
}

// Holds one shadow. The reference lasts until a call with another size, build, scale or ratio
// replaces it, so it is drawn straight away.
const OffscreenLayer& PillView::shadow(const QPainter& p, QSizeF size) const {
    const PillMetrics m = metrics();
    // The capsule's shadow is worked out at the target's own resolution, so it is drawn pixel
    // for pixel; the marshmallow's is blurred, which loses nothing at one pixel per point for so
    // soft a shadow.
    const double ratio = m.tavrin() ? softRatio : OffscreenLayer::ratioFor(p);
    // Drawn for the size rounded to a quarter pixel, so a pill at rest reuses it while a frame
    // stays a function of its size alone.
    const auto quarter = [ratio](double v) {
        // At a ratio of 2 the step is an eighth of a point: 36.07 becomes 36.125. Without
        // rounding, a spring creeping to rest would miss the cache on tiny changes.
        return std::round(v * 4 * ratio) / (4 * ratio);
    };
    const QSizeF rounded(quarter(size.width()), quarter(size.height()));
    const double s = m.scale();
    ShadowKey key{rounded, m.tavrin(), s, ratio};
    if (shadowCache && shadowCache->first == key)
        return shadowCache->second;
    const QRectF rect(QPointF(0, 0), rounded);
    const double blur = 6 * s;
    // Further out than two deviations the capsule's shadow is too faint to show.
    const double margin = m.tavrin() ? 3 * blur : 2 * blur;
    // The margins are shifted down by 2 together with the shadow itself, so the room below the
    // body is not short.
    OffscreenLayer layer(rect.adjusted(-margin, -margin + 2, margin, margin + 2), ratio);
    if (m.tavrin()) {
        layer.paint([&](QPainter& l) {
            l.translate(0, 2);
            l.fillPath(m.outline(CornerStyle::continuous).path(rect),
                       QColor::fromRgbF(0, 0, 0, 0.35f));
        });
        layer.blur(blur);
    } else {
        // Deeper in than its shift and a pixel it lies under the opaque body: left out.
        const double pixel = 1 / ratio;
        const auto profile = SoftCapsule::Profile<>::of(
            [blur](double inside) {
                return SoftCapsule::alpha255(0.35 * SoftCapsule::below(inside / blur));
            },
            -margin, 2 + pixel, pixel);
        // Black premultiplied has zero colour channels, so the alpha byte alone makes the pixel.
        SoftCapsule::fill(layer, rect.translated(0, 2), profile,
                          [](std::uint8_t alpha, int, int) { return QRgb(alpha) << 24; });
    }
    shadowCache.emplace(key, std::move(layer));
    return shadowCache->second;
}

void PillView::drawSurface(QPainter& p, const PillFrame& frame, double opacity) const {
    const PillMetrics m = metrics();
    const double s = m.scale();
    const auto draw = [&](QPainter& g) {
        shadow(g, frame.size).drawInto(g);
        // The dots' radius plus two points is kept dark and free of stars, and 0 without an orb
        // turns that area off.
        const double q = frame.orb ? m.orbSize() / 2 + 2 : 0;
        // Filled by position, so this list must follow the field order of PillMaterial. A
        // softening above 0 also means no hairline border.
        PillMaterial{lk.skin(),
                     frame.t,
                     q,
                     m.orbOffset(frame.size.width()),
                     m.outline(CornerStyle::circular),
                     m.tavrin() ? 0.18 * s : 0,
                     m.flavor(),
                     m.cooked(),
                     m.flat()}
            .draw(g, frame.size);
    };
    // At full opacity no group is needed. Below that, shadow and body are joined first, or the
    // shadow would show through the fading body.
    if (opacity >= 1) {
        draw(p);
        return;
    }
    const double blur = 6 * s;
    OffscreenLayer group(p, QRectF(QPointF(0, 0), frame.size)
                                .adjusted(-3 * blur, -3 * blur + 2, 3 * blur, 3 * blur + 2));
    group.paint(draw);
    group.drawInto(p, opacity);
}

void PillView::drawGalaxy(QPainter& p, const PillFrame& frame, double opacity) const {
    const PillMetrics m = metrics();
    const QRectF rect(QPointF(0, 0), frame.size);
    OffscreenLayer layer(p, rect);
    // The star field fills the whole rectangle, so it needs a layer of its own that the outline
    // can cut.
    layer.paint([&](QPainter& l) {
        const double q = frame.orb ? m.orbSize() / 2 + 2 : 0;
        GalaxySurface{frame.t, q, m.orbOffset(frame.size.width()), false}.draw(l, frame.size);
    });
    layer.maskWith(m.outline(CornerStyle::circular).path(rect));
    layer.drawInto(p, opacity);
}

// Needs a marshmallow build, which is dereferenced unchecked. The frame lists this layer only when
// there is one.
void PillView::drawDepth(QPainter& p, const PillFrame& frame, double opacity) const {
    const PillMetrics m = metrics();
    const double s = m.scale();
    const QRectF rect(QPointF(0, 0), frame.size);
    OffscreenLayer depth(p, rect);
    depth.paint([&](QPainter& l) {
        MarshmallowDepth{
            *m.tavrin(), lk.material() == PillFinish::glass, lk.skin(), frame.t, s, m.flavor(),
            m.flat()}
            .draw(l, frame.size);
    });
    OffscreenLayer mask(p, rect);
    mask.paint(
        [&](QPainter& l) { l.fillPath(m.outline(CornerStyle::continuous).path(rect), Qt::black); });
    // The same softening as the body's own edge in `drawSurface`, so the shading does not end in a
    // sharper line than the surface under it.
    mask.blur(0.18 * s);
    depth.maskWith(mask);
    depth.drawInto(p, opacity);
}

// Serves two kinds of layer: the light inside the glass outline and the coloured listening glow.
// They share outline, voice and fading and differ only in what is drawn.
void PillView::drawGlow(QPainter& p, const PillFrame& frame, PillLayerKind kind,
                        double opacity) const {
    const PillMetrics m = metrics();
    const QRectF rect(QPointF(0, 0), frame.size);
    const PillOutline outline = m.outline(CornerStyle::continuous);
    const auto draw = [&](QPainter& l) {
        if (kind == PillLayerKind::voiceLight)
            GlassVoiceLight{frame.voice, outline}.draw(l, frame.size);
        else
            drawListeningGlow(l, ListeningGlow{frame.voice, lk.skin(), frame.t, outline},
                              frame.size);
    };
    if (opacity >= 1) {
        draw(p);
        return;
    }
    OffscreenLayer layer(p, rect);
    layer.paint(draw);
    layer.drawInto(p, opacity);
}

void PillView::drawListeningGlow(QPainter& p, const ListeningGlow& glow, QSizeF size) const {
    if (!glow.usesBeam()) {
        glow.draw(p, size);
        return;
    }
    // The beam is made on first need, from the body height at that moment, and then kept. Later
    // frames pass the same one on, and it is told to appear just once.
    if (!glowBeam) {
        glowBeam.emplace(glow.beamOptions(size.height()));
        glowBeam->appear();
    }
    glow.draw(p, size, *glowBeam);
}

PillEffectsLayer PillView::effectsLayer(const PillEffects& effects, const PillFrame& frame,
                                        std::optional<double> bend) const {
    const PillMetrics m = metrics();
    PillEffectsLayer layer;
    layer.effects = effects;
    layer.skin = lk.skin();
    layer.level = frame.faceLevel;
    layer.t = frame.t;
    layer.latched = in.latched;
    layer.face = lk.face;
    // Dark ink overrides a coloured face, and the ink set further down takes its place.
    layer.faceColored = lk.faceColored && !m.darkInk();
    layer.glasses = lk.glasses;
    const auto listen = shown.listenStart();
    // Without a listening start the age is infinite, as if listening had begun long ago.
    layer.age = listen ? frame.t - *listen : std::numeric_limits<double>::infinity();
    layer.celebrate = shown.shown() == Phase::unlocked;
    layer.cheeks = lk.cheeks;
    layer.glassy = lk.material() == PillFinish::glass;
    layer.faceSpread = 0.2;
    layer.stillFace = false;
    layer.bend = bend;
    if (m.darkInk())
        layer.ink = inkOf(m.flavor());
    return layer;
}

namespace {

// Draws the layer, or under the galaxy colour with pixels, the galaxy seen through the cells
// with the cells' edges on top.
void drawEffectsGroup(QPainter& p, const PillEffectsLayer& layer, QSizeF size) {
    // Anything but galaxy with pixels is drawn directly. Otherwise the cells serve twice, first as
    // a mask that lets the dense galaxy through and then as edges drawn on top.
    if (layer.skin != PillColor::galaxy || !layer.effects.contains(PillEffect::pixels)) {
        layer.draw(p, size);
        return;
    }
    const QRectF rect(QPointF(0, 0), size);
    OffscreenLayer galaxy(p, rect);
    galaxy.paint([&](QPainter& l) { GalaxySurface{layer.t, 0, {}, true}.draw(l, size); });
    OffscreenLayer mask(p, rect);
    PillEffectsLayer cells = layer;
    cells.pixelStyle = PillEffectsLayer::PixelStyle::mask;
    mask.paint([&](QPainter& l) { cells.draw(l, size); });
    galaxy.maskWith(mask);
    galaxy.drawInto(p);
    PillEffectsLayer edges = layer;
    edges.pixelStyle = PillEffectsLayer::PixelStyle::edges;
    edges.draw(p, size);
}

} // namespace

// On a plain capsule the effects take the whole body. On a marshmallow they are laid into the
// lower 76 % and then cut by its outline.
void PillView::drawEffects(QPainter& p, const PillFrame& frame, double opacity) const {
    const PillMetrics m = metrics();
    const double w = frame.size.width(), h = frame.size.height();
    const QRectF rect(QPointF(0, 0), frame.size);
    const PillEffectsLayer layer = effectsLayer(frame.inner, frame, m.faceBend(w, h));
    OffscreenLayer group(p, rect);
    if (!m.tavrin()) {
        group.paint([&](QPainter& l) { drawEffectsGroup(l, layer, frame.size); });
        group.maskWith(PillOutline{std::nullopt, CornerStyle::continuous, 0}.path(rect));
    } else {
        const bool face = contains(frame.inner, PillEffect::face);
        const double band = std::max(0.76 * h, 1.0);
        // A face may be taller than the band, up to 1.6 times, but no more than 1.05 times the
        // width. For 48 x 44 the band is 33.44 and the face 50.4 high. The branch for a band under
        // one point gives what a band of exactly 1 would.
        const double fh =
            face ? (0.76 * h < 1 ? std::min(1.05 * w, 1.6) : std::min(1.6 * 0.76 * h, 1.05 * w))
                 : band;
        // The offset of the drawing's middle from the body's middle. Without a face the
        // translation below comes to 0.24 of the height, so the band starts right there.
        const double dy = 0.24 * h + band * (face ? 0.45 : 0.5) - h / 2;
        group.paint([&](QPainter& l) {
            l.translate(0, (h - fh) / 2 + dy);
            drawEffectsGroup(l, layer, QSizeF(w, fh));
        });
        group.maskWith(m.outline(CornerStyle::continuous).path(rect));
    }
    group.drawInto(p, opacity);
}

void PillView::drawSlotted(QPainter& p, const PillFrame& frame, double opacity) const {
    const PillMetrics m = metrics();
    const double w = frame.size.width(), h = frame.size.height();
    const QRectF rect(QPointF(0, 0), frame.size);
    // With pixels the slot follows the face level from 0.75 to 1.1 of the orb's size: an orb of 24
    // at level 0.5 gives 22.2.
    const double d = m.orbSize() *
                     (contains(lk.effects, PillEffect::pixels) ? 0.75 + 0.35 * frame.faceLevel : 1);
    const QPointF centre(w / 2 + m.orbOffset(w).x(), h / 2);
    const QRectF slot(centre - QPointF(d / 2, d / 2), QSizeF(d, d));
    const PillEffectsLayer layer = effectsLayer(m.slottedEffects(), frame, std::nullopt);
    OffscreenLayer group(p, rect);
    group.paint([&](QPainter& g) {
        OffscreenLayer round(g, slot);
        round.paint([&](QPainter& l) {
            l.translate(slot.topLeft());
            drawEffectsGroup(l, layer, slot.size());
        });
        QPainterPath circle;
        circle.addEllipse(slot);
        // The circle trims the effect to its slot. The outer mask then trims slot and all to the
        // body, which matters while the pill is narrower than its slot needs.
        round.maskWith(circle);
        round.drawInto(g);
    });
    group.maskWith(PillOutline{std::nullopt, CornerStyle::continuous, 0}.path(rect));
    group.drawInto(p, opacity);
}

// Tells the dots where the effects' pieces sit. The geometry repeats `drawEffects` and
// `drawSlotted`, so a change of band, height or offset there must be made here too, or the dots
// would start beside the drawn shapes.
std::vector<PillPart> PillView::effectParts(double w, double h, double t) const {
    const PillMetrics m = metrics();
    const bool glassy = lk.material() == PillFinish::glass;
    const std::optional<RGB> ink = m.darkInk() ? std::optional(inkOf(m.flavor())) : std::nullopt;
    const PillEffects slotted = m.slottedEffects();
    if (m.tavrin() && contains(lk.effects, PillEffect::face) && slotted.empty()) {
        const double band = std::max(0.76 * h, 1.0);
        const double fh = 0.76 * h < 1 ? std::min(1.6, 1.05 * w) : std::min(1.6 * band, 1.05 * w);
        auto parts = PillEffectsLayer::parts({PillEffect::face}, QSizeF(w, fh), lk.skin(), t,
                                             in.latched, lk.faceColored && !m.darkInk(), glassy,
                                             ink, lk.face, lk.glasses, 0.145, m.faceBend(w, h));
        // The same downward shift as in `drawEffects` with a face. Part points count from the
        // body's middle, so the shift is all they need.
        const double down = 0.24 * h + 0.45 * band - h / 2;
        for (auto& part : parts)
            part.point.ry() += down;
        return parts;
    }
    const bool isSlotted = !slotted.empty();
    const double side = m.orbSize();
    auto parts = PillEffectsLayer::parts(
        isSlotted ? slotted : lk.effects, isSlotted ? QSizeF(side, side) : QSizeF(w, h), lk.skin(),
        t, in.latched, lk.faceColored, glassy, ink, lk.face, lk.glasses, 0.2,
        isSlotted ? std::nullopt : m.faceBend(w, h));
    // Moves the parts from the middle of the slot to the slot's place in the pill.
    if (isSlotted)
        for (auto& part : parts)
            part.point.rx() += m.orbOffset(w).x();
    return parts;
}

PillDots::Style PillView::dotsStyle(const PillFrame& frame) const {
    const PillMetrics m = metrics();
    PillDots::Style style;
    const auto stops = PillPalette::stops(lk.skin());
    style.rim = stops;
    const bool glassFinish = lk.material() == PillFinish::glass;
    // Glass allows coloured dots with any colour. Other finishes need a colour other than off, and
    // the solid finish does not accept the glass colour either.
    const bool colourAllowed =
        glassFinish || (lk.color != PillColor::off &&
                        !(lk.material() == PillFinish::solid && lk.color == PillColor::glass));
    if (lk.colorfulDots && m.flavor() == MarshmallowFlavor::classic && colourAllowed) {
        std::vector<RGB> dots = stops;
        // The galaxy's stops are lightened by 35 % for the dots; the rim keeps them as they are.
        if (lk.skin() == PillColor::galaxy)
            for (auto& c : dots)
                c = towardWhite(c, 0.35);
        style.dots = dots;
    }
    // Parts are given where the effects filled the body in place of a ring, the same test that
    // picks the slower ring fade in `step`.
    const bool faceFills = contains(lk.effects, PillEffect::face) && m.slottedEffects().empty();
    if (m.ringless() || faceFills)
        style.parts = effectParts(frame.size.width(), frame.size.height(), frame.t);
    if (m.flavor() != MarshmallowFlavor::classic && lk.skin() != PillColor::galaxy)
        style.ink = inkOf(m.flavor());
    style.bloom = m.tavrin().has_value();
    return style;
}

// Reads the orb unchecked, which holds because the frame lists a dots layer only when it has one.
void PillView::drawDots(QPainter& p, const PillFrame& frame, double opacity) const {
    const PillMetrics m = metrics();
    const double s = m.scale();
    const bool dark = m.flavor() == MarshmallowFlavor::classic || lk.skin() == PillColor::galaxy;
    const PillDots::Placement place{
        *frame.orb, frame.preset, m.orbSize(), frame.size, m.orbOffset(frame.size.width()),
        frame.p,    frame.t};
    const PillDots::Style style = dotsStyle(frame);
    const bool glassFinish = lk.material() == PillFinish::glass;
    // White dots on see-through glass get a shadow to stand out. Other finishes pass 0, which
    // takes the cheaper way without blurring.
    withShadow(p, QRectF(QPointF(0, 0), frame.size), glassFinish ? 0.6 : 0, 2 * s, opacity,
               [&](QPainter& l) { PillDots::draw(l, place, style, dark); });
}

// Lays out and paints icon and texts once and keeps the result for as long as the key matches.
// Fading and clipping are left to the caller, so an animated opacity or width does not redraw the
// text.
const OffscreenLayer& PillView::contentLayer(const QPainter& p) const {
    const PillMetrics m = metrics();
    const double s = m.scale();
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
    const ContentLayout l = layoutContent(in, lk, shown, m.orbSize());
    const bool glassFinish = lk.material() == PillFinish::glass;
    const QColor ink = glassFinish ? Qt::white : m.darkInk() ? m.inkColor() : QColor(Qt::white);
    const QColor iconColour = pillIconColor(l.icon.tint, ink);
    // Holds what the picture depends on. Anything new drawn below that can vary has to join the
    // key, or an outdated picture would be reused.
    ContentKey key{l.label ? l.label->text : QString(),
                   l.hint ? std::optional(l.hint->text) : std::nullopt,
                   l.icon,
                   iconColour.rgba(),
                   s,
                   ratio,
                   glassFinish,
                   m.orbSize()};
    if (contentCache && contentCache->first == key)
        return contentCache->second;
    const QRectF rect(QPointF(0, 0), l.size);
    const double blur = 1.5 * s;
    OffscreenLayer layer(rect.adjusted(-3 * blur, -3 * blur, 3 * blur, 3 * blur), ratio);
    layer.paint([&](QPainter& c) {
        withShadow(c, rect, glassFinish ? 0.45 : 0, blur, 1, [&](QPainter& g) {
            // The icon is centred in its slot at its own size, which may differ from the slot's
            // side.
            if (l.slot)
                drawPillIcon(g, l.icon.icon,
                             QRectF(l.slot->center() - QPointF(l.iconSize / 2, l.iconSize / 2),
                                    QSizeF(l.iconSize, l.iconSize)),
                             iconColour);
            if (l.label)
                l.label->draw(g, l.labelAt, Qt::white);
            if (l.hint)
                l.hint->draw(g, l.hintAt, white(0.6));
        });
    });
    contentCache.emplace(key, std::move(layer));
    return contentCache->second;
}

void PillView::drawContent(QPainter& p, const PillFrame& frame, double opacity) const {
    const PillMetrics m = metrics();
    const QSizeF size = measured;
    const QRectF rect(QPointF(0, 0), frame.size);
    // Centres the content at its full size even while the pill is smaller, so a growing pill
    // uncovers it from the middle outwards.
    const QPointF origin(rect.center().x() - size.width() / 2,
                         rect.center().y() - size.height() / 2 +
                             m.orbOffset(frame.size.width()).y());
    const OffscreenLayer& content = contentLayer(p);
    // A pill grown round its content needs no clip: the words sit inside the padding.
    const bool covered = frame.size.width() >= size.width() - 0.5 &&
                         frame.size.height() >= size.height() - 0.5 &&
                         m.orbOffset(frame.size.width()).y() == 0;
    if (covered) {
        p.save();
        p.translate(origin);
        content.drawInto(p, opacity);
        p.restore();
        return;
    }
    OffscreenLayer clipped(p, rect);
    clipped.paint([&](QPainter& c) {
        c.translate(origin);
        content.drawInto(c);
    });
    // Cuts the words at the body's outline while the pill is still growing or shrinking.
    clipped.maskWith(m.outline(CornerStyle::continuous).path(rect));
    clipped.drawInto(p, opacity);
}

void PillView::drawHandsFree(QPainter& p, const PillFrame& frame, PillLayerKind kind) const {
    const PillMetrics m = metrics();
    const double s = m.scale();
    const QRectF rect(QPointF(0, 0), frame.size);
    const QColor mark = m.darkInk() ? m.inkColor() : QColor(Qt::white);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (kind == PillLayerKind::handsFreeDot) {
        QColor fill = mark;
        if (!m.darkInk() && lk.material() != PillFinish::glass)
            fill = white(0.9);
        const double d = 5 * s;
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // The dot's right edge lies 9 points from the body's at scale 1: on a pill 120 wide it
        // covers x from 106 to 111.
        p.drawEllipse(QRectF(rect.width() - 9 * s - d, rect.height() / 2 - d / 2, d, d));
        p.restore();
        return;
    }
    const double width = 1.5 * s;
    QPen pen(mark, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Half the line's width inwards, so the ring stays inside the body.
    const QPainterPath ring = m.outline(CornerStyle::circular).inset(width / 2).path(rect);
    const bool glowing = !m.tavrin() && !m.darkInk();
    if (glowing) {
        const double radius = 2.5 * s;
        // The glow is blurred in a layer widened by three radii and drawn first, so the crisp ring
        // lies on top of it.
        OffscreenLayer shadow(p, rect.adjusted(-3 * radius, -3 * radius, 3 * radius, 3 * radius));
        shadow.paint([&](QPainter& l) {
            QPen glow = pen;
            glow.setColor(white(0.35));
            l.strokePath(ring, glow);
        });
        shadow.blur(radius);
        shadow.drawInto(p);
    }
    p.strokePath(ring, pen);
    p.restore();
}

void PillView::drawSparkles(QPainter& p, const PillFrame& frame) const {
    const double s = sizeFactor(lk.size);
    // The burst's canvas is wider and taller than the body. The room in `paint` adds the same 90
    // and 50 times the scale plus 40 points, so a change here should be matched there.
    const QSizeF canvas(frame.size.width() + 90 * s, frame.size.height() + 50 * s);
    p.save();
    // Moves back by half the extra size, which centres the canvas on the body.
    p.translate(-(canvas.width() - frame.size.width()) / 2,
                -(canvas.height() - frame.size.height()) / 2);
    SparkleBurst{frame.size, PillPalette::stops(lk.skin()),
                 frame.t - shown.celebrateStart().value_or(frame.t)}
        .draw(p, canvas);
    p.restore();
}
