#include "Settings/LookRows.h"

#include "Settings/Preferences.h"
#include "Usage.h"

namespace {

QString capitalised(const QString& name) {
    return name.left(1).toUpper() + name.mid(1);
}

struct Named {
    QString stored;
    QString title;
};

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

Named named(TavrinFlavor flavor) {
    return flavor == TavrinFlavor::toasted ? Named{"toasted", "Toasted"} : Named{"white", "Plain"};
}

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
    choice.apply = [shape, name](Preferences& prefs) {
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
    choice.selected = context.worn.material() == finish;
    choice.enabled = applicable;
    choice.pointable = applicable;
    choice.opacity = applicable ? 1 : 0.45;
    choice.apply = [finish, name](Preferences& prefs) {
        prefs.setPillFinish(finish);
        return name.title;
    };
    return choice;
}

LookChoice flavorChoice(TavrinFlavor flavor, const LookContext& context) {
    const Named name = named(flavor);
    const bool blocked = flavor == TavrinFlavor::toasted && context.worn.color == PillColor::galaxy;
    PillLook look = context.worn;
    look.marshmallow = flavor;
    LookChoice choice;
    choice.tryOn = {
        "marshmallow." + name.stored, name.title, look, std::nullopt, std::nullopt, std::nullopt};
    choice.selected = !blocked && context.prefs.marshmallow() == flavor;
    choice.enabled = !blocked;
    choice.opacity = blocked ? 0.35 : 1;
    if (blocked)
        choice.help = "Galaxy can't be toasted. Pick another color first.";
    choice.apply = [flavor, name](Preferences& prefs) {
        prefs.setMarshmallow(flavor);
        return name.title;
    };
    return choice;
}

} // namespace

bool LookContext::hasColor() const {
    return worn.color != PillColor::glass && worn.color != PillColor::off;
}

namespace LookRows {

LookRow shape(const LookContext& context) {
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
    if (!isAllowed(PillFinish::marshmallow, context.prefs.faceShape()))
        row.note = "Marshmallow is only for the Tavrin shape";
    return row;
}

std::optional<LookRow> flavor(const LookContext& context) {
    if (context.worn.material() != PillFinish::marshmallow || !TavrinFlavors::toastedShips)
        return std::nullopt;
    LookRow row{"Cooked", {}, std::nullopt};
    for (TavrinFlavor flavor : {TavrinFlavor::white, TavrinFlavor::toasted})
        row.choices.push_back(flavorChoice(flavor, context));
    return row;
}

bool showsTint(const LookContext& context) {
    return context.worn.material() == PillFinish::glass && context.hasColor();
}

void enter(const LookChoice& choice, PillPaneModel& pane) {
    if (choice.pointable)
        pane.enter(choice.tryOn);
}

void leave(const LookChoice& choice, PillPaneModel& pane) {
    if (choice.pointable)
        pane.leave(choice.tryOn);
}

void click(const LookChoice& choice, PillPaneModel& pane, Preferences& prefs) {
    if (!choice.enabled)
        return;
    if (choice.locked()) {
        // The note tells the distance only; what to try stays with the pointer.
        TryOn note = choice.tryOn;
        note.moment.reset();
        note.hint.reset();
        pane.clickLocked(note);
        return;
    }
    pane.confirm(choice.apply(prefs));
}

} // namespace LookRows
