/*
 * Paints the marshmallow body's surface from seeded pseudo-random specks, soft blobs and value
 * noise. surface() looks for a finished picture under its key and, on a miss, has composite()
 * stack the side gradient, the textures, the toast and the underside shade, then keeps the result.
 * drawTexture() lays just the texture layers over a fill that is already there. Each seeded
 * texture depends on the order of its draws from Random, so adding, removing or swapping one
 * changes what is drawn after it.
 */
#include "Pill/MarshmallowImages.h"

#include "Pill/PillRgba.h"
#include "Ui/OffscreenLayer.h"

#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <map>

namespace MarshmallowImages {
namespace {

constexpr int surfaceSide = 400;

// A new QImage holds uninitialised pixels, so they are cleared before anything is blended onto
// them. The result is null when its memory can't be had.
QImage blank(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

void fillCircle(QPainter& painter, QPointF centre, double radius, const QColor& color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
}

void stretch(QPainter& painter, const QImage& image, const QRectF& rect, bool smooth = true) {
    if (image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawImage(rect, image);
}

// kind picks the look: dark specks with a pale dot below 0.45, white ones below 0.8, faint dark
// ones above. u sets the radius and v the opacity. With a radius of at most 1.6, the pale dot ends
// 1.4 radii, about 2.2 pixels, below the centre.
void speck(QPainter& painter, QPointF at, double kind, double u, double v) {
    if (kind < 0.45) {
        const double radius = u * 1.1 + 0.5;
        fillCircle(painter, at, radius, rgbaKeepingChannels({0.42, 0.36, 0.30}, 0.07 + 0.08 * v));
        fillCircle(painter, at + QPointF(0, 0.8 * radius), 0.6 * radius,
                   rgbaKeepingChannels({1, 1, 1}, 0.25));
    } else if (kind < 0.8) {
        fillCircle(painter, at, u * 0.7 + 0.4, rgbaKeepingChannels({1, 1, 1}, 0.2 + 0.3 * v));
    } else {
        fillCircle(painter, at, u * 0.5 + 0.3,
                   rgbaKeepingChannels({0.5, 0.44, 0.38}, 0.05 + 0.06 * v));
    }
}

QImage drawGrain(std::uint64_t seed) {
    QImage image = blank(256);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Random r(seed);
    // Specks near an edge are drawn again across it, so the texture tiles.
    const double shifts[] = {-256, 0, 256};
    for (int i = 0; i < 1500; ++i) {
        const double x = r.next() * 256, y = r.next() * 256, kind = r.next();
        for (double dx : shifts) {
            const double px = x + dx;
            // The margin of 4 exceeds the 2.2 pixels a speck can reach, so no copy that would
            // touch the picture is skipped. A speck at x = 2 is drawn at 2 and at 258; its copy at
            // -254 is dropped.
            if (!(px > -4 && px < 260))
                continue;
            for (double dy : shifts) {
                const double py = y + dy;
                if (!(py > -4 && py < 260))
                    continue;
                // Drawn into variables first, because C++ leaves the order of evaluating function
                // arguments open and compilers could otherwise swap u and v.
                const double u = r.next(), v = r.next();
                speck(painter, {px, py}, kind, u, v);
            }
        }
    }
    return image;
}

QImage drawMottle(std::uint64_t seed) {
    QImage image = blank(128);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    Random r(seed);
    for (int i = 0; i < 16; ++i) {
        const double a = r.next(), b = r.next(), cx = r.next(), cy = r.next();
        const QColor color = a < 0.5 ? rgbaKeepingChannels({1, 1, 1}, 0.18)
                                     : rgbaKeepingChannels({0.62, 0.56, 0.50}, 0.08);
        QColor clear = color;
        clear.setAlphaF(0);
        const QPointF centre(cx * 128, cy * 128);
        const double radius = (b * 0.2 + 0.14) * 128;
        QRadialGradient gradient(centre, radius);
        gradient.setStops({{0, color}, {1, clear}});
        painter.setBrush(gradient);
        painter.drawEllipse(centre, radius, radius);
    }
    return image;
}

double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// How browned a point is, u running across and v down from 0 to 1. The first term falls from 1 at
// the top through 0 at v = 0.36, side adds up to 0.45 within 15 % of the left and right edges, and
// the noise roughens the border. The weights 0.5, 0.3 and 0.2 add up to 1, so n moves the level by
// at most 0.35 either way.
double toastLevel(double u, double v) {
    const double f = std::clamp(1 - std::min(u, 1 - u) / 0.15, 0.0, 1.0);
    const double side = f * f * (3 - 2 * f);
    const double n = 0.5 * noise(3.2 * u, 2.4 * v, 1) + 0.3 * noise(7 * u, 5 * v, 2) +
                     0.2 * noise(15 * u, 11 * v, 3);
    return (1 - v / 0.36) + 0.45 * side + 0.7 * (n - 0.5) + 0.07 * (noise(60 * u, 60 * v, 4) - 0.5);
}

unsigned char byteOf(double value) {
    return static_cast<unsigned char>(std::min(value * 255, 255.0));
}

QImage makeToastMap() {
    // RGBA8888 keeps the byte order red, green, blue, alpha on every machine, so the loop can
    // write single bytes. ARGB32 is a 32-bit word whose bytes follow the processor's order, hence
    // the conversion at the end.
    QImage image(surfaceSide, surfaceSide, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return image;
    constexpr double channels[3][5] = {{0.92, 0.88, 0.62, 0.40, 0.15},
                                       {0.77, 0.62, 0.35, 0.20, 0.07},
                                       {0.50, 0.30, 0.13, 0.07, 0.03}};
    for (int j = 0; j < surfaceSide; ++j) {
        uchar* row = image.scanLine(j);
        for (int i = 0; i < surfaceSide; ++i) {
            const double level = toastLevel((i + 0.5) / surfaceSide, (j + 0.5) / surfaceSide);
            // Each band pulls the colour from one column of channels toward the next as the level
            // rises. Below the first band just the 0.38 veil shows, and at -0.3 that is gone too.
            const double bands[4] = {smoothstep(0.1, 0.15, level), smoothstep(0.25, 0.7, level),
                                     smoothstep(0.4, 0.8, level), smoothstep(0.74, 1.05, level)};
            const double alpha = std::max(0.38 * smoothstep(-0.3, 0.1, level), 0.97 * bands[0]);
            for (int c = 0; c < 3; ++c) {
                double value = channels[c][0];
                for (int k = 0; k < 4; ++k)
                    value += (channels[c][k + 1] - value) * bands[k];
                // The format holds premultiplied colour, so the channel is scaled by alpha. At
                // level 0 no band is open: alpha is 0.38 * 0.84375 = 0.32 and red 0.92 times that,
                // giving bytes 81 and 75.
                row[i * 4 + c] = byteOf(value * alpha);
            }
            row[i * 4 + 3] = byteOf(alpha);
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage drawToast(std::uint64_t seed) {
    QImage image = blank(surfaceSide);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    stretch(painter, toastMap(), QRectF(0, 0, surfaceSide, surfaceSide));
    Random r(seed);
    for (int i = 0; i < 420; ++i) {
        const double x = r.next() * surfaceSide;
        // The power crowds the specks toward the top: a draw of 0.5 lands about 61 pixels down,
        // not at 92, half of the 184 they can reach.
        const double y = std::pow(r.next(), 1.6) * 0.46 * surfaceSide;
        const double kind = r.next();
        const double radius = r.next() * 1.3 + 0.5;
        const double q = r.next();
        const QColor color =
            kind < 0.35 ? rgbaKeepingChannels({0.10, 0.05, 0.02}, 0.35 + 0.35 * q)
                        : rgbaKeepingChannels({0.5 + 0.12 * q, 0.26, 0.08}, 0.25 + 0.3 * r.next());
        fillCircle(painter, {x, y}, radius, color);
    }
    return image;
}

// Fades the textures to 55 % toward the left and right edges.
QLinearGradient sideFade(double width) {
    // Just the alpha counts, because the fade is filled with DestinationIn, which scales a layer's
    // pixels by it. The black never shows.
    QLinearGradient fade(0, 0, width, 0);
    fade.setStops({{0, rgbaKeepingChannels({0, 0, 0}, 0.55)},
                   {0.22, rgbaKeepingChannels({0, 0, 0}, 1)},
                   {0.78, rgbaKeepingChannels({0, 0, 0}, 1)},
                   {1, rgbaKeepingChannels({0, 0, 0}, 0.55)}});
    return fade;
}

void drawSheen(QPainter& painter) {
    painter.save();
    // Moved before it is flattened, so the centre stays at (136, 30) while the circle of radius 80
    // becomes an ellipse 160 wide and about 45 high.
    painter.translate(surfaceSide * 0.34, surfaceSide * 0.075);
    painter.scale(1, 0.28);
    const double radius = surfaceSide * 0.2;
    QRadialGradient sheen(QPointF(0, 0), radius);
    sheen.setStops({{0, rgbaKeepingChannels({1, 0.93, 0.78}, 0.42)},
                    {1, rgbaKeepingChannels({1, 0.93, 0.78}, 0)}});
    painter.setPen(Qt::NoPen);
    painter.setBrush(sheen);
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    painter.restore();
}

double undersideOpacity(MarshmallowFlavor flavor) {
    switch (flavor) {
    case MarshmallowFlavor::white:
        return 0.22;
    case MarshmallowFlavor::toasted:
        return 0.18;
    default:
        break;
    }
    return 0.2;
}

// Guards surfaces. It is held while a picture is rendered and is not recursive, so nothing
// composite() calls may call surface().
QMutex lock;
std::map<QString, QImage> surfaces;

} // namespace

double Random::next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 31 bits are used, since the low bits of such a generator repeat in short cycles.
    // Dividing by 2^31 keeps the result below 1. The step above wraps at 2^64, the generator's
    // modulus.
    return double(state >> 33) / 2147483648.0;
}

// Blends the hashed values of the four lattice points around (x, y). The eased fractions flatten
// the slope at lattice lines, so neighbouring cells meet without a crease. At (2.5, 3) the result
// is the mean of points (2, 3) and (3, 3).
double noise(double x, double y, int seed) {
    const double ix = std::floor(x), iy = std::floor(y);
    const double fx = x - ix, fy = y - iy;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto lattice = [seed](std::int64_t i, std::int64_t j) {
        const std::uint64_t n = std::uint64_t(i) * 374761393ULL + std::uint64_t(j) * 668265263ULL +
                                std::uint64_t(std::int64_t(seed)) * 2147483647ULL;
        std::uint32_t h = std::uint32_t(n ^ (n >> 13));
        h = h * 1274126177U;
        h ^= h >> 16;
        return double(h & 0xFFFF) / 65535;
    };
    const auto i = std::int64_t(ix), j = std::int64_t(iy);
    auto lerp = [](double a, double b, double t) {
        return a + (b - a) * t;
    };
    return (1 - sy) * lerp(lattice(i, j), lattice(i + 1, j), sx) +
           sy * lerp(lattice(i, j + 1), lattice(i + 1, j + 1), sx);
}

QImage makeGrain(std::uint64_t seed) {
    return drawGrain(seed);
}

QImage makeMottle(std::uint64_t seed) {
    return drawMottle(seed);
}

QImage makeToast(std::uint64_t seed) {
    return drawToast(seed);
}

// The static is initialised once even when threads race for it. A null image is therefore kept as
// well and not tried again, unlike in surface().
const QImage& grain() {
    static const QImage image = makeGrain(0x5EED1234);
    return image;
}

const QImage& mottle() {
    static const QImage image = makeMottle(0xA11CE);
    return image;
}

const QImage& toastMap() {
    static const QImage image = makeToastMap();
    return image;
}

const QImage& toast() {
    static const QImage image = makeToast(0x70A57);
    return image;
}

QImage composite(const std::vector<GradientStop>& stops, double underside, bool toasted) {
    QImage image = blank(surfaceSide);
    if (image.isNull())
        return image;
    const QRectF all(0, 0, surfaceSide, surfaceSide);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient base(0, 0, surfaceSide, 0);
    for (const auto& stop : stops)
        base.setColorAt(stop.at, stop.color.color());
    painter.fillRect(all, base);

    // The textures get a layer of their own so that DestinationIn thins them alone; on image it
    // would thin the gradient too. If the layer can't be had, the surface goes on without them.
    QImage textures = blank(surfaceSide);
    if (!textures.isNull()) {
        QPainter layer(&textures);
        stretch(layer, mottle(), all);
        stretch(layer, grain(), all);
        layer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        layer.fillRect(all, sideFade(surfaceSide));
        layer.end();
        painter.drawImage(0, 0, textures);
    }
    if (toasted) {
        painter.save();
        // Multiply darkens what lies beneath, so the grain still shows through the browning. The
        // restore brings back normal blending for the sheen and the shade.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        stretch(painter, toast(), all);
        painter.restore();
        drawSheen(painter);
    }
    QLinearGradient shade(0, surfaceSide * 0.55, 0, surfaceSide);
    shade.setStops(
        {{0, rgbaKeepingChannels({0, 0, 0}, 0)}, {1, rgbaKeepingChannels({0, 0, 0}, underside)}});
    painter.fillRect(QRectF(0, surfaceSide * 0.55, surfaceSide, surfaceSide * 0.45), shade);
    return image;
}

// The toasted flavour ends in true whatever cooked says, so it has a single entry. surface() reads
// the ending back to decide on the toast, so the two must change together.
QString surfaceKey(MarshmallowFlavor flavor, bool cooked) {
    const bool toasted = flavor == MarshmallowFlavor::toasted || cooked;
    return QString::fromLatin1(rawValue(flavor).data(), qsizetype(rawValue(flavor).size())) +
           (toasted ? QStringLiteral("|true") : QStringLiteral("|false"));
}

std::optional<QImage> surface(MarshmallowFlavor flavor, bool cooked) {
    if (flavor == MarshmallowFlavor::classic)
        return std::nullopt;
    const QString key = surfaceKey(flavor, cooked);
    QMutexLocker locker(&lock);
    if (const auto found = surfaces.find(key); found != surfaces.end())
        return found->second;
    const auto sides = MarshmallowFlavors::sides(flavor);
    QImage image = composite({sides.begin(), sides.end()}, undersideOpacity(flavor),
                             key.endsWith(QStringLiteral("true")));
    if (image.isNull())
        return std::nullopt; // a later call tries again
    surfaces.emplace(key, image);
    return image;
}

// cooked plays no part here: the toast comes with the toasted flavour alone. It lies under the
// grain, whereas composite() multiplies it over the grain.
std::vector<QImage> textureLayers(MarshmallowFlavor flavor) {
    if (flavor == MarshmallowFlavor::classic)
        return {};
    std::vector<QImage> layers{mottle()};
    if (flavor == MarshmallowFlavor::toasted)
        layers.push_back(toast());
    layers.push_back(grain());
    return layers;
}

void drawTexture(QPainter& painter, const QRectF& rect, MarshmallowFlavor flavor) {
    const auto layers = textureLayers(flavor);
    if (layers.empty() || rect.isEmpty())
        return;
    // Painted offscreen, because DestinationIn straight on painter would also thin what it already
    // holds.
    OffscreenLayer layer(painter, rect);
    layer.paint([&](QPainter& p) {
        for (const auto& image : layers)
            stretch(p, image, rect);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        // sideFade() starts at 0, so its ends are moved onto the rect. With left 10 and width 200
        // the textures are at full strength from 54 to 166.
        QLinearGradient fade = sideFade(rect.width());
        fade.setStart(rect.left(), 0);
        fade.setFinalStop(rect.right(), 0);
        p.fillRect(rect, fade);
    });
    layer.drawInto(painter);
}

} // namespace MarshmallowImages
