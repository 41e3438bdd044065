#pragma once

#include "Platform/AudioFile.h"
#include "Speech/Linux/PocketsphinxSpeech.h"
#include "WordErrors.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>

// The distribution's pocketsphinx model loaded once for a suite, and speech synthesised to hear.

inline const QString distributedModel = "/usr/share/pocketsphinx/model/en-us";

// A models folder laid out as the application keeps it, made of the distribution's files.
inline void linkModel(const QString& folder) {
    QDir().mkpath(folder);
    for (const char* name : {"en-us", "en-us.lm.bin", "cmudict-en-us.dict"})
        QFile::link(distributedModel + "/" + name, folder + "/" + name);
}

// Speech synthesised now, at the recognisers' 16 kHz: `voice` is a flite voice, or "espeak".
inline std::vector<float> say(const QTemporaryDir& dir, const QString& text, const QString& voice) {
    const QString path = dir.filePath(QString("said-%1.wav").arg(qHash(text + voice)));
    QProcess synth;
    if (voice == "espeak")
        synth.start("espeak-ng", {"-v", "en-us", "-s", "140", "-w", path, text});
    else
        synth.start("flite", {"-voice", voice, "-t", text, "-o", path});
    EXPECT_TRUE(synth.waitForFinished(30000)) << text.toStdString();
    auto said = Platform::AudioFile::openForReading(path);
    const auto frames = static_cast<std::uint32_t>(said.length());
    return Platform::convertToMono(said.read(frames), said.channels(), said.sampleRate(), 16000,
                                   static_cast<std::uint32_t>(frames * 16000 / said.sampleRate()) +
                                       1024);
}

// `count` samples of quiet room tone, such as the tools put around clips: a soft rumble 60 dB
// below full scale, the same for every run.
inline std::vector<float> roomTone(std::size_t count) {
    std::minstd_rand random(7);
    std::normal_distribution<float> white;
    std::vector<float> tone(count);
    float rumble = 0;
    double power = 0;
    for (float& sample : tone) {
        rumble = rumble * 0.95f + white(random) * 0.05f;
        sample = rumble;
        power += double(rumble) * rumble;
    }
    const float scale = count ? float(0.001 / std::sqrt(power / double(count))) : 0.0f;
    for (float& sample : tone)
        sample *= scale;
    return tone;
}

class PocketsphinxSpeechTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<QTemporaryDir>();
        linkModel(folder->filePath("en-us-v2"));
        // Two decoders, as on any machine with two cores: clips of four seconds and more are
        // heard in parts.
        package = std::make_unique<Speech::Linux::PocketsphinxSpeech>(2);
        recognizer = package->makeRecognizer();
        recognizer->initialize(package->loadModels(folder->filePath("en-us-v2"),
                                                   Speech::SpeechRecognition::ModelVersion::v2));
    }
    static void TearDownTestSuite() {
        recognizer.reset();
        package.reset();
        folder.reset();
    }

    static Speech::SpeechRecognition::Transcription hear(const std::vector<float>& samples) {
        const auto state = recognizer->makeDecoderState(2);
        return recognizer->transcribe(samples, *state, std::nullopt);
    }

    static inline std::unique_ptr<QTemporaryDir> folder;
    static inline std::unique_ptr<Speech::Linux::PocketsphinxSpeech> package;
    static inline std::shared_ptr<Speech::SpeechRecognition::Recognizer> recognizer;
};

// Word errors (substitutions, insertions, deletions) over the reference's word count.
inline double wordErrorRate(const QString& reference, const QString& heard) {
    return static_cast<double>(wordErrors(reference, heard)) /
           reference.split(' ', Qt::SkipEmptyParts).size();
}
