/*
 * Tests which sound files the cues read and what they tell the player to do. The fixture swaps in
 * a simulated player that records file reads and stop/play events, and the tests compare those
 * records after calling Sounds::play. Loaded sounds, the preference and the resources folder are
 * shared state, so each test starts and ends by resetting what it relies on.
 */
#include "Dictation/Sounds.h"
#include "Install.h"
#include "Model/Preferences.h"
#include "Platform/AudioFile.h"
#include "Platform/Sim/SimSoundPlayer.h"
#include "QtPrinters.h"
#include "Runtime/Resources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        player = install<Platform::Sim::SimSoundPlayer>(Platform::setSoundPlayer);
        // Sounds loaded by an earlier test would otherwise stay loaded, and the read counts would
        // come out too low.
        Sounds::unload();
        Preferences::shared().setPlaySounds(true);
    }
    void TearDown() override {
        Sounds::unload();
        // One test points this at a temporary directory that is deleted when its body ends, so the
        // setting must not outlive it.
        Runtime::Resources::setResourcesFolder({});
        Platform::setSoundPlayer(nullptr);
        Preferences::shared().setPlaySounds(true);
    }

    Platform::Sim::SimSoundPlayer* player = nullptr;
};

TEST_F(SoundsTest, EveryCueHasASoundInTheResources) {
    for (const auto cue : Sounds::allCues) {
        const auto path = Runtime::Resources::resourcePath(Sounds::rawValue(cue), "wav", "Sounds");
        ASSERT_TRUE(path.has_value()) << Sounds::rawValue(cue).toStdString();
        const auto audio = Platform::AudioFile::readWav(*path);
        ASSERT_TRUE(audio.has_value());
        const double seconds = static_cast<double>(audio->frames()) / audio->sampleRate;
        EXPECT_GT(seconds, 0.05);
        EXPECT_LT(seconds, 0.6) << "a cue is short";
    }
    EXPECT_EQ(Sounds::rawValue(Sounds::Cue::cancel), "cancel");
}

TEST_F(SoundsTest, WithSoundsOffNoCuePlaysAndNoFileIsRead) {
    Preferences::shared().setPlaySounds(false);
    for (const auto cue : Sounds::allCues)
        Sounds::play(cue);
    // No reads either: the preference is checked before loading, not just before playing.
    EXPECT_TRUE(player->reads.isEmpty());
    EXPECT_TRUE(player->events.isEmpty());
}

TEST_F(SoundsTest, ACueLoadsAllOnceAndRestartsFromTheBeginning) {
    Sounds::play(Sounds::Cue::start);
    Sounds::play(Sounds::Cue::start);
    Sounds::play(Sounds::Cue::done);
    // Two different cues were played, yet four files were read: the first play loads the whole set
    // and later plays read nothing.
    EXPECT_EQ(player->reads.size(), 4);
    EXPECT_EQ(player->events,
              QStringList({"stop start.wav", "play start.wav 0.45", "stop start.wav",
                           "play start.wav 0.45", "stop done.wav", "play done.wav 0.45"}));
}

TEST_F(SoundsTest, MissingOrUnreadableFilesLeaveTheirCuesSilent) {
    QTemporaryDir bundle;
    ASSERT_TRUE(bundle.isValid());
    Runtime::Resources::setResourcesFolder(bundle.path());
    for (const auto cue : Sounds::allCues)
        Sounds::play(cue);
    EXPECT_TRUE(player->events.isEmpty()) << "no Sounds folder at all";

    // Drops the result of the first round, so the files written below are looked for afresh.
    Sounds::unload();
    QDir(bundle.path()).mkpath("Sounds");
    QFile broken(bundle.path() + "/Sounds/stop.wav");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a sound");
    broken.close();
    // 800 samples at 16000 a second make a valid 0.05 s file, the only cue here that can play.
    Platform::AudioFile::writeWav16(bundle.path() + "/Sounds/done.wav",
                                    std::vector<float>(800, 0.1F), 16000);
    for (const auto cue : Sounds::allCues)
        Sounds::play(cue);
    EXPECT_EQ(player->events, QStringList({"stop done.wav", "play done.wav 0.45"}));
}

} // namespace
