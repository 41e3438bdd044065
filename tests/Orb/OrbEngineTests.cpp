#include "Modes/SelfTests.h"
#include "Orb/OrbEngine.h"
#include "Pill/PillDots.h"
#include "Pill/PillEffects.h"
#include "Platform/Sim/VirtualScheduler.h"
#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

OrbPreset withOptions(std::map<QString, double> opts) {
    return {1, std::move(opts)};
}

TEST(OrbPresetResolve, SmallTableBelowFortyPointsLargeFromForty) {
    const auto small = OrbPreset::resolve(OrbState::connecting, 39.99);
    EXPECT_DOUBLE_EQ(small.speed, 6.63);
    EXPECT_DOUBLE_EQ(small.opt("nodeN", 0), 8);
    const auto large = OrbPreset::resolve(OrbState::connecting, 40);
    EXPECT_DOUBLE_EQ(large.speed, 3.315);
    EXPECT_DOUBLE_EQ(large.opt("nodeN", 0), 41);
    EXPECT_DOUBLE_EQ(large.opt("absent", 7.5), 7.5);
}

TEST(OrbStateNames, RoundTripAndRejectOthers) {
    for (const auto state : allOrbStates)
        EXPECT_EQ(orbStateFromRaw(orbStateRaw(state)), state);
    EXPECT_EQ(orbStateFromRaw("Connecting"), std::nullopt);
    EXPECT_EQ(orbStateFromRaw(""), std::nullopt);
}

TEST(OrbFinalize, DropsFaintDotsRaisesRadiiAndKeepsTieOrder) {
    const std::vector<OrbDot> dots{
        {1, 0, 0.5, 0.1, 0, 0.02}, // kept at exactly the threshold, radius raised
        {2, 0, 0.1, 1, 0, 0.0199}, // dropped
        {3, 0, -1, 2, 0, 1},       // farthest: first
        {4, 0, 0.5, 3, 0, 1},      // ties with the first dot: stays after it
    };
    const auto kept = OrbEngine::finalize(dots, 0.3);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].x, 3);
    EXPECT_EQ(kept[1].x, 1);
    EXPECT_DOUBLE_EQ(kept[1].r, 0.3);
    EXPECT_EQ(kept[2].x, 4);
}

TEST(OrbWave, EnergyIsClampedAndPolesAreSingleDots) {
    const auto preset = OrbPreset::resolve(OrbState::listening, 64);
    EXPECT_EQ(OrbEngine::wave(64, 3.3, preset, 5), OrbEngine::wave(64, 3.3, preset, 1));
    EXPECT_EQ(OrbEngine::wave(64, 3.3, preset, -1), OrbEngine::wave(64, 3.3, preset, 0));

    // Two rings: both are poles, each a single dot.
    EXPECT_EQ(OrbEngine::wave(64, 0, withOptions({{"rings", 1}, {"lonDensity", 40}}), 0).size(),
              2u);
    // A ring whose count rounds to 0 still gets one dot: 3 rings of which only the equator is
    // not a pole, with density 0.4 -> round(0.4) = 0 -> 1.
    EXPECT_EQ(OrbEngine::wave(64, 0, withOptions({{"rings", 2}, {"lonDensity", 0.4}}), 0).size(),
              3u);
    // Halves round away from zero: the equator of 2 rings with density 2.5 holds 3 dots.
    EXPECT_EQ(OrbEngine::wave(64, 0, withOptions({{"rings", 2}, {"lonDensity", 2.5}}), 0).size(),
              5u);
}

TEST(OrbWeb, LinesKeepPairOrderAndAreNeverFaint) {
    const auto preset = OrbPreset::resolve(OrbState::connecting, 64);
    const auto frame = OrbEngine::web(64, 12.5, preset);
    ASSERT_FALSE(frame.lines.empty());
    for (const auto& line : frame.lines)
        EXPECT_GE(line.a, 0.02);
    // Node dots always come; signals only when their two nodes differ.
    EXPECT_GE(frame.dots.size(), 41u);
    EXPECT_LE(frame.dots.size(), 41u + 7u);
    for (size_t i = 1; i < frame.dots.size(); ++i)
        EXPECT_LE(frame.dots[i - 1].z, frame.dots[i].z);
}

TEST(OrbRibbon, SingleLaneWhenLanesRoundToOneOrLessAndFaceOnTiltIsFixed) {
    const auto single = OrbEngine::ribbon(
        64, 1, withOptions({{"lanes", 1}, {"bandMul", 0.4}, {"ghostN", 0}, {"segs", 10}}));
    EXPECT_EQ(single.size(), 10u);
    const auto breathing = OrbPreset::resolve(OrbState::breathing, 64);
    // With the band's tilt fixed and no spin, the frame repeats with the waves' shared period.
    const auto a = OrbEngine::ribbon(64, 0, breathing);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(OrbEngine::ribbon(64, 0, breathing), a);
}

TEST(OrbClock, AnimationTimeCountsFromTheReferenceDateTimesTheScale) {
    Platform::setScheduler(std::make_unique<Platform::Sim::VirtualScheduler>(
        QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC)));
    EXPECT_DOUBLE_EQ(OrbClock::sinceOrigin(), 10);
    OrbClock::setTimeScale(0.25);
    EXPECT_DOUBLE_EQ(OrbClock::animationTime(), 2.5);
    OrbClock::setTimeScale(1);
    Platform::setScheduler(nullptr);
}

TEST(PillDotsBloom, RimDotWaitsThenLandsAndLinesWaitForTheBloom) {
    EXPECT_DOUBLE_EQ(PillDots::bloomScale(0, 0), 0.15);
    EXPECT_DOUBLE_EQ(PillDots::bloomScale(0.2, 1), 0.15);
    EXPECT_GT(PillDots::bloomScale(0.21, 1), 0.15);
    EXPECT_DOUBLE_EQ(PillDots::bloomScale(1, 1), 1);
    EXPECT_EQ(PillDots::lineFactor(0.75, true), 0);
    EXPECT_GT(PillDots::lineFactor(0.76, true), 0);
    EXPECT_DOUBLE_EQ(PillDots::lineFactor(0.5, false), 0.25);
}

TEST(PillEffectsCells, ClearanceIsPositiveOnlyStrictlyInsideTheCapsule) {
    // A 40 x 20 capsule: straight part from -10 to 10, radius 10.
    EXPECT_GT(PillEffectsLayer::cellClearance(0, 0, 2, 40, 20), 0);
    EXPECT_DOUBLE_EQ(PillEffectsLayer::cellClearance(10, 0, 0, 40, 20), 10);
    EXPECT_LE(PillEffectsLayer::cellClearance(0, 8, 2, 40, 20), 0);
    // Narrower than tall: a round area.
    EXPECT_DOUBLE_EQ(PillEffectsLayer::cellClearance(0, 0, 0, 10, 20), 10);
}

// The orb self-test against small fixtures written for each rule.
class OrbFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString write(const QJsonObject& root) {
        const QString path = dir.filePath("fixture.json");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(root).toJson());
        return path;
    }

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

    static std::vector<OrbDot> working() {
        return OrbEngine::orbits(64, 2, OrbPreset::resolve(OrbState::working, 64));
    }

    std::pair<bool, QString> run(const QJsonObject& root) {
        const QString path = write(root);
        testing::internal::CaptureStdout();
        const bool passed = SelfTests::orbTest(path);
        return {passed, QString::fromStdString(testing::internal::GetCapturedStdout())};
    }
};

TEST_F(OrbFixture, EmptyOrForeignCasesFail) {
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
    for (size_t i = 1; i < dots.size() && !tie; ++i)
        if (std::abs(dots[i].z - dots[i - 1].z) < 1e-6 && std::abs(dots[i].x - dots[i - 1].x) > 1)
            tie = i;
    ASSERT_TRUE(tie.has_value());
    auto tieSwapped = dots;
    std::swap(tieSwapped[*tie], tieSwapped[*tie - 1]);
    auto depthSwapped = dots;
    std::swap(depthSwapped.front(), depthSwapped.back());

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
    const bool passed = SelfTests::orbTest(TAVRIN_SOURCE_DIR "/tests/Support/fixtures/orb-frames.json");
    const auto output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(passed) << output;
}

} // namespace
