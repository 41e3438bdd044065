#pragma once

#include "Platform/Application.h"

#include <QMap>

namespace Platform::Sim {

// The simulated desktop's application object: a test build by default, so that nothing it
// logs lands in the user's log file.
class SimApplication : public Application {
public:
    QString identifier = QString(bundleIdentifierBase) + ".test";
    QMap<QString, QString> info{{"CFBundleShortVersionString", TAVRIN_VERSION},
                                {"CFBundleName", "Tavrin"}};
    ActivationPolicy policy = ActivationPolicy::regular;
    int activations = 0;
    int terminations = 0;
    QString bundle = "/Applications/Tavrin.app";
    // Whether another instance runs; the latest reopen handler, run as a second launch would.
    bool otherInstance = false;
    std::function<void()> reopen;
    // Every process started, program first; a set `processError` refuses to start them.
    QList<QStringList> processes;
    std::optional<QString> processError;

    QString bundleIdentifier() const override { return identifier; }
    std::optional<QString> infoValue(const QString& key) const override {
        return info.contains(key) ? std::optional(info.value(key)) : std::nullopt;
    }
    void setActivationPolicy(ActivationPolicy newPolicy) override { policy = newPolicy; }
    ActivationPolicy activationPolicy() const override { return policy; }
    void activate() override { ++activations; }
    void terminate() override { ++terminations; }
    bool becomeOnlyInstance(std::function<void()> onReopen) override {
        if (otherInstance)
            return false;
        reopen = std::move(onReopen);
        return true;
    }
    QString bundlePath() const override { return bundle; }
    std::optional<QString> startProcess(const QString& program,
                                        const QStringList& arguments) override {
        if (processError)
            return processError;
        processes.append(QStringList{program} + arguments);
        return std::nullopt;
    }
};

} // namespace Platform::Sim
