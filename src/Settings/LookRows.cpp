/*
 * Builds the Look tab's rows as plain data and carries out what the pointer does to them. A choice
 * pairs the look to try on, mostly a copy of the worn one with a single change, with a closure
 * that writes the setting. The closures hold copies of what they need and are handed the
 * Preferences, so they can outlive the context. What they captured is the state at the time of
 * building, so rows have to be built again after a setting changes. Pointing goes through enter
 * and leave, a click through click.
 */
#include "Settings/LookRows.h"

#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Settings/LookReset.h"

namespace {

// Works for any enum that has a rawValue overload giving a string view. The length is passed along
// because a string view need not end in a null character.
QString storedName(auto value) {
    const std::string_view raw = rawValue(value);
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

struct Named {
    QString stored;
    QString title;
};

// The switch has no default, so a compiler can warn when a new shape is left out; the empty pair
// after it only serves values outside the listed ones. The finishes below are handled the same
// way.
Named named(FaceShape shape) {
    switch (shape) {
    case FaceShape::tavrin:
        return {"tavrin", "Tavrin"};
    case FaceShape::pill:
        return {"pill", "Pill"};
    case FaceShape::circle:
        return {"circle", "Circle"};
    }
    return {};
}

Named named(PillFinish finish) {
    switch (finish) {
    case PillFinish::glass:
        return {"glass", "Glass"};
    case PillFinish::solid:
        return {"solid", "Solid"};
    case PillFinish::marshmallow:
        return {"marshmallow", "Marshmallow"};
    }
    return {};
}

Named named(MarshmallowFlavor flavor) {
    return flavor == MarshmallowFlavor::toasted ? Named{"toasted", "Toasted"}
                                                : Named{"white", "Plain"};
}

// Asks about the solid finish even while another is worn, so the question goes to a copy of the
// look with that finish set. The flat case is tested first and wins over the Tavrin text.
QString solidHint(const LookContext& context) {
    PillLook solid = context.worn;
    solid.finish = PillFinish::solid;
    if (solid.flatSolid())
        return "Flat and simple, like the app icon. White, or your pastel.";
    if (context.prefs.faceShape() == FaceShape::tavrin)
        return "Deep space, with star-colored dots.";
    return "A dark pill that glows in your color.";
}

QString finishHint(PillFinish finish, const LookContext& context) {
    switch (finish) {
    case PillFinish::glass:
        return "Your desktop shows through, tinted with your color.";
    case PillFinish::marshmallow:
        return "Soft and matte, like a real marshmallow. Made for Tavrin.";
    case PillFinish::solid:
        return solidHint(context);
    }
    return {};
}

// All three shapes share one `enabled`, decided by the row. The try-on drops effects the new shape
// does not allow, so pointing at a shape does not promise a mix it cannot hold.
LookChoice shapeChoice(FaceShape shape, const LookContext& context, bool enabled) {
    const Named name = named(shape);
    PillLook look = context.worn;
    look.faceShape = shape;
    look.keepAllowedEffects();
    LookChoice choice;
    choice.tryOn = {"shape." + name.stored, name.title,   look,
                    std::nullopt,           std::nullopt, std::nullopt};
    choice.selected = context.prefs.faceShape() == shape;
    choice.enabled = enabled;
    choice.pointable = enabled;
    choice.opacity = enabled ? 1 : 0.45;
    choice.apply = [shape, name](Preferences& prefs, bool) {
        // Has to be read before the shape is written, since that write may replace the finish. The
        // finish named in the message is read afterwards for the same reason.
        const bool wasMarshmallow = prefs.pillFinish() == PillFinish::marshmallow;
        prefs.setFaceShape(shape);
        QString text = "Shape: " + name.title;
        // The shape's change moves a marshmallow finish to one the new shape allows.
        if (wasMarshmallow && shape != FaceShape::tavrin)
            text += ", Material: " + named(prefs.pillFinish()).title;
        return text;
    };
    return choice;
}

// Whether a finish applies and whether it is earned are separate questions. One that the stored
// shape rules out is dimmed and cannot be pointed at or clicked, so its lock is not announced
// either.
LookChoice finishChoice(PillFinish finish, const LookContext& context) {
    const Named name = named(finish);
    const bool applicable = isAllowed(finish, context.prefs.faceShape());
    PillLook look = context.worn;
    look.finish = finish;
    std::optional<Milestone> lock;
    if (!context.usage.isUnlocked(finish))
        lock = context.usage.milestone(finish);
    LookChoice choice;
    choice.tryOn = {"finish." + name.stored,    name.title, look, lock, std::nullopt,
                    finishHint(finish, context)};
    // Compares with the material in force on the worn look, not with the stored finish.
    choice.selected = context.worn.material() == finish;
    choice.enabled = applicable;
    choice.pointable = applicable;
    choice.opacity = applicable ? 1 : 0.45;
    choice.apply = [finish, name](Preferences& prefs, bool) {
        prefs.setPillFinish(finish);
        return name.title;
    };
    return choice;
}

// Toasted and galaxy exclude each other: this blocks toasted while galaxy is worn, and colorChoice
// blocks galaxy while a toasted marshmallow is worn. The two tests belong together and should
// change together.
LookChoice flavorChoice(MarshmallowFlavor flavor, const LookContext& context) {
    const Named name = named(flavor);
    const bool blocked =
        flavor == MarshmallowFlavor::toasted && context.worn.color == PillColor::galaxy;
    PillLook look = context.worn;
    look.marshmallow = flavor;
    LookChoice choice;
    choice.tryOn = {
        "marshmallow." + name.stored, name.title, look, std::nullopt, std::nullopt, std::nullopt};
    // A blocked flavour is not marked as chosen even when it is the stored one. It stays
    // pointable, so it can still be tried on, but a click does nothing.
    choice.selected = !blocked && context.prefs.marshmallow() == flavor;
    choice.enabled = !blocked;
    choice.opacity = blocked ? 0.35 : 1;
    if (blocked)
        choice.help = "Galaxy can't be toasted. Pick another color first.";
    choice.apply = [flavor, name](Preferences& prefs, bool) {
        prefs.setMarshmallow(flavor);
        return name.title;
    };
    return choice;
}

struct InsideEffect {
    PillEffect effect;
    QString description;
};

// The order here is the order of the choices in the row, after Nothing. The list is built on the
// first call and shared from then on.
const std::vector<InsideEffect>& insideEffects() {
    static const std::vector<InsideEffect> effects = {
        {PillEffect::face, "A little face that talks with you, in five styles"},
        {PillEffect::equalizer, "Bars bounce with your voice"},
        {PillEffect::core, "Color glows in the middle"},
        {PillEffect::comet, "A light races around the rim"},
        {PillEffect::gradient, "Two colors behind the pill, shown as it grows"},
        {PillEffect::pixels, "A cloud of pixels that grows as you speak"},
    };
    return effects;
}

// Finds the milestone for an effect by walking the whole ladder and taking the first rung that
// names it. An effect that is already unlocked, or that no rung names, gets no lock.
std::optional<Milestone> effectLock(PillEffect effect, const Usage& usage) {
    if (usage.isUnlocked(effect))
        return std::nullopt;
    for (const Milestone& rung : Milestone::all())
        if (rung.effect == effect)
            return rung;
    return std::nullopt;
}

// Adds an effect to the stored mix, or takes it out of what is worn. Only one ring-less
// effect fits beside the rings.
void toggle(Preferences& prefs, const PillEffects& worn, PillEffect effect, bool on) {
    // Switching off stores the worn mix less this effect, which replaces the stored mix as a
    // whole. Switching on starts from the stored mix instead, so effects that are stored but not
    // worn are kept.
    if (!on) {
        PillEffects kept = worn;
        kept.erase(effect);
        prefs.setPillEffects(kept);
        return;
    }
    PillEffects mix = prefs.pillEffects();
    if (ringlessEffects().contains(effect)) {
        // The old ringless effects go out before the new one is inserted; the other way round, the
        // new one would be erased along with them.
        std::erase_if(mix, [](PillEffect e) { return ringlessEffects().contains(e); });
        prefs.setPillEffects(mix);
    }
    mix.insert(effect);
    prefs.setPillEffects(mix);
}

LookChoice nothingInside(const LookContext& context) {
    PillLook look = context.worn;
    look.effects.clear();
    LookChoice choice;
    choice.tryOn = {"inside.none", "Nothing", look, std::nullopt, std::nullopt, std::nullopt};
    choice.selected = context.worn.effects.empty();
    choice.help = "Just the pill and its glow";
    choice.apply = [](Preferences& prefs, bool) {
        prefs.setPillEffects({});
        return QStringLiteral("Nothing inside");
    };
    return choice;
}

// Shows the effect alone on the stage, even when several are worn, because that is what a plain
// click gives. An effect the shape rules out is dimmed and ignores clicks but can still be pointed
// at.
LookChoice insideChoice(const InsideEffect& inside, const LookContext& context) {
    const PillEffect effect = inside.effect;
    const QString title = capitalised(rawValue(effect));
    const bool stacking = context.usage.has(Milestone::Perk::stacking);
    const bool allowed = isAllowed(effect, context.prefs.faceShape());
    PillLook look = context.worn;
    look.effects = {effect};
    // Can leave the set empty, when the worn shape does not allow this effect.
    look.keepAllowedEffects();
    LookChoice choice;
    choice.tryOn = {"inside." + title.toLower(),
                    title,
                    look,
                    effectLock(effect, context.usage),
                    std::nullopt,
                    inside.description + (stacking ? ". Ctrl-click to mix." : ".")};
    const bool selected = context.worn.effects.contains(effect);
    choice.selected = selected;
    choice.enabled = allowed;
    choice.opacity = allowed ? 1 : 0.35;
    choice.help =
        allowed ? inside.description
                : "Tavrin holds a face or nothing. Pick the Pill or Circle shape for this one.";
    // Copied out so that the closure keeps the worn mix itself and not the context it came from.
    const PillEffects worn = context.worn.effects;
    choice.apply = [=](Preferences& prefs, bool mix) {
        // Ctrl-click mixes only with the stacking perk; without it the click counts as a plain one
        // and replaces the whole mix. The direction comes from `selected` as captured: a worn
        // effect is taken out, another is added.
        if (mix && stacking) {
            toggle(prefs, worn, effect, !selected);
            return title + (selected ? " off" : " on");
        }
        prefs.setPillEffects({effect});
        return "Inside: " + title;
    };
    return choice;
}

LookChoice colorChoice(PillColor color, const LookContext& context) {
    // The leading :: is needed because the local `title` already hides the function of the same
    // name within its own initialiser.
    const QString title = color == PillColor::off ? QStringLiteral("No color") : ::title(color);
    const bool blocked = color == PillColor::galaxy &&
                         context.worn.material() == PillFinish::marshmallow &&
                         context.prefs.marshmallow() == MarshmallowFlavor::toasted;
    PillLook look = context.worn;
    look.color = color;
    std::optional<Milestone> lock;
    if (!context.usage.isUnlocked(color))
        lock = context.usage.milestone(color);
    LookChoice choice;
    choice.tryOn = {"color." + storedName(color), title, look, lock, std::nullopt, std::nullopt};
    // The row has no choice for glass, so No color stands for both colourless values and is marked
    // when either is worn. The others need an exact match.
    choice.selected = color == PillColor::off ? !context.hasColor() : context.worn.color == color;
    choice.enabled = !blocked;
    choice.opacity = blocked ? 0.35 : 1;
    if (blocked)
        choice.help = "Galaxy can't be toasted. Pick Plain first.";
    choice.apply = [color, title](Preferences& prefs, bool) {
        prefs.setPillColor(color);
        return color == PillColor::off ? title : "Color: " + title;
    };
    return choice;
}

// `faceOn` tells whether the worn effects include the face. Without it the styles are dimmed, none
// is marked as chosen, and no lock is shown, since the help text then explains what to do first.
LookChoice faceChoice(FaceStyle style, const LookContext& context, bool faceOn) {
    const QString title = capitalised(rawValue(style));
    PillLook look = context.worn;
    look.face = style;
    std::optional<Milestone> lock;
    if (faceOn && !context.usage.isUnlocked(style))
        lock = context.usage.milestone(style);
    LookChoice choice;
    choice.tryOn = {
        "face." + storedName(style), title + " face", look, lock, std::nullopt, std::nullopt};
    choice.selected = faceOn && context.worn.face == style;
    choice.enabled = faceOn;
    choice.pointable = faceOn;
    choice.opacity = faceOn ? 1 : 0.4;
    choice.help = faceOn ? title : QStringLiteral("Pick Face under Inside to use these");
    choice.apply = [style, title](Preferences& prefs, bool) {
        prefs.setFaceStyle(style);
        return "Face: " + title;
    };
    return choice;
}

// The title names what a click would bring, not what is there: with a coloured face stored, it
// reads White face.
LookChoice faceColoredChoice(const LookContext& context, bool faceOn) {
    const bool colored = context.prefs.faceColored();
    const bool light = context.worn.lightBody();
    PillLook look = context.worn;
    look.faceColored = !look.faceColored;
    LookChoice choice;
    choice.tryOn = {"face.colored", colored ? "White face" : "Colored face",
                    look,           std::nullopt,
                    std::nullopt,   std::nullopt};
    choice.selected = colored;
    choice.enabled = faceOn && context.hasColor() && !light;
    // Leaves out the light-body test that `enabled` has, so on a light body the checkbox can be
    // pointed at but not clicked.
    choice.pointable = faceOn && context.hasColor();
    choice.opacity = faceOn ? 1 : 0.4;
    // The first reason that holds is the one shown: a missing face comes before a light body, and
    // a light body before a missing colour.
    if (!faceOn)
        choice.help = "Pick Face under Inside to use these";
    else if (light)
        choice.help = "A light Tavrin keeps a dark face so it can be seen";
    else if (context.hasColor())
        choice.help = "The face wears your color instead of white";
    else
        choice.help = "Pick a color to use this";
    // The checkbox writes straight through and confirms nothing.
    choice.apply = [colored](Preferences& prefs, bool) {
        // Writes the opposite of the value captured when the row was built, so applying the same
        // choice twice stores the same value twice and does not switch back. The empty text makes
        // click skip the confirmation.
        prefs.setFaceColored(!colored);
        return QString();
    };
    return choice;
}

// The try-on carries the thinking moment as well as the look, because the style would not be seen
// in a moment without thinking.
LookChoice thinkingChoice(ThinkingStyle style, const LookContext& context) {
    const QString title = capitalised(rawValue(style));
    PillLook look = context.worn;
    look.thinking = style;
    std::optional<Milestone> lock;
    if (!context.usage.isUnlocked(style))
        lock = context.usage.milestone(style);
    LookChoice choice;
    choice.tryOn = {"thinking." + storedName(style),    title,       look, lock,
                    StageMoment{StageMoment::thinking}, std::nullopt};
    choice.selected = context.prefs.thinkingStyle() == style;
    choice.help = title;
    choice.apply = [style, title](Preferences& prefs, bool) {
        prefs.setThinkingStyle(style);
        return "Thinking animation: " + title;
    };
    return choice;
}

LookChoice sizeChoice(PillSize size, const LookContext& context) {
    const QString title = capitalised(rawValue(size));
    PillLook look = context.worn;
    look.size = size;
    LookChoice choice;
    choice.tryOn = {"size." + storedName(size),
                    title + " size",
                    look,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt};
    choice.selected = context.prefs.pillSize() == size;
    choice.apply = [size, title](Preferences& prefs, bool) {
        prefs.setPillSize(size);
        return "Size: " + title;
    };
    return choice;
}

// Works like the other checkboxes: the try-on flips the worn value and is named after the result,
// while the write flips the stored value captured here.
LookChoice statusTextChoice(const LookContext& context) {
    const bool on = context.prefs.hudShowsText();
    PillLook look = context.worn;
    look.showsText = !look.showsText;
    LookChoice choice;
    choice.tryOn = {
        "text", on ? "Without text" : "With text", look, std::nullopt, std::nullopt, std::nullopt};
    choice.selected = on;
    choice.help = "“Listening”, “Writing…” and hints. Off: just the pill.";
    choice.apply = [on](Preferences& prefs, bool) {
        prefs.setHudShowsText(!on);
        return QString();
    };
    return choice;
}

LookChoice colorfulDotsChoice(const LookContext& context) {
    const bool on = context.prefs.colorfulDots();
    const bool colored = context.hasColor();
    PillLook look = context.worn;
    look.colorfulDots = !look.colorfulDots;
    LookChoice choice;
    choice.tryOn = {"dots",       on ? "Grey dots" : "Colored dots",  look,
                    std::nullopt, StageMoment{StageMoment::thinking}, std::nullopt};
    // Without a colour the dots have nothing to take on; the stored choice waits for one.
    choice.selected = colored && on;
    // While no colour is worn the choice can be neither clicked nor pointed at, which leaves the
    // stored setting as it was although the box looks unchecked.
    choice.enabled = colored;
    choice.pointable = colored;
    choice.help =
        colored ? "Off: the dots fade to grey as they reach the orb." : "Pick a color to use this.";
    choice.apply = [on](Preferences& prefs, bool) {
        prefs.setColorfulDots(!on);
        return QString();
    };
    return choice;
}

} // namespace

// Glass and off both count as having no colour. This looks at the worn colour, which the choices
// and the tint slider rely on.
bool LookContext::hasColor() const {
    return worn.color != PillColor::glass && worn.color != PillColor::off;
}

namespace LookRows {

LookRow shape(const LookContext& context) {
    // Status text needs the pill shape, so while it is on the whole row is out of use and a note
    // says why.
    const bool enabled = !context.prefs.hudShowsText();
    LookRow row{"Shape", {}, std::nullopt};
    for (FaceShape shape : {FaceShape::tavrin, FaceShape::pill, FaceShape::circle})
        row.choices.push_back(shapeChoice(shape, context, enabled));
    if (!enabled)
        row.note = "Status text keeps it a pill";
    return row;
}

LookRow material(const LookContext& context) {
    LookRow row{"Material", {}, std::nullopt};
    for (PillFinish finish : {PillFinish::glass, PillFinish::solid, PillFinish::marshmallow})
        row.choices.push_back(finishChoice(finish, context));
    // The same test of the stored shape as in finishChoice, so the note appears exactly when the
    // marshmallow choice is dimmed.
    if (!isAllowed(PillFinish::marshmallow, context.prefs.faceShape()))
        row.note = "Marshmallow is only for the Tavrin shape";
    return row;
}

std::optional<LookRow> flavor(const LookContext& context) {
    // Goes by the worn material, so a marshmallow finish that is stored but not in force does not
    // bring up the row.
    if (context.worn.material() != PillFinish::marshmallow || !MarshmallowFlavors::toastedShips)
        return std::nullopt;
    return flavorChoices(context);
}

LookRow flavorChoices(const LookContext& context) {
    LookRow row{"Cooked", {}, std::nullopt};
    for (MarshmallowFlavor flavor : {MarshmallowFlavor::white, MarshmallowFlavor::toasted})
        row.choices.push_back(flavorChoice(flavor, context));
    return row;
}

LookRow color(const LookContext& context) {
    LookRow row{"Color", {}, std::nullopt};
    using enum PillColor;
    // Glass is left out on purpose of the list: the off choice covers it, as colorChoice marks it
    // for either value.
    for (PillColor color : {off, mint, sky, blush, peach, galaxy})
        row.choices.push_back(colorChoice(color, context));
    return row;
}

LookRow face(const LookContext& context) {
    // Read once from the worn effects and handed to every choice, so the styles and the checkbox
    // go in and out of use together.
    const bool faceOn = context.worn.effects.contains(PillEffect::face);
    LookRow row{"Face", {}, std::nullopt};
    using enum FaceStyle;
    for (FaceStyle style : {classic, happy, cat, robot, cool})
        row.choices.push_back(faceChoice(style, context, faceOn));
    row.choices.push_back(faceColoredChoice(context, faceOn));
    return row;
}

std::optional<LookRow> glasses(const LookContext& context) {
    // Both tests are needed: the cool style can stay set while the face effect itself is not worn.
    if (!context.worn.effects.contains(PillEffect::face) || context.worn.face != FaceStyle::cool)
        return std::nullopt;
    return glassesChoices(context);
}

LookRow glassesChoices(const LookContext& context) {
    LookRow row{"Glasses", {}, std::nullopt};
    for (GlassesStyle style : {GlassesStyle::visor, GlassesStyle::retro}) {
        const QString title = ::title(style);
        LookChoice choice;
        // Carries the worn look unchanged, which does no harm because the choice is not pointable
        // and enter never passes it to the pane. A click still stores the style.
        choice.tryOn = {"glasses." + title.toLower(),
                        title,
                        context.worn,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt};
        choice.selected = context.prefs.glassesStyle() == style;
        // The glasses are judged on the small faces, not on the stage.
        choice.pointable = false;
        choice.apply = [style, title](Preferences& prefs, bool) {
            prefs.setGlassesStyle(style);
            return "Glasses: " + title;
        };
        row.choices.push_back(choice);
    }
    return row;
}

LookRow inside(const LookContext& context) {
    LookRow row{"Inside", {nothingInside(context)}, std::nullopt};
    for (const InsideEffect& inside : insideEffects())
        row.choices.push_back(insideChoice(inside, context));
    return row;
}

LookRow thinking(const LookContext& context) {
    LookRow row{"", {}, std::nullopt};
    using enum ThinkingStyle;
    for (ThinkingStyle style : {web, ring, orbits, wave, ribbon})
        row.choices.push_back(thinkingChoice(style, context));
    return row;
}

LookRow size(const LookContext& context) {
    LookRow row{"Size", {}, std::nullopt};
    for (PillSize size : {PillSize::small, PillSize::medium, PillSize::large})
        row.choices.push_back(sizeChoice(size, context));
    return row;
}

LookRow options(const LookContext& context) {
    return {"Options", {statusTextChoice(context), colorfulDotsChoice(context)}, std::nullopt};
}

// Once the default look is worn, the button can be neither clicked nor pointed at. Its try-on
// shows the complete default look, not a change to the worn one.
LookChoice reset(const LookContext& context) {
    const bool isDefault = LookReset::isDefault(context.prefs, context.worn);
    LookChoice choice;
    choice.tryOn = {"reset",      "the default look", LookReset::defaultLook(),
                    std::nullopt, std::nullopt,       std::nullopt};
    choice.enabled = !isDefault;
    choice.pointable = !isDefault;
    choice.apply = [](Preferences& prefs, bool) {
        LookReset::write(prefs);
        return QStringLiteral("Back to the default look");
    };
    return choice;
}

// Tint needs both a glass body and a colour: with either missing there is nothing for the slider
// to change.
bool showsTint(const LookContext& context) {
    return context.worn.material() == PillFinish::glass && context.hasColor();
}

// Uses the same test as leave, so a choice that never reached the pane does not send it a leave
// either. A locked choice is passed on too, with its lock in the try-on.
void enter(const LookChoice& choice, PillPaneModel& pane) {
    if (choice.pointable)
        pane.enter(choice.tryOn);
}

void leave(const LookChoice& choice, PillPaneModel& pane) {
    if (choice.pointable)
        pane.leave(choice.tryOn);
}

// The order of the tests matters: a disabled choice stays silent even when it is also locked, and
// a locked one never reaches apply. `mix` is handed to apply, where only the inside effects make
// use of it.
bool click(const LookChoice& choice, PillPaneModel& pane, Preferences& prefs, bool mix) {
    if (!choice.enabled)
        return false;
    if (choice.locked()) {
        // The note tells the distance only; what to try stays with the pointer.
        TryOn note = choice.tryOn;
        note.moment.reset();
        note.hint.reset();
        pane.clickLocked(note);
        return false;
    }
    const QString confirmation = choice.apply(prefs, mix);
    // An empty confirmation is how the checkboxes ask for silence. The result is still true, since
    // the setting was written.
    if (!confirmation.isEmpty())
        pane.confirm(confirmation);
    return true;
}

} // namespace LookRows
