#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// The shared application object: its identity, activation policy and termination.
class Application {
public:
    enum class ActivationPolicy { regular, accessory };
    virtual ~Application() = default;

    virtual QString bundleIdentifier() const = 0;
    // A value of the application's information list ("CFBundleShortVersionString", ...).
    virtual std::optional<QString> infoValue(const QString& key) const = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    virtual void activate() = 0;
    // Asks the application to quit once the current event has been handled.
    virtual void terminate() = 0;
    // Makes this process the application's one running instance in the user's session, whose
    // `onReopen` runs on the main thread each time the application is launched again. False
    // when an instance already runs: that one has been asked to reopen instead.
    virtual bool becomeOnlyInstance(std::function<void()> onReopen) = 0;

    // The folder of the application's bundle, standardised (".../Tavrin.app"); on a system
    // without bundles, the folder the executable stands in.
    virtual QString bundlePath() const = 0;
    // Starts `program` with `arguments`, detached; the error's description when it cannot.
    virtual std::optional<QString> startProcess(const QString& program,
                                                const QStringList& arguments) = 0;
};

Application& application();
void setApplication(std::unique_ptr<Application> replacement);

// The application's identity; the test build's ends in ".test".
inline constexpr const char* bundleIdentifierBase = "dev.quillerbay.wispen";

} // namespace Platform
