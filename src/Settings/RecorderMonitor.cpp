/*
 * Feeds the application's key presses and releases to the model while a hotkey is being recorded.
 * A filter on the application object sees events before the widgets do; each key is translated to
 * the platform's form, and the model's answer decides whether it travels further. The filter works
 * for as long as the object returned by install() lives.
 */
#include "Settings/RecorderMonitor.h"

#include "Model/HotkeyCapture.h"
#include "Platform/ModifierKeys.h"
#include "Platform/NativeKeys.h"
#include "Settings/SettingsModel.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace RecorderMonitor {

namespace {

class Monitor : public QObject {
public:
    explicit Monitor(SettingsModel& model) : model(&model) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Monitor() override {
        // At shutdown the application object may already be gone.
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
        // A press without a known key code is swallowed, while its release travels on.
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
    std::uint64_t flags = HotkeyCapture::modifiers(event.modifiers());
    if (const auto* modifier = Platform::ModifierKeys::find(*keyCode)) {
        // The event's own modifiers may not yet reflect this key, so its family is added on press
        // and removed on release: Shift alone reports Shift when pressed and nothing when
        // released.
        flags = press ? flags | modifier->family : flags & ~modifier->family;
        return Platform::KeyEvent{Platform::EventType::flagsChanged, *keyCode, flags, 0};
    }
    return Platform::KeyEvent{press ? Platform::EventType::keyDown : Platform::EventType::keyUp,
                              *keyCode, flags, 0};
}

} // namespace RecorderMonitor
