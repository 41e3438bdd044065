/*
 * Runs speech recognition from the command line and reports through the Printer it is handed,
 * answering 0 or 1 as the status. Each mode makes its own Transcriber over
 * ProgramServices::speech() and loads the recogniser before it transcribes, so a load failure ends
 * the mode with a line of its own. Audio travels as vectors of float samples: synthetic noise in
 * the self-test, a decoded file in the other two modes. Load and read errors are caught and worded
 * by describe(), while a recognition that fails on one clip leaves a placeholder or an empty text
 * in the output.
 */
#include "Modes/SpeechModes.h"

#include "App/ProgramServices.h"
#include "Dictation/SilenceTrimmer.h"
#include "Dictation/Transcriber.h"
#include "Modes/SelfTests.h"
#include "Platform/AudioFile.h"
#include "Speech/SpeechModels.h"
#include "Speech/SpeechRecognition.h"
#include "Tools/Bench.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <random>

namespace SpeechModes {

namespace {

// Turns a count of samples into seconds for the printed line: 24000 kept samples are 1.5 s. It is
// a double so that the division keeps its fraction.
constexpr double sampleRate = 16000;
// The lowest peak voice probability at which a text counts as typed; exactly 0.6 still passes.
constexpr float typedVoice = 0.6f;

// The speech and audio file errors carry their message in `description`, so they are tried by type
// first; any other exception falls back to what().
QString describe(const std::exception& error) {
    if (const auto* speech = dynamic_cast<const Speech::SpeechRecognition::Error*>(&error))
        return speech->description;
    if (const auto* file = dynamic_cast<const Platform::AudioFile::Error*>(&error))
        return file->description;
    return QString::fromUtf8(error.what());
}

// Two seconds of uniform noise between -0.001 and 0.001.
std::vector<float> quietNoise() {
    // Seeded afresh on each run, so the text and timing of the self-test can differ slightly
    // between runs.
    std::mt19937 generator(std::random_device{}());
    std::uniform_real_distribution<float> uniform(-0.001f, 0.001f);
    std::vector<float> samples(32000);
    std::generate(samples.begin(), samples.end(), [&] { return uniform(generator); });
    return samples;
}

// One second of quiet synthetic room noise, the same for every file.
std::vector<float> roomTone() {
    // Noise is laid over a constant 0.02; the loop then takes that level away and keeps a
    // twentieth of what is left. A sample of 0.03 becomes (0.03 - 0.02) * 0.05 = 0.0005.
    auto tone = Bench::addNoise(std::vector<float>(16000, 0.02f), 0, 7);
    for (float& sample : tone)
        sample = (sample - 0.02f) * 0.05f;
    return tone;
}

QString quoted(const QString& text) {
    return "\"" + text + "\"";
}

// Two passes and the spotting over ten minutes take about a minute: longer clips would keep
// the check busy for long beyond their worth.
constexpr double longestBoostClip = 600;

// The clip's length in seconds, read from its header alone; throws when it cannot be read.
double clipSeconds(const QString& path) {
    const auto file = Platform::AudioFile::openForReading(path);
    // A header without a usable rate answers 0 seconds instead of dividing by zero.
    return file.sampleRate() > 0 ? double(file.length()) / file.sampleRate() : 0;
}

// Loads the recogniser ahead of the files: a check that cannot hear reports that, not a clip
// that seems to hold nothing.
Task<std::optional<QString>> loadFailure(Transcriber& transcriber) {
    // The error becomes a value, so each caller can put its own words before it and choose its
    // status; nullopt means the recogniser is ready.
    try {
        co_await transcriber.load();
    } catch (const std::exception& error) {
        co_return describe(error);
    }
    co_return std::nullopt;
}

} // namespace

Task<int> selfTest(Printer print) {
    Transcriber transcriber(ProgramServices::speech());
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
        // Restarted only after the load time is taken and the noise is made, so the second figure
        // covers the transcription alone.
        timer.restart();
        // The text is printed but not judged: the self-test passes whenever load and transcription
        // finish without throwing.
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

QStringList listAfter(const QStringList& arguments, const QString& flag) {
    // Only the first occurrence of the flag counts, and the list must be the single argument after
    // it. "--words" followed by "Qt, ,CMake" gives "Qt" and "CMake"; a flag that is absent or
    // comes last gives an empty list.
    const auto index = arguments.indexOf(flag);
    if (index < 0 || index + 1 >= arguments.size())
        return {};
    QStringList pieces;
    for (const QString& piece : arguments[index + 1].split(','))
        if (!piece.trimmed().isEmpty())
            pieces << piece.trimmed();
    return pieces;
}

Task<int> boostTest(QString path, QStringList arguments, Printer print) {
    // Without the keyword spotter's model the boosted pass is the plain one; that shows.
    try {
        // Awaited before the transcriber is made, so that a model fetched now is there for the
        // boosted pass. A failed download is no reason to stop, since the plain pass does not need
        // it.
        co_await Speech::speechModels().download(Speech::ModelKind::keywordSpotter, std::nullopt,
                                                 false, {}, {});
    } catch (const std::exception&) {
    }
    Transcriber transcriber(ProgramServices::speech());
    std::vector<float> samples;
    const QString name = QFileInfo(path).fileName();
    try {
        const double seconds = clipSeconds(path);
        // Checked before the samples are decoded, so a clip that is too long costs only a look at
        // its header. A clip of exactly 600 s is still accepted.
        if (seconds > longestBoostClip) {
            print("boost test refused: " + name + " is " + QString::number(seconds, 'f', 0) +
                  " s long; it checks clips of up to " + QString::number(longestBoostClip) + " s");
            co_return 1;
        }
        samples = SelfTests::loadSamples(path);
    } catch (const std::exception& error) {
        print(name + " cannot be read: " + describe(error));
        co_return 1;
    }
    if (const auto failure = co_await loadFailure(transcriber)) {
        print("boost test failed: the speech model did not load: " + *failure);
        co_return 1;
    }
    // Loaded now, the booster spots the terms beside the boosted pass rather than after it.
    co_await transcriber.warmBooster();
    // Both lists end in one vector; the last field is what tells screen words (true) from words
    // given by hand (false).
    std::vector<Transcriber::BoostTerm> terms;
    for (const QString& word : listAfter(arguments, "--words"))
        terms.push_back({word, {}, false});
    for (const QString& word : listAfter(arguments, "--screen"))
        terms.push_back({word, {}, true});
    // These stand in for a pass that throws. Each pass has its own try block, so one failing still
    // lets the other print its text.
    QString plain = "(failed)";
    QString boosted = "(failed)";
    try {
        // `samples` is not moved here, because the boosted pass must hear the same clip for the
        // two texts to be comparable.
        plain = (co_await transcriber.transcribeWithConfidence(samples, {})).text;
    } catch (const std::exception&) {
    }
    try {
        boosted = (co_await transcriber.transcribeWithConfidence(samples, terms)).text;
    } catch (const std::exception&) {
    }
    print("plain:   " + plain);
    print("boosted: " + boosted);
    print("heard by: " + transcriber.recognizerName().value_or("(none)"));
    co_return 0;
}

QString speechCheckLine(const QString& name, double keptSeconds, float voice, float confidence,
                        const QString& heard, const QString& typed) {
    // leftJustified pads but does not cut, so a name longer than 28 characters stays whole and
    // pushes the rest of its line to the right.
    return name.leftJustified(28) + " kept " + QString::number(keptSeconds, 'f', 2) + "s  voice " +
           QString::number(voice, 'f', 2) + "  conf " + QString::number(confidence, 'f', 2) +
           "  heard " + quoted(heard) + "  → types " + quoted(typed);
}

QStringList speechCheckFiles(const QStringList& arguments) {
    QStringList files;
    // mid(1) drops the program's own path, which would otherwise be taken for an audio file.
    for (const QString& argument : arguments.mid(1))
        if (!argument.startsWith("--"))
            files << argument;
    return files;
}

Task<int> speechCheck(QStringList files, Printer print) {
    if (files.isEmpty()) {
        print("speech check: no audio files given");
        co_return 1;
    }
    // One detector serves all the files. It is made before the recogniser loads, so a missing
    // detector is reported without waiting for that load.
    std::shared_ptr<Speech::SpeechRecognition::VoiceActivityDetector> detector;
    try {
        detector = Speech::speechRecognition().makeVoiceActivityDetector();
    } catch (const std::exception&) {
    }
    if (!detector) {
        print("voice detector failed to load");
        co_return 1;
    }
    Transcriber transcriber(ProgramServices::speech());
    if (const auto failure = co_await loadFailure(transcriber)) {
        print("speech check failed: the speech model did not load: " + *failure);
        co_return 1;
    }
    const auto tone = roomTone();
    // An unreadable file raises this to 1 and the loop goes on, so the remaining files still get
    // their lines.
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
        // A second of tone goes on either side: a 3 s clip of 48000 samples becomes 80000 samples,
        // or 5 s, before trimming.
        std::vector<float> padded = tone;
        padded.insert(padded.end(), samples.begin(), samples.end());
        padded.insert(padded.end(), tone.begin(), tone.end());
        // Stays empty when the trimmer finds no speech. The file then skips the detector, shows
        // 0.00 s kept and types nothing.
        std::vector<float> kept;
        if (const auto range = SilenceTrimmer::speechRange(padded))
            kept.assign(padded.begin() + range->start, padded.begin() + range->end);

        // Holds the highest probability over all chunks, so one clearly voiced chunk is enough for
        // a long clip. It stays unset when nothing was kept, the detector threw or it gave no
        // chunks; the line then shows 0.00.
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
        // The comparison uses the full value, not the printed one: a voice of 0.597 prints as 0.60
        // yet types nothing. The heard text is printed either way, which shows what the voice
        // check held back.
        const QString typed = voice && *voice >= typedVoice ? heard.text : QString();
        print(speechCheckLine(name, kept.size() / sampleRate, voice.value_or(0), heard.confidence,
                              heard.text, typed));
    }
    print("heard by: " + transcriber.recognizerName().value_or("(none)"));
    co_return status;
}

} // namespace SpeechModes
