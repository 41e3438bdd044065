/*
 * Turns the choices about the pill's look into stored names, titles, colours and rules on what
 * goes with what. The raw names are the base: parsing compares against them, and titles and the
 * pastel colours are derived from them. Palette functions turn a colour choice into stops, which
 * are then closed into a gradient or sampled by angle. PillLook combines the chosen colour, finish
 * and shape into what is in force, with material() as the step that settles the finish. The custom
 * palette and the toasted switch are shared mutable state that these functions read at each call.
 */
#include "Model/PillStyle.h"

#include <QGuiApplication>
#include <QPalette>
#include <cmath>
#include <numbers>

namespace {

// Uses the enumeration's numeric value as the index, so each name table must list its names in
// declaration order. There is no range check: a value that is no declared case would read past the
// table.
template <class Look, std::size_t N>
std::string_view nameOf(Look value, const std::array<std::string_view, N>& names) {
    return names[static_cast<std::size_t>(value)];
}

// The pastel colours are exactly those with a marshmallow flavour of the same name.
bool isPastel(PillColor color) {
    return tavrinFlavor(color).has_value();
}

// Takes one optional sign and then hexadecimal digits of either case. The value has 32 bits and is
// not checked for overflow, so callers must limit the length; fromHex() passes six characters,
// which stay below 2^24.
std::optional<quint32> parseHexNumber(QStringView text) {
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    // A sign alone is no number.
    if (text.isEmpty())
        return std::nullopt;
    quint32 value = 0;
    for (QChar c : text) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // "7B" goes from 0 to 7 and then to 7 * 16 + 11 = 123.
        value = value * 16 + quint32(digit);
    }
    // An unsigned parse takes a minus sign only in front of zero.
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

// Truncates and does not round: 0.5 * 255 = 127.5 gives 127, which hex() prints as 7F. Values
// outside 0 to 1 are clamped.
int byteOf(double component) {
    const double value = std::trunc(component * 255);
    // Written as a negated comparison so that NaN, which fails every comparison, also ends as 0
    // and never reaches the conversion to int, which is undefined for it.
    if (!(value >= 0))
        return 0;
    return value > 255 ? 255 : int(value);
}

RGB towardWhite(RGB c, double amount) {
    return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount};
}

// The highlight colour of the application's palette, read anew at each call so that a changed
// palette shows.
RGB accentColor() {
    const RGB systemBlue{0, 122.0 / 255, 1};
    // The cast also fails when there is no application object at all. The palette belongs to a GUI
    // application, so a console run gets the fixed blue.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return systemBlue;
    const QColor accent = QGuiApplication::palette().color(QPalette::Highlight);
    return accent.isValid() ? RGB::from(accent) : systemBlue;
}

// Four stops made from the one accent colour: as it is, lighter, a quarter darker, and slightly
// lighter. Their order is the order round the circle.
std::vector<RGB> accentStops() {
    const RGB c = accentColor();
    const RGB darker{std::min(c.r * 0.75, 1.0), std::min(c.g * 0.75, 1.0),
                     std::min(c.b * 0.75, 1.0)};
    return {c, towardWhite(c, 0.45), darker, towardWhite(c, 0.2)};
}

} // namespace

std::string_view rawValue(PillColor value) {
    static constexpr std::array<std::string_view, 14> names{
        "glass", "rainbow", "accent", "off",    "mint",   "sky",  "blush",
        "peach", "sunset",  "ocean",  "aurora", "galaxy", "gold", "custom"};
    return nameOf(value, names);
}

std::string_view rawValue(Pastel value) {
    static constexpr std::array<std::string_view, 4> names{"mint", "sky", "blush", "peach"};
    return nameOf(value, names);
}

std::string_view rawValue(PillFinish value) {
    static constexpr std::array<std::string_view, 3> names{"glass", "solid", "marshmallow"};
    return nameOf(value, names);
}

std::string_view rawValue(PillSize value) {
    static constexpr std::array<std::string_view, 3> names{"small", "medium", "large"};
    return nameOf(value, names);
}

std::string_view rawValue(ThinkingStyle value) {
    static constexpr std::array<std::string_view, 5> names{"ribbon", "ring", "orbits", "web",
                                                           "wave"};
    return nameOf(value, names);
}

std::string_view rawValue(PillEffect value) {
    static constexpr std::array<std::string_view, 6> names{"comet",  "core",     "face",
                                                           "pixels", "gradient", "equalizer"};
    return nameOf(value, names);
}

std::string_view rawValue(FaceStyle value) {
    static constexpr std::array<std::string_view, 5> names{"classic", "happy", "cat", "robot",
                                                           "cool"};
    return nameOf(value, names);
}

std::string_view rawValue(FaceShape value) {
    static constexpr std::array<std::string_view, 3> names{"tavrin", "pill", "circle"};
    return nameOf(value, names);
}

std::string_view rawValue(GlassesStyle value) {
    static constexpr std::array<std::string_view, 2> names{"visor", "retro"};
    return nameOf(value, names);
}

// There is one case, so the parameter has no name and is not looked at.
std::string_view rawValue(MarshmallowBuild) {
    return "smooth";
}

std::string_view rawValue(MarshmallowFlavor value) {
    static constexpr std::array<std::string_view, 7> names{"classic", "white", "toasted", "mint",
                                                           "sky",     "blush", "peach"};
    return nameOf(value, names);
}

std::optional<RGB> RGB::fromHex(const QString& text) {
    const auto trimmed = [](QChar c) {
        return c == u'#' || c == u' ';
    };
    // Any mix of "#" and spaces goes from both ends, so " #7B5CFF " is read as "7B5CFF". Both
    // loops stop when start meets end, which leaves an empty view for text made only of such
    // characters.
    qsizetype start = 0, end = text.size();
    while (start < end && trimmed(text[start]))
        ++start;
    while (end > start && trimmed(text[end - 1]))
        --end;
    const QStringView digits = QStringView(text).mid(start, end - start);
    // Counted after trimming and before parsing. A sign counts as one of the six characters, since
    // parseHexNumber() accepts one.
    if (digits.size() != 6)
        return std::nullopt;
    const auto value = parseHexNumber(digits);
    if (!value)
        return std::nullopt;
    // The highest byte is red: 7B5CFF gives 123 / 255, 92 / 255 and 255 / 255.
    return RGB{((*value >> 16) & 0xFF) / 255.0, ((*value >> 8) & 0xFF) / 255.0,
               (*value & 0xFF) / 255.0};
}

RGB RGB::from(const QColor& color) {
    if (!color.isValid())
        return {1, 1, 1};
    // A QColor may hold HSV or another model; it is converted before its red, green and blue are
    // read.
    const QColor srgb = color.toRgb();
    return {srgb.redF(), srgb.greenF(), srgb.blueF()};
}

QString RGB::hex() const {
    return QString::asprintf("#%02X%02X%02X", byteOf(r), byteOf(g), byteOf(b));
}

QColor RGB::color() const {
    return QColor::fromRgbF(float(r), float(g), float(b), 1.0f);
}

// Only the first UTF-16 unit is changed, which is enough for the ASCII names used here. Empty text
// stays empty.
QString capitalised(std::string_view raw) {
    QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Only the colours whose title differs from their raw name are listed; the others get the raw name
// with a capital, so mint is shown as "Mint".
QString title(PillColor color) {
    switch (color) {
    case PillColor::accent:
        return QStringLiteral("Accent Color");
    case PillColor::off:
        return QStringLiteral("None");
    case PillColor::custom:
        return QStringLiteral("Your Colors");
    default:
        break;
    }
    return capitalised(rawValue(color));
}

QString title(Pastel pastel) {
    return title(color(pastel));
}

QString title(GlassesStyle glasses) {
    return glasses == GlassesStyle::visor ? QStringLiteral("Visor") : QStringLiteral("Retro");
}

bool isOffered(PillColor color) {
    switch (color) {
    case PillColor::glass:
    case PillColor::off:
    case PillColor::mint:
    case PillColor::sky:
    case PillColor::blush:
    case PillColor::peach:
    case PillColor::galaxy:
        return true;
    default:
        return false;
    }
}

// Each result is itself an offered colour, so applying this twice changes nothing more. An offered
// colour maps to itself; the glass fallback catches a colour that is neither listed here nor
// offered.
PillColor replacement(PillColor color) {
    switch (color) {
    case PillColor::rainbow:
        return PillColor::blush;
    case PillColor::accent:
        return PillColor::sky;
    case PillColor::sunset:
        return PillColor::peach;
    case PillColor::ocean:
        return PillColor::sky;
    case PillColor::aurora:
        return PillColor::mint;
    case PillColor::gold:
        return PillColor::peach;
    case PillColor::custom:
        return PillColor::glass;
    default:
        return isOffered(color) ? color : PillColor::glass;
    }
}

std::optional<MarshmallowFlavor> tavrinFlavor(PillColor color) {
    switch (color) {
    case PillColor::mint:
        return MarshmallowFlavor::mint;
    case PillColor::sky:
        return MarshmallowFlavor::sky;
    case PillColor::blush:
        return MarshmallowFlavor::blush;
    case PillColor::peach:
        return MarshmallowFlavor::peach;
    default:
        return std::nullopt;
    }
}

QString hex(Pastel pastel) {
    // In the declaration order of Pastel, which serves as the index.
    static constexpr std::array<const char*, 4> hexes{"CBEBBC", "BCDCEB", "F4BCB6", "F4D0B6"};
    return QString::fromLatin1(hexes[std::size_t(pastel)]);
}

RGB rgb(Pastel pastel) {
    return RGB::fromHex(hex(pastel)).value_or(RGB{1, 1, 1});
}

// Goes through the shared name, so every Pastel case needs a PillColor case with the same raw
// value; without one the colour would turn into glass.
PillColor color(Pastel pastel) {
    return lookFromRaw<PillColor>(rawValue(pastel)).value_or(PillColor::glass);
}

bool isAllowed(PillFinish finish, FaceShape shape) {
    return shape == FaceShape::tavrin || finish != PillFinish::marshmallow;
}

// Glass can stand in because isAllowed() accepts it for every shape, so resolving a result again
// leaves it as it is.
PillFinish resolved(PillFinish finish, FaceShape shape) {
    return isAllowed(finish, shape) ? finish : PillFinish::glass;
}

bool isAllowed(PillEffect effect, FaceShape shape) {
    return shape != FaceShape::tavrin || effect == PillEffect::face;
}

const PillEffects& ringlessEffects() {
    static const PillEffects effects{PillEffect::face, PillEffect::pixels, PillEffect::gradient,
                                     PillEffect::equalizer};
    return effects;
}

// An absent value equals neither string and gives the visor, as does an unknown one.
GlassesStyle savedGlassesStyle(const std::optional<QString>& stored) {
    if (stored == QStringLiteral("retro") || stored == QStringLiteral("wayfarer"))
        return GlassesStyle::retro;
    return GlassesStyle::visor;
}

namespace MarshmallowFlavors {

bool toastedShips = false;

std::vector<MarshmallowFlavor> cooking() {
    if (toastedShips)
        return {MarshmallowFlavor::white, MarshmallowFlavor::toasted};
    return {MarshmallowFlavor::white};
}

} // namespace MarshmallowFlavors

namespace PillPalette {

const std::vector<RGB> rainbow{{1.0, 0.2, 0.39},   {0.16, 0.55, 1.0}, {0.2, 0.78, 0.31},
                               {0.12, 0.73, 0.67}, {0.39, 0.27, 1.0}, {1.0, 0.47, 0.16},
                               {0.94, 0.2, 0.71},  {0.71, 0.16, 0.94}};
const std::vector<RGB> galaxy{{0.62, 0.36, 1.0}, {0.3, 0.45, 1.0}, {0.95, 0.4, 0.85},
                              {0.45, 0.85, 1.0}, {0.8, 0.7, 1.0},  {0.5, 0.25, 0.9}};
std::vector<RGB> custom;

// Returns a copy, so a later change to the custom colours does not reach a caller that still holds
// its list.
std::vector<RGB> stops(PillColor color) {
    switch (color) {
    case PillColor::glass:
        return {{0.95, 0.97, 1.0}, {0.8, 0.86, 0.98}, {1.0, 1.0, 1.0}, {0.86, 0.9, 0.97}};
    case PillColor::rainbow:
        return rainbow;
    case PillColor::accent:
        return accentStops();
    case PillColor::off:
        return {{0.93, 0.94, 0.97}, {0.62, 0.64, 0.7}, {0.97, 0.97, 0.98}, {0.55, 0.57, 0.63}};
    case PillColor::mint:
        return {rgb(Pastel::mint)};
    case PillColor::sky:
        return {rgb(Pastel::sky)};
    case PillColor::blush:
        return {rgb(Pastel::blush)};
    case PillColor::peach:
        return {rgb(Pastel::peach)};
    case PillColor::sunset:
        return {{1.0, 0.42, 0.21},
                {1.0, 0.72, 0.28},
                {0.98, 0.3, 0.45},
                {0.72, 0.24, 0.62},
                {1.0, 0.56, 0.3}};
    case PillColor::ocean:
        return {{0.1, 0.55, 1.0},
                {0.16, 0.85, 0.85},
                {0.2, 0.35, 0.95},
                {0.45, 0.9, 1.0},
                {0.12, 0.65, 0.75}};
    case PillColor::aurora:
        return {{0.2, 0.95, 0.55},
                {0.3, 0.7, 1.0},
                {0.6, 0.35, 1.0},
                {0.25, 0.9, 0.8},
                {0.8, 0.4, 0.95}};
    case PillColor::galaxy:
        return galaxy;
    case PillColor::gold:
        return {{1.0, 0.84, 0.4},
                {0.8, 0.55, 0.16},
                {1.0, 0.95, 0.72},
                {0.7, 0.45, 0.12},
                {0.96, 0.74, 0.3}};
    case PillColor::custom:
        // One custom colour is not enough for a gradient, so with none or one the rainbow stands
        // in.
        return custom.size() >= 2 ? custom : rainbow;
    }
    return rainbow;
}

QList<QColor> gradient(PillColor color) {
    QList<QColor> colors;
    const auto list = stops(color);
    for (const auto& stop : list)
        colors << stop.color();
    // Calling front() relies on stops() returning at least one colour.
    colors << list.front().color();
    return colors;
}

RGB sample(const std::vector<RGB>& stops, double angle, double drift) {
    // Drawing must not crash on a bad frame: no stops give white, a non-finite angle stop 0.
    if (stops.empty())
        return {1, 1, 1};
    const auto n = stops.size();
    // Drift is subtracted after the conversion to degrees: angle 0 with drift 90 gives -90, which
    // the step below turns into 270.
    double degrees = std::fmod(angle * 180 / std::numbers::pi - drift, 360.0);
    if (!std::isfinite(degrees))
        degrees = 0;
    if (degrees < 0)
        degrees += 360;
    // The position counts in stops. With three stops and an angle of pi, 180 / 360 * 3 = 1.5,
    // which is halfway between stop 1 and stop 2.
    const double position = degrees / 360 * double(n);
    // Adding 360 to a tiny negative angle can round to exactly 360, which puts the position at n;
    // the remainder brings the index back to 0.
    const auto index = std::size_t(position) % n;
    const double fraction = position - std::floor(position);
    const RGB& a = stops[index];
    // The last stop blends into the first, which closes the circle. With a single stop both ends
    // are the same colour.
    const RGB& b = stops[(index + 1) % n];
    return {a.r + fraction * (b.r - a.r), a.g + fraction * (b.g - a.g),
            a.b + fraction * (b.b - a.b)};
}

} // namespace PillPalette

// Without a chosen finish, the glass colour means glass and every other colour means solid. The
// shape is applied last, so marshmallow on another shape than tavrin comes out as glass.
PillFinish PillLook::material() const {
    const PillFinish chosen =
        finish.value_or(color == PillColor::glass ? PillFinish::glass : PillFinish::solid);
    return resolved(chosen, faceShape);
}

// The neutral colour follows the finish: off under glass is painted as glass, and glass under
// solid is painted as off. Other colours pass through.
PillColor PillLook::skin() const {
    switch (material()) {
    case PillFinish::glass:
        return color == PillColor::off ? PillColor::glass : color;
    case PillFinish::solid:
        return color == PillColor::glass ? PillColor::off : color;
    case PillFinish::marshmallow:
        return color;
    }
    return color;
}

// Classic stands for a body that is not marshmallow at all. Otherwise a pastel colour decides the
// flavour before the stored one is looked at, and white is what remains.
MarshmallowFlavor PillLook::flavor() const {
    if (finish != PillFinish::marshmallow || faceShape != FaceShape::tavrin)
        return MarshmallowFlavor::classic;
    if (auto pastel = tavrinFlavor(color))
        return *pastel;
    if (MarshmallowFlavors::toastedShips && color != PillColor::galaxy &&
        marshmallow == MarshmallowFlavor::toasted)
        return MarshmallowFlavor::toasted;
    return MarshmallowFlavor::white;
}

// Looks at the stored flavour and not at flavor(): with a pastel colour this can be true while
// flavor() returns the pastel.
bool PillLook::cooked() const {
    return MarshmallowFlavors::toastedShips && finish == PillFinish::marshmallow &&
           faceShape == FaceShape::tavrin && marshmallow == MarshmallowFlavor::toasted &&
           color != PillColor::galaxy;
}

// Uses material(), so a finish that merely follows from the colour counts too. Colours that are
// neither pastel nor galaxy give white.
std::optional<MarshmallowFlavor> PillLook::flatSolid() const {
    if (faceShape != FaceShape::tavrin || material() != PillFinish::solid ||
        color == PillColor::galaxy)
        return std::nullopt;
    return isPastel(color) ? tavrinFlavor(color) : MarshmallowFlavor::white;
}

bool PillLook::lightBody() const {
    if (faceShape != FaceShape::tavrin || color == PillColor::galaxy)
        return false;
    // A solid body always has a flat flavour here, and a marshmallow one always has a flavour
    // other than classic, so only the glass finish gives false at this point.
    return flatSolid().value_or(flavor()) != MarshmallowFlavor::classic;
}

// Changes the set in place. On the tavrin shape at most the face is left; on the others nothing is
// removed.
void PillLook::keepAllowedEffects() {
    std::erase_if(effects, [this](PillEffect effect) { return !isAllowed(effect, faceShape); });
}
