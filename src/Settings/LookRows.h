#pragma once

#include "Settings/PillPaneModel.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Preferences;
class Usage;

// One choice of a Look tab row, as the row's control draws it and as a click treats it.
struct LookChoice {
    // Tried on under the pointer; carries the lock while the choice is not earned.
    TryOn tryOn;
    bool selected = false;
    // Not applicable to the rest of the look: dimmed, ignores clicks.
    bool enabled = true;
    // Whether pointing at it tries it on.
    bool pointable = true;
    double opacity = 1;
    QString help;
    // Writes the choice and gives its confirmation; `mix` is a Ctrl-click.
    std::function<QString(Preferences&, bool mix)> apply;

    bool locked() const { return tryOn.lock.has_value(); }
};

struct LookRow {
    QString label;
    std::vector<LookChoice> choices;
    std::optional<QString> note;
};

// What the rows are drawn from: the stored settings, the rewards, and the look in force.
struct LookContext {
    const Preferences& prefs;
    const Usage& usage;
    PillLook worn;

    bool hasColor() const;
};

namespace LookRows {

LookRow shape(const LookContext& context);
LookRow material(const LookContext& context);
// Shown only for a marshmallow look while toasted marshmallows are offered.
std::optional<LookRow> flavor(const LookContext& context);
// The flavour row as it would stand, whether the look offers it or not.
LookRow flavorChoices(const LookContext& context);
LookRow color(const LookContext& context);
LookRow inside(const LookContext& context);
// The face styles, then the "In color" checkbox as the last choice.
LookRow face(const LookContext& context);
// Shown only while the cool face is worn.
std::optional<LookRow> glasses(const LookContext& context);
// The glasses row as it would stand, whether the look offers it or not.
LookRow glassesChoices(const LookContext& context);
// One tile per thinking style; pointing plays the thinking moment on the stage.
LookRow thinking(const LookContext& context);
LookRow size(const LookContext& context);
// "Status text in the pill", then "Color the thinking dots".
LookRow options(const LookContext& context);
// The reset button: out of use while the default look is worn.
LookChoice reset(const LookContext& context);
// The glass-tint slider shows for a coloured glass look.
bool showsTint(const LookContext& context);

// The pointer entered or left a choice.
void enter(const LookChoice& choice, PillPaneModel& pane);
void leave(const LookChoice& choice, PillPaneModel& pane);
// A click: a locked choice tells its distance, an earned one is worn and confirmed. Whether it
// was worn.
bool click(const LookChoice& choice, PillPaneModel& pane, Preferences& prefs, bool mix = false);

} // namespace LookRows
