#pragma once

#include "Platform/Accessibility.h"
#include "Runtime/Visibility.h"

namespace Platform::Linux {

// Accessibility through AT-SPI2. Trust is the accessibility bus answering. Menus are shaped as
// the product expects of a menu bar: a system menu first (none here, so an empty one), then
// one title per menu with the menu below it. A menu item's shortcut comes from its key binding,
// with Ctrl in the place of Command. An application that exposes nothing answers as one that
// supports no attribute.
//
// Other applications are untrusted: each read is one job on the library's thread, every call in
// it bounded by the element's messaging time-out and the whole job by a budget of its own, and
// its caller waits no longer than that; a read that runs past it is abandoned, and answers as
// timed out. Nothing is asked that costs the application work that grows with what it holds,
// since our deadline does not stop its work: "AXChildren" counts first and lists the first few
// hundred children at most, none of an object that manages its descendants (a sheet's cells);
// searches walk the tree within those bounds and never ask the bus's own search, which the
// application runs through every cell; a text is read whole only when it is short, else near its
// caret ("AXValue" of a long text has no value). An application that let a call run out of time
// answers every read with as short a time-out as timed out until it answers a ping. The focused
// element is the object the bus's focus events last named in its application (its field, for a
// container; menus left out), else the first focused object in its window that takes text.
class TAVRIN_EXPORT AtspiAccessibility : public Accessibility {
public:
    bool isProcessTrusted() override;
    AccessibilityElementRef systemWide() override;
    AccessibilityElementRef application(pid_t pid) override;
    std::optional<bool> applicationsExposed() override;
    bool exposeApplications() override;
};

// A menu item's command character and command modifiers from its AT-SPI key binding
// ("mnemonic;mnemonic path;accelerator", e.g. "p;<Alt>e:p;<Primary>v"): the modifiers as the
// product counts them (0 Command alone, 1 Shift, 2 Option, 4 Control, 8 no Command).
struct MenuShortcut {
    std::optional<QString> key;
    std::optional<long> modifiers;
    bool operator==(const MenuShortcut&) const = default;
};
MenuShortcut menuShortcut(const QString& keyBinding);

// The platform's error code for the answer to an AT-SPI call: the D-Bus error's message when the
// call failed (no reply in time is the platform's time-out), else, for an action, whether the
// application says it did it.
int answerCode(const std::optional<QString>& dbusError, bool done = true);

// Whether the session bus has an accessibility bus to hand out: the trust of this desktop.
bool accessibilityBusAnswers();

} // namespace Platform::Linux
