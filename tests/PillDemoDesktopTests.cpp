/*
 * Starts the demo program in a temporary home, reads the window rectangle it prints and checks a
 * screenshot of that rectangle. Pixels are sorted into backdrop and drawn content, and both need a
 * minimum share. The test skips itself without the test desktop or the program's path.
 */
#include "DesktopSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace DesktopSupport;

// The colour row's background, (0.16, 0.17, 0.23).
const QColor background(41, 43, 59);

bool near(QRgb pixel, const QColor& colour) {
    return std::abs(qRed(pixel) - colour.red()) <= 3 &&
           std::abs(qGreen(pixel) - colour.green()) <= 3 &&
           std::abs(qBlue(pixel) - colour.blue()) <= 3;
}

// The real demo window on the test desktop: the rectangle it prints is where its pills are, so
// an outside recorder capturing that rectangle films the scene, not the desktop or a black box.
TEST(PillDemoOnDesktop, TheWindowLineNamesTheRectangleThePillsAreDrawnIn) {
    if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
    QTemporaryDir home;
    QProcess demo;
    startWithHome(demo, qEnvironmentVariable("TAVRIN_EXE"), {"--pilldemo", "--seconds", "10"},
                  home.path());
    ASSERT_TRUE(waitUntil([&] { return demo.canReadLine(); }, 8000)) << "no line printed";
    const QString line = QString::fromUtf8(demo.readLine()).trimmed();
    // The position may be negative, as on a screen left of or above the primary one; the size may
    // not.
    const auto match =
        QRegularExpression("^DEMO window (\\d+) rect (-?\\d+),(-?\\d+),(\\d+),(\\d+)$").match(line);
    ASSERT_TRUE(match.hasMatch()) << line.toStdString();
    const QRect rect(match.captured(2).toInt(), match.captured(3).toInt(),
                     match.captured(4).toInt(), match.captured(5).toInt());
    EXPECT_EQ(rect.size(), QSize(600, 200));
    pause(1500);
    // The crop counts in pixels of the grabbed image. Parts of the rectangle beyond that image
    // come out as zero pixels, which count as neither backdrop nor drawn.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(rect);
    shot.save(artifactPath("pilldemo-window.png"));
    int backdrop = 0;
    int drawn = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            // The backdrop test must come first: its own channels add up to 41 + 43 + 59 = 143,
            // which would also pass the brightness limit of 120.
            const QRgb pixel = shot.pixel(x, y);
            if (near(pixel, background))
                ++backdrop;
            else if (qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 120)
                ++drawn;
        }
    // For 600 x 200 there are 120000 pixels, so more than 40000 must be backdrop and more than
    // 2400 drawn.
    const int all = shot.width() * shot.height();
    EXPECT_GT(backdrop, all / 3) << "the rectangle is not the scene's";
    EXPECT_GT(drawn, all / 50) << "no pills in the rectangle";
    demo.kill();
    demo.waitForFinished(3000);
}

} // namespace
