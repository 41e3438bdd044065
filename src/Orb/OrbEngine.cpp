/*
 * Computes the orb's animation frames as lists of dots and lines, with the preset options and the
 * clock that go with them. Each generator is a pure function of size, time and preset: it places
 * points on or near a sphere, projects them through a camera and hands the dots to `finalize`,
 * which drops faint ones and sorts by depth. Nothing is remembered between frames; apparent
 * randomness comes from hashing indices and time, so the same input gives the same picture. The
 * one piece of mutable state is the clock's time scale, which is atomic. Options are looked up by
 * name with a fallback, so names in the presets and generators must match.
 */
#include "Orb/OrbEngine.h"

#include "Runtime/Scheduler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <numeric>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double goldenAngle = 2.399963229728653;

// Cosine and sine of each generator's fixed tilt, as the reference frames were computed.
struct Tilt {
    double cos;
    double sin;
};
// The three tilts are angles of 0.32, 0.38 and 0.3 radians. `ribbon` relies on the last one being
// 0.3.
constexpr Tilt webTilt{0.9492354180824408, 0.31456656061611776};
constexpr Tilt waveTilt{0.9286646355765102, 0.3709204694129827};
constexpr Tilt orbitTilt{0.955336489125606, 0.29552020666133955};

struct Vec {
    double x = 0;
    double y = 0;
    double z = 0;

    Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec operator*(double k) const { return {x * k, y * k, z * k}; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
};

// x and y are screen positions; z is depth, growing towards the viewer.
struct Projected {
    double x;
    double y;
    double z;
};

// Turns a y-up point by the yaw and tilts it toward the viewer; the screen is y-down around
// the centre `c`.
struct Camera {
    double c;
    double cosYaw;
    double sinYaw;
    Tilt tilt;

    Camera(double c, double yaw, Tilt tilt)
        : c(c), cosYaw(std::cos(yaw)), sinYaw(std::sin(yaw)), tilt(tilt) {}

    // `k` scales only the screen position, and the depth stays in the units of `p`. Callers
    // passing unit vectors get a depth from -1 to 1, while those passing points in pixels use k =
    // 1 and must divide the depth by their radius.
    Projected project(const Vec& p, double k) const {
        const double x1 = cosYaw * p.x + sinYaw * p.z;
        const double z1 = cosYaw * p.z - sinYaw * p.x;
        const double y1 = p.y * tilt.cos - z1 * tilt.sin;
        const double depth = p.y * tilt.sin + z1 * tilt.cos;
        return {c + k * x1, c - k * y1, depth};
    }
};

double fract(double v) {
    // Floor rather than truncation keeps negative input on the same scale: -0.25 gives 0.75.
    return v - std::floor(v);
}

double hash(double v) {
    return fract(std::sin(v) * 43758.5453);
}

int count(const OrbPreset& preset, const QString& name, double fallback) {
    // Truncates towards zero, so 4.9 gives 4.
    return static_cast<int>(preset.opt(name, fallback));
}

double radiusScale(const OrbPreset& preset, double size) {
    // With the power 0.6, a size of 300 gives 1 and a size of 30 about 0.25 rather than 0.1, so
    // dots shrink more slowly than the orb and stay visible.
    return std::pow(size / 300, preset.opt("rsPow", 0.6));
}

double rMin(const OrbPreset& preset) {
    return preset.opt("rMin", 0.3);
}

Vec sphereNode(int i, int n) {
    // Spreads n points evenly in a golden-angle spiral. The half step keeps them off the poles:
    // for n = 4 the heights are 0.75, 0.25, -0.25 and -0.75.
    const double phi = i * goldenAngle;
    const double yy = 1 - (i + 0.5) * 2 / n;
    const double rr = std::sqrt(1 - yy * yy);
    return {std::cos(phi) * rr, yy, std::sin(phi) * rr};
}

// Both lists share one index: unit vectors for measuring distances, and the same nodes projected.
struct WebNodes {
    std::vector<Vec> points;
    std::vector<Projected> screen;
};

WebNodes webNodes(const Camera& camera, double radius, int n, double t) {
    WebNodes nodes;
    for (int i = 0; i < n; ++i) {
        const double ox = OrbEngine::vnoise(0.31 * i + 9, 0.24 * t);
        const double oy = OrbEngine::vnoise(0.53 * i + 27, 0.21 * t);
        const double oz = OrbEngine::vnoise(0.77 * i + 55, 0.27 * t);
        const Vec base = sphereNode(i, n);
        // Each axis drifts by at most 0.3, about 0.52 in total, so the sum with a unit vector
        // can't reach zero length and the division below holds.
        const Vec raw{base.x + 0.6 * (ox - 0.5), base.y + 0.6 * (oy - 0.5),
                      base.z + 0.6 * (oz - 0.5)};
        const Vec unit = raw * (1 / raw.length());
        nodes.points.push_back(unit);
        nodes.screen.push_back(camera.project(unit, radius));
    }
    return nodes;
}

std::vector<OrbLine> webLinks(const WebNodes& nodes, double threshold, double width) {
    std::vector<OrbLine> lines;
    const auto n = nodes.points.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            // The distance is taken in space, not on screen, so nodes on opposite sides that
            // merely overlap in the view aren't linked.
            const double d = (nodes.points[i] - nodes.points[j]).length();
            if (d >= threshold)
                continue;
            const auto& a = nodes.screen[i];
            const auto& b = nodes.screen[j];
            const double dl = ((a.z + b.z) / 2 + 1) / 2;
            // Fades with distance and depth: at half the threshold a link is 0.425 at the very
            // front and 0.15 at the very back. It reaches zero at the threshold, so links don't
            // pop in or out.
            const double alpha = (1 - d / threshold) * (0.3 + 0.55 * dl);
            if (alpha >= 0.02)
                lines.push_back({a.x, a.y, b.x, b.y, 0.42, alpha, width});
        }
    return lines;
}

// Signals jump to a new pseudo-random pair of nodes whenever their cycle passes an integer.
void appendSignals(std::vector<OrbDot>& dots, const WebNodes& nodes, const Camera& camera,
                   double radius, const OrbPreset& preset, double s, double t) {
    const int n = static_cast<int>(nodes.points.size());
    const int signalCount = count(preset, "signals", 5);
    const double nodeR = preset.opt("nodeR", 1.4);
    const double nodeRDepth = preset.opt("nodeRDepth", 1.8);
    for (int k = 0; k < signalCount; ++k) {
        // One cycle lasts 1 / 0.55, about 1.8 seconds. The whole part seeds the choice of nodes
        // and the fraction is the way travelled; the term in k staggers the signals.
        const double cyc = 0.55 * t + 7.31 * k;
        const double e = std::floor(cyc) * 12.9898;
        const int a = static_cast<int>(
            std::floor(fract(std::sin((3.1 * k + 1.7) * 78.233 + e) * 43758.5453) * n));
        const int b = static_cast<int>(
            std::floor(fract(std::sin((5.7 * k + 4.2) * 78.233 + e) * 43758.5453) * n));
        // Both picks can fall on the same node; the signal is then absent until its next cycle.
        if (a == b)
            continue;
        Vec q = nodes.points[a] + (nodes.points[b] - nodes.points[a]) * fract(cyc);
        // The straight path cuts through the sphere, so the point is pushed back out to the
        // surface. The lower bound covers opposite nodes, whose midpoint is the centre.
        q = q * (1 / std::max(q.length(), 0.000001));
        const auto p = camera.project(q, radius);
        const double dd = (p.z + 1) / 2;
        dots.push_back({p.x, p.y, p.z, s * (1.5 * nodeR + nodeRDepth * dd), 0.05, 0.5 + 0.5 * dd});
    }
}

// `e1` and `e2` are perpendicular unit vectors spanning the orbit's plane; `h2` and `h3` are kept
// to set the particles' phase and speed.
struct Orbit {
    double radius;
    Vec e1;
    Vec e2;
    double h2;
    double h3;
};

Orbit orbit(int i, double c) {
    const double h1 = hash(12.9898 * i + 132.9961);
    const double h2 = hash(12.9898 * i + 406.81160000000006);
    const double h3 = hash(12.9898 * i + 696.2737000000001);
    const double lambda = 2 * pi * h1;
    // Taking the arc cosine of an even spread over -1 to 1 spreads the plane normals evenly over
    // the sphere; an even spread of angles would crowd the poles.
    const double phi = std::acos(2 * h2 - 1);
    const Vec normal{std::sin(phi) * std::cos(lambda), std::cos(phi),
                     std::sin(phi) * std::sin(lambda)};
    // The length of the normal's x and y part, by which `e1` is divided. It nears zero when the
    // normal points along z, hence the lower bound.
    const double l = std::max(
        std::sqrt(std::cos(phi) * std::cos(phi) + std::pow(std::sin(phi) * std::cos(lambda), 2)),
        0.000001);
    const Vec e1{-std::cos(phi) / l, std::sin(phi) * std::cos(lambda) / l, 0};
    // The cross product of the normal and `e1`, so it is already of unit length.
    const Vec e2{-normal.z * e1.y, normal.z * e1.x, normal.x * e1.y - normal.y * e1.x};
    return {c * 0.82 * (0.45 + 0.52 * h1), e1, e2, h2, h3};
}

} // namespace

// `orbStateFromRaw` compares against these same strings, so changing one also changes what is
// accepted back.
QString orbStateRaw(OrbState state) {
    switch (state) {
    case OrbState::connecting:
        return "connecting";
    case OrbState::listening:
        return "listening";
    case OrbState::working:
        return "working";
    case OrbState::composing:
        return "composing";
    case OrbState::breathing:
        return "breathing";
    }
    return {};
}

std::optional<OrbState> orbStateFromRaw(const QString& raw) {
    for (const auto state : allOrbStates)
        if (orbStateRaw(state) == raw)
            return state;
    return std::nullopt;
}

double OrbPreset::opt(const QString& name, double fallback) const {
    const auto found = opts.find(name);
    return found == opts.end() ? fallback : found->second;
}

// A size below 40 takes the small variant, with fewer but larger dots. A misspelt option name
// raises no error: the generator just uses its fallback, such as 30 nodes instead of 8 or 41.
OrbPreset OrbPreset::resolve(OrbState state, double size) {
    const bool small = size < 40;
    const auto pick = [small](double smallValue, double largeValue) {
        return small ? smallValue : largeValue;
    };
    switch (state) {
    case OrbState::connecting:
        return {pick(6.63, 3.315),
                {{"nodeN", pick(8, 41)},
                 {"thr", 0.72},
                 {"signals", pick(1, 7)},
                 {"nodeR", pick(2.128, 1.33)},
                 {"nodeRDepth", pick(2.736, 1.71)},
                 {"lineW", 0.8},
                 {"rsPow", 0.6},
                 {"rMin", 0.3}}};
    case OrbState::listening:
        return {pick(3.998, 4.388),
                {{"rings", pick(5, 9)},
                 {"lonDensity", pick(13, 23)},
                 {"rBase", pick(0.96, 0.6)},
                 {"rDepth", pick(2.72, 1.7)},
                 {"rsPow", 0.6},
                 {"rMin", 0.3}}};
    case OrbState::working:
        return {pick(3.9, 1.885),
                {{"orbitN", pick(3, 12)},
                 {"ghostN", pick(10, 40)},
                 {"ghostR", pick(2.16, 0.9)},
                 {"ghostA", 0.5},
                 {"particles", 3},
                 {"partR", pick(2.88, 1.2)},
                 {"partRDepth", pick(3.84, 1.6)},
                 {"rsPow", 0.6},
                 {"rMin", 0.3}}};
    case OrbState::composing:
        // `bandMul` multiplies `lanes` in `ribbon`: 3 × 3.9 rounds to 12 lanes, and the small 2 ×
        // 4.94 to 10. With `spin` at 0 the band doesn't turn and only its ripples move.
        return {pick(3.12, 2.34),
                {{"lanes", pick(2, 3)},
                 {"segs", pick(20, 44)},
                 {"ghostN", pick(8, 38)},
                 {"rBase", pick(1.1803, 0.935)},
                 {"rDepth", pick(1.8241, 1.445)},
                 {"spin", 0},
                 {"bandMul", pick(4.94, 3.9)},
                 {"wobMul", 1},
                 {"rsPow", 0.6},
                 {"rMin", 0.3}}};
    case OrbState::breathing:
        return {pick(3.78, 3.24),
                {{"lanes", pick(2, 3)},
                 {"segs", pick(15, 44)},
                 {"ghostN", 0},
                 {"faceOn", 1},
                 {"rBase", pick(1.7842, 1.0516)},
                 {"rDepth", pick(2.7574, 1.6252)},
                 {"spin", 0},
                 {"bandMul", pick(3.968, 3.627)},
                 {"wobMul", pick(0.565, 0.368)},
                 {"rsPow", 0.6},
                 {"rMin", 0.3}}};
    }
    return {};
}

namespace OrbEngine {

// Smooth noise from 0 to 1: hashed values at the four surrounding whole-number corners, blended.
// The easing is flat at both ends, so motion has no kinks where it crosses from one cell to the
// next.
double vnoise(double x, double y) {
    const double ix = std::floor(x);
    const double iy = std::floor(y);
    const auto corner = [](double i, double j) {
        return fract(std::sin(12.9898 * i + 78.233 * j) * 43758.5453);
    };
    const auto smooth = [](double f) {
        return f * f * (3 - 2 * f);
    };
    const double ux = smooth(x - ix);
    const double uy = smooth(y - iy);
    const double a = corner(ix, iy);
    const double b = corner(ix + 1, iy);
    const double c = corner(ix, iy + 1);
    const double d = corner(ix + 1, iy + 1);
    // Bilinear blend written out; in the middle of a cell it is the plain average of the four
    // corners.
    return a + (b - a) * ux + (c - a) * uy + (a - b - c + d) * ux * uy;
}

std::vector<OrbDot> finalize(const std::vector<OrbDot>& dots, double rMin) {
    std::vector<OrbDot> kept;
    kept.reserve(dots.size());
    for (auto dot : dots) {
        // Tests opacity only, before the radius is raised, so a tiny dot is enlarged to `rMin`
        // instead of being dropped.
        if (dot.a < 0.02)
            continue;
        dot.r = std::max(dot.r, rMin);
        kept.push_back(dot);
    }
    // A stable sort keeps the input order among equal depths.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const OrbDot& a, const OrbDot& b) { return a.z < b.z; });
    return kept;
}

OrbFrame web(double size, double t, const OrbPreset& preset) {
    const double c = size / 2;
    const double s = radiusScale(preset, size);
    const double radius = c * 0.8 * preset.opt("spread", 1);
    const Camera camera(c, 0.12 * t, webTilt);
    const WebNodes nodes = webNodes(camera, radius, count(preset, "nodeN", 30), t);

    OrbFrame frame;
    // The floor matters at small sizes: at 30 the scaled width would be about 0.2, and 0.6 is
    // used.
    const double width = std::max(s * preset.opt("lineW", 0.8), 0.6);
    frame.lines = webLinks(nodes, preset.opt("thr", 0.72), width);

    const double nodeR = preset.opt("nodeR", 1.4);
    const double nodeRDepth = preset.opt("nodeRDepth", 1.8);
    std::vector<OrbDot> dots;
    for (size_t i = 0; i < nodes.screen.size(); ++i) {
        const auto& p = nodes.screen[i];
        // Maps depth to 0 at the back and 1 at the front; nearer nodes come out larger.
        const double dd = (p.z + 1) / 2;
        const double twinkle = std::sin(1.4 * t + 2.7 * static_cast<double>(i));
        dots.push_back({p.x, p.y, p.z, s * (1 + 0.25 * twinkle) * (nodeR + nodeRDepth * dd),
                        0.55 - 0.45 * dd, 1});
    }
    // Added before `finalize`, so signals are sorted in among the nodes and can pass behind them.
    appendSignals(dots, nodes, camera, radius, preset, s, t);
    frame.dots = finalize(dots, rMin(preset));
    return frame;
}

std::vector<OrbDot> wave(double size, double t, const OrbPreset& preset, double energy) {
    const double c = size / 2;
    const double s = radiusScale(preset, size);
    const Camera camera(c, 0.18 * t, waveTilt);
    const double e = std::clamp(energy, 0.0, 1.0);
    const double radius = c * 0.874;
    // Energy lowers the resting radius while raising the swing, so loud input stays inside the
    // frame: at 1 the peak is 0.82 + 0.273 = 1.093 of `radius`, about 0.96 of half the size with
    // the default `ampMul`.
    const double base = 0.88 - 0.06 * e;
    const double amp = (1 + 1.6 * e) * 0.105 * preset.opt("ampMul", 1);
    const int rings = count(preset, "rings", 15);
    const double lonDensity = preset.opt("lonDensity", 40);
    const double rBase = preset.opt("rBase", 0.6);
    const double rDepth = preset.opt("rDepth", 1.7);

    std::vector<OrbDot> dots;
    // Runs to `rings` inclusive, so 9 rings give 10 latitudes, both poles among them. `rings` is a
    // divisor here and must not be zero.
    for (int i = 0; i <= rings; ++i) {
        const double lat = (static_cast<double>(i) / rings) * pi - pi / 2;
        // Two waves travel across the rings in opposite directions; their weights add up to 1,
        // which keeps `wv` within -1 to 1.
        const double wv =
            0.62 * std::sin(2.1 * t - 0.52 * i) + 0.38 * std::sin(1.27 * t + 0.83 * i);
        const double pos = std::max(wv, 0.0);
        const double ringR = radius * (base + amp * wv);
        // Rings get fewer dots towards the poles in step with their circumference; the minimum of
        // 1 keeps a dot at each pole, where the cosine is practically zero.
        const int n =
            std::max(1, static_cast<int>(std::round(lonDensity * std::abs(std::cos(lat)))));
        for (int j = 0; j < n; ++j) {
            const double lambda = (static_cast<double>(j) / n) * 2 * pi;
            const Vec point{ringR * std::cos(lat) * std::cos(lambda), ringR * std::sin(lat),
                            ringR * std::cos(lat) * std::sin(lambda)};
            const auto p = camera.project(point, 1);
            const double dd = (p.z / radius + 1) / 2;
            dots.push_back({p.x, p.y, p.z, s * (1 + 0.4 * pos) * (rBase + rDepth * dd),
                            0.66 - 0.56 * dd - 0.1 * pos, 1});
        }
    }
    return finalize(dots, rMin(preset));
}

std::vector<OrbDot> orbits(double size, double t, const OrbPreset& preset) {
    const double c = size / 2;
    const double s = radiusScale(preset, size);
    const Camera camera(c, 0.12 * t, orbitTilt);
    const int orbitN = count(preset, "orbitN", 12);
    const int ghostN = count(preset, "ghostN", 40);
    const int particles = count(preset, "particles", 3);
    const double ghostR = preset.opt("ghostR", 0.9);
    const double ghostA = preset.opt("ghostA", 0.5);
    const double partR = preset.opt("partR", 1.2);
    const double partRDepth = preset.opt("partRDepth", 1.6);

    std::vector<OrbDot> dots;
    for (int i = 0; i < orbitN; ++i) {
        // Depends only on the index and the size, so an orbit keeps its plane from frame to frame.
        const Orbit o = orbit(i, c);
        const auto at = [&](double psi) {
            const Vec point = (o.e1 * std::cos(psi) + o.e2 * std::sin(psi)) * o.radius;
            return camera.project(point, 1);
        };
        for (int j = 0; j < ghostN; ++j) {
            const auto p = at(2 * pi * j / ghostN);
            const double dd = (p.z / o.radius + 1) / 2;
            dots.push_back({p.x, p.y, p.z, s * ghostR, 0.72, (0.4 + 0.6 * dd) * ghostA});
        }
        // `h3` sets both speed and direction: 0.2 gives -0.36 radians per second, 0.8 gives 0.69.
        const double speed = (0.25 + 0.55 * o.h3) * (o.h3 <= 0.5 ? -1 : 1);
        for (int j = 0; j < particles; ++j) {
            // `h2` shifts the start so orbits aren't in step; the particles of one orbit stay
            // evenly spaced, 120 degrees apart for three.
            const auto p = at(6 * o.h2 + t * speed + 2 * pi * j / particles);
            const double dd = (p.z / o.radius + 1) / 2;
            dots.push_back({p.x, p.y, p.z, s * (partR + partRDepth * dd), 0.3 - 0.22 * dd, 1});
        }
    }
    return finalize(dots, rMin(preset));
}

std::vector<OrbDot> ribbon(double size, double t, const OrbPreset& preset) {
    const double c = size / 2;
    const double s = radiusScale(preset, size);
    const double spin = preset.opt("spin", 1);
    const bool faceOn = preset.opt("faceOn", 0) != 0;
    const double wobMul = preset.opt("wobMul", 1);
    const double rBase = preset.opt("rBase", 1.1);
    const double rDepth = preset.opt("rDepth", 1.7);
    const Camera camera(c, 0.1 * t * spin, orbitTilt);
    const double l = c * 0.78;

    std::vector<OrbDot> dots;
    const int ghostN = count(preset, "ghostN", 150);
    for (int i = 0; i < ghostN; ++i) {
        const auto p = camera.project(sphereNode(i, ghostN) * l, 1);
        dots.push_back({p.x, p.y, p.z, 0.8 * s, 0.78, 0.1 + 0.11 * (p.z / l + 1)});
    }

    const double psi = 0.24 * t * spin;
    // Face on, -0.3 cancels the camera's own tilt of 0.3 while `spin` is 0, so the band's normal
    // points straight at the viewer and the band shows as a circle.
    const double tau = faceOn ? -0.3 : 0.55 + 0.3 * spin * std::sin(0.18 * t);
    const Vec u{std::cos(psi), 0, std::sin(psi)};
    const Vec v{-std::sin(psi) * std::sin(tau), std::cos(tau), std::cos(psi) * std::sin(tau)};
    const Vec normal{-std::sin(psi) * std::cos(tau), -std::sin(tau), std::cos(psi) * std::cos(tau)};
    // Shrinks the face-on ring to make room for its ripples, which add up to 0.23 × `wobMul`. With
    // 0.368 the highest possible crest ends about 1% beyond `l`.
    const double bandRadius = faceOn ? l / (1 + 0.85 * 0.23 * wobMul) : l;
    const int lanes = std::max(
        1, static_cast<int>(std::round(preset.opt("lanes", 5) * preset.opt("bandMul", 1))));
    const double mid = (lanes - 1) / 2.0;
    const int segs = count(preset, "segs", 88);
    for (int k = 0; k < lanes; ++k) {
        // Distance from the middle lane, 1 at the edges. With one or two lanes `mid` is below 1
        // and isn't divided by, which avoids zero for a single lane.
        const double e = mid >= 1 ? std::abs(k - mid) / mid : std::abs(k - mid);
        const double offset = 0.075 * (k - mid);
        for (int j = 0; j < segs; ++j) {
            const double lambda = 2 * pi * j / segs;
            // Whole multiples of `lambda` make the ripple meet itself after a full turn; a
            // fractional one would leave a visible seam.
            const double w = 0.16 * std::sin(0.22 * k + 3 * lambda - 1.7 * t) +
                             0.07 * std::sin(1.1 * t + 5 * lambda);
            // Face on, the ripple changes the radius instead of the sideways shift, as movement
            // along the normal would point at the viewer and barely show.
            const double h = faceOn ? offset : offset + wobMul * w;
            const double factor = faceOn ? 1 + wobMul * w : 1;
            const Vec q = u * std::cos(lambda) + v * std::sin(lambda) + normal * h;
            // Scaling by the length puts the shifted lanes back on the sphere. The length is at
            // least 1, because the shift is perpendicular to a unit vector.
            const auto p = camera.project(q * (bandRadius * factor / q.length()), 1);
            const double dd = (p.z / l + 1) / 2;
            dots.push_back({p.x, p.y, p.z, s * (1 - 0.25 * e) * (rBase + rDepth * dd),
                            0.52 - 0.44 * dd + 0.18 * e, 0.4 + 0.6 * dd});
        }
    }
    return finalize(dots, rMin(preset));
}

} // namespace OrbEngine

namespace OrbClock {

namespace {
std::atomic<double> scale = 1;
// 2001-01-01 00:00:00 UTC in Unix time.
constexpr qint64 originUnixMs = 978307200000;
} // namespace

double sinceOrigin() {
    // Reads the scheduler's date rather than the system clock directly, so the animation follows
    // whatever time the scheduler reports.
    return static_cast<double>(Runtime::scheduler().date().toMSecsSinceEpoch() - originUnixMs) /
           1000;
}

double timeScale() {
    return scale.load();
}

void setTimeScale(double value) {
    scale.store(value);
}

double animationTime() {
    // The scale applies to the whole span since the origin, not from the moment it was set: at
    // 1000 seconds, going from 1 to 0.5 moves the result from 1000 to 500.
    return sinceOrigin() * timeScale();
}

} // namespace OrbClock
