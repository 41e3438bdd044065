/*
 * Feeds hand-made Qt key events to translate and compares the platform event, or nothing, that
 * comes back.
 */
#include "Platform/KeyCodes.h"
#include "QtKeys.h"
#include "QtPrinters.h"
#include "Settings/RecorderMonitor.h"

#include <gtest/gtest.h>

namespace {

namespace KeyCode = Platform::KeyCode;

using Platform::EventType;
using Platform::KeyEvent;
namespace Flag = Platform::EventFlag;

TEST(RecorderMonitor, TranslatesQtKeysIntoThePlatformsEvents) {
    using RecorderMonitor::translate;
    // The modifiers passed in are those from before the key: this press carries none and must gain
    // control, and the release below carries Control and must lose it.
    EXPECT_EQ(translate(qtKey(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, xRightControl)),
              (KeyEvent{EventType::flagsChanged, KeyCode::rightControl, Flag::control, 0}));
    EXPECT_EQ(
        translate(qtKey(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, xRightControl)),
        (KeyEvent{EventType::flagsChanged, KeyCode::rightControl, 0, 0}));
    EXPECT_EQ(translate(qtKey(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier,
                              xLetterD)),
              (KeyEvent{EventType::keyDown, KeyCode::d, Flag::control | Flag::option, 0}));
    // A key with neither a known name nor a code gives no event.
    EXPECT_EQ(translate(qtKey(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, 0)), std::nullopt);
}

} // namespace
