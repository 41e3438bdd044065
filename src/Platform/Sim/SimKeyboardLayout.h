#pragma once

#include "Platform/KeyboardLayout.h"

#include <map>

namespace Platform::Sim {

// A U.S. layout; a test may give keys other characters, as a switch of layout would.
class SimKeyboardLayout : public KeyboardLayout {
public:
    std::map<std::uint16_t, QString> overrides;

    QString displayCharacters(std::uint16_t keyCode) override {
        const auto key = overrides.find(keyCode);
        return key != overrides.end() ? key->second : usLayoutCharacters(keyCode);
    }
};

} // namespace Platform::Sim
