#pragma once

#include <QString>
#include <optional>

// Test speech from the distribution's speech programs, standing in for the system voice: a
// sentence spoken into a 16 kHz mono 16-bit WAVE file. The text may hold the system voice's
// embedded commands in double square brackets; "[[slnc N]]" is a pause of N milliseconds and
// every other command is left unspoken. Blocks its caller until the program is done.
namespace SpeechSynthesizer {

enum class Program { flite, espeakNg };

// A program and one of its voices: a flite voice ("slt", "rms", "kal16", "awb") or an
// espeak-ng "-v" name, variant included ("en-us+f4").
struct Voice {
    Program program = Program::flite;
    QString name = QStringLiteral("slt");
    bool operator==(const Voice&) const = default;
};

// flite's slt: the voice the embedded recogniser hears best.
Voice defaultVoice();

// The voice's natural pace in espeak-ng's words a minute (its "-s" scale), so one rate means
// the same pace in both programs. The flite figures were measured against espeak-ng's 175.
int ownRate(const Voice& voice);

// The exit status when the program could not be started, when it ran past the time limit and
// was killed, and when the voice or the rate cannot be used (an unknown flite voice, a rate
// that is not positive).
inline constexpr int notStarted = 127;
inline constexpr int timedOut = 124;
inline constexpr int badInput = 2;
// Seconds a program may take for one sentence (or one piece of it) before it is killed.
extern double timeLimit;
// Milliseconds of pause one text may ask for in all: more is refused as `badInput`, before any
// program runs, since every millisecond is held in memory.
inline constexpr qint64 longestPauses = 60000;

// Why `text` is refused before any program runs: its pauses add up to more than
// `longestPauses`. Nothing when it can be spoken.
std::optional<QString> refusal(const QString& text);

// Speaks `text` into `outputPath`; 0 when it was spoken and written, else the program's
// non-zero exit status, `notStarted`, `timedOut`, `badInput` (also for pauses longer than
// `longestPauses`), or 1 when it crashed or the audio
// could not be read back or written. Programs are started directly (never through a shell) and read
// the text from a file, so no sentence can pass for an option.
int speak(const QString& text, const QString& outputPath, const Voice& voice = defaultVoice(),
          std::optional<int> wordsPerMinute = std::nullopt);

} // namespace SpeechSynthesizer
