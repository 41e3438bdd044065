#pragma once

#include "Model/PillStyle.h"

class Preferences;

// The one default look: what a fresh install wears and what the reset brings back.
namespace LookReset {

// The look the reset's try-on shows.
PillLook defaultLook();
// Writes every setting of the default look, one by one.
void write(Preferences& prefs);
// Whether a reset would change nothing the pill shows: `worn` is the look in force.
bool isDefault(const Preferences& prefs, const PillLook& worn);

} // namespace LookReset
