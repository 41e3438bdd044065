#include "Tools/SpeechSynthesizer.h"

#include "Modes/SelfTests.h"
#include "Platform/AudioFile.h"
#include "Runtime/Regex.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <variant>
#include <vector>

namespace SpeechSynthesizer {

double timeLimit = 60;

namespace {

constexpr int sampleRate = 16000;
constexpr int espeakOwnRate = 175;

// Words a minute of each flite voice, measured on two long passages against espeak-ng.
struct FliteVoice {
    const char* name;
    int rate;
};
constexpr FliteVoice fliteVoices[] = {{"slt", 170}, {"rms", 148}, {"kal16", 163}, {"awb", 174}};

const FliteVoice* fliteVoice(const QString& name) {
    for (const auto& voice : fliteVoices)
        if (name == QLatin1String(voice.name))
            return &voice;
    return nullptr;
}

// The text as the program should say it: stretches of words, and pauses in milliseconds. A
// command that is not a pause leaves a blank in its stretch.
using Part = std::variant<QString, int>;

// The script of `text`; nothing when its pauses add up to more than `longestPauses`.
std::optional<std::vector<Part>> parts(const QString& text) {
    static const Regex command(uR"(\[\[([^\]]*)\]\])");
    static const Regex pause(uR"(^[ \t\n\x0B\f\r]*slnc[ \t\n\x0B\f\r]+([0-9]+)[ \t\n\x0B\f\r]*\z)");
    std::vector<Part> found{QString()};
    qint64 paused = 0;
    qsizetype from = 0;
    for (const auto& match : command.matches(text)) {
        std::get<QString>(found.back()) += text.mid(from, match.start - from);
        from = match.end;
        const auto milliseconds = pause.match(match.captured(1));
        if (!milliseconds) {
            std::get<QString>(found.back()) += ' ';
            continue;
        }
        bool readable = false;
        const qint64 length = milliseconds->captured(1).toLongLong(&readable);
        // Digits too many to read are longer than any pause allowed.
        if (!readable || length > longestPauses - paused)
            return std::nullopt;
        paused += length;
        found.emplace_back(int(length));
        found.emplace_back(QString());
    }
    std::get<QString>(found.back()) += text.mid(from);
    return found;
}

// Below this a sample counts as the silence a speech program puts around what it says.
constexpr float quiet = 0.002f;

bool isQuiet(float sample) {
    return std::abs(sample) < quiet;
}

// Runs the program without a shell, within what is left of the deadline.
int run(const QString& program, const QStringList& arguments, const QDeadlineTimer& deadline) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted())
        return notStarted;
    if (!process.waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
        process.kill();
        process.waitForFinished();
        return timedOut;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return 1;
    return process.exitCode();
}

bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Appends the samples of a file the program wrote, at 16 kHz; after a pause, without the quiet
// the program put before the words.
bool append(std::vector<float>& samples, const QString& path, bool afterPause) {
    try {
        const auto read = SelfTests::loadSamples(path);
        auto start = read.begin();
        while (afterPause && start != read.end() && isQuiet(*start))
            ++start;
        samples.insert(samples.end(), start, read.end());
        return true;
    } catch (const Platform::AudioFile::Error&) {
        return false;
    }
}

class Rendition {
public:
    Rendition(const Voice& voice, std::optional<int> wordsPerMinute)
        : voice(voice), wordsPerMinute(wordsPerMinute),
          deadline(qint64(timeLimit * 1000), Qt::PreciseTimer) {}

    bool usable() const { return folder.isValid(); }

    // flite's SSML ignores most pauses, so the words between them are spoken one stretch at a
    // time and the silences laid in between, in place of the quiet flite leaves around each
    // stretch.
    int flite(const std::vector<Part>& script) {
        bool afterPause = false;
        for (const Part& part : script) {
            if (const int* pause = std::get_if<int>(&part)) {
                while (!samples.empty() && !afterPause && isQuiet(samples.back()))
                    samples.pop_back();
                samples.insert(samples.end(), std::size_t(*pause) * sampleRate / 1000, 0.0f);
                afterPause = true;
                continue;
            }
            const QString words = std::get<QString>(part).simplified();
            if (words.isEmpty())
                continue;
            QStringList arguments{QStringLiteral("-voice"), voice.name};
            if (wordsPerMinute)
                arguments << QStringLiteral("--setf")
                          << QStringLiteral("duration_stretch=%1")
                                 .arg(double(ownRate(voice)) / *wordsPerMinute);
            if (const int status = say(QStringLiteral("flite"), arguments, words, "-o"))
                return status;
            afterPause = false;
        }
        return 0;
    }

    int espeakNg(const std::vector<Part>& script) {
        QString ssml = QStringLiteral("<speak>");
        for (const Part& part : script) {
            if (const int* pause = std::get_if<int>(&part))
                ssml += QStringLiteral("<break time=\"%1ms\"/>").arg(*pause);
            else
                ssml += std::get<QString>(part).toHtmlEscaped();
        }
        ssml += QStringLiteral("</speak>");
        QStringList arguments{QStringLiteral("-v"), voice.name, QStringLiteral("-m")};
        if (wordsPerMinute)
            arguments << QStringLiteral("-s") << QString::number(*wordsPerMinute);
        return say(QStringLiteral("espeak-ng"), arguments, ssml, "-w");
    }

    int write(const QString& path) const {
        try {
            Platform::AudioFile::writeWav16(path, samples, sampleRate);
            return 0;
        } catch (const Platform::AudioFile::Error&) {
            return 1;
        }
    }

private:
    // One run of the program over `text`, its audio appended.
    int say(const QString& program, QStringList arguments, const QString& text,
            const char* outputOption) {
        const QString input = folder.filePath(QStringLiteral("text"));
        const QString output = folder.filePath(QStringLiteral("speech.wav"));
        QFile::remove(output);
        if (!writeText(input, text))
            return 1;
        arguments << QStringLiteral("-f") << input << QLatin1String(outputOption) << output;
        if (const int status = run(program, arguments, deadline))
            return status;
        return append(samples, output, !samples.empty()) ? 0 : 1;
    }

    Voice voice;
    std::optional<int> wordsPerMinute;
    QDeadlineTimer deadline;
    QTemporaryDir folder;
    std::vector<float> samples;
};

bool known(const Voice& voice) {
    if (voice.program == Program::flite)
        return fliteVoice(voice.name) != nullptr;
    return !voice.name.isEmpty() && !voice.name.startsWith('-');
}

} // namespace

std::optional<QString> refusal(const QString& text) {
    if (parts(text))
        return std::nullopt;
    return "couldn't make the recording: its [[slnc]] pauses add up to more than " +
           QString::number(longestPauses / 1000) + " s, the most one recording may pause";
}

Voice defaultVoice() {
    return {Program::flite, QStringLiteral("slt")};
}

int ownRate(const Voice& voice) {
    if (voice.program == Program::flite)
        if (const auto* found = fliteVoice(voice.name))
            return found->rate;
    return espeakOwnRate;
}

int speak(const QString& text, const QString& outputPath, const Voice& voice,
          std::optional<int> wordsPerMinute) {
    if (!known(voice) || (wordsPerMinute && *wordsPerMinute <= 0))
        return badInput;
    const auto script = parts(text);
    if (!script)
        return badInput;
    Rendition rendition(voice, wordsPerMinute);
    if (!rendition.usable())
        return 1;
    const int status =
        voice.program == Program::flite ? rendition.flite(*script) : rendition.espeakNg(*script);
    return status ? status : rendition.write(outputPath);
}

} // namespace SpeechSynthesizer
