/*
 * Speaks short sentences through flite and espeak-ng and checks the WAV files and statuses that
 * come back. The first group of tests needs both real programs and measures results by format,
 * length or samples, with files kept in a temporary folder for each test. The StandInVoice group
 * instead puts a shell script named flite first on the search path, which makes failures, pauses
 * and time limits repeatable. That group changes the process's PATH and the synthesizer's
 * timeLimit, so its TearDown has to put both back before another test speaks.
 */
#include "Modes/SelfTests.h"
#include "Tools/QualityCorpus.h"
#include "Tools/SpeechSynthesizer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using SpeechSynthesizer::Program;
using SpeechSynthesizer::Voice;

const Voice espeak{Program::espeakNg, "en-us"};

// The zeros are what formatOf answers for a file it can't read, and they match none of the
// expected values.
struct WavFormat {
    quint16 encoding = 0, channels = 0, bits = 0;
    quint32 rate = 0;
};

// The format chunk, which the writer puts first.
WavFormat formatOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // 36 bytes reach just to the end of the last field read, the two bytes of bits at offset 34.
    const QByteArray head = file.read(36);
    if (head.size() < 36 || !head.startsWith("RIFF") || head.mid(8, 8) != "WAVEfmt ")
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
    // The order follows the members of WavFormat, not the file: bits at offset 34 comes before
    // rate at 24. The bytes are read as little-endian whatever the machine's own order.
    return {qFromLittleEndian<quint16>(bytes + 20), qFromLittleEndian<quint16>(bytes + 22),
            qFromLittleEndian<quint16>(bytes + 34), qFromLittleEndian<quint32>(bytes + 24)};
}

// Holds for samples at 16 kHz: 8000 of them give 0.5.
double seconds(const QString& path) {
    return double(SelfTests::loadSamples(path).size()) / 16000.0;
}

class SpeechSynthesizerTest : public testing::Test {
protected:
    QString file(const QString& name) const { return folder.filePath(name); }

    // Speaks and answers the file's length in seconds; 0 when it failed.
    double spoken(const QString& text, const Voice& voice = SpeechSynthesizer::defaultVoice(),
                  std::optional<int> rate = std::nullopt) {
        // The counter gives each call its own file, so a second recording in the same test doesn't
        // overwrite the first.
        const QString path = file(QString("speech-%1.wav").arg(++count));
        const int status = SpeechSynthesizer::speak(text, path, voice, rate);
        // ASSERT can't be used in a function that returns a value, so a failure is noted here and
        // the 0 makes the caller's check of the length fail as well.
        EXPECT_EQ(status, 0) << text.toStdString();
        return status == 0 ? seconds(path) : 0;
    }

    QTemporaryDir folder;
    int count = 0;
};

TEST_F(SpeechSynthesizerTest, BothProgramsWrite16kHzMono16BitSpeech) {
    for (const Voice& voice : {SpeechSynthesizer::defaultVoice(), Voice{Program::flite, "rms"},
                               Voice{Program::flite, "kal16"}, Voice{Program::flite, "awb"}, espeak,
                               Voice{Program::espeakNg, "en-gb-scotland+f3"}}) {
        const QString path = file(voice.name + ".wav");
        // ASSERT, because the checks below read the file this call writes.
        ASSERT_EQ(SpeechSynthesizer::speak("please send the report", path, voice), 0)
            << voice.name.toStdString();
        const WavFormat format = formatOf(path);
        // 1 is the WAV code for plain PCM.
        EXPECT_EQ(format.encoding, 1);
        EXPECT_EQ(format.channels, 1);
        EXPECT_EQ(format.bits, 16);
        EXPECT_EQ(format.rate, 16000u);
        // A file with a correct header but hardly any speech would pass all the checks above.
        EXPECT_GT(seconds(path), 0.8) << voice.name.toStdString();
    }
}

TEST_F(SpeechSynthesizerTest, APauseCommandLengthensTheSpeech) {
    for (const Voice& voice : {SpeechSynthesizer::defaultVoice(), espeak}) {
        const double plain = spoken("call me tomorrow", voice);
        const double paused = spoken("call me [[slnc 800]] tomorrow", voice);
        // 800 milliseconds should add 0.8 seconds. The margin lets the words themselves come out a
        // little longer or shorter once they are split, but a pause that was left out, a
        // difference near 0, still fails.
        EXPECT_NEAR(paused - plain, 0.8, 0.25) << voice.name.toStdString();
    }
}

TEST_F(SpeechSynthesizerTest, OtherCommandsAreNeverSpoken) {
    const QString plain = file("plain.wav"), commanded = file("commanded.wav");
    ASSERT_EQ(SpeechSynthesizer::speak("hello there", plain), 0);
    ASSERT_EQ(SpeechSynthesizer::speak("[[rate 300]]hello [[emph +]] there", commanded), 0);
    // Equal samples show more than silence about the commands: the rate of 300 isn't obeyed
    // either, and the gap left by the second command changes nothing.
    EXPECT_EQ(SelfTests::loadSamples(plain), SelfTests::loadSamples(commanded));
    // espeak-ng reads markup: the text is escaped, so signs are words, not tags.
    EXPECT_GT(spoken("fish & chips <b>now</b>", espeak), 0.5);
}

// The text starts with a dash, so a program that took it for options would not speak it, and the
// recording would be missing or too short.
TEST_F(SpeechSynthesizerTest, ASentenceThatLooksLikeAnOptionIsSpoken) {
    EXPECT_GT(spoken("-o nothing --help", SpeechSynthesizer::defaultVoice()), 0.5);
    EXPECT_GT(spoken("-v --help", espeak), 0.5);
}

TEST_F(SpeechSynthesizerTest, ARateSetsThePaceInBothPrograms) {
    for (const Voice& voice : {SpeechSynthesizer::defaultVoice(), espeak}) {
        // A long sentence keeps any fixed silence at its ends from weighing much in the ratio.
        const QString text = "we walked down to the harbour early in the morning and sat on "
                             "the wall watching the boats";
        const double own = spoken(text, voice);
        // Half the voice's own rate should take twice as long, which also shows that ownRate gives
        // the pace used when no rate is passed.
        const double slow = spoken(text, voice, SpeechSynthesizer::ownRate(voice) / 2);
        EXPECT_NEAR(slow / own, 2.0, 0.3) << voice.name.toStdString();
    }
}

TEST_F(SpeechSynthesizerTest, UnusableVoicesAndRatesAreRefused) {
    const QString path = file("refused.wav");
    EXPECT_EQ(SpeechSynthesizer::speak("hello", path, {Program::flite, "nosuch"}),
              SpeechSynthesizer::badInput);
    EXPECT_EQ(SpeechSynthesizer::speak("hello", path, {Program::espeakNg, "-x"}),
              SpeechSynthesizer::badInput);
    EXPECT_EQ(SpeechSynthesizer::speak("hello", path, SpeechSynthesizer::defaultVoice(), 0),
              SpeechSynthesizer::badInput);
    // Here only some failure is asked for, not badInput as for flite's unknown voice.
    EXPECT_NE(SpeechSynthesizer::speak("hello", path, {Program::espeakNg, "nosuch"}), 0);
    // All four calls share this path, so one look at the end covers them all.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SpeechSynthesizerTest, AnUnwritableOutputFails) {
    EXPECT_EQ(SpeechSynthesizer::speak("hello", file("no/such/folder/out.wav")), 1);
    EXPECT_FALSE(QualityCheck::speak("hello", file("no/such/folder/out.wav")));
}

// Stand-in voice programs found first on the search path.
class StandInVoice : public SpeechSynthesizerTest {
protected:
    // Keeps the real search path, which standIn builds on and TearDown restores.
    void SetUp() override { path = qgetenv("PATH"); }
    void TearDown() override {
        qputenv("PATH", path);
        SpeechSynthesizer::timeLimit = 60;
    }
    void standIn(const QByteArray& script) {
        const QString program = bin.filePath("flite");
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script + "\n");
        // Closing writes out the script and matters before it is run: Linux refuses to execute a
        // file that is still open for writing.
        file.close();
        // The shell has to read the script as well as the system execute it, so both permissions
        // are needed.
        file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        // The saved path stays behind the folder so that the script still finds commands such as
        // sleep.
        qputenv("PATH", bin.path().toUtf8() + ":" + path);
    }

    QByteArray path;
    QTemporaryDir bin;
};

TEST_F(StandInVoice, AFailingProgramGivesItsStatus) {
    standIn("exit 3");
    EXPECT_EQ(SpeechSynthesizer::speak("hello", file("out.wav")), 3);
    EXPECT_FALSE(QualityCheck::speak("hello", file("out.wav")));
}

TEST_F(StandInVoice, AMissingProgramIsNotStarted) {
    // The folder is empty and is now the whole search path, so even an installed flite can't be
    // found.
    qputenv("PATH", bin.path().toUtf8());
    EXPECT_EQ(SpeechSynthesizer::speak("hello", file("out.wav")), SpeechSynthesizer::notStarted);
    EXPECT_FALSE(QualityCheck::speak("hello", file("out.wav")));
}

// Every millisecond of pause is held in memory, so pauses past a minute in all are refused before
// any program runs (the stand-in would say 3); up to it they are laid in.
TEST_F(StandInVoice, PausesLongerThanAMinuteInAllAreRefused) {
    standIn("exit 3");
    // 60000 is exactly a minute and still reaches the program. The two long numbers overflow 32
    // and 64 bits, and must not wrap round to a short pause. In the last row each pause is allowed
    // alone, but together they make 70000.
    const struct {
        const char* text;
        int status;
    } cases[] = {
        {"wait [[slnc 60000]] now", 3},
        {"wait [[slnc 60001]] now", SpeechSynthesizer::badInput},
        {"wait [[slnc 99999999999]] now", SpeechSynthesizer::badInput},
        {"wait [[slnc 99999999999999999999999]] now", SpeechSynthesizer::badInput},
        {"[[slnc 40000]] wait [[slnc 30000]] now", SpeechSynthesizer::badInput},
    };
    for (const auto& row : cases)
        EXPECT_EQ(SpeechSynthesizer::speak(row.text, file("out.wav")), row.status) << row.text;
    EXPECT_FALSE(QFile::exists(file("out.wav")));
}

TEST_F(StandInVoice, AHungProgramIsKilledAtTheTimeLimit) {
    // exec puts sleep in the shell's place, so the process that gets killed is the sleeping one
    // and no child is left behind.
    standIn("exec sleep 30");
    SpeechSynthesizer::timeLimit = 0.3;
    EXPECT_EQ(SpeechSynthesizer::speak("hello", file("out.wav")), SpeechSynthesizer::timedOut);
    EXPECT_FALSE(QualityCheck::speak("hello", file("out.wav")));
}

} // namespace
