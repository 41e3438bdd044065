#pragma once

#include "Platform/Application.h"

namespace Platform::Linux {

// A Linux desktop has no Dock: the activation policy is kept and read back, and otherwise
// changes nothing. Activation raises the application's active window, when it has one. Linux
// installs have no application bundle: the bundle path is the executable's folder.
class LinuxApplication : public Application {
public:
    QString bundleIdentifier() const override;
    std::optional<QString> infoValue(const QString& key) const override;
    void setActivationPolicy(ActivationPolicy newPolicy) override { policy = newPolicy; }
    ActivationPolicy activationPolicy() const override { return policy; }
    void activate() override;
    bool hasDock() const override { return false; }
    void terminate() override;
    QString bundlePath() const override;
    std::optional<QString> startProcess(const QString& program,
                                        const QStringList& arguments) override;

private:
    ActivationPolicy policy = ActivationPolicy::regular;
};

} // namespace Platform::Linux
