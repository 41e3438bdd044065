/*
 * Reads and writes the talk key as compact JSON and supplies its hash and its ready-made choices.
 * The modifier bits are unsigned 64-bit, while Qt's JSON integers are signed, so two helpers
 * handle values above the signed range in each direction.
 */
#include "Model/Hotkey.h"

#include "Model/PCKeyNames.h"

#include <QHashFunctions>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace {

// A JSON number that is a whole number within 0...max.
template <class Unsigned> std::optional<Unsigned> wholeNumber(const QJsonValue& value) {
    // A missing member arrives as an undefined value and is refused here too.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    constexpr double limit = double(std::numeric_limits<Unsigned>::max());
    if (!(number >= 0 && number <= limit) || std::floor(number) != number)
        return std::nullopt;
    // Integers beyond a double's precision keep their exact value in the integer reading.
    const qint64 exact = value.toInteger(-1);
    // The number is already known to be whole and not negative, so -1 can only mean that it
    // exceeds the signed range.
    if (exact >= 0)
        return Unsigned(exact);
    // As a double, the largest 64-bit value rounds up to 2^64, which the cast cannot hold; a
    // number equal to that limit becomes the maximum instead.
    return number < limit ? Unsigned(number) : std::numeric_limits<Unsigned>::max();
}

// Values above the signed range are written as a double, which keeps 53 significant bits.
QJsonValue modifierNumber(std::uint64_t modifiers) {
    if (modifiers <= std::uint64_t(std::numeric_limits<qint64>::max()))
        return qint64(modifiers);
    return double(modifiers);
}

} // namespace

const std::array<Hotkey, 4> Hotkey::modifierPresets{
    Hotkey{Kind::modifier, Platform::KeyCode::fn, 0},
    Hotkey{Kind::modifier, Platform::KeyCode::rightOption, 0},
    Hotkey{Kind::modifier, Platform::KeyCode::rightCommand, 0},
    Hotkey{Kind::modifier, Platform::KeyCode::rightControl, 0}};

QString Hotkey::display() const {
    return PCKeyNames::display(*this);
}

QByteArray Hotkey::toJson() const {
    const QJsonObject object{
        {"kind", kind == Kind::modifier ? "modifier" : "combo"},
        {"keyCode", int(keyCode)},
        {"modifiers", modifierNumber(modifiers)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Checks form only; whether the key may serve as a talk key is decided by
// HotkeyCapture::recordable().
std::optional<Hotkey> Hotkey::fromJson(const QByteArray& json) {
    const auto document = QJsonDocument::fromJson(json);
    // Text that fails to parse gives a null document, so this covers it as well.
    if (!document.isObject())
        return std::nullopt;
    const auto object = document.object();
    const auto kindName = object.value("kind").toString();
    if (kindName != "modifier" && kindName != "combo")
        return std::nullopt;
    const auto keyCode = wholeNumber<std::uint16_t>(object.value("keyCode"));
    const auto modifiers = wholeNumber<std::uint64_t>(object.value("modifiers"));
    if (!keyCode || !modifiers)
        return std::nullopt;
    return Hotkey{kindName == "modifier" ? Kind::modifier : Kind::combo, *keyCode, *modifiers};
}

// Mixes the same three fields that equality compares, so equal keys hash alike.
std::size_t qHash(const Hotkey& hotkey, std::size_t seed) noexcept {
    return qHashMulti(seed, int(hotkey.kind), hotkey.keyCode, quint64(hotkey.modifiers));
}
