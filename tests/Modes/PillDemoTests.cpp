#include "DrawnPill.h"
#include "Install.h"
#include "Modes/PillDemo.h"
#include "Modes/PillDemoMode.h"
#include "Modes/PillPanelModes.h"
#include "Modes/SkinDemo.h"
#include "Orb/OrbEngine.h"
#include "Runtime/VirtualScheduler.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using PillDemoMode::Scene;
using Phase = AppState::Phase;

QStringList line(std::initializer_list<const char*> words) {
    QStringList arguments{"tavrin"};
    for (const auto* word : words)
        arguments << word;
    return arguments;
}

// Every test runs on a virtual clock at a normal time scale.
class PillDemoTest : public testing::Test {
protected:
    void SetUp() override {
        clock = install<Platform::Sim::VirtualScheduler>(Platform::setScheduler);
        OrbClock::setTimeScale(1);
    }
    void TearDown() override {
        OrbClock::setTimeScale(1);
        Platform::setScheduler(nullptr);
    }

    // Lets the scene run for `seconds`, a frame drawn every display frame, as on screen.
    void play(DemoScene& scene, double seconds) {
        QImage scratch(scene.size(), QImage::Format_ARGB32_Premultiplied);
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            clock->advance(1.0 / 60);
            scene.render(&scratch, QPoint(), QRegion(), QWidget::DrawChildren);
        }
    }

    // The scene drawn at the clock's present time, at twice its size.
    static QImage frame(QWidget& scene) {
        QImage image(scene.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        scene.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    Platform::Sim::VirtualScheduler* clock = nullptr;
};

TEST_F(PillDemoTest, TheFirstMatchingRuleChoosesTheScene) {
    const std::pair<QStringList, Scene> cases[] = {
        {line({"--pilldemo"}), Scene::colorRow},
        {line({"--pilldemo", "--skin", "rainbow"}), Scene::colorRow},
        {line({"--pilldemo", "--clip"}), Scene::clip},
        {line({"--effectdemo", "--tiles", "--clip"}), Scene::clip},
        {line({"--effectdemo", "--faces", "--tiles"}), Scene::tiles},
        {line({"--effectdemo", "--cases", "--faces"}), Scene::faces},
        {line({"--effectdemo", "--cases"}), Scene::cases},
        {line({"--effectdemo", "--celebratedemo"}), Scene::effects},
        {line({"--celebratedemo", "--skindemo"}), Scene::celebrate},
        {line({"--skindemo", "--tiles"}), Scene::skins},
    };
    for (const auto& [arguments, scene] : cases)
        EXPECT_EQ(PillDemoMode::choose(arguments), scene) << arguments.join(' ').toStdString();
}

// The window is zoom × the scene's size; only the colour row and the skin sheet grow with it.
TEST_F(PillDemoTest, ZoomSizesTheWindowAndOnlySomeScenes) {
    struct Case {
        QStringList arguments;
        QSize window;
        QSizeF scene;
    };
    const Case cases[] = {
        {line({"--pilldemo"}), {600, 200}, {600, 200}},
        {line({"--pilldemo", "--zoom", "2"}), {1200, 400}, {1200, 400}},
        {line({"--pilldemo", "--zoom", "0"}), {600, 200}, {600, 200}},
        {line({"--pilldemo", "--zoom", "-1"}), {600, 200}, {600, 200}},
        {line({"--pilldemo", "--zoom", "inf"}), {600, 200}, {600, 200}},
        {line({"--pilldemo", "--zoom", "big"}), {600, 200}, {600, 200}},
        {line({"--skindemo", "--zoom", "2"}), {1520, 1640}, {1520, 1640}},
        {line({"--effectdemo", "--zoom", "2"}), {1760, 1120}, {880, 560}},
        {line({"--effectdemo", "--tiles"}), {880, 300}, {880, 300}},
        {line({"--effectdemo", "--faces"}), {880, 660}, {880, 660}},
        {line({"--celebratedemo"}), {520, 200}, {520, 200}},
        {line({"--effectdemo", "--clip"}), {360, 110}, {360, 110}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto scene = PillDemoMode::makeScene(c.arguments, 0);
        EXPECT_EQ(scene->size(), c.window);
        EXPECT_EQ(scene->frame(), c.scene);
        EXPECT_EQ(scene->windowTitle(), "Tavrin pill demo");
    }
}

TEST_F(PillDemoTest, TheCaptionSaysHowMuchSlowerOnlyWhenSlowed) {
    const std::pair<QStringList, QString> cases[] = {
        {line({"--pilldemo"}), ""},
        {line({"--pilldemo", "--slow", "2.5"}), QString::fromUtf8("2× slower")},
        {line({"--pilldemo", "--slow", "nan"}), ""},
        {line({"--pilldemo", "--slow", "0"}), ""},
        {line({"--pilldemo", "--slow", "-2"}), ""},
    };
    for (const auto& [arguments, caption] : cases) {
        OrbClock::setTimeScale(1 / PillPanelModes::slowFactor(arguments));
        EXPECT_EQ(PillDemoView::slowCaption(), caption) << arguments.join(' ').toStdString();
    }
}

TEST_F(PillDemoTest, TheDemoLookAndTheClipOptions) {
    const PillLook plain = PillDemoMode::demoLook(line({"--pilldemo", "--size", "huge"}));
    EXPECT_EQ(plain.size, PillSize::medium);
    EXPECT_TRUE(plain.colorfulDots);
    EXPECT_FALSE(plain.showsText);
    EXPECT_TRUE(plain.cheeks);
    const PillLook styled =
        PillDemoMode::demoLook(line({"--pilldemo", "--text", "--grey-dots", "--size", "small"}));
    EXPECT_EQ(styled.size, PillSize::small);
    EXPECT_FALSE(styled.colorfulDots);
    EXPECT_TRUE(styled.showsText);

    const auto clip = [&](std::initializer_list<const char*> words) {
        const QStringList arguments = line(words);
        return PillDemoMode::clipLook(PillDemoMode::demoLook(arguments), arguments);
    };
    const PillLook cat = clip({"--clip", "--face", "cat", "--shape", "circle"});
    EXPECT_EQ(cat.face, FaceStyle::cat);
    EXPECT_EQ(cat.faceShape, FaceShape::circle);
    EXPECT_EQ(cat.effects, PillEffects{PillEffect::face});
    // On the tavrin shape the comet is not allowed: the shape, read first, drops it.
    EXPECT_TRUE(clip({"--clip", "--shape", "tavrin", "--effect", "comet"}).effects.empty());
    EXPECT_EQ(clip({"--clip", "--effect", "comet"}).effects, PillEffects{PillEffect::comet});
    const PillLook dressed =
        clip({"--clip", "--skin", "galaxy", "--glasses", "wayfarer", "--finish", "solid",
              "--marshmallow", "toasted", "--thinking", "ring", "--colored"});
    EXPECT_EQ(dressed.color, PillColor::galaxy);
    EXPECT_EQ(dressed.glasses, GlassesStyle::retro);
    EXPECT_EQ(dressed.finish, PillFinish::solid);
    EXPECT_EQ(dressed.marshmallow, MarshmallowFlavor::toasted);
    EXPECT_EQ(dressed.thinking, ThinkingStyle::ring);
    EXPECT_TRUE(dressed.faceColored);
    // Values that name nothing leave the defaults.
    const PillLook unknown = clip(
        {"--clip", "--skin", "plaid", "--finish", "velvet", "--shape", "star", "--face", "grumpy"});
    EXPECT_EQ(unknown, PillDemoMode::demoLook(line({})));
}

// The celebration loop: each bound belongs to the later row.
TEST_F(PillDemoTest, TheCelebrationGoesThroughItsRowsEveryEightSeconds) {
    CelebrateDemoView scene(0, std::nullopt, true);
    struct Row {
        double at;
        Phase phase;
        bool presented;
        PillColor color;
    };
    const Row rows[] = {
        {0, Phase::listening, true, PillColor::glass},
        {2.39, Phase::listening, true, PillColor::glass},
        {2.4, Phase::transcribing, true, PillColor::glass},
        {2.8, Phase::unlocked, true, PillColor::galaxy},
        {6.4, Phase::unlocked, false, PillColor::galaxy},
        {8, Phase::listening, true, PillColor::glass},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at);
        const PillInput input = scene.input(row.at);
        EXPECT_EQ(input.phase, row.phase);
        EXPECT_EQ(input.presented, row.presented);
        EXPECT_FALSE(input.latched);
        EXPECT_FALSE(input.notice);
        EXPECT_EQ(input.celebrating.has_value(), row.phase == Phase::unlocked);
        EXPECT_EQ(scene.look(row.at).color, row.color) << "--rainbow needs --updated";
        EXPECT_FALSE(scene.look(row.at).showsText);
    }
    ASSERT_TRUE(CelebrateDemoView::celebrated());
    EXPECT_EQ(CelebrateDemoView::celebrated()->title, "Galaxy + Pixels");
}

TEST_F(PillDemoTest, TheNoticesOfAnUpdateAndOfTheNewName) {
    const std::pair<QString, PillNotice> cases[] = {
        {"renamed", {"New name: Tavrin", "Same app, same key", std::nullopt}},
        {"Renamed",
         {"Updated to Tavrin Renamed", QString::fromUtf8("See what's new in Settings → General"),
          std::nullopt}},
        {"2.1",
         {"Updated to Tavrin 2.1", QString::fromUtf8("See what's new in Settings → General"),
          std::nullopt}},
        {"",
         {"Updated to Tavrin ", QString::fromUtf8("See what's new in Settings → General"),
          std::nullopt}},
    };
    for (const auto& [updated, notice] : cases) {
        SCOPED_TRACE(updated.toStdString());
        CelebrateDemoView scene(0, updated, true);
        const PillInput input = scene.input(3);
        EXPECT_EQ(input.notice, notice);
        EXPECT_FALSE(input.celebrating);
        EXPECT_EQ(scene.look(3).color, PillColor::rainbow);
        EXPECT_TRUE(scene.look(3).showsText);
        EXPECT_EQ(CelebrateDemoView(0, updated, false).look(3).color, PillColor::glass);
    }
}

// The widest tables are scaled to fit: the outermost pills lie inside the frame.
TEST_F(PillDemoTest, EveryRowAndColumnOfTheTablesFitsItsFrame) {
    const std::vector effects{PillEffect::face, PillEffect::pixels, PillEffect::gradient,
                              PillEffect::equalizer};
    EffectDemoView grid;
    EffectCasesDemoView cases(0, effects);
    FaceDemoView faces(0);
    const std::tuple<PillTable*, std::size_t, std::size_t> tables[] = {
        {&grid, 4, 4}, {&cases, 4, 3}, {&faces, 5, 3}};
    for (const auto& [table, rows, columns] : tables) {
        const QRectF frame(QPointF(0, 0), table->frame());
        EXPECT_GT(table->contentSize().width(), frame.width()) << "the case this guards";
        EXPECT_TRUE(frame.contains(table->cellRect(0, 0)));
        EXPECT_TRUE(frame.contains(table->cellRect(rows - 1, columns - 1)));
    }
}

// The effect grid at its loudest, listening without end.
class LoudEffectGrid : public EffectDemoView {
public:
    using EffectDemoView::EffectDemoView;

protected:
    PillInput input(std::size_t, double) const override {
        PillInput loud;
        loud.phase = Phase::listening;
        loud.level = 1;
        loud.presented = true;
        return loud;
    }
};

// The grid is scaled down to fit its frame, and a loud pill draws its glow and effects through
// offscreen layers: drawn at one pixel per point, where those layers would want fewer, every pill
// keeps its round right end instead of a tall flat cut.
TEST_F(PillDemoTest, LoudPillsOfTheScaledEffectGridAreWhole) {
    LoudEffectGrid grid(
        0, {PillEffect::face, PillEffect::pixels, PillEffect::gradient, PillEffect::equalizer},
        {PillColor::rainbow, PillColor::ocean, PillColor::galaxy, PillColor::gold});
    grid.resize(grid.frame().toSize());
    ASSERT_LT(grid.cellRect(0, 0).width(), 190) << "the case this guards: a grid scaled to fit";
    play(grid, 1);
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
    grid.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t column = 0; column < 4; ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
            const QRect cell = grid.cellRect(row, column).toRect();
            const DrawnPill pill = DrawnPill::in(image, cell);
            ASSERT_FALSE(pill.bounds.isEmpty());
            EXPECT_NEAR(QRectF(pill.bounds).center().x(), QRectF(cell).center().x(), 1.5);
            EXPECT_TRUE(pill.roundAtBothEnds()) << "a flat cut at the right end: " << pill.rightEnd
                                                << " tall, the left end " << pill.leftEnd;
        }
}

// Where the words of a pill lie in `cell`: the rows that `truth` shows with some bright ink. For
// each, the mean grey difference between `drawn` and `truth` along the cell; the largest.
double worstWordRow(const QImage& drawn, const QImage& truth, const QRect& cell) {
    double worst = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        int bright = 0;
        double difference = 0;
        for (int x = cell.left(); x <= cell.right(); ++x) {
            bright += qGray(truth.pixel(x, y)) > 140;
            difference += std::abs(qGray(drawn.pixel(x, y)) - qGray(truth.pixel(x, y)));
        }
        if (bright >= 3)
            worst = std::max(worst, difference / cell.width());
    }
    return worst;
}

// The tables are scaled down to fit their frames. Drawn at one pixel per point, the words in the
// pills keep every pixel row: they match the same scene drawn at twice the size and brought down
// smoothly, as a scene recorded with "--scale 2" shows them. A row dropped from the words shifts
// the lines under it and differs by far more.
TEST_F(PillDemoTest, PillWordsAtTheDefaultScaleMatchThoseAtTwiceTheScale) {
    const std::vector effects{PillEffect::face, PillEffect::pixels, PillEffect::gradient,
                              PillEffect::equalizer};
    struct Case {
        const char* scene;
        std::function<std::unique_ptr<PillTable>()> make;
        std::size_t rows;
        std::size_t wordsColumn;
    };
    const std::vector<Case> cases{
        {"effect cases", [&] { return std::make_unique<EffectCasesDemoView>(0, effects); }, 4, 1},
        {"face grid", [] { return std::make_unique<FaceDemoView>(0); }, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const auto single = c.make();
        const auto doubled = c.make();
        ASSERT_LT(single->cellRect(0, 0).width(), 250) << "the case this guards: a scaled table";
        QImage small(single->size(), QImage::Format_ARGB32_Premultiplied);
        QImage large(doubled->size() * 2, QImage::Format_ARGB32_Premultiplied);
        large.setDevicePixelRatio(2);
        // Into the listening part of the rehearsal, where the pills show their words.
        for (int frame = 0; frame < 40; ++frame) {
            clock->advance(0.1);
            single->render(&small, QPoint(), QRegion(), QWidget::DrawChildren);
            doubled->render(&large, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        large.setDevicePixelRatio(1);
        const QImage truth =
            large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (std::size_t row = 0; row < c.rows; ++row) {
            const QRect cell = single->cellRect(row, c.wordsColumn).toRect();
            EXPECT_LT(worstWordRow(small, truth, cell), 12) << "row " << row;
        }
    }
}

TEST_F(PillDemoTest, TheThinkingRowNeverLeavesTheThinkingPhase) {
    SkinDemoView sheet(1, 0, {PillColor::rainbow, PillColor::galaxy});
    QImage image(760, 820, QImage::Format_ARGB32_Premultiplied);
    for (const double t : {0.5, 3.0, 5.0, 6.5, 7.5}) {
        QPainter painter(&image);
        sheet.draw(painter, t);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(sheet.thinkingPill(i).presentation().shown(), Phase::transcribing) << t;
    }
}

// The skin sheet at the clock of a frame draws pills: far more than the plain background.
TEST_F(PillDemoTest, EveryScenePaintsItsPills) {
    for (const auto& arguments :
         {line({"--pilldemo"}), line({"--skindemo"}), line({"--effectdemo"}),
          line({"--effectdemo", "--cases"}), line({"--effectdemo", "--faces"}),
          line({"--celebratedemo"}), line({"--effectdemo", "--tiles"}),
          line({"--pilldemo", "--clip"})}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const auto scene = PillDemoMode::makeScene(arguments, OrbClock::animationTime());
        play(*scene, 1);
        const QImage image = frame(*scene);
        const QRgb background = image.pixel(1, 1);
        int differing = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                differing += image.pixel(x, y) != background;
        EXPECT_GT(differing, 200);
    }
}

// The clip scene has no background: its corners stay transparent.
TEST_F(PillDemoTest, TheClipIsTransparentAroundThePill) {
    const auto scene =
        PillDemoMode::makeScene(line({"--pilldemo", "--clip"}), OrbClock::animationTime());
    play(*scene, 1);
    const QImage image = frame(*scene);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 0);
}

TEST_F(PillDemoTest, TilesStandStillWhilePausedAndPlayOtherwise) {
    TilePauseDemoView tiles;
    tiles.show();
    play(tiles, 1);
    EXPECT_FALSE(tiles.paused());
    const QImage playing = frame(tiles);
    play(tiles, 0.3);
    EXPECT_NE(frame(tiles), playing);
    play(tiles, 0.4);
    ASSERT_TRUE(tiles.paused()) << "frozen 1.6 s after showing";
    const QImage held = frame(tiles);
    play(tiles, 1.0);
    EXPECT_EQ(frame(tiles), held);
    play(tiles, 0.6);
    EXPECT_FALSE(tiles.paused()) << "playing again 1.6 s on";
    EXPECT_NE(frame(tiles), held);
    tiles.hide();
    clock->advance(2);
    EXPECT_FALSE(tiles.paused()) << "a closed scene keeps its state";
}

TEST_F(PillDemoTest, SixTilesFillTheFirstRowAndTheThinkingTileStartsTheSecond) {
    TilePauseDemoView tiles;
    const QRectF first = tiles.tileRect(0);
    EXPECT_GE(first.width(), 118);
    EXPECT_DOUBLE_EQ(tiles.tileRect(5).top(), first.top());
    EXPECT_DOUBLE_EQ(tiles.tileRect(6).left(), first.left());
    EXPECT_GT(tiles.tileRect(6).top(), first.bottom());
    EXPECT_DOUBLE_EQ(tiles.tileRect(6).height(), 58);
    EXPECT_EQ(tiles.tileLooks()[6].thinking, ThinkingStyle::ring);
}

// On the virtual clock: 60 frames a second for 5 s are f00000 to f00299, each twice the size.
TEST_F(PillDemoTest, RecordingWritesNumberedFramesAtTheScale) {
    QTemporaryDir folder;
    PillClipView scene(demoBaseLook(), 0);
    scene.resize(360, 110);
    std::optional<QString> failure;
    PillDemoMode::FrameRecorder recorder(scene, folder.filePath("frames/clip"), 1.0 / 60, 2,
                                         [&](const QString& path) { failure = path; });
    recorder.start();
    clock->advance(4.99);
    EXPECT_FALSE(failure);
    EXPECT_EQ(recorder.frames(), 300);
    const QDir frames(folder.filePath("frames/clip"));
    EXPECT_TRUE(frames.exists("f00000.png"));
    EXPECT_TRUE(frames.exists("f00299.png"));
    EXPECT_FALSE(frames.exists("f00300.png"));
    EXPECT_EQ(QImage(frames.filePath("f00123.png")).size(), QSize(720, 220));
}

TEST_F(PillDemoTest, AFrameThatCannotBeWrittenStopsTheRecording) {
    QTemporaryDir folder;
    QFile blocker(folder.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PillClipView scene(demoBaseLook(), 0);
    scene.resize(360, 110);
    std::vector<QString> failures;
    PillDemoMode::FrameRecorder recorder(scene, folder.filePath("file/frames"), 0.1, 1,
                                         [&](const QString& path) { failures.push_back(path); });
    recorder.start();
    clock->advance(1);
    EXPECT_EQ(failures, std::vector{folder.filePath("file/frames/f00000.png")});
    EXPECT_EQ(recorder.frames(), 0);
}

} // namespace
