#pragma once

#include "Runtime/Task.h"
#include "Tools/SpeechSynthesizer.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

// The "--bench-prep" mode: a folder of benchmark clips made with the speech programs, every
// sentence by every voice at its own pace, fast, and at its own pace in room noise.
namespace Bench {

// A voice as the clip maker names it, and the program voice that speaks for it.
struct PrepVoice {
    QString name;
    SpeechSynthesizer::Voice voice;
};

extern const std::array<PrepVoice, 8> voices;
extern const std::array<QString, 12> sentences;

// Speaks `text` into the WAVE file at `path`, at `wordsPerMinute` or the voice's own pace;
// 0 when it did, else the program's failure status.
using Speaker =
    std::function<int(const QString& text, const QString& path,
                      const SpeechSynthesizer::Voice& voice, std::optional<int> wordsPerMinute)>;

// Fills `dir` (made when missing) with "v<a>-s<c>-clean", "-fast" and "-noisy" clips, prints
// "BENCH PREP OK: <count> clips in <dir>" and answers whether any clip was written. A rendition
// the voice cannot make (a failing or hung program) is skipped; only clips whose audio and text
// were both written count. A folder that cannot be made, or no clip made, prints a
// "BENCH PREP FAIL: " line instead.
Task<bool> prep(QString dir, Speaker speak = SpeechSynthesizer::speak);

} // namespace Bench
