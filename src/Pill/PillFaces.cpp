/*
 * Draws the pill's face in two forms: live painted shapes in drawFace, and a still set of dots in
 * facePieces. drawFace builds one Layout, which runs motion, talk and squint once for the frame;
 * the chosen style then places its shapes from that Layout and paints them through Drawer.
 * facePieces takes no voice or time and repeats the resting proportions as dots around (0, 0), so
 * an offset changed in one form has to be carried over to the other. Lengths are shares of h, many
 * with a floor that keeps small faces legible, and y grows downwards.
 */
#include "Pill/PillFaces.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace PillFaces {
namespace {

// The gaze targets in order, wrapping after the eighth, so a full round takes 8 * 1.8 = 14.4 s.
// Positive y looks down.
constexpr std::array<QPointF, 8> glanceTargets{
    {{0, 0}, {-1, -0.2}, {-0.8, 0.5}, {1, -0.4}, {0.2, 0.6}, {0, 0}, {1, 0.2}, {-0.5, -0.6}}};

const QColor glint = QColor::fromRgbF(0, 0, 0, 0.3f);
const QColor cheek = QColor::fromRgbF(1, 0.45f, 0.55f);

QPen strokeStyle(double width) {
    QPen pen(Qt::black, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// Where the features of one frame sit.
struct Layout {
    const Face& face;
    FaceMotion m;
    double talk, squint, y0, ey, my, mx;
    std::array<QPointF, 2> eyes;

    // Members initialise in the order they are declared, so m must stay ahead of y0, and talk
    // ahead of squint. Hop is subtracted because up is negative y. Hop and bob reach both eyes and
    // mouth through y0, so the face moves as one. The Face is held by reference and must outlive
    // the Layout.
    Layout(FaceStyle style, const Face& f)
        : face(f), m(motion(style, f.h, f.v, f.t, f.age, f.still, f.calm)),
          talk(PillFaces::talk(f.v)), squint(PillFaces::squint(talk)), y0(f.c.y() - m.hop + m.bob),
          ey(y0 - 0.07 * f.h + m.gy), my(y0 + 0.12 * f.h + m.gy),
          mx(f.c.x() + m.gx), eyes{{{f.c.x() - f.spread * f.h + m.gx, ey},
                                    {f.c.x() + f.spread * f.h + m.gx, ey}}} {}
};

// Gives each feature one flat colour, sampled from the ink at a single point the caller picks; the
// QColor overloads bypass the ink. It refers to the Face rather than copying it, so the Face must
// outlive it.
class Drawer {
public:
    Drawer(QPainter& painter, const Face& face)
        : face(face), bent{&painter, face.c.x(), face.bend, 1} {}

    void fill(const PillPath& path, QPointF at, double opacity = 1) const {
        withOpacity(opacity).fill(path, face.ink(at));
    }
    void fill(const PillPath& path, const QColor& color, double opacity = 1) const {
        withOpacity(opacity).fill(path, color);
    }
    void stroke(const PillPath& path, QPointF at, double width, double opacity = 1) const {
        withOpacity(opacity).stroke(path, face.ink(at), strokeStyle(width));
    }
    void stroke(const PillPath& path, const QColor& color, double width) const {
        bent.stroke(path, color, strokeStyle(width));
    }

private:
    // Works on a copy, so one feature's opacity never carries over to the next.
    BentContext withOpacity(double opacity) const {
        BentContext copy = bent;
        copy.opacity = opacity;
        return copy;
    }

    const Face& face;
    BentContext bent;
};

PillPath arc(QPointF centre, double radius, double from, double to) {
    PillPath path;
    path.addArc(centre, radius, from, to);
    return path;
}

PillPath roundedRect(QPointF centre, double width, double height, double radius) {
    PillPath path;
    path.addRoundedRect(centre, width, height, radius);
    return path;
}

PillPath line(QPointF from, QPointF to) {
    PillPath path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

// An open mouth that grows with the voice.
void drawOpenMouth(const Drawer& d, QPointF centre, double width, double height) {
    d.fill(roundedRect(centre, width, height, std::min(width, height) / 2), centre);
}

// The eyes shared by classic, cat and robot. A celebration swaps them for arches, which ignore
// squint, opening and blink.
void drawCapsuleEyes(FaceStyle style, const Drawer& d, const Layout& l) {
    const double h = l.face.h;
    if (l.face.celebrate) {
        for (const QPointF eye : l.eyes) {
            const QPointF centre(eye.x(), l.ey + 0.05 * h);
            d.stroke(arc(centre, std::max(0.075 * h, 2.5), 200, 340), centre,
                     std::max(0.05 * h, 1.5));
        }
        return;
    }
    // Half the shorter side keeps the ends round whichever way the eye lies. A classic eye at h =
    // 40 is 4.4 x 8 with radius 2.2 when open, and 4.4 x 1.5 with radius 0.75 when shut. The robot
    // has a fixed, squarer corner instead.
    const QSizeF size = capsuleEye(style, h, l.squint, l.m.open, l.m.blink);
    const double radius =
        style == FaceStyle::robot ? 0.025 * h : std::min(size.height(), size.width()) / 2;
    for (const QPointF eye : l.eyes)
        d.fill(roundedRect(eye, size.width(), size.height(), radius), eye);
}

void drawClassic(const Drawer& d, const Layout& l) {
    const double h = l.face.h, t = l.talk;
    drawCapsuleEyes(FaceStyle::classic, d, l);
    // Above this threshold the open mouth replaces the smile. It starts about 0.047h tall, so it
    // appears as a shape and not as a hairline.
    if (t > 0.06) {
        drawOpenMouth(d, {l.mx, l.my}, (0.13 + 0.07 * t) * h, (0.04 + 0.12 * t) * h);
        return;
    }
    // The circle sits 0.08h above the mouth line with radius 0.1h, so the smile's lowest point is
    // 0.02h below that line.
    const QPointF centre(l.mx, l.my - 0.08 * h);
    d.stroke(arc(centre, 0.1 * h, 35, 145), centre, std::max(0.05 * h, 1.5));
}

// The eyes are arches in every state, so blink and squint have no effect here; the voice lifts
// them by up to 0.03h at talk 1 instead.
void drawHappy(const Drawer& d, const Layout& l) {
    const double h = l.face.h, t = l.talk;
    for (int side = 0; side < 2; ++side) {
        const QPointF eye = l.eyes[side];
        const QPointF centre(eye.x(), l.ey + 0.05 * h - 0.03 * h * t);
        d.stroke(arc(centre, 0.07 * h, 200, 340), centre, std::max(0.05 * h, 1.5));
        if (!l.face.cheeks)
            continue;
        const double outward = side == 0 ? -0.04 * h : 0.04 * h;
        PillPath ellipse;
        ellipse.addEllipse(QRectF(eye.x() + outward - 0.072 * h, l.ey + 0.12 * h - 0.042 * h,
                                  0.144 * h, 0.084 * h));
        d.fill(ellipse, cheek, 0.45);
    }
    // A quadratic curve reaches only halfway to its control point. From the top edge at my -
    // 0.4mh, with the control at my + 1.2mh, the grin bottoms out at my + 0.4mh, which centres it
    // on my with a height of 0.8mh.
    const double mw = (0.2 + 0.06 * t) * h, mh = (0.07 + 0.12 * t) * h, top = l.my - 0.4 * mh;
    PillPath grin;
    grin.moveTo({l.mx - mw / 2, top});
    grin.lineTo({l.mx + mw / 2, top});
    grin.quadTo({l.mx, l.my + 1.2 * mh}, {l.mx - mw / 2, top});
    d.fill(grin, QPointF(l.mx, l.my));
}

// Nose, mouth and whiskers hang from the nose height ny rather than from the layout's my. The two
// small arcs under the nose stay while the cat talks; the open mouth is added below them.
void drawCat(const Drawer& d, const Layout& l) {
    const double h = l.face.h, t = l.talk, mx = l.mx;
    const double ny = l.y0 + 0.04 * h + l.m.gy;
    drawCapsuleEyes(FaceStyle::cat, d, l);
    PillPath nose;
    nose.moveTo({mx - 0.04 * h, ny - 0.025 * h});
    nose.lineTo({mx + 0.04 * h, ny - 0.025 * h});
    nose.lineTo({mx, ny + 0.025 * h});
    nose.close();
    d.fill(nose, QPointF(mx, ny));
    for (double side : {-1.0, 1.0}) {
        const QPointF centre(mx + side * 0.045 * h, ny + 0.04 * h);
        d.stroke(arc(centre, 0.045 * h, 20, 160), centre, std::max(0.035 * h, 1.0));
    }
    if (t > 0.06)
        drawOpenMouth(d, {mx, ny + 0.13 * h}, (0.07 + 0.05 * t) * h, (0.03 + 0.1 * t) * h);
    for (double side : {-1.0, 1.0}) {
        for (double lift : {-1.0, 1.0}) {
            // Each whisker pair fans out, from 0.025h off the nose line at the inner end to 0.065h
            // at the outer.
            const QPointF inner(mx + side * 0.2 * h, ny + lift * 0.025 * h);
            const QPointF outer(mx + side * 0.42 * h, ny + lift * 0.065 * h);
            d.stroke(line(inner, outer), outer, std::max(0.02 * h, 0.7), 0.7);
        }
    }
}

void drawRobot(const Drawer& d, const Layout& l) {
    const double h = l.face.h, t = l.talk;
    drawCapsuleEyes(FaceStyle::robot, d, l);
    static constexpr double weights[] = {0.7, 0.85, 1, 0.85, 0.7};
    for (int j = 0; j < 5; ++j) {
        // The pulse swings between 0.4 and 1, and the 1.7 radian offset keeps neighbouring bars
        // out of step. In silence each bar is 0.035h tall, equal to its width, so the mouth rests
        // as five dots; at talk 1 the middle one peaks at 0.195h.
        const double pulse = 0.4 + 0.6 * (0.5 + 0.5 * std::sin(11 * l.face.t + 1.7 * j));
        const double height = 0.035 * h + weights[j] * 0.16 * h * t * pulse;
        const QPointF centre(l.mx + (j - 2) * 0.055 * h, l.my + 0.01 * h);
        d.fill(roundedRect(centre, 0.035 * h, height, 0.014 * h), centre);
    }
}

// A glasses outline with what drawCool needs to place the glints: the centre of each lens, the
// width of one lens and the height.
struct Lenses {
    PillPath shape;
    std::array<double, 2> centres;
    double span, height;
};

Lenses visor(double h, double mx, double vy) {
    const double vw = std::max(0.8 * h, 20.0), vh = std::max(0.25 * h, 7.0);
    // The corners run clockwise from the top left, and the four in the middle of the bottom edge
    // cut the nose notch. Each radius below belongs to the corner at the same index, so the two
    // lists must change together.
    std::vector<QPointF> corners{{-vw / 2, -vh / 2},       {vw / 2, -vh / 2},
                                 {0.42 * vw, vh / 2},      {0.085 * vw, vh / 2},
                                 {0.0425 * vw, 0.18 * vh}, {-0.0425 * vw, 0.18 * vh},
                                 {-0.085 * vw, vh / 2},    {-0.42 * vw, vh / 2}};
    for (auto& p : corners)
        p += QPointF(mx, vy);
    const std::vector<double> radii{0.45 * vh,    0.45 * vh,    vh,        0.22 * vh,
                                    0.04675 * vw, 0.04675 * vw, 0.22 * vh, vh};
    return {roundedPolygon(corners, radii), {mx - vw / 4, mx + vw / 4}, 0.45 * vw, vh};
}

Lenses retro(double h, double mx, double vy) {
    // The lenses reach from 0.04h to 0.36h either side of the middle, leaving a gap of 0.08h that
    // the bar closes. Uniting the three makes one outline, so their overlaps are filled once.
    const double rh = std::max(0.21 * h, 6.0), lw = 0.32 * h;
    QPainterPath joined;
    joined.setFillRule(Qt::WindingFill);
    joined.addRoundedRect(QRectF(mx - 0.2 * h, vy - rh / 2 + 0.04 * rh, 0.4 * h, 0.36 * rh),
                          0.1 * rh, 0.1 * rh);
    const std::array<double, 2> centres{mx - 0.2 * h, mx + 0.2 * h};
    for (double lx : centres) {
        const PillPath lens = roundedPolygon({{lx - lw / 2, vy - rh / 2},
                                              {lx + lw / 2, vy - rh / 2},
                                              {lx + 0.42 * lw, vy + rh / 2},
                                              {lx - 0.42 * lw, vy + rh / 2}},
                                             {0.3 * rh, 0.3 * rh, 0.55 * rh, 0.55 * rh});
        joined = joined.united(lens.toPainterPath());
    }
    return {PillPath::fromPainterPath(joined), centres, lw, rh};
}

void drawCool(const Drawer& d, const Layout& l, GlassesStyle style) {
    const double h = l.face.h, t = l.talk, vy = l.ey + 0.01 * h;
    const Lenses lenses = style == GlassesStyle::visor ? visor(h, l.mx, vy) : retro(h, l.mx, vy);
    // The lenses go first because the glints are translucent strokes laid over them. No eyes are
    // drawn, so the glasses alone carry the glance, through mx and ey.
    d.fill(lenses.shape, QPointF(l.mx, vy));
    const double g = lenses.span, k = lenses.height, width = std::max(0.022 * h, 0.7);
    for (double lx : lenses.centres) {
        d.stroke(line({lx - 0.22 * g, vy + 0.22 * k}, {lx + 0.02 * g, vy - 0.3 * k}), glint, width);
        d.stroke(line({lx + 0.1 * g, vy + 0.28 * k}, {lx + 0.22 * g, vy + 0.02 * k}), glint, width);
    }
    if (t > 0.06) {
        drawOpenMouth(d, {l.mx + 0.03 * h, l.my}, (0.11 + 0.06 * t) * h, (0.035 + 0.1 * t) * h);
        return;
    }
    // The arc is lopsided: 40 degrees reaches 0.77 of the radius to the right, 115 only 0.42 to
    // the left. With the centre shifted right as well, it reads as a smirk.
    const QPointF centre(l.mx + 0.05 * h, l.my - 0.07 * h);
    d.stroke(arc(centre, 0.08 * h, 40, 115), centre, std::max(0.05 * h, 1.5));
}

// Maps 0..1 onto 0..1 with zero speed and acceleration at both ends, so the gaze starts and stops
// without a jerk. The input must already lie in that range.
double smootherstep(double u) {
    return u * u * u * (u * (6 * u - 15) + 10);
}

// As y points down, angles run clockwise from the right: 90 is below the centre and 270 above it.
QPointF onArc(QPointF centre, double radius, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return centre + QPointF(radius * std::cos(a), radius * std::sin(a));
}

// Collects dots with a radius of at least 0.7. The ink function is kept by reference and must
// outlive the collector; it is asked with positions relative to the face's centre.
class Pieces {
public:
    explicit Pieces(const std::function<RGB(QPointF)>& ink) : ink(ink) {}
    void add(QPointF at, double radius) { parts.push_back({at, ink(at), std::max(radius, 0.7)}); }
    std::vector<PillPart> parts;

private:
    const std::function<RGB(QPointF)>& ink;
};

// Stacks overlapping dots into two vertical eyes at the resting eye height. With steps of -1.5 to
// 1.5 and a gap of 0.04, the dots span 0.12h between centres and 0.22h with their radii, close to
// the classic eye's 0.2h.
void eyeColumns(Pieces& pieces, double h, double spread, std::initializer_list<double> ks,
                double gap) {
    for (double side : {-1.0, 1.0})
        for (double k : ks)
            pieces.add({side * spread * h, -0.07 * h + k * gap * h}, 0.05 * h);
}

// Outlines the glasses as a top and a bottom row, using the same sizes and floors as visor and
// retro. The visor has nine dots above and eight below, as the middle one is left out for the nose
// notch; the retro pair has four columns per lens.
void coolPieces(Pieces& pieces, GlassesStyle glasses, double h) {
    if (glasses == GlassesStyle::visor) {
        const double vw = std::max(0.8 * h, 20.0), vh = std::max(0.25 * h, 7.0);
        for (int k = -4; k <= 4; ++k) {
            pieces.add({k * 0.11 * vw, -0.06 * h - 0.275 * vh}, 0.045 * h);
            if (k != 0)
                pieces.add({k * 0.11 * vw, -0.06 * h + 0.275 * vh}, 0.045 * h);
        }
    } else {
        const double rh = std::max(0.21 * h, 6.0), lw = 0.32 * h;
        for (double lens : {-0.2 * h, 0.2 * h})
            for (double f : {-1.0, -1.0 / 3, 1.0 / 3, 1.0}) {
                pieces.add({lens + 0.38 * lw * f, -0.06 * h - 0.275 * rh}, 0.045 * h);
                pieces.add({lens + 0.38 * lw * f, -0.06 * h + 0.275 * rh}, 0.045 * h);
            }
    }
    // Five dots make the smirk, and the rightmost is raised by 0.01h to turn up its corner.
    for (int k = -2; k <= 2; ++k)
        pieces.add({0.03 * h + k * 0.03 * h, k == 2 ? 0.11 * h : 0.12 * h}, 0.02 * h);
}

} // namespace

// The remainder is taken twice so that negative steps index properly: during the first 1.8 s, k -
// 1 is -1 and gives entry 7. At t = 2.15, k is 1 and u is 0.5, so the gaze is halfway from (0, 0)
// to (-1, -0.2), at (-0.5, -0.1).
QPointF glance(double t) {
    const double k = std::floor(t / 1.8);
    const auto index = [](double i) {
        return std::size_t(((long long)i % 8 + 8) % 8);
    };
    const QPointF from = glanceTargets[index(k - 1)], to = glanceTargets[index(k)];
    const double u = std::min((t - 1.8 * k) / 0.7, 1.0);
    return from + (to - from) * smootherstep(u);
}

// Fades the level in smoothly across 0.05 to 0.14, so noise near the threshold doesn't make the
// mouth flicker. At 0.095 the factor is one half, giving 0.0475.
double talk(double level) {
    const double s = std::clamp((level - 0.05) / 0.09, 0.0, 1.0);
    return level * s * s * (3 - 2 * s);
}

// Stays at 1 up to talk 0.55, then falls linearly to 0.65 at talk 1.
double squint(double talk) {
    return 1 - 0.35 * std::max(talk - 0.55, 0.0) / 0.45;
}

FaceMotion motion(FaceStyle style, double h, double level, double t, double age, bool still,
                  double calm) {
    // The defaults are a centred face with open eyes, whatever the age or level.
    if (still)
        return {};
    const double speech = talk(level);
    FaceMotion m;
    // Half a sine wave, highest at 0.3 s. An infinite age skips it and also leaves the eyes fully
    // open below.
    if (age < 0.6)
        m.hop = calm * calm * 0.08 * h * std::sin(std::numbers::pi * std::min(age / 0.6, 1.0));
    m.bob = calm * 0.05 * h * speech * (0.5 + 0.5 * std::sin(5 * t));
    // q is 1 in near silence and 0 from speech 0.12 on. It blends the darting glance into a gentle
    // sway, so the eyes don't wander during speech; at 0.07 each contributes half.
    const double q = std::clamp((0.12 - speech) / 0.1, 0.0, 1.0);
    const QPointF g = glance(t);
    m.gx = calm * (0.07 * h * std::sin(0.7 * t) * (1 - q) + 0.11 * h * g.x() * q);
    m.gy = calm * (0.03 * h * std::sin(0.43 * t) * (1 - q) + 0.045 * h * g.y() * q);
    // Snaps to multiples of 0.035h: at h = 40 the step is 1.4, so an offset of 3 becomes 2.8. The
    // check on h avoids a division by zero.
    if (style == FaceStyle::robot && h > 0)
        m.gx = std::round(m.gx / (0.035 * h)) * 0.035 * h; // it looks in steps
    // The eyes start almost shut and open between 0.05 s and 0.35 s of age.
    m.open = 0.08 + 0.92 * std::clamp((age - 0.05) / 0.3, 0.0, 1.0);
    // A blink fills the first 0.14 s of every 3.7 s, closing to 0 at 0.07 s and opening again.
    const double phase = std::fmod(t, 3.7);
    m.blink = phase < 0.14 ? std::abs(phase - 0.07) / 0.07 : 1;
    return m;
}

// Squint, opening and blink multiply, so any one of them can shut the eye. They act on the height
// alone; the width stays put.
QSizeF capsuleEye(FaceStyle style, double h, double squint, double open, double blink) {
    const double closing = squint * open * blink;
    switch (style) {
    case FaceStyle::cat:
        return {std::max(0.12 * h, 2.5), std::max(0.17 * h * closing, std::max(0.03 * h, 1.5))};
    case FaceStyle::robot:
        return {std::max(0.13 * h, 2.6), std::max(0.13 * h * closing, std::max(0.025 * h, 1.5))};
    default:
        break;
    }
    return {std::max(0.11 * h, 2.4), std::max(0.2 * h * closing, std::max(0.03 * h, 1.5))};
}

// The save and restore pair keeps the antialiasing hint from reaching the caller's later drawing.
// The glasses matter only to the cool style.
void drawFace(FaceStyle style, GlassesStyle glasses, QPainter& painter, const Face& face) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Drawer d(painter, face);
    const Layout l(style, face);
    switch (style) {
    case FaceStyle::classic:
        drawClassic(d, l);
        break;
    case FaceStyle::happy:
        drawHappy(d, l);
        break;
    case FaceStyle::cat:
        drawCat(d, l);
        break;
    case FaceStyle::robot:
        drawRobot(d, l);
        break;
    case FaceStyle::cool:
        drawCool(d, l, glasses);
        break;
    }
    painter.restore();
}

// Positions come from the resting pose, so the mouth is always the closed one. The dots follow the
// order of the calls below.
std::vector<PillPart> facePieces(FaceStyle style, GlassesStyle glasses, double h, double spread,
                                 const std::function<RGB(QPointF)>& ink) {
    Pieces pieces(ink);
    switch (style) {
    case FaceStyle::classic:
        eyeColumns(pieces, h, spread, {-1.5, -0.5, 0.5, 1.5}, 0.04);
        for (int j = 0; j <= 6; ++j)
            pieces.add(onArc({0, 0.04 * h}, 0.1 * h, 35 + j * 110.0 / 6), 0.03 * h);
        break;
    case FaceStyle::happy:
        for (double side : {-1.0, 1.0})
            for (double a : {200, 235, 270, 305, 340})
                pieces.add(onArc({side * spread * h, -0.02 * h}, 0.07 * h, a), 0.03 * h);
        for (int j = 0; j <= 6; ++j)
            pieces.add({(j - 3) * 0.1 * h / 3, (j % 2 == 0 ? 0.1 : 0.13) * h}, 0.035 * h);
        break;
    case FaceStyle::cat:
        eyeColumns(pieces, h, spread, {-1.5, -0.5, 0.5, 1.5}, 0.04);
        pieces.add({0, 0.04 * h}, 0.04 * h);
        for (double side : {-1.0, 1.0})
            for (int k = 0; k <= 2; ++k)
                pieces.add({side * (0.22 * h + k * 0.07 * h), 0.04 * h + k * 0.012 * h}, 0.018 * h);
        for (double x : {-0.045, 0.0, 0.045})
            pieces.add({x * h, 0.085 * h}, 0.025 * h);
        break;
    case FaceStyle::robot:
        eyeColumns(pieces, h, spread, {-1, 0, 1}, 0.045);
        for (int k = -2; k <= 2; ++k) {
            pieces.add({k * 0.055 * h, 0.12 * h - 0.025 * h}, 0.025 * h);
            pieces.add({k * 0.055 * h, 0.12 * h + 0.025 * h}, 0.025 * h);
        }
        break;
    case FaceStyle::cool:
        coolPieces(pieces, glasses, h);
        break;
    }
    // A member of a local object is not moved implicitly on return, so the explicit move saves
    // copying the dots.
    return std::move(pieces.parts);
}

} // namespace PillFaces
