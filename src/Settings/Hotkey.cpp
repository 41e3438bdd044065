/*
 * Turns a hotkey into the text a user sees and into JSON and back. For display, a lone modifier
 * key has its own short table, while a combination joins modifier glyphs to a key name, taken from
 * a fixed list first and then from the current keyboard layout. Writing and reading JSON share the
 * two kind names and the handling of large numbers, so a change to one side needs the same change
 * on the other.
 */
#include "Settings/Hotkey.h"

#include "Platform/KeyboardLayout.h"

#include <QHashFunctions>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>
#include <map>

namespace {

QString keyNumber(std::uint16_t keyCode) {
    return QStringLiteral("Key %1").arg(keyCode);
}

QString modifierKeyDisplay(std::uint16_t keyCode) {
    switch (keyCode) {
    case 54:
        return QStringLiteral("Right ⌘");
    case 60:
        return QStringLiteral("Right ⇧");
    case 61:
        return QStringLiteral("Right ⌥");
    case 62:
        return QStringLiteral("Right ⌃");
    case 63:
        return QStringLiteral("Fn \U0001F310");
    default:
        return keyNumber(keyCode);
    }
}

// The order is fixed by these tests, not by the bits' values: control and command with key 49 show
// as "⌃⌘Space". Bits outside the four leave no trace in the text.
QString modifierGlyphs(std::uint64_t modifiers) {
    QString glyphs;
    if (modifiers & Hotkey::control)
        glyphs += QStringLiteral("⌃");
    if (modifiers & Hotkey::option)
        glyphs += QStringLiteral("⌥");
    if (modifiers & Hotkey::shift)
        glyphs += QStringLiteral("⇧");
    if (modifiers & Hotkey::command)
        glyphs += QStringLiteral("⌘");
    return glyphs;
}

std::optional<QString> fixedKeyName(std::uint16_t keyCode) {
    static const std::map<std::uint16_t, QString> names{
        {36, QStringLiteral("↩")},    {48, QStringLiteral("⇥")},   {49, QStringLiteral("Space")},
        {51, QStringLiteral("⌫")},    {53, QStringLiteral("⎋")},   {122, QStringLiteral("F1")},
        {120, QStringLiteral("F2")},  {99, QStringLiteral("F3")},  {118, QStringLiteral("F4")},
        {96, QStringLiteral("F5")},   {97, QStringLiteral("F6")},  {98, QStringLiteral("F7")},
        {100, QStringLiteral("F8")},  {101, QStringLiteral("F9")}, {109, QStringLiteral("F10")},
        {103, QStringLiteral("F11")}, {111, QStringLiteral("F12")}};
    const auto name = names.find(keyCode);
    if (name == names.end())
        return std::nullopt;
    return name->second;
}

// A JSON number that is a whole number within 0...max.
template <class Unsigned> std::optional<Unsigned> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    constexpr double limit = double(std::numeric_limits<Unsigned>::max());
    // Written so that NaN fails too. For 64 bits `limit` rounds up to 2^64, one above the largest
    // value, so 2^64 passes here and is caught by the last line.
    if (!(number >= 0 && number <= limit) || std::floor(number) != number)
        return std::nullopt;
    // Integers beyond a double's precision keep their exact value in the integer reading.
    const qint64 exact = value.toInteger(-1);
    if (exact >= 0)
        return Unsigned(exact);
    // Reached from 2^63 upwards, where the integer reading falls back to -1. Casting 2^64 would be
    // undefined, so it becomes the maximum instead.
    return number < limit ? Unsigned(number) : std::numeric_limits<Unsigned>::max();
}

// QJsonValue holds integers as qint64, so from 2^63 the nearest double is stored. The maximum,
// 2^64 - 1, is thus written as 2^64, which wholeNumber turns back into the maximum.
QJsonValue modifierNumber(std::uint64_t modifiers) {
    if (modifiers <= std::uint64_t(std::numeric_limits<qint64>::max()))
        return qint64(modifiers);
    return double(modifiers);
}

} // namespace

const std::array<Hotkey, 4> Hotkey::modifierPresets{
    Hotkey{Kind::modifier, 63, 0}, Hotkey{Kind::modifier, 61, 0}, Hotkey{Kind::modifier, 54, 0},
    Hotkey{Kind::modifier, 62, 0}};

QString Hotkey::display() const {
    if (kind == Kind::modifier)
        return modifierKeyDisplay(keyCode);
    return modifierGlyphs(modifiers) + KeyNames::name(keyCode);
}

QByteArray Hotkey::toJson() const {
    const QJsonObject object{
        {"kind", kind == Kind::modifier ? "modifier" : "combo"},
        {"keyCode", int(keyCode)},
        {"modifiers", modifierNumber(modifiers)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Hotkey> Hotkey::fromJson(const QByteArray& json) {
    const auto document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const auto object = document.object();
    // A missing or non-string kind reads as an empty string and is refused with the unknown ones.
    const auto kindName = object.value("kind").toString();
    if (kindName != "modifier" && kindName != "combo")
        return std::nullopt;
    const auto keyCode = wholeNumber<std::uint16_t>(object.value("keyCode"));
    const auto modifiers = wholeNumber<std::uint64_t>(object.value("modifiers"));
    if (!keyCode || !modifiers)
        return std::nullopt;
    return Hotkey{kindName == "modifier" ? Kind::modifier : Kind::combo, *keyCode, *modifiers};
}

std::size_t qHash(const Hotkey& hotkey, std::size_t seed) noexcept {
    return qHashMulti(seed, int(hotkey.kind), hotkey.keyCode, quint64(hotkey.modifiers));
}

namespace KeyNames {

// Fixed names come first; a key for which the layout gives no characters falls back to its number,
// such as "Key 200".
QString name(std::uint16_t keyCode) {
    if (auto fixed = fixedKeyName(keyCode))
        return *fixed;
    const QString characters = Platform::keyboardLayout().displayCharacters(keyCode);
    if (characters.isEmpty())
        return keyNumber(keyCode);
    return characters.toUpper();
}

} // namespace KeyNames
