#pragma once

#include "Platform/KeyEvents.h"

#include <QObject>
#include <memory>
#include <optional>

class QKeyEvent;
class SettingsModel;

// The shortcut recorder's key-event monitor: while it lives, every key event the application
// receives reaches the settings model as the platform's key event, and the events the model
// takes go no further.
namespace RecorderMonitor {

std::unique_ptr<QObject> install(SettingsModel& model);

// A Qt key event in the platform's terms: a modifier key's press or release is flagsChanged
// with the flags held after it, any other key keyDown or keyUp. Nothing for a key whose
// position the platform's keyboard has no code for.
std::optional<Platform::KeyEvent> translate(const QKeyEvent& event);

} // namespace RecorderMonitor
