#include "Ui/ScreenFit.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window's frame on a screen's free part: as it is where it fits, else no larger than the part
// and moved into it.
TEST(ScreenFit, AFrameStaysWithinTheScreensFreePart) {
    const QRect area(0, 24, 720, 426);
    struct Case {
        const char* what;
        QRect frame;
        QRect fitted;
    };
    const Case cases[] = {
        {"room for it", QRect(80, 40, 560, 380), QRect(80, 40, 560, 380)},
        {"taller than the screen, placed above it", QRect(80, -192, 560, 640),
         QRect(80, 24, 560, 426)},
        {"past the right and the bottom", QRect(400, 300, 400, 200), QRect(320, 250, 400, 200)},
        {"wider and taller", QRect(-50, 0, 900, 900), QRect(0, 24, 720, 426)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenFit::fitted(c.frame, area), c.fitted) << c.what;
}

// A window of a fixed size taller than the screen shows whole on it, its content scrolling in a
// view as tall as the window has room for.
TEST(ScreenFit, AFixedWindowTallerThanTheScreenShowsWholeAndScrolls) {
    QWidget window;
    auto* content = new QWidget;
    content->setMinimumHeight(2000);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QScrollArea* view = ScreenFit::scrolling(content);
    layout->addWidget(view);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    window.setFixedSize(area.width() / 2, area.height() + 300);
    ScreenFit::keep(&window);
    window.move(area.topLeft() + QPoint(20, -150));
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(window.frameGeometry())) << "at " << window.frameGeometry().top();
    EXPECT_EQ(window.width(), area.width() / 2);
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0) << "the content cannot be scrolled";
    EXPECT_EQ(content->width(), view->viewport()->width()) << "the content takes the view's width";
}

} // namespace
