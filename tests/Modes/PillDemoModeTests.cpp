/*
 * Follows the pill demo from its arguments to saved frames: which scene they choose, how large it
 * is, which look it draws, whether it paints anything, and how a recording is written. Scenes are
 * built with makeScene as the mode would build them, or directly as a PillClipView when only the
 * recorder matters. Painting and recording depend on the fixture's virtual clock, so a scene has
 * to be played or the clock advanced before there is something to look at.
 */
#include "DrawnPill.h"
#include "Modes/PillDemo.h"
#include "Modes/PillDemoMode.h"
#include "PillDemoFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using PillDemoMode::Scene;

class PillDemoModeTest : public PillDemoFixture {};

TEST_F(PillDemoModeTest, TheFirstMatchingRuleChoosesTheScene) {
    // The rows pit neighbouring rules against each other: clip beats tiles, tiles beat faces,
    // faces beat cases, effects beat celebrate and celebrate beats skins. The order of the words
    // does not decide, as "--clip" wins from the last place. "--tiles" has no say under
    // "--skindemo", and the colour row is what remains when no other rule matches.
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
TEST_F(PillDemoModeTest, ZoomSizesTheWindowAndOnlySomeScenes) {
    struct Case {
        QStringList arguments;
        QSize window;
        QSizeF scene;
    };
    // A zoom of 0, below 0, infinite or not a number counts as 1. At zoom 2 the skin sheet of 760
    // × 820 becomes 1520 × 1640 in both columns, while the effects window doubles to 1760 × 1120
    // around a scene still 880 × 560.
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

TEST_F(PillDemoModeTest, TheDemoLookAndTheClipOptions) {
    // "huge" names no size, so the medium default stays.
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

    // The clip options are laid over the demo look, both read from the same words, so "--size" or
    // "--text" would reach the clip as well.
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
    // Without a shape that forbids it, the comet becomes the whole set: the face effect of the cat
    // look above is not added to it.
    EXPECT_EQ(clip({"--clip", "--effect", "comet"}).effects, PillEffects{PillEffect::comet});
    const PillLook dressed =
        clip({"--clip", "--skin", "galaxy", "--glasses", "wayfarer", "--finish", "solid",
              "--marshmallow", "toasted", "--thinking", "ring", "--colored"});
    EXPECT_EQ(dressed.color, PillColor::galaxy);
    // The word on the command line differs from the enumerator here: "wayfarer" selects retro.
    EXPECT_EQ(dressed.glasses, GlassesStyle::retro);
    EXPECT_EQ(dressed.finish, PillFinish::solid);
    EXPECT_EQ(dressed.marshmallow, MarshmallowFlavor::toasted);
    EXPECT_EQ(dressed.thinking, ThinkingStyle::ring);
    EXPECT_TRUE(dressed.faceColored);
    // Values that name nothing leave the defaults.
    const PillLook unknown = clip(
        {"--clip", "--skin", "plaid", "--finish", "velvet", "--shape", "star", "--face", "grumpy"});
    // The whole look is compared, so a field changed by an unknown value would show, as would
    // anything the clip step changed unasked.
    EXPECT_EQ(unknown, PillDemoMode::demoLook(line({})));
}

// The skin sheet at the clock of a frame draws pills: far more than the plain background.
TEST_F(PillDemoModeTest, EveryScenePaintsItsPills) {
    for (const auto& arguments :
         {line({"--pilldemo"}), line({"--skindemo"}), line({"--effectdemo"}),
          line({"--effectdemo", "--cases"}), line({"--effectdemo", "--faces"}),
          line({"--celebratedemo"}), line({"--effectdemo", "--tiles"}),
          line({"--pilldemo", "--clip"})}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const auto scene = PillDemoMode::makeScene(arguments, OrbClock::animationTime());
        play(*scene, 1);
        const QImage image = frame(*scene);
        // A pixel near the corner stands for the background, which works as long as no scene draws
        // there.
        const QRgb background = image.pixel(1, 1);
        int differing = 0;
        // One pixel in sixteen is sampled, so more than 200 differing samples stand for roughly
        // 3200 drawn pixels.
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                differing += image.pixel(x, y) != background;
        EXPECT_GT(differing, 200);
    }
}

// On the virtual clock: 60 frames a second for 5 s are f00000 to f00299, each twice the size.
TEST_F(PillDemoModeTest, RecordingWritesNumberedFramesAtTheScale) {
    QTemporaryDir folder;
    PillClipView scene(demoBaseLook(), 0);
    scene.resize(360, 110);
    std::optional<QString> failure;
    // Neither "frames" nor "clip" exists in the new temporary folder, so the recorder has to
    // create both.
    PillDemoMode::FrameRecorder recorder(scene, folder.filePath("frames/clip"), 1.0 / 60, 2,
                                         [&](const QString& path) { failure = path; });
    recorder.start();
    // The first frame falls at 0 and frame n at n/60 s. Frame 299 is due at about 4.983 s and
    // frame 300 at 5 s, so stopping at 4.99 gives exactly 300.
    clock->advance(4.99);
    EXPECT_FALSE(failure);
    EXPECT_EQ(recorder.frames(), 300);
    const QDir frames(folder.filePath("frames/clip"));
    EXPECT_TRUE(frames.exists("f00000.png"));
    EXPECT_TRUE(frames.exists("f00299.png"));
    EXPECT_FALSE(frames.exists("f00300.png"));
    EXPECT_EQ(QImage(frames.filePath("f00123.png")).size(), QSize(720, 220));
}

TEST_F(PillDemoModeTest, AFrameThatCannotBeWrittenStopsTheRecording) {
    QTemporaryDir folder;
    // A plain file takes the place where a folder would be needed, so no frame can be written
    // under it.
    QFile blocker(folder.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PillClipView scene(demoBaseLook(), 0);
    scene.resize(360, 110);
    // A list rather than one value, so that a second report would be noticed: one second at 0.1 s
    // a frame leaves time for several more attempts.
    std::vector<QString> failures;
    PillDemoMode::FrameRecorder recorder(scene, folder.filePath("file/frames"), 0.1, 1,
                                         [&](const QString& path) { failures.push_back(path); });
    recorder.start();
    clock->advance(1);
    EXPECT_EQ(failures, std::vector{folder.filePath("file/frames/f00000.png")});
    // The count covers frames written, not frames tried.
    EXPECT_EQ(recorder.frames(), 0);
}

} // namespace
