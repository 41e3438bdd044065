#include "Platform/Linux/AtspiAccessibility.h"

namespace Platform::Linux {

namespace {

// Answers every message as an application that does not take part in Accessibility.
class AbsentElement : public AXElement {
public:
    AXResult copyAttributeValue(const QString&) override { return {AXError::apiDisabled, {}}; }
    AXResult copyParameterizedAttributeValue(const QString&, const AXValue&) override {
        return {AXError::apiDisabled, {}};
    }
    QStringList copyActionNames() override { return {}; }
    int performAction(const QString&) override { return AXError::apiDisabled; }
    int setMessagingTimeout(float) override { return AXError::apiDisabled; }
    int getPid(pid_t&) override { return AXError::apiDisabled; }
};

} // namespace

AtspiAccessibility::AtspiAccessibility() = default;

bool AtspiAccessibility::isProcessTrusted() {
    return busAnswers;
}

AXElementRef AtspiAccessibility::systemWide() {
    return std::make_shared<AbsentElement>();
}

AXElementRef AtspiAccessibility::application(pid_t) {
    return std::make_shared<AbsentElement>();
}

} // namespace Platform::Linux
