#pragma once

#include "Platform/Accessibility.h"
#include "Runtime/Visibility.h"

#include <QMap>
#include <functional>
#include <map>
#include <vector>

namespace Platform::Sim {

// An element of the simulated accessible tree. Tests fill its attributes and actions; every
// message costs the owning application's answer time on the simulated clock, and a message
// whose answer takes longer than the messaging time-out fails with
// AccessibilityError::cannotComplete after the time-out.
class SimAXElement : public AccessibilityElement {
public:
    // Attributes the element answers; one that is absent is unsupported.
    QMap<QString, AccessibilityResult> attributes;
    // Parameterised attributes; one that is absent is unsupported.
    QMap<QString, std::function<AccessibilityResult(const AccessibilityValue&)>> parameterized;
    // Actions and what performing each answers; `performed` lists those performed.
    QMap<QString, int> actions;
    std::function<void(const QString&)> onAction;
    std::vector<QString> performed;
    // The owning process; none reads as AccessibilityError::invalidUIElement.
    std::optional<pid_t> owner;
    // Seconds the owning application takes to answer a message.
    double answerSeconds = 0;
    // The time-outs set on this element, in order (0 means the default).
    std::vector<float> timeoutsSet;
    // The attributes read, in order.
    std::vector<QString> reads;
    // Attributes that can be set; setting one stores the value it then reads as. `onSet`
    // hears every accepted write, so a test can act as the application would.
    QStringList settable;
    std::function<void(const QString&, const AccessibilityValue&)> onSet;
    std::vector<std::pair<QString, AccessibilityValue>> writes;

    // The element whose time-out applies when this one has none (the system-wide element).
    std::weak_ptr<SimAXElement> fallback;
    // Moves the simulated clock and notes each read; set by the simulated service.
    std::function<void(double)> elapse;
    std::function<void(const SimAXElement*, const QString&)> noteRead;

    AccessibilityResult copyAttributeValue(const QString& attribute) override;
    AccessibilityResult
    copyParameterizedAttributeValue(const QString& attribute,
                                    const AccessibilityValue& parameter) override;
    QStringList copyActionNames() override;
    int performAction(const QString& action) override;
    int setMessagingTimeout(float seconds) override;
    int setAttributeValue(const QString& attribute, const AccessibilityValue& value) override;
    int getPid(pid_t& pid) override {
        if (!owner)
            return AccessibilityError::invalidUIElement;
        pid = *owner;
        return AccessibilityError::success;
    }

    void set(const QString& attribute, AccessibilityValue value) {
        attributes[attribute] = {0, value};
    }
    void fail(const QString& attribute, int error) { attributes[attribute] = {error, {}}; }
    float currentTimeout() const { return timeout; }

private:
    // Whether the application answers within the time-out; spends the time either way.
    bool answers();
    float effectiveTimeout() const;
    float timeout = 0;
};

// The simulated Accessibility service: a system-wide element and one element per application.
class TAVRIN_EXPORT SimAccessibility : public Accessibility {
public:
    // The platform's default messaging time-out.
    static constexpr float defaultTimeout = 6.0f;

    SimAccessibility();

    bool trusted = true;
    std::shared_ptr<SimAXElement> systemWideElement;
    std::map<pid_t, std::shared_ptr<SimAXElement>> applications;

    // The desktop's switch for exposing applications; nothing when it cannot be read, and a
    // request is refused while `exposeRefused` holds.
    std::optional<bool> exposed = true;
    bool exposeRefused = false;
    int exposeRequests = 0;

    bool isProcessTrusted() override { return trusted; }
    std::optional<bool> applicationsExposed() override { return exposed; }
    bool exposeApplications() override {
        ++exposeRequests;
        if (exposeRefused)
            return false;
        exposed = true;
        return true;
    }
    AccessibilityElementRef systemWide() override { return systemWideElement; }
    AccessibilityElementRef application(pid_t pid) override;

    // A new element wired to this desktop's clock and default time-out.
    std::shared_ptr<SimAXElement> make(std::optional<pid_t> owner = std::nullopt);
    // The application element of `pid`, made on first use.
    std::shared_ptr<SimAXElement> app(pid_t pid);
    // How the simulated clock moves when an application takes time to answer.
    std::function<void(double)> elapse = [](double) {
    };
    // Every attribute read on the desktop, in order: the element and the attribute.
    std::vector<std::pair<const SimAXElement*, QString>> readLog;
};

} // namespace Platform::Sim
