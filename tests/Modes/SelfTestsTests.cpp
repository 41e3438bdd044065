/*
 * Runs the self-test modes on files made in temporary folders and checks their return values,
 * printed lines and output. Tones written as WAVE files go through sample loading, which has to
 * give 16 kHz mono or throw. Orb frames computed by the engine are written as JSON, altered one
 * rule at a time, and handed to the orb check, whose verdict is read from captured standard
 * output. The menu icon sheet is drawn to a PNG and sampled at single pixels.
 */
#include "Modes/SelfTests.h"
#include "Orb/OrbEngine.h"
#include "Platform/AudioFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <sys/stat.h>

namespace {

// A WAVE file of `seconds` of a 440 Hz tone at half scale; the right channel, if any, in
// opposite phase when `opposite`.
QString writeTone(const QTemporaryDir& dir, const QString& name, std::uint32_t rate,
                  std::uint16_t channels, double seconds, bool opposite = false) {
    // Stereo samples are interleaved, left before right. Zero seconds gives zero frames, so the
    // file then has a header and no sound.
    std::vector<float> samples;
    const auto frames = static_cast<std::size_t>(rate * seconds);
    for (std::size_t i = 0; i < frames; ++i) {
        const float value =
            0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / rate));
        samples.push_back(value);
        if (channels == 2)
            samples.push_back(opposite ? -value : value);
    }
    const QString path = dir.filePath(name);
    Platform::AudioFile::writeWav16(path, samples, rate, channels);
    return path;
}

// Largest magnitude in the half-open range from `from` to `to`. The index is not checked, so `to`
// must not exceed the number of samples.
float peak(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float largest = 0;
    for (std::size_t i = from; i < to; ++i)
        largest = std::max(largest, std::abs(samples[i]));
    return largest;
}

TEST(LoadSamples, AnyRateAndChannelCountBecomesSixteenKilohertzMono) {
    QTemporaryDir dir;
    struct Case {
        std::uint32_t rate;
        std::uint16_t channels;
        bool opposite;
        float expectedPeak;
    };
    // A stereo tone in phase must keep its peak of 0.5, so the channels are averaged and not
    // summed, which would give 1.0. In opposite phase the average is 0.5 - 0.5 = 0, which taking
    // only one channel would not give.
    const std::vector<Case> cases{{48000, 2, false, 0.5f},
                                  {8000, 1, false, 0.5f},
                                  {22050, 1, false, 0.5f},
                                  {16000, 1, false, 0.5f},
                                  {48000, 2, true, 0.0f}};
    for (const auto& c : cases) {
        // The name carries rate, channels and phase, so the two 48000 Hz stereo cases get separate
        // files.
        const QString path =
            writeTone(dir, QString("tone-%1-%2-%3.wav").arg(c.rate).arg(c.channels).arg(c.opposite),
                      c.rate, c.channels, 1.0, c.opposite);
        const auto samples = SelfTests::loadSamples(path);
        const std::string name = std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) +
                                 (c.opposite ? " opposite" : "");
        EXPECT_NEAR(static_cast<double>(samples.size()), 16000, 32) << name;
        // One second has as many frames as the rate, hence the same number for both arguments.
        EXPECT_LE(samples.size(), SelfTests::convertedCapacity(c.rate, c.rate)) << name;
        // The first and last thousand or so samples are left out, so that only the steady part of
        // the tone is measured.
        EXPECT_NEAR(peak(samples, 1000, 15000), c.expectedPeak, 0.01) << name;
    }
}

TEST(LoadSamples, TheOutputHoldsTheConvertedLengthAnd1024FramesMore) {
    // Frames come first, then their rate: 48000 frames at 48000 Hz become 16000, plus 1024 is
    // 17024.
    EXPECT_EQ(SelfTests::convertedCapacity(48000, 48000), 17024u);
    EXPECT_EQ(SelfTests::convertedCapacity(8000, 8000), 17024u);
    EXPECT_EQ(SelfTests::convertedCapacity(22050, 22050), 17024u);
    // 1 * 16000 / 44100 is below one frame and rounds down to 0, so just the 1024 extra remain.
    EXPECT_EQ(SelfTests::convertedCapacity(1, 44100), 1024u);
    // At 16000 Hz the length stays as it is, about 12.9 billion frames, more than 32 bits can
    // count. The LL suffix keeps the product itself from overflowing.
    EXPECT_THROW(SelfTests::convertedCapacity(4294967295LL * 3, 16000), Platform::AudioFile::Error);
}

TEST(LoadSamples, FilesThatCannotBeReadThrowAndAnEmptyOneGivesNothing) {
    QTemporaryDir dir;
    EXPECT_THROW(SelfTests::loadSamples(dir.filePath("missing.wav")), Platform::AudioFile::Error);
    QFile text(dir.filePath("notes.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("these are words, not sound");
    // Closing flushes the words to disk before the loader opens the file.
    text.close();
    EXPECT_THROW(SelfTests::loadSamples(text.fileName()), Platform::AudioFile::Error);
    const QString empty = writeTone(dir, "empty.wav", 44100, 1, 0);
    EXPECT_TRUE(SelfTests::loadSamples(empty).empty());
    // A pipe would hold the reader until something writes to it, and a device never ends.
    const QString pipe = dir.filePath("pipe.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A link with an ordinary name ending in .wav, so the loader has to look at what it leads to.
    const QString zero = dir.filePath("zero.wav");
    QFile::link("/dev/zero", zero);
    for (const QString& path : {pipe, zero, dir.path()})
        EXPECT_THROW(SelfTests::loadSamples(path), Platform::AudioFile::Error)
            << path.toStdString();
}

// The orb self-test against small fixtures written for each rule.
class OrbFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // A second call in the same test replaces the first fixture. The file is closed when `file`
    // goes out of scope, so the JSON is complete once the caller uses the path.
    QString write(const QJsonObject& root) {
        const QString path = dir.filePath("fixture.json");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(root).toJson());
        return path;
    }

    // Flattens each dot to six numbers in a row, so two dots give twelve. The order of the fields
    // is part of the fixture format.
    static QJsonArray numbers(const std::vector<OrbDot>& dots) {
        QJsonArray array;
        for (const auto& d : dots)
            for (const double v : {d.x, d.y, d.z, d.r, d.white, d.a})
                array.append(v);
        return array;
    }

    static QJsonObject workingCase(const QString& key, const std::vector<OrbDot>& dots) {
        return {
            {"state", "working"}, {"size", 64}, {"t", 2.0}, {"key", key}, {"dots", numbers(dots)}};
    }

    // Size 64 and time 2 must stay equal to those in `workingCase`, or the right dots would count
    // as mismatches.
    static std::vector<OrbDot> working() {
        return OrbEngine::orbits(64, 2, OrbPreset::resolve(OrbState::working, 64));
    }

    // Returns the verdict with all that was printed. The capture has to be ended by reading it
    // before another one can start.
    std::pair<bool, QString> run(const QJsonObject& root) {
        const QString path = write(root);
        testing::internal::CaptureStdout();
        const bool passed = SelfTests::orbTest(path);
        return {passed, QString::fromStdString(testing::internal::GetCapturedStdout())};
    }
};

TEST_F(OrbFixture, EmptyOrForeignCasesFail) {
    // An unknown state is not even counted as a frame, so both inputs end at 0/0, and a run that
    // checked nothing must not pass.
    for (const auto& cases : {QJsonArray{}, QJsonArray{QJsonObject{{"state", "spinning"}}}}) {
        const auto [passed, output] = run({{"cases", cases}});
        EXPECT_FALSE(passed);
        EXPECT_TRUE(output.contains("ORBTEST FAIL: 0 mismatches, 0/0 frames checked"))
            << output.toStdString();
    }
}

TEST_F(OrbFixture, UnreadableFileFailsEarly) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SelfTests::orbTest(dir.filePath("missing.json")));
    EXPECT_TRUE(QString::fromStdString(testing::internal::GetCapturedStdout())
                    .contains("ORBTEST FAIL: can't read "));
}

// Both cases hold the right dots, so the repeated key alone causes the failure.
TEST_F(OrbFixture, DuplicateKeysFailEvenWhenRight) {
    const auto dots = working();
    const auto [passed, output] =
        run({{"cases", QJsonArray{workingCase("a", dots), workingCase("a", dots)}}});
    EXPECT_FALSE(passed);
    EXPECT_TRUE(output.contains("duplicate fixture case: a")) << output.toStdString();
}

TEST_F(OrbFixture, SwapAmongEqualDepthsPassesOtherSwapsFail) {
    const auto dots = OrbEngine::ribbon(64, 0, OrbPreset::resolve(OrbState::breathing, 64));
    // Two neighbours in depth order that share a depth but not a place.
    std::optional<size_t> tie;
    // The places must differ by more than 1 in x, or swapping the two dots would change nothing
    // worth testing. Starting at 1 keeps `*tie - 1` valid.
    for (size_t i = 1; i < dots.size() && !tie; ++i)
        if (std::abs(dots[i].z - dots[i - 1].z) < 1e-6 && std::abs(dots[i].x - dots[i - 1].x) > 1)
            tie = i;
    ASSERT_TRUE(tie.has_value());
    auto tieSwapped = dots;
    std::swap(tieSwapped[*tie], tieSwapped[*tie - 1]);
    auto depthSwapped = dots;
    std::swap(depthSwapped.front(), depthSwapped.back());

    // `workingCase` fills in the working state at 2 s; both are replaced to match the breathing
    // ribbon drawn at 0 s.
    auto tieCase = workingCase("tie", tieSwapped);
    tieCase["state"] = "breathing";
    tieCase["t"] = 0.0;
    auto depthCase = workingCase("depth", depthSwapped);
    depthCase["state"] = "breathing";
    depthCase["t"] = 0.0;

    const auto [tiePassed, tieOutput] = run({{"cases", QJsonArray{tieCase}}});
    EXPECT_TRUE(tiePassed) << tieOutput.toStdString();
    EXPECT_TRUE(tieOutput.contains("tie: order differs only among depth ties"))
        << tieOutput.toStdString();
    const auto [depthPassed, depthOutput] = run({{"cases", QJsonArray{depthCase}}});
    EXPECT_FALSE(depthPassed);
    EXPECT_TRUE(depthOutput.contains("depth: max error")) << depthOutput.toStdString();
}

// The frame raises the total but not the number checked, and the run fails although there are 0
// mismatches.
TEST_F(OrbFixture, MissingTimeCountsAsFrameButIsNotChecked) {
    auto element = workingCase("a", working());
    element.remove("t");
    const auto [passed, output] = run({{"cases", QJsonArray{element}}});
    EXPECT_FALSE(passed);
    EXPECT_TRUE(output.contains("ORBTEST FAIL: 0 mismatches, 0/1 frames checked"))
        << output.toStdString();
}

TEST(OrbReferenceFrames, TheStoredFixturePasses) {
    testing::internal::CaptureStdout();
    const bool passed =
        SelfTests::orbTest(TAVRIN_SOURCE_DIR "/tests/Support/fixtures/orb-frames.json");
    const auto output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(passed) << output;
}

TEST(MenuIconSheet, TwoPanelsWithTheGlyphWhereTheLayoutPutsIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.png");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SelfTests::menuIconSheet(path));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "MENUICONSHEET OK: " + path.toStdString() + "\n");
    const QImage sheet(path);
    // Stops here on a wrong size, as the pixel reads below rely on it. The sheet has two pixels
    // per point and each panel is 520 pixels wide.
    ASSERT_EQ(sheet.size(), QSize(1040, 500));
    // The sheet is grey where it is sampled, so one colour channel is enough.
    const auto grey = [&](int x, int y) {
        return qRed(sheet.pixel(x, y));
    };
    // Backgrounds: white 0.93 and 0.14.
    EXPECT_NEAR(grey(250, 480), 237, 1);
    EXPECT_NEAR(grey(770, 480), 36, 1);
    // The enlarged glyph stands on a line 50 points up, 40 points in: its body is ink, the
    // pixels just outside its box are background.
    for (const auto& [x0, ink, background] : {std::tuple{0, 0, 237}, std::tuple{520, 255, 36}}) {
        // The glyph starts at 2 * 40 = 80 pixels and stands at 500 - 2 * 50 = 400. So 404 lies
        // just under it and 76 just left of it.
        EXPECT_NEAR(grey(x0 + 110, 274), ink, 2);
        EXPECT_NEAR(grey(x0 + 110, 404), background, 1);
        EXPECT_NEAR(grey(x0 + 76, 274), background, 1);
        // The real-size glyph 30 points right of the enlarged one, 120 points up.
        const int small = x0 + static_cast<int>(2 * (40 + 7 * 15.82 + 30));
        // The wider tolerance of 40 leaves room for ink blended with the background at this small
        // size.
        EXPECT_NEAR(grey(small + 5, 500 - 2 * 120 - 18), ink, 40);
        EXPECT_NEAR(grey(small - 4, 500 - 2 * 120 - 18), background, 1);
    }
}

// The parent folder does not exist and must not be created: the mode reports the path and returns
// false.
TEST(MenuIconSheet, ASheetThatCannotBeWrittenFails) {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/sheet.png");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SelfTests::menuIconSheet(path));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "MENUICONSHEET FAILED: couldn't write " + path.toStdString() + "\n");
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
