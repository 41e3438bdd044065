#pragma once

#include "Dictation/DictationPipeline.h"
#include "Dictation/Paster.h"
#include "Model/Preferences.h"
#include "Runtime/Task.h"
#include "Tools/EndToEnd.h"
#include "Tools/QualityCorpus.h"

#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

// One sentence of the end-to-end test in one application: spoken, laid into room noise,
// dictated with the application in front, pasted with the product's own delivery into the
// verified empty box, read back, judged, and the box emptied again.
namespace EndToEnd {

struct Sentence {
    bool ok = false;
    QString text; // the report block, every line ending in a newline
};

// What a sentence uses of the run.
struct SentenceTools {
    // The room recording of `say` spoken into `file`; nothing when it could not be made.
    std::function<Task<std::optional<std::vector<float>>>(QString say, QString file)> record;
    // The dictation pipeline with the run's speech engine and settings.
    std::function<Task<DictationPipeline::Result>(std::vector<float>, AppCategory,
                                                  InsertionContext)>
        dictate;
    std::function<WritingStyle(AppCategory)> style;
    // The product's own delivery, one for the run.
    Paster* paste = nullptr;
    QString folder;
    // Prints a block on the console only, or on the console and into the report.
    std::function<void(const QString&)> print;
    std::function<void(const QString&)> keep;
};

// The marker the clipboard holds while a sentence runs, so its put-back can be seen.
QString clipboardMarker(int number);

// Runs the case as sentence `number` (from 1) in the application `app`, process `pid`, whose
// empty box is focused. Throws Stop, or the pipeline's own error.
Task<Sentence> oneSentence(QualityCheck::Case sentence, int number, App app, pid_t pid,
                           const SentenceTools& tools);

} // namespace EndToEnd
