/*
 * Imitates the accessibility tree of other programs, with elements whose values, actions and
 * answering time are set beforehand. Most requests first pass answers(), which charges the
 * simulated time and decides whether the element replies before its timeout; only then are the
 * element's tables consulted. SimAccessibility makes the elements, links them to the system-wide
 * one for their default timeout, and gathers their time and attribute reads.
 */
#include "Platform/Sim/SimAccessibility.h"

namespace Platform::Sim {

// A timeout of zero means none of its own: the system-wide element's applies, then the default.
// The comparison with `this` keeps an element that is its own fallback from recursing forever.
float SimAXElement::effectiveTimeout() const {
    if (timeout > 0)
        return timeout;
    if (const auto wide = fallback.lock(); wide && wide.get() != this)
        return wide->effectiveTimeout();
    return SimAccessibility::defaultTimeout;
}

bool SimAXElement::answers() {
    const double limit = effectiveTimeout();
    const bool inTime = answerSeconds <= limit;
    // A late element costs the caller the whole timeout, not its own answering time: with 2
    // seconds to answer and a limit of 1, one second elapses and the request fails. An answer
    // exactly at the limit is in time.
    if (elapse)
        elapse(inTime ? answerSeconds : limit);
    return inTime;
}

AccessibilityResult SimAXElement::copyAttributeValue(const QString& attribute) {
    // Noted before the element answers, so reads that time out or name an unsupported attribute
    // are in the log too.
    reads.push_back(attribute);
    if (noteRead)
        noteRead(this, attribute);
    if (!answers())
        return {AccessibilityError::cannotComplete, {}};
    if (!attributes.contains(attribute))
        return {AccessibilityError::attributeUnsupported, {}};
    return attributes.value(attribute);
}

AccessibilityResult
SimAXElement::copyParameterizedAttributeValue(const QString& attribute,
                                              const AccessibilityValue& parameter) {
    // Goes into this element's own list only; `noteRead`, which feeds the shared log, is not
    // called for parameterized reads.
    reads.push_back(attribute);
    if (!answers())
        return {AccessibilityError::cannotComplete, {}};
    if (!parameterized.contains(attribute))
        return {AccessibilityError::attributeUnsupported, {}};
    return parameterized.value(attribute)(parameter);
}

// Does not pass through answers(), so it costs no time and works on an element that is too slow
// for the other requests.
QStringList SimAXElement::copyActionNames() {
    return actions.keys();
}

int SimAXElement::performAction(const QString& action) {
    if (!answers())
        return AccessibilityError::cannotComplete;
    if (!actions.contains(action))
        return AccessibilityError::actionUnsupported;
    // The table holds the result each action is to give. Only a success is recorded and reported
    // to `onAction`; a scripted failure is just returned.
    const int result = actions.value(action);
    if (result == AccessibilityError::success) {
        performed.push_back(action);
        if (onAction)
            onAction(action);
    }
    return result;
}

int SimAXElement::setMessagingTimeout(float seconds) {
    // Zero is allowed and hands the element back to the system-wide timeout; a refused negative
    // value is not logged.
    if (seconds < 0)
        return AccessibilityError::illegalArgument;
    timeout = seconds;
    timeoutsSet.push_back(seconds);
    return AccessibilityError::success;
}

int SimAXElement::setAttributeValue(const QString& attribute, const AccessibilityValue& value) {
    if (!answers())
        return AccessibilityError::cannotComplete;
    if (!settable.contains(attribute))
        return AccessibilityError::attributeUnsupported;
    writes.emplace_back(attribute, value);
    set(attribute, value);
    // Runs last, so the observer already finds the write in `writes`.
    if (onSet)
        onSet(attribute, value);
    return AccessibilityError::success;
}

SimAccessibility::SimAccessibility() : systemWideElement(make()) {}

std::shared_ptr<SimAXElement> SimAccessibility::make(std::optional<pid_t> owner) {
    auto element = std::make_shared<SimAXElement>();
    if (owner)
        element->owner = *owner;
    element->fallback = systemWideElement;
    // Both callbacks hold a bare pointer to this object, so it must outlive any use of the
    // elements it made, even though those are shared.
    element->elapse = [this](double seconds) {
        elapse(seconds);
    };
    element->noteRead = [this](const SimAXElement* reader, const QString& attribute) {
        readLog.emplace_back(reader, attribute);
    };
    return element;
}

// Makes the element on first request and returns the same one for that process id afterwards, so
// what a test sets up here is what application() later hands to the code under test.
std::shared_ptr<SimAXElement> SimAccessibility::app(pid_t pid) {
    auto& element = applications[pid];
    if (!element)
        element = make(pid);
    return element;
}

AccessibilityElementRef SimAccessibility::application(pid_t pid) {
    return app(pid);
}

} // namespace Platform::Sim
