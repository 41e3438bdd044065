#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <variant>

namespace Platform {

// The Accessibility service's error codes, as the platform numbers them.
namespace AccessibilityError {
inline constexpr int success = 0;
inline constexpr int failure = -25200;
inline constexpr int illegalArgument = -25201;
inline constexpr int invalidUIElement = -25202;
inline constexpr int cannotComplete = -25204; // the application did not answer in time
inline constexpr int attributeUnsupported = -25205;
inline constexpr int actionUnsupported = -25206;
inline constexpr int notImplemented = -25208;
inline constexpr int apiDisabled = -25211;
inline constexpr int noValue = -25212;
} // namespace AccessibilityError

// The attribute and action names the product asks for.
namespace AccessibilityAttribute {
inline constexpr const char* focusedApplication = "AXFocusedApplication";
inline constexpr const char* focusedUIElement = "AXFocusedUIElement";
inline constexpr const char* focusedWindow = "AXFocusedWindow";
inline constexpr const char* window = "AXWindow";
inline constexpr const char* title = "AXTitle";
inline constexpr const char* role = "AXRole";
inline constexpr const char* description = "AXDescription";
inline constexpr const char* value = "AXValue";
inline constexpr const char* selectedTextRange = "AXSelectedTextRange";
inline constexpr const char* numberOfCharacters = "AXNumberOfCharacters";
// Whether a field completes what is typed in it (a browser's address bar).
inline constexpr const char* autocompletes = "AXAutocompletes";
inline constexpr const char* stringForRange = "AXStringForRange"; // parameterised
inline constexpr const char* menuBar = "AXMenuBar";
inline constexpr const char* children = "AXChildren";
inline constexpr const char* menuItemCmdChar = "AXMenuItemCmdChar";
inline constexpr const char* menuItemCmdModifiers = "AXMenuItemCmdModifiers";
inline constexpr const char* enabled = "AXEnabled";
inline constexpr const char* press = "AXPress"; // an action
inline constexpr const char* focused = "AXFocused";
inline constexpr const char* position = "AXPosition";
// Application attributes that make an application expose its whole tree.
inline constexpr const char* manualAccessibility = "AXManualAccessibility";
inline constexpr const char* enhancedUserInterface = "AXEnhancedUserInterface";
} // namespace AccessibilityAttribute

// A range of text in UTF-16 units.
struct AccessibilityRange {
    long location = 0;
    long length = 0;
    bool operator==(const AccessibilityRange&) const = default;
};

// A point on the screen, y growing downwards.
struct AccessibilityPoint {
    double x = 0;
    double y = 0;
    bool operator==(const AccessibilityPoint&) const = default;
};

class AccessibilityElement;
using AccessibilityElementRef = std::shared_ptr<AccessibilityElement>;

// An attribute's value: nothing, a string, a number, a Boolean, a range, an element, a list of
// elements or a point.
using AccessibilityValue =
    std::variant<std::monostate, QString, double, bool, AccessibilityRange, AccessibilityElementRef,
                 QList<AccessibilityElementRef>, AccessibilityPoint>;

// What a read answers: an error code (AccessibilityError::success when it worked) and the value.
struct AccessibilityResult {
    int error = AccessibilityError::success;
    AccessibilityValue value;

    bool ok() const { return error == AccessibilityError::success; }
    template <class T> std::optional<T> as() const {
        if (const T* held = std::get_if<T>(&value))
            return *held;
        return std::nullopt;
    }
};

// One element of an application's accessible tree (the system-wide element, an application, a
// window, a menu, a field...). Every call is a message to the application that owns it and can
// time out.
class AccessibilityElement {
public:
    virtual ~AccessibilityElement() = default;

    virtual AccessibilityResult copyAttributeValue(const QString& attribute) = 0;
    virtual AccessibilityResult
    copyParameterizedAttributeValue(const QString& attribute,
                                    const AccessibilityValue& parameter) = 0;
    virtual QStringList copyActionNames() = 0;
    virtual int performAction(const QString& action) = 0;
    // The longest wait for this element's answers, in seconds; 0 restores the system default.
    // Set on the system-wide element it is the default of every element.
    virtual int setMessagingTimeout(float seconds) = 0;
    // The process that owns the element, into `pid`; answers an error code when it cannot be
    // told.
    virtual int getPid(pid_t& pid) = 0;
    // Sets a settable attribute; answers an error code. Most attributes cannot be set.
    virtual int setAttributeValue(const QString& /*attribute*/,
                                  const AccessibilityValue& /*value*/) {
        return AccessibilityError::attributeUnsupported;
    }
    // Whether `other` stands for the same interface element (two references to one element
    // may be different objects).
    virtual bool isEqual(const AccessibilityElement& other) const { return this == &other; }
};

// Element equality: both absent, or both the same interface element.
bool sameElement(const AccessibilityElementRef& a, const AccessibilityElementRef& b);

// The Accessibility service: trust, and the entry points into the accessible trees.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether this process may read and drive other applications' interfaces.
    virtual bool isProcessTrusted() = 0;
    virtual AccessibilityElementRef systemWide() = 0;
    virtual AccessibilityElementRef application(pid_t pid) = 0;
    // Whether the system asks every application to expose its interface to assistive
    // technologies (on Linux the accessibility bus's "IsEnabled", which browsers and Electron
    // applications read as they start); nothing when the system does not say.
    virtual std::optional<bool> applicationsExposed() = 0;
    // Asks the system to have every application expose its interface; whether it took the
    // request.
    virtual bool exposeApplications() = 0;
};

Accessibility& accessibility();
void setAccessibility(std::unique_ptr<Accessibility> replacement);

} // namespace Platform
