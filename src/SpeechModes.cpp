/*
 * Runs the speech engine from the command line and reports through the caller's printer, with the
 * exit status as each task's answer. The self test loads a transcriber and times it on noise. The
 * speech check makes one detector and one transcriber, then takes the files in turn: each is
 * padded with the same room tone, trimmed, scored for voice and transcribed before the next is
 * read.
 */
#include "SpeechModes.h"

#include "Bench/Bench.h"
#include "Platform/AudioFile.h"
#include "Platform/SpeechRecognition.h"
#include "SelfTests.h"
#include "SilenceTrimmer.h"
#include "Transcriber.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <random>

namespace SpeechModes {

namespace {

constexpr double sampleRate = 16000;
constexpr float typedVoice = 0.6f;

QString describe(const std::exception& error) {
    // The two platform errors carry a QString description, which is used as it is; any other
    // exception has only the bytes of what(), read as UTF-8.
    if (const auto* speech = dynamic_cast<const Platform::SpeechRecognition::Error*>(&error))
        return speech->description;
    if (const auto* file = dynamic_cast<const Platform::AudioFile::Error*>(&error))
        return file->description;
    return QString::fromUtf8(error.what());
}

// Two seconds of uniform noise between -0.001 and 0.001.
std::vector<float> quietNoise() {
    std::mt19937 generator(std::random_device{}());
    std::uniform_real_distribution<float> uniform(-0.001f, 0.001f);
    std::vector<float> samples(32000);
    std::generate(samples.begin(), samples.end(), [&] { return uniform(generator); });
    return samples;
}

// One second of quiet synthetic room noise, the same for every file.
std::vector<float> roomTone() {
    // The constant 0.02 under the noise is taken off again and the rest cut to a twentieth: a
    // sample of 0.03 becomes 0.0005.
    auto tone = Bench::addNoise(std::vector<float>(16000, 0.02f), 0, 7);
    for (float& sample : tone)
        sample = (sample - 0.02f) * 0.05f;
    return tone;
}

QString quoted(const QString& text) {
    return "\"" + text + "\"";
}

} // namespace

Task<int> selfTest(Printer print) {
    Transcriber transcriber;
    QElapsedTimer timer;
    std::optional<QString> failure;
    double loadSeconds = 0;
    double transcribeSeconds = 0;
    Transcriber::Heard heard;
    try {
        timer.start();
        co_await transcriber.load();
        loadSeconds = timer.nsecsElapsed() / 1e9;
        auto noise = quietNoise();
        // Restarted after the noise is made, so that making it counts in neither the load time nor
        // the transcription time.
        timer.restart();
        heard = co_await transcriber.transcribeWithConfidence(std::move(noise), {});
        transcribeSeconds = timer.nsecsElapsed() / 1e9;
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (failure) {
        print("SELFTEST FAIL: " + *failure);
        co_return 1;
    }
    print("SELFTEST OK: load=" + QString::number(loadSeconds, 'f', 1) + "s transcribe=" +
          QString::number(transcribeSeconds, 'f', 2) + "s text=" + quoted(heard.text));
    co_return 0;
}

QString speechCheckLine(const QString& name, double keptSeconds, float voice, float confidence,
                        const QString& heard, const QString& typed) {
    // A name longer than 28 characters is not cut, so it pushes the rest of its line to the right.
    return name.leftJustified(28) + " kept " + QString::number(keptSeconds, 'f', 2) + "s  voice " +
           QString::number(voice, 'f', 2) + "  conf " + QString::number(confidence, 'f', 2) +
           "  heard " + quoted(heard) + "  → types " + quoted(typed);
}

QStringList speechCheckFiles(const QStringList& arguments) {
    QStringList files;
    for (const QString& argument : arguments.mid(1))
        if (!argument.startsWith("--"))
            files << argument;
    return files;
}

Task<int> speechCheck(QStringList files, Printer print) {
    // Stays null when making the detector throws, so the one test below covers that and a null
    // answer.
    std::shared_ptr<Platform::SpeechRecognition::VoiceActivityDetector> detector;
    try {
        detector = Platform::speechRecognition().makeVoiceActivityDetector();
    } catch (const std::exception&) {
    }
    if (!detector) {
        print("voice detector failed to load");
        co_return 1;
    }
    Transcriber transcriber;
    const auto tone = roomTone();
    int status = 0;
    for (const QString& path : files) {
        const QString name = QFileInfo(path).fileName();
        std::vector<float> samples;
        try {
            samples = SelfTests::loadSamples(path);
        } catch (const std::exception& error) {
            // An unreadable file is no silent clip: saying so keeps a typo from looking like
            // a recording in which nothing was heard.
            print(name.leftJustified(28) + " cannot be read: " + describe(error));
            status = 1;
            continue;
        }
        std::vector<float> padded = tone;
        padded.insert(padded.end(), samples.begin(), samples.end());
        padded.insert(padded.end(), tone.begin(), tone.end());
        std::vector<float> kept;
        // The range indexes the padded samples, its end exclusive, so the kept length can include
        // some room tone. Without a range, nothing is kept.
        if (const auto range = SilenceTrimmer::speechRange(padded))
            kept.assign(padded.begin() + range->start, padded.begin() + range->end);

        // Stays absent when nothing was kept, the detector gave no chunks or it threw. The line
        // then shows 0.00 and nothing is typed.
        std::optional<float> voice;
        if (!kept.empty()) {
            try {
                const auto chunks = detector->process(kept);
                if (!chunks.empty())
                    voice = *std::max_element(chunks.begin(), chunks.end());
            } catch (const std::exception&) {
            }
        }
        Transcriber::Heard heard;
        try {
            heard = co_await transcriber.transcribeWithConfidence(kept, {});
        } catch (const std::exception&) {
            heard = {};
        }
        // Compares the unrounded probability: 0.598 prints as 0.60 yet types nothing, while the
        // heard text is still shown.
        const QString typed = voice && *voice >= typedVoice ? heard.text : QString();
        print(speechCheckLine(name, kept.size() / sampleRate, voice.value_or(0), heard.confidence,
                              heard.text, typed));
    }
    co_return status;
}

} // namespace SpeechModes
