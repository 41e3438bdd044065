#include "QtKeys.h"
#include "QtPrinters.h"
#include "Settings/RecorderMonitor.h"

#include <gtest/gtest.h>

namespace {

using Platform::EventType;
using Platform::KeyEvent;
namespace Flag = Platform::EventFlag;

TEST(RecorderMonitor, TranslatesQtKeysIntoThePlatformsEvents) {
    using RecorderMonitor::translate;
    EXPECT_EQ(translate(qtKey(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, xRightControl)),
              (KeyEvent{EventType::flagsChanged, 62, Flag::control, 0}));
    EXPECT_EQ(
        translate(qtKey(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, xRightControl)),
        (KeyEvent{EventType::flagsChanged, 62, 0, 0}));
    EXPECT_EQ(translate(qtKey(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier,
                              xLetterD)),
              (KeyEvent{EventType::keyDown, 2, Flag::control | Flag::option, 0}));
    EXPECT_EQ(translate(qtKey(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, 0)), std::nullopt);
}

} // namespace
