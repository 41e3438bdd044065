#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

// Everything the user can choose about the pill's look. Each enumeration is stored by its raw
// value, the case name; parsing accepts exactly those strings.

enum class PillColor {
    glass,
    rainbow,
    accent,
    off,
    mint,
    sky,
    blush,
    peach,
    sunset,
    ocean,
    aurora,
    galaxy,
    gold,
    custom
};
enum class Pastel { mint, sky, blush, peach };
enum class PillFinish { glass, solid, marshmallow };
enum class PillSize { small, medium, large };
enum class ThinkingStyle { ribbon, ring, orbits, web, wave };
enum class PillEffect { comet, core, face, pixels, gradient, equalizer };
enum class FaceStyle { classic, happy, cat, robot, cool };
enum class FaceShape { tavrin, pill, circle };
enum class GlassesStyle { visor, retro };
enum class MarshmallowBuild { smooth };
enum class MarshmallowFlavor { classic, white, toasted, mint, sky, blush, peach };

using PillEffects = std::set<PillEffect>;

std::string_view rawValue(PillColor value);
std::string_view rawValue(Pastel value);
std::string_view rawValue(PillFinish value);
std::string_view rawValue(PillSize value);
std::string_view rawValue(ThinkingStyle value);
std::string_view rawValue(PillEffect value);
std::string_view rawValue(FaceStyle value);
std::string_view rawValue(FaceShape value);
std::string_view rawValue(GlassesStyle value);
std::string_view rawValue(MarshmallowBuild value);
std::string_view rawValue(MarshmallowFlavor value);

// A raw value with its first letter in capitals, as a look is named where it is offered.
QString capitalised(std::string_view raw);

// Every case of a look enumeration, in declaration order.
template <class Look> constexpr auto allCases();
template <> constexpr auto allCases<PillColor>() {
    using enum PillColor;
    return std::array{glass, rainbow, accent, off,    mint,   sky,  blush,
                      peach, sunset,  ocean,  aurora, galaxy, gold, custom};
}
template <> constexpr auto allCases<Pastel>() {
    using enum Pastel;
    return std::array{mint, sky, blush, peach};
}
template <> constexpr auto allCases<PillFinish>() {
    using enum PillFinish;
    return std::array{glass, solid, marshmallow};
}
template <> constexpr auto allCases<PillSize>() {
    using enum PillSize;
    return std::array{small, medium, large};
}
template <> constexpr auto allCases<ThinkingStyle>() {
    using enum ThinkingStyle;
    return std::array{ribbon, ring, orbits, web, wave};
}
template <> constexpr auto allCases<PillEffect>() {
    using enum PillEffect;
    return std::array{comet, core, face, pixels, gradient, equalizer};
}
template <> constexpr auto allCases<FaceStyle>() {
    using enum FaceStyle;
    return std::array{classic, happy, cat, robot, cool};
}
template <> constexpr auto allCases<FaceShape>() {
    using enum FaceShape;
    return std::array{tavrin, pill, circle};
}
template <> constexpr auto allCases<GlassesStyle>() {
    using enum GlassesStyle;
    return std::array{visor, retro};
}
template <> constexpr auto allCases<MarshmallowBuild>() {
    return std::array{MarshmallowBuild::smooth};
}
template <> constexpr auto allCases<MarshmallowFlavor>() {
    using enum MarshmallowFlavor;
    return std::array{classic, white, toasted, mint, sky, blush, peach};
}

// The case whose raw value is exactly `raw`, or nothing.
template <class Look> std::optional<Look> lookFromRaw(std::string_view raw) {
    for (auto value : allCases<Look>())
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}

template <class Look> std::optional<Look> lookFromRaw(const char* raw) {
    return lookFromRaw<Look>(std::string_view(raw));
}

template <class Look> std::optional<Look> lookFromRaw(const QString& raw) {
    const auto utf8 = raw.toUtf8();
    return lookFromRaw<Look>(std::string_view(utf8.constData(), utf8.size()));
}

// A colour of three sRGB components, nominally 0 to 1, gamma-encoded; not clamped.
struct RGB {
    double r = 0;
    double g = 0;
    double b = 0;

    // Six hexadecimal digits, "#" and spaces trimmed from both ends; nothing otherwise.
    static std::optional<RGB> fromHex(const QString& text);
    // White when the colour cannot be had in sRGB.
    static RGB from(const QColor& color);

    // "#RRGGBB", each component times 255 truncated.
    QString hex() const;
    QColor color() const;

    bool operator==(const RGB&) const = default;
};

QString title(PillColor color);
QString title(Pastel pastel);
QString title(GlassesStyle glasses);

// The colours still offered in the settings.
bool isOffered(PillColor color);
// The offered colour that a stored colour becomes.
PillColor replacement(PillColor color);
// The marshmallow flavour named like a pastel colour.
std::optional<MarshmallowFlavor> tavrinFlavor(PillColor color);

// Six hexadecimal digits, without "#".
QString hex(Pastel pastel);
RGB rgb(Pastel pastel);
PillColor color(Pastel pastel);

// Marshmallow is a finish of the tavrin shape only.
bool isAllowed(PillFinish finish, FaceShape shape);
PillFinish resolved(PillFinish finish, FaceShape shape);

// The tavrin shape has room for the face alone.
bool isAllowed(PillEffect effect, FaceShape shape);
// The inner effects that can stand in for the listening ring.
const PillEffects& ringlessEffects();

// Reads stored glasses, including the retro glasses' former name.
GlassesStyle savedGlassesStyle(const std::optional<QString>& stored);

namespace MarshmallowFlavors {
// Off for the whole run of the application; a self-test turns it on and back off. Main thread.
extern bool toastedShips;
// The flavours the marshmallow setting may hold.
std::vector<MarshmallowFlavor> cooking();
} // namespace MarshmallowFlavors

namespace PillPalette {
extern const std::vector<RGB> rainbow;
extern const std::vector<RGB> galaxy;
// The user's custom colours in order; kept by the settings store. Main thread.
extern std::vector<RGB> custom;

// Never empty.
std::vector<RGB> stops(PillColor color);
// The stops and the first stop again, so an angular gradient closes without a seam.
QList<QColor> gradient(PillColor color);
// The colour at `angle` (radians) with the stops spread evenly round the circle, turned by
// `drift` degrees. White for no stops; a non-finite angle or drift reads as stop 0.
RGB sample(const std::vector<RGB>& stops, double angle, double drift);
} // namespace PillPalette

// One complete look of the pill.
struct PillLook {
    bool cheeks = false;
    bool showsText = false;
    PillSize size = PillSize::medium;
    PillColor color = PillColor::glass;
    bool colorfulDots = true;
    ThinkingStyle thinking = ThinkingStyle::web;
    PillEffects effects;
    FaceStyle face = FaceStyle::classic;
    bool faceColored = false;
    GlassesStyle glasses = GlassesStyle::visor;
    FaceShape faceShape = FaceShape::tavrin;
    MarshmallowBuild tavrinBuild = MarshmallowBuild::smooth;
    std::optional<PillFinish> finish; // absent: follows from the colour
    double tint = 0.35;
    MarshmallowFlavor marshmallow = MarshmallowFlavor::white;

    // The finish in force.
    PillFinish material() const;
    // The colour the body is painted in.
    PillColor skin() const;
    MarshmallowFlavor flavor() const;
    bool cooked() const;
    // The flavour whose flat colour paints a solid tavrin body.
    std::optional<MarshmallowFlavor> flatSolid() const;
    bool lightBody() const;
    void keepAllowedEffects();

    bool operator==(const PillLook&) const = default;
};
