/*
 * Reads the microphone's state from the audio hardware on each call and hands requests for it to
 * the capture access. Accessibility goes over the session bus through two properties of
 * org.a11y.Status: IsEnabled is written without waiting, ScreenReaderEnabled is read with a short
 * blocking call. The class keeps no state between calls.
 */
#include "Platform/Linux/DesktopPrivacyAccess.h"

#include "Platform/Application.h"
#include "Platform/AudioHardware.h"
#include "Platform/CaptureAccess.h"
#include "Platform/Linux/SoundSettings.h"
#include "Platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

namespace Platform::Linux {

namespace {

const QString a11yBus = QStringLiteral("org.a11y.Bus");
const QString a11yPath = QStringLiteral("/org/a11y/bus");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Limits how long the blocking read in screenReaderRunning can hold up its caller.
constexpr int propertyTimeoutMs = 300;

} // namespace

// Nobody is asked here, so no answer is ever pending: without a default input "Allow" goes
// straight to the sound settings, the first time as every time.
PrivacyAccess::MicrophoneStatus DesktopPrivacyAccess::microphoneStatus() {
    return audioHardware().defaultInputDevice() ? MicrophoneStatus::authorized
                                                : MicrophoneStatus::denied;
}

void DesktopPrivacyAccess::requestMicrophone(std::function<void(bool)> done) {
    captureAccess().requestAccess(std::move(done));
}

void DesktopPrivacyAccess::requestAccessibility() {
    auto bus = QDBusConnection::sessionBus();
    // Neither call is waited for: the permission poll sees the bus once it answers.
    bus.asyncCall(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "StartServiceByName")
                  << a11yBus << 0u);
    // Set takes its value as a D-Bus variant, so the bool is wrapped in QDBusVariant; a bare one
    // would not match the method's signature.
    bus.asyncCall(QDBusMessage::createMethodCall(a11yBus, a11yPath, propertiesInterface, "Set")
                  << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
                  << QVariant::fromValue(QDBusVariant(true)));
    Log::info("setup: asked the session bus to switch on the accessibility bus");
}

// The microphone's result is whatever SoundSettings::open reports; any other anchor opens nothing
// and gives false.
bool DesktopPrivacyAccess::openPane(const QString& anchor) {
    if (anchor == "Privacy_Microphone")
        return SoundSettings::open();
    Log::info("setup: this desktop has no settings pane for " + anchor);
    return false;
}

void DesktopPrivacyAccess::revealApplication() {
    if (const auto error = application().startProcess("xdg-open", {application().bundlePath()}))
        Log::info("setup: could not show the application's folder: " + *error);
}

bool DesktopPrivacyAccess::screenReaderRunning() {
    auto call = QDBusMessage::createMethodCall(a11yBus, a11yPath, propertiesInterface, "Get")
                << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled");
    const auto reply = QDBusConnection::sessionBus().call(call, QDBus::Block, propertyTimeoutMs);
    // A timeout or an absent service arrives as an error message, not a reply, and counts as no
    // screen reader running.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

} // namespace Platform::Linux
