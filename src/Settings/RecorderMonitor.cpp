#include "Settings/RecorderMonitor.h"

#include "Platform/KeyCodes.h"
#include "Platform/NativeKeys.h"
#include "Settings/SettingsModel.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace RecorderMonitor {

namespace {

namespace Flag = Platform::EventFlag;
namespace KeyCode = Platform::KeyCode;

std::uint64_t modifierFlags(Qt::KeyboardModifiers modifiers) {
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= Flag::shift;
    if (modifiers & Qt::ControlModifier)
        flags |= Flag::control;
    if (modifiers & Qt::AltModifier)
        flags |= Flag::option;
    if (modifiers & Qt::MetaModifier)
        flags |= Flag::command;
    return flags;
}

// The family flag a modifier key sets while down (Caps Lock none); nothing for other keys.
std::optional<std::uint64_t> familyFlag(std::uint16_t keyCode) {
    switch (keyCode) {
    case KeyCode::rightCommand:
    case KeyCode::leftCommand:
        return Flag::command;
    case KeyCode::leftShift:
    case KeyCode::rightShift:
        return Flag::shift;
    case KeyCode::capsLock:
        return 0;
    case KeyCode::leftOption:
    case KeyCode::rightOption:
        return Flag::option;
    case KeyCode::leftControl:
    case KeyCode::rightControl:
        return Flag::control;
    default:
        return std::nullopt;
    }
}

class Monitor : public QObject {
public:
    explicit Monitor(SettingsModel& model) : model(&model) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Monitor() override {
        if (auto* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        if (type == QEvent::ShortcutOverride) {
            // The key goes to the recorder, not to a menu shortcut.
            event->accept();
            return true;
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        const auto key = translate(*static_cast<QKeyEvent*>(event));
        if (!key)
            return type == QEvent::KeyPress;
        // The model may end the recording and so delete this monitor: nothing after this call.
        return model->handleRecorderEvent(*key);
    }

private:
    SettingsModel* model;
};

} // namespace

std::unique_ptr<QObject> install(SettingsModel& model) {
    return std::make_unique<Monitor>(model);
}

std::optional<Platform::KeyEvent> translate(const QKeyEvent& event) {
    const auto keyCode = Platform::keyCodeForScanCode(event.nativeScanCode());
    if (!keyCode)
        return std::nullopt;
    const bool press = event.type() == QEvent::KeyPress;
    std::uint64_t flags = modifierFlags(event.modifiers());
    if (const auto family = familyFlag(*keyCode)) {
        flags = press ? flags | *family : flags & ~*family;
        return Platform::KeyEvent{Platform::EventType::flagsChanged, *keyCode, flags, 0};
    }
    return Platform::KeyEvent{press ? Platform::EventType::keyDown : Platform::EventType::keyUp,
                              *keyCode, flags, 0};
}

} // namespace RecorderMonitor
