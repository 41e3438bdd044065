#pragma once

#include "Platform/Application.h"
#include "Platform/Linux/InstanceLock.h"
#include "Runtime/Visibility.h"

#include <memory>

namespace Platform::Linux {

// A Linux desktop has no Dock: the activation policy is kept and read back, and otherwise
// changes nothing. Activation raises the application's active window, when it has one. Linux
// installs have no application bundle: the bundle path is the executable's folder. The one
// instance is held by a lock in the runtime folder.
class TAVRIN_EXPORT LinuxApplication : public Application {
public:
    QString bundleIdentifier() const override;
    std::optional<QString> infoValue(const QString& key) const override;
    void setActivationPolicy(ActivationPolicy newPolicy) override { policy = newPolicy; }
    ActivationPolicy activationPolicy() const override { return policy; }
    void activate() override;
    bool hasDock() const override { return false; }
    void terminate() override;
    bool becomeOnlyInstance(std::function<void()> onReopen) override;
    QString bundlePath() const override;
    std::optional<QString> startProcess(const QString& program,
                                        const QStringList& arguments) override;

private:
    ActivationPolicy policy = ActivationPolicy::regular;
    std::unique_ptr<InstanceLock> instance;
};

} // namespace Platform::Linux
