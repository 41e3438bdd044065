#include "Dictation/SpeakerDucker.h"
#include "LogLines.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "QtPrinters.h"
#include "Runtime/VirtualScheduler.h"
#include "SpeakerDuckerFixture.h"

#include <QVariantMap>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class SpeakerDuckerTest : public SpeakerDuckerFixture {};

TEST_F(SpeakerDuckerTest, DucksToAQuarterAndFadesBack) {
    SpeakerDucker ducker(defaults);
    ducker.duck();
    const QVariantMap stored = record().toMap();
    EXPECT_NEAR(stored.value("volume").toDouble(), 0.8, 1e-6);
    EXPECT_NEAR(stored.value("ducked").toDouble(), 0.2, 1e-6);

    clock->advance(0.2);
    ASSERT_EQ(writes(), 9U) << "0.15 s at 60 steps a second";
    for (std::size_t i = 1; i <= 9; ++i) {
        const double remaining = 1 - i / 9.0;
        EXPECT_NEAR(hardware->volumeWrites[i - 1].volume, 0.8 - 0.6 * (1 - remaining * remaining),
                    1e-6)
            << "step " << i;
    }

    ducker.restore();
    clock->advance(0.34);
    EXPECT_EQ(writes(), 9U + 21U);
    EXPECT_NEAR(volume(), 0.8, 1e-6);
    EXPECT_TRUE(record().isValid()) << "the record goes after the sleep that follows the last step";
    clock->advance(0.02);
    EXPECT_FALSE(record().isValid());
}

TEST_F(SpeakerDuckerTest, LeavesSpeakersAloneWhenTheyAreNotAudibleBuiltInSpeakers) {
    struct Case {
        const char* label;
        std::function<void(Platform::Sim::SimAudioHardware&)> arrange;
    };
    const Case cases[] = {
        {"volume at 0.02",
         [](auto& h) {
             h.device(speakerId)->outputVolume = 0.02F;
         }},
        {"volume at 0",
         [](auto& h) {
             h.device(speakerId)->outputVolume = 0.0F;
         }},
        {"muted",
         [](auto& h) {
             h.device(speakerId)->outputMute = true;
         }},
        {"headphones",
         [](auto& h) {
             h.device(speakerId)->outputDataSource = Platform::DataSource::headphones;
         }},
        {"not built in",
         [](auto& h) {
             h.device(speakerId)->transport = Platform::TransportType::usb;
         }},
        {"no default output",
         [](auto& h) {
             h.defaultOutput.reset();
         }},
        {"volume unreadable",
         [](auto& h) {
             h.device(speakerId)->outputVolume.reset();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        c.arrange(*hardware);
        SpeakerDucker ducker(defaults);
        ducker.duck();
        clock->advance(1);
        EXPECT_EQ(writes(), 0U);
        EXPECT_FALSE(record().isValid());
    }
}

TEST_F(SpeakerDuckerTest, SpeakersWithoutADataSourceCountAsSpeakers) {
    speakers().outputDataSource.reset();
    EXPECT_EQ(SpeakerDucker::builtInSpeakers(), speakerId);
}

TEST_F(SpeakerDuckerTest, ASecondDuckAndARestoreWithoutDuckDoNothing) {
    SpeakerDucker ducker(defaults);
    ducker.restore();
    clock->advance(1);
    EXPECT_EQ(writes(), 0U);
    ducker.duck();
    clock->advance(0.2);
    ducker.duck();
    clock->advance(0.2);
    EXPECT_EQ(writes(), 9U);
    EXPECT_NEAR(record().toMap().value("volume").toDouble(), 0.8, 1e-6);
}

TEST_F(SpeakerDuckerTest, AVolumeTheUserChangedWhileDictatingStays) {
    SpeakerDucker ducker(defaults);
    ducker.duck();
    clock->advance(0.2);
    setVolume(0.5F);
    ducker.restore();
    clock->advance(1);
    EXPECT_EQ(volume(), 0.5F);
    EXPECT_EQ(writes(), 9U);
    EXPECT_FALSE(record().isValid());
}

TEST_F(SpeakerDuckerTest, OnlyAChangeOfTwoHundredthsOrMoreIsTheUsers) {
    struct Case {
        float nudge; // what the volume moved from the lowered 0.2 while dictating
        float expected;
    };
    const Case cases[] = {{0.01F, 0.8F}, {-0.015F, 0.8F}, {0.03F, 0.23F}, {-0.03F, 0.17F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nudge);
        SetUp();
        SpeakerDucker ducker(defaults);
        ducker.duck();
        clock->advance(0.2);
        setVolume(0.2F + c.nudge);
        ducker.restore();
        clock->advance(1);
        EXPECT_NEAR(volume(), c.expected, 1e-6);
        EXPECT_FALSE(record().isValid());
    }
}

TEST_F(SpeakerDuckerTest, ARestoreDuringTheDuckFadeComparesWithTheLastValueWritten) {
    SpeakerDucker ducker(defaults);
    ducker.duck();
    clock->advance(0.05);
    ASSERT_GT(volume(), 0.3F) << "the duck fade is still under way";
    ducker.restore();
    clock->advance(1);
    EXPECT_NEAR(volume(), 0.8, 1e-6);
    EXPECT_FALSE(record().isValid());
}

TEST_F(SpeakerDuckerTest, ADuckDuringARestoreComesBackToTheRestoresTarget) {
    SpeakerDucker ducker(defaults);
    ducker.duck();
    clock->advance(0.2);
    ducker.restore();
    clock->advance(0.1);
    ASSERT_GT(volume(), 0.3F);
    ASSERT_LT(volume(), 0.79F);
    ducker.duck();
    EXPECT_NEAR(record().toMap().value("volume").toDouble(), 0.8, 1e-6);
    EXPECT_NEAR(record().toMap().value("ducked").toDouble(), 0.2, 1e-6);
    clock->advance(0.2);
    EXPECT_NEAR(volume(), 0.2, 1e-6);
    ducker.restore();
    clock->advance(1);
    EXPECT_NEAR(volume(), 0.8, 1e-6);
}

// A quit runs no timer afterwards: the volume must be back before restoreAtOnce() returns.
TEST_F(SpeakerDuckerTest, AQuitBringsTheSpeakersBackWithoutWaitingForAFade) {
    struct Case {
        const char* label;
        std::function<void(SpeakerDucker&)> before;
        float expected;
    };
    const Case cases[] = {
        {"lowered", [this](SpeakerDucker&) { clock->advance(0.2); }, 0.8F},
        {"during the duck fade", [this](SpeakerDucker&) { clock->advance(0.05); }, 0.8F},
        {"during the fade back",
         [this](SpeakerDucker& ducker) {
             clock->advance(0.2);
             ducker.restore();
             clock->advance(0.1);
         },
         0.8F},
        {"changed by the user",
         [this](SpeakerDucker&) {
             clock->advance(0.2);
             setVolume(0.5F);
         },
         0.5F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        SpeakerDucker ducker(defaults);
        ducker.duck();
        c.before(ducker);
        ducker.restoreAtOnce();
        EXPECT_NEAR(volume(), c.expected, 1e-6);
        EXPECT_FALSE(record().isValid());
        const auto written = writes();
        clock->advance(1);
        EXPECT_EQ(writes(), written) << "no fade goes on after the quit";
    }
}

// A volume the user sets while the speakers come back wins as it does while they are lowered:
// the fade writes nothing more, the record goes, and the next dictation lowers from the user's
// volume. Whenever in the fade it comes, however late the timers run, and at a quit too.
TEST_F(SpeakerDuckerTest, AVolumeTheUserSetsWhileTheSpeakersComeBackStays) {
    struct Case {
        const char* label;
        double into; // seconds into the fade back
        double lateness;
        bool quit; // the app quits right after the change
    };
    const Case cases[] = {
        {"early in the fade", 0.02, 0, false},    {"half way", 0.17, 0, false},
        {"after its last step", 0.345, 0, false}, {"timers running late", 0.1, 0.03, false},
        {"followed by a quit", 0.1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        clock->lateness = c.lateness;
        SpeakerDucker ducker(defaults);
        ducker.duck();
        clock->advance(0.4);
        ducker.restore();
        clock->advance(c.into);
        ASSERT_TRUE(ducker.isFading());
        setVolume(0.95F);
        const auto written = writes();
        if (c.quit)
            ducker.restoreAtOnce();
        clock->advance(1);
        EXPECT_EQ(volume(), 0.95F);
        EXPECT_EQ(writes(), written) << "the fade wrote over the user's volume";
        EXPECT_FALSE(ducker.isFading());
        EXPECT_FALSE(record().isValid());
        ducker.duck();
        EXPECT_NEAR(record().toMap().value("volume").toDouble(), 0.95, 1e-6)
            << "the next dictation comes back to the user's volume";
    }
}

// The next dictation can start before the fade back's next step has seen the user's volume: it
// lowers from that volume and brings that one back, not the one the fade was going to.
TEST_F(SpeakerDuckerTest, ADictationRightAfterTheUserSetAVolumeBringsThatVolumeBack) {
    SpeakerDucker ducker(defaults);
    ducker.duck();
    clock->advance(0.4);
    ducker.restore();
    clock->advance(0.1);
    ASSERT_TRUE(ducker.isFading());
    setVolume(0.95F);
    ducker.duck();
    EXPECT_NEAR(record().toMap().value("volume").toDouble(), 0.95, 1e-6);
    clock->advance(0.4);
    EXPECT_NEAR(volume(), 0.95 * 0.25, 1e-6);
    ducker.restore();
    clock->advance(1);
    EXPECT_NEAR(volume(), 0.95, 1e-6);
    EXPECT_FALSE(record().isValid());
}

// The same while the speakers go down: the rest of the lowering is dropped, and the restore finds
// the user's volume and leaves it.
TEST_F(SpeakerDuckerTest, AVolumeTheUserSetsWhileTheSpeakersGoDownStays) {
    SpeakerDucker ducker(defaults);
    ducker.duck();
    clock->advance(0.05);
    ASSERT_TRUE(ducker.isFading());
    setVolume(0.55F);
    const auto written = writes();
    clock->advance(0.3);
    EXPECT_EQ(volume(), 0.55F);
    EXPECT_EQ(writes(), written);
    ducker.restore();
    clock->advance(1);
    EXPECT_EQ(volume(), 0.55F);
    EXPECT_FALSE(record().isValid());
}

TEST_F(SpeakerDuckerTest, ThreeQuickDictationsEndAtTheStartingVolume) {
    SpeakerDucker ducker(defaults);
    for (int i = 0; i < 3; ++i) {
        ducker.duck();
        clock->advance(0.25);
        ducker.restore();
        clock->advance(0.1);
    }
    clock->advance(0.6);
    EXPECT_NEAR(volume(), 0.8, 0.005);
    EXPECT_FALSE(record().isValid());
}

// On a busy machine a volume write reaches the speakers after it is made and the fades' timers
// run late: a read may still show an earlier step of our own fade. The speakers must come back
// to the user's level exactly all the same, after one dictation and after three quick ones.
TEST_F(SpeakerDuckerTest, TheUsersLevelComesBackExactlyWhenWritesArriveLateAndTimersRunLate) {
    struct Case {
        const char* label;
        double writeDelay;
        double lateness;
    };
    const Case cases[] = {
        {"writes arrive after the duck fade's end", 0.15, 0},
        {"writes arrive after the restore starts, timers late", 0.15, 0.03},
        {"a write slower than a whole dictation", 0.5, 0.01},
        {"timers late by more than a fade", 0, 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        hardware->writeDelay = c.writeDelay;
        clock->lateness = c.lateness;
        SpeakerDucker ducker(defaults);
        ducker.duck();
        clock->advance(0.4);
        ducker.restore();
        clock->advance(3);
        EXPECT_EQ(volume(), 0.8F);
        EXPECT_FALSE(record().isValid());
        for (int i = 0; i < 3; ++i) {
            ducker.duck();
            clock->advance(0.25);
            ducker.restore();
            clock->advance(0.1);
        }
        clock->advance(3);
        EXPECT_EQ(volume(), 0.8F) << "after three quick dictations";
        EXPECT_FALSE(record().isValid());
    }
}

// A change the user made is no write of ours, however late our own writes arrive.
TEST_F(SpeakerDuckerTest, AVolumeTheUserChangedStaysWhenWritesArriveLate) {
    hardware->writeDelay = 0.15;
    SpeakerDucker ducker(defaults);
    ducker.duck();
    clock->advance(0.4);
    setVolume(0.5F);
    ducker.restore();
    clock->advance(3);
    EXPECT_EQ(volume(), 0.5F);
    EXPECT_FALSE(record().isValid());
}

// A fade follows the clock, not the number of its timer's runs: a late timer skips the steps it
// missed, and the last step writes the target itself.
TEST_F(SpeakerDuckerTest, AFadeWhoseTimersRunLateEndsOnTimeAtItsTarget) {
    clock->lateness = 0.1;
    SpeakerDucker ducker(defaults);
    ducker.duck();
    clock->advance(0.5);
    EXPECT_FALSE(ducker.isFading());
    EXPECT_LT(writes(), 9U);
    EXPECT_EQ(volume(), 0.2F);
    ducker.restore();
    clock->advance(0.7);
    EXPECT_FALSE(ducker.isFading());
    EXPECT_EQ(volume(), 0.8F);
    EXPECT_FALSE(record().isValid());
}

TEST_F(SpeakerDuckerTest, HeadphonesAtRestoreKeepTheRecordForALaterStart) {
    SpeakerDucker ducker(defaults);
    ducker.duck();
    clock->advance(0.2);
    speakers().outputDataSource = Platform::DataSource::headphones;
    ducker.restore();
    clock->advance(1);
    EXPECT_NEAR(volume(), 0.2, 1e-6);
    EXPECT_TRUE(record().isValid());

    // Speakers current again: the next ducker made applies the record.
    speakers().outputDataSource = Platform::DataSource::internalSpeaker;
    const auto mark = logMark();
    SpeakerDucker next(defaults);
    EXPECT_NEAR(volume(), 0.8, 1e-6);
    EXPECT_FALSE(record().isValid());
    EXPECT_EQ(loggedSince(mark),
              QStringList{"ducker: restored speaker volume after an unfinished dictation"});
}

TEST_F(SpeakerDuckerTest, ACrashInTheMiddleOfADuckIsRepairedByTheNextDucker) {
    {
        SpeakerDucker crashed(defaults);
        crashed.duck();
        clock->advance(0.08);
    } // gone without a restore, as a killed process would be
    const float lowered = volume();
    ASSERT_LT(lowered, 0.6F);
    clock->advance(1);
    EXPECT_EQ(volume(), lowered) << "nothing runs after the ducker is gone";
    SpeakerDucker next(defaults);
    EXPECT_NEAR(volume(), 0.8, 1e-6);
    EXPECT_FALSE(record().isValid());
}

TEST_F(SpeakerDuckerTest, RecoveryAppliesARecordOnlyWhileTheSpeakersAreStillLowered) {
    struct Case {
        const char* label;
        QVariant recordVolume, recordDucked;
        float current;
        float expected;
        bool recordKept;
        bool logged;
    };
    const Case cases[] = {
        {"still at the lowered level", 0.8, 0.2, 0.2F, 0.8F, false, true},
        {"partly lowered", 0.8, 0.2, 0.5F, 0.8F, false, true},
        {"the user went below the lowered level", 0.8, 0.2, 0.1F, 0.1F, false, false},
        {"already back", 0.8, 0.2, 0.8F, 0.8F, false, false},
        {"the user went above", 0.8, 0.2, 0.9F, 0.9F, false, false},
        {"within 0.02 under the lowered level", 0.8, 0.2, 0.185F, 0.8F, false, true},
        {"more than 0.02 under the lowered level", 0.8, 0.2, 0.175F, 0.175F, false, false},
        {"more than 0.005 under the volume", 0.8, 0.2, 0.79F, 0.8F, false, true},
        {"within 0.005 of the volume", 0.8, 0.2, 0.797F, 0.797F, false, false},
        {"not numbers", "loud", 0.2, 0.2F, 0.2F, true, false},
        // A record that never described a real lowering must not raise the speakers.
        {"a volume above full", 1.5, 0.2, 0.2F, 0.2F, false, false},
        {"lowered above the volume", 0.3, 0.5, 0.29F, 0.29F, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        setVolume(c.current);
        storeRecord(c.recordVolume, c.recordDucked);
        const auto mark = logMark();
        SpeakerDucker ducker(defaults);
        EXPECT_NEAR(volume(), c.expected, 1e-6);
        EXPECT_EQ(record().isValid(), c.recordKept);
        EXPECT_EQ(!loggedSince(mark).isEmpty(), c.logged);
    }
}

TEST_F(SpeakerDuckerTest, ARecordWaitsWhileTheSpeakersAreNotTheOutput) {
    storeRecord(0.8, 0.2);
    setVolume(0.2F);
    hardware->defaultOutput.reset();
    SpeakerDucker ducker(defaults);
    ducker.duck();
    EXPECT_TRUE(record().isValid());
    EXPECT_EQ(volume(), 0.2F);

    // The next duck with the speakers back recovers first, then lowers from the repaired volume.
    hardware->defaultOutput = speakerId;
    ducker.duck();
    EXPECT_NEAR(record().toMap().value("volume").toDouble(), 0.8, 1e-6);
    clock->advance(0.2);
    EXPECT_NEAR(volume(), 0.2, 1e-6);
    ducker.restore();
    clock->advance(1);
    EXPECT_NEAR(volume(), 0.8, 1e-6);
}

} // namespace
