/*
 * Checks how a key press becomes a hotkey and how that hotkey is written out with PC key names.
 * Presses enter either as a key code with modifier flags or as a Qt event, and come back as an
 * outcome: captured, waiting, cancelled or refused with a reason. The fixture installs a simulated
 * keyboard layout before a test and removes it afterwards, so key names do not depend on the
 * machine.
 */
#include "Install.h"
#include "Model/HotkeyCapture.h"
#include "Model/PCKeyNames.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyboardLayout.h"
#include "Platform/Linux/VirtualKeyCodes.h"
#include "Platform/Sim/SimKeyboardLayout.h"
#include "QtPrinters.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

namespace KeyCode = Platform::KeyCode;

using Kind = HotkeyCapture::Outcome::Kind;

// The flags carry Mac names in Hotkey. Here option stands for Alt and command for Super, matching
// the text the tests expect.
constexpr auto ctrl = Hotkey::control;
constexpr auto alt = Hotkey::option;
constexpr auto shift = Hotkey::shift;
constexpr auto super = Hotkey::command;

Hotkey combo(std::uint16_t keyCode, std::uint64_t modifiers) {
    return {Hotkey::Kind::combo, keyCode, modifiers};
}

// A modifier key used alone is identified by its key code, so its flags stay 0.
Hotkey held(std::uint16_t keyCode) {
    return {Hotkey::Kind::modifier, keyCode, 0};
}

class KeyCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        install<Platform::Sim::SimKeyboardLayout>(Platform::setKeyboardLayout);
    }
    void TearDown() override { Platform::setKeyboardLayout(nullptr); }
};

// A Qt key press as the X platform plugin delivers it: the X keycode in the native scan code.
QKeyEvent xPress(std::uint16_t keyCode, Qt::KeyboardModifiers modifiers) {
    // value() throws if the key code has no X keycode, so a wrong table entry fails here rather
    // than producing a misleading event. The Qt key is left unknown, which means the result can
    // come from the scan code alone.
    const auto x = Platform::Linux::xKeycodeFor(keyCode).value();
    return QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, modifiers, x, 0, 0);
}

} // namespace

// Modifiers print in a fixed order whatever order they were combined in, and a code without a
// name, such as 200, falls back to its number.
TEST_F(KeyCaptureTest, KeysReadAsAPCKeyboardPrintsThem) {
    const std::vector<std::pair<Hotkey, QString>> cases{
        {held(KeyCode::rightControl), "Right Ctrl"},
        {held(KeyCode::rightOption), "Right Alt"},
        {held(KeyCode::rightCommand), "Right Super"},
        {held(KeyCode::leftShift), "Left Shift"},
        {held(KeyCode::fn), "Fn"},
        {combo(KeyCode::d, ctrl | shift), "Ctrl+Shift+D"},
        {combo(KeyCode::space, super | shift | alt | ctrl), "Ctrl+Alt+Shift+Super+Space"},
        {combo(KeyCode::returnKey, alt), "Alt+Return"},
        {combo(KeyCode::escape, ctrl), "Ctrl+Esc"},
        {combo(KeyCode::f5, 0), "F5"},
        {combo(KeyCode::deleteBack, super), "Super+Backspace"},
        {combo(200, ctrl), "Ctrl+Key 200"},
    };
    for (const auto& [hotkey, expected] : cases)
        EXPECT_EQ(PCKeyNames::display(hotkey), expected);
}

// Shift alone does not make a combination, since Shift+D is ordinary typing. V is refused with
// Ctrl, Ctrl+Shift or Super but accepted with Alt. Escape cancels when pressed bare, yet Ctrl+Esc
// is captured. A modifier pressed by itself keeps the capture waiting.
TEST_F(KeyCaptureTest, PressesBecomeCombinationsUnlessTheyBreakTypingOrPasting) {
    struct Case {
        std::uint16_t keyCode;
        std::uint64_t held;
        Kind kind;
        QString reason;
    };
    const std::vector<Case> cases{
        {KeyCode::d, ctrl | shift, Kind::captured, ""},
        {KeyCode::space, alt, Kind::captured, ""},
        {KeyCode::v, alt, Kind::captured, ""},
        {KeyCode::rightControl, ctrl, Kind::waiting, ""},
        {KeyCode::leftShift, shift, Kind::waiting, ""},
        {KeyCode::escape, 0, Kind::cancelled, ""},
        {KeyCode::escape, ctrl, Kind::captured, ""},
        {KeyCode::d, shift, Kind::refused,
         "Shift+D is used for typing or switching apps. Press another key."},
        {KeyCode::v, ctrl, Kind::refused,
         "Ctrl+V is used for typing or switching apps. Press another key."},
        {KeyCode::v, ctrl | shift, Kind::refused,
         "Ctrl+Shift+V is used for typing or switching apps. Press another key."},
        {KeyCode::v, super, Kind::refused,
         "Super+V is used for typing or switching apps. Press another key."},
        {KeyCode::q, ctrl, Kind::refused,
         "Ctrl+Q is used for typing or switching apps. Press another key."},
        {KeyCode::tab, alt, Kind::refused,
         "Alt+Tab is used for typing or switching apps. Press another key."},
        {KeyCode::d, 0, Kind::refused, "Hold Ctrl, Alt or Super while you press D."},
    };
    for (const auto& c : cases) {
        const auto outcome = HotkeyCapture::press(c.keyCode, c.held);
        EXPECT_EQ(outcome.kind, c.kind) << c.keyCode << " " << c.held;
        EXPECT_EQ(outcome.reason, c.reason);
        // The hotkey is compared for captured presses alone; the other outcomes are judged by kind
        // and reason.
        if (c.kind == Kind::captured) {
            EXPECT_EQ(outcome.hotkey, combo(c.keyCode, c.held));
        }
    }
}

// Qt's Meta becomes the command flag and Alt the option flag, and the main key is found by turning
// the X keycode back into a key code.
TEST_F(KeyCaptureTest, QtPressesAreReadByKeyPosition) {
    const auto right =
        HotkeyCapture::press(xPress(KeyCode::d, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(right.kind, Kind::captured);
    EXPECT_EQ(right.hotkey, combo(KeyCode::d, ctrl | shift));
    const auto super =
        HotkeyCapture::press(xPress(KeyCode::space, Qt::MetaModifier | Qt::AltModifier));
    EXPECT_EQ(super.hotkey, combo(KeyCode::space, Hotkey::command | Hotkey::option));
    EXPECT_EQ(HotkeyCapture::press(xPress(KeyCode::rightControl, Qt::ControlModifier)).kind,
              Kind::waiting);
    EXPECT_EQ(HotkeyCapture::press(xPress(KeyCode::escape, {})).kind, Kind::cancelled);
    // No scan code (an offscreen or synthetic event): nothing to name, so keep listening.
    const QKeyEvent bare(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
    // The event does say Qt::Key_D with Ctrl, but the Qt key is not used as a substitute for the
    // scan code.
    EXPECT_EQ(HotkeyCapture::press(bare).kind, Kind::waiting);
}
