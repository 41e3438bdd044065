/*
 * Runs the text clean-up from the command line, with or without the language-model polish, and
 * checks the question guard against its reference cases. The process mode opens a settings store,
 * picks the options for one category and applies them to each text. The prompt mode narrows the
 * vocabulary to AI chat, awaits the polish and passes its result on to the same TextProcessor.
 */
#include "Modes/Modes.h"

#include "App/Dispatch.h"
#include "Dictation/Polisher.h"
#include "Model/Preferences.h"
#include "Modes/ModeReport.h"
#include "Modes/PolishGuardCases.h"
#include "Platform/SettingsStore.h"
#include "Runtime/ConsoleLines.h"
#include "Text/PromptShaping.h"
#include "Text/TextProcessor.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Modes {

namespace {

constexpr double promptTestTimeout = 12;

using Runtime::printLine;

// The options are fixed here, so of the user's settings only the vocabulary reaches the prompt
// clean-up.
TextOptions promptOptions(std::vector<VocabEntry> vocabulary) {
    TextOptions options;
    options.style = WritingStyle::prompt;
    options.vocabulary = std::move(vocabulary);
    options.removeFillers = true;
    options.voiceCommands = true;
    options.category = AppCategory::aiChat;
    options.smartLists = true;
    options.corrections = true;
    options.codeCasing = true;
    return options;
}

} // namespace

int promptGuardTest() {
    ModeReport report("PROMPTGUARDTEST");
    // A case passes when the guard's answer equals the expected one, so a false alarm and a missed
    // list both count as failures.
    for (const auto& guard : PolishGuardCases::promptGuardCases())
        report.check(Polisher::listsAQuestion(guard.raw, guard.polished) == guard.listsAQuestion,
                     guard.label);
    return report.finish();
}

std::vector<VocabEntry> promptVocabulary(const std::vector<VocabEntry>& vocabulary) {
    std::vector<VocabEntry> kept;
    std::copy_if(vocabulary.cbegin(), vocabulary.cend(), std::back_inserter(kept),
                 [](const VocabEntry& entry) { return entry.appliesTo(AppCategory::aiChat); });
    return kept;
}

Task<int> promptTest(QString text) {
    const auto vocabulary = promptVocabulary(Preferences::shared().vocabulary());
    // Without a polished text the clean-up below runs on the text as given, and the mode still
    // answers 0.
    const std::optional<QString> polished =
        co_await Polisher::polish(text, true, promptTestTimeout);
    printLine(u"polished: "_s + polished.value_or(u"(rejected or unavailable)"_s));
    const QString result = TextProcessor::process(polished.value_or(text),
                                                  promptOptions(vocabulary), InsertionContext());
    printLine(u"---"_s);
    printLine(result);
    co_return 0;
}

QStringList processLines(const QStringList& arguments, const Preferences& preferences) {
    const AppCategory category = Dispatch::processCategory(arguments);
    const TextOptions options = preferences.textOptions(category);
    QStringList lines;
    // Starts at 1 to pass over the program path. For "--process --category mail hi" the first flag
    // is skipped, "--category" takes "mail" with it, and only "hi" gives a line.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& text = arguments[i];
        // The kind of app is the word after its option; the same word elsewhere is a text.
        if (text == u"--category"_s) {
            ++i;
            continue;
        }
        if (text != u"--process"_s)
            lines << text << u"  \u2192 "_s + TextProcessor::process(text, options, {});
    }
    return lines;
}

int process(const QStringList& arguments) {
    auto defaults = Platform::settingsStore(u"dev.quillerbay.wispen"_s);
    if (!defaults)
        defaults = Platform::standardDefaults();
    const Preferences preferences(defaults);
    for (const auto& line : processLines(arguments, preferences))
        printLine(line);
    return 0;
}

} // namespace Modes
