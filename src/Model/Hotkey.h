#pragma once

#include "Platform/KeyCodes.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// The talk key: one modifier key held alone, or a key pressed with modifiers. Key codes and
// modifier bits are the platform's virtual key codes and device-independent flag bits.
struct Hotkey {
    enum class Kind { modifier, combo };

    static constexpr std::uint64_t shift = 0x20000;
    static constexpr std::uint64_t control = 0x40000;
    static constexpr std::uint64_t option = 0x80000;
    static constexpr std::uint64_t command = 0x100000;

    Kind kind = Kind::modifier;
    std::uint16_t keyCode = Platform::KeyCode::fn;
    std::uint64_t modifiers = 0;

    // The quick choices: Fn, right Option, right Command, right Control.
    static const std::array<Hotkey, 4> modifierPresets;

    // The talk key as people read it, e.g. "Right Ctrl" or "Ctrl+Shift+Space".
    QString display() const;

    // {"kind":"modifier","keyCode":63,"modifiers":0}
    QByteArray toJson() const;
    // All three members required; a number out of range or an unknown kind gives nothing.
    static std::optional<Hotkey> fromJson(const QByteArray& json);

    bool operator==(const Hotkey&) const = default;
};

std::size_t qHash(const Hotkey& hotkey, std::size_t seed = 0) noexcept;
