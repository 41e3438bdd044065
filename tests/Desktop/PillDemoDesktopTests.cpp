#include "DesktopSupport.h"
#include "DrawnPill.h"
#include "Modes/SkinDemo.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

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
    const auto match =
        QRegularExpression("^DEMO window (\\d+) rect (-?\\d+),(-?\\d+),(\\d+),(\\d+)$").match(line);
    ASSERT_TRUE(match.hasMatch()) << line.toStdString();
    const QRect rect(match.captured(2).toInt(), match.captured(3).toInt(),
                     match.captured(4).toInt(), match.captured(5).toInt());
    EXPECT_EQ(rect.size(), QSize(600, 200));
    QImage shot;
    int backdrop = 0;
    int drawn = 0;
    const int all = rect.width() * rect.height();
    // The scene comes on screen once the window is mapped and its first frames are drawn; what
    // is there then is judged below.
    paceUntil(
        [&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(rect);
            backdrop = 0;
            drawn = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QRgb pixel = shot.pixel(x, y);
                    if (near(pixel, background))
                        ++backdrop;
                    else if (qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 120)
                        ++drawn;
                }
            return backdrop > all / 3 && drawn > all / 50;
        },
        8000);
    shot.save(artifactPath("pilldemo-window.png"));
    EXPECT_GT(backdrop, all / 3) << "the rectangle is not the scene's";
    EXPECT_GT(drawn, all / 50) << "no pills in the rectangle";
    demo.kill();
    demo.waitForFinished(3000);
}

// The effect grid recorded as a user records it, a tenth of a second apart through more than
// one turn of the scripted voice: at every level, from the quiet floor to the loudest, every pill
// is whole. The loudest frame is kept as a picture.
TEST(PillDemoOnDesktop, EveryRecordedFrameOfTheEffectGridShowsWholePills) {
    if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
    QTemporaryDir home;
    QTemporaryDir frames;
    QProcess demo;
    startWithHome(demo, qEnvironmentVariable("TAVRIN_EXE"),
                  {"--effectdemo", "--record", frames.path(), "--fps", "10", "--seconds", "3"},
                  home.path());
    ASSERT_TRUE(demo.waitForFinished(60000));
    EXPECT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    const QStringList names = QDir(frames.path()).entryList({"f*.png"}, QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 28);

    const EffectDemoView grid; // the recorded scene's cells
    QImage loudest;
    int widest = 0;
    int narrowest = std::numeric_limits<int>::max();
    for (const QString& name : names) {
        const QImage frame(QDir(frames.path()).filePath(name));
        ASSERT_EQ(frame.size(), QSize(880, 560)) << name.toStdString();
        int width = 0;
        for (std::size_t row = 0; row < 4; ++row)
            for (std::size_t column = 0; column < 4; ++column) {
                const DrawnPill pill = DrawnPill::in(frame, grid.cellRect(row, column).toRect());
                width += pill.bounds.width();
                // The gradient's and the equalizer's bodies are solid capsules; the face's glow
                // and the pixels' cells change their ends from frame to frame.
                if (row >= 2) {
                    EXPECT_TRUE(pill.roundAtBothEnds())
                        << name.toStdString() << " row " << row << ", column " << column
                        << ": a flat cut at the right end, " << pill.rightEnd
                        << " pixels tall against " << pill.leftEnd << " at the left";
                }
            }
        narrowest = std::min(narrowest, width);
        if (width > widest) {
            widest = width;
            loudest = frame;
        }
    }
    EXPECT_GT(widest, narrowest + 100) << "the frames went from quiet to loud";
    loudest.save(artifactPath("effect-grid-loud.png"));
}

} // namespace
