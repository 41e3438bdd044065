#include "Text/TextProcessor.h"

#include "Runtime/Regex.h"
#include "Text/ControlCharacters.h"
#include "Text/LiteralScan.h"
#include "Text/ProtectedSpans.h"
#include "Text/Trimming.h"

using namespace Qt::StringLiterals;

namespace TextProcessor {

namespace {

bool isCodeContext(AppCategory category) {
    return category == AppCategory::code || category == AppCategory::terminal ||
           category == AppCategory::aiChat;
}

// In a terminal the recogniser hears "get" for "git" where a command starts: at the start, or
// after a line break, ";", "&" or "|" and white space. The prefix is written back as it was,
// so it is taken from the last such character only ("[^\\S\\n]" is white space but a line
// break): the same words change, and a long run of line breaks is crossed once.
QString fixMisheardGit(const QString& text) {
    static const Regex command(
        u"(^|[\\n;&|][^\\S\\n]*+)get(?=\\s+(?:status|commit|push|pull|add|checkout|log|diff|clone|"
        u"branch|"
        u"stash|rebase|merge|init|fetch|switch|restore|reset|remote|tag|show|cherry-pick|bisect|"
        u"blame)\\b)"_s,
        Regex::caseInsensitive);
    static const LiteralScan::Words get{"get"};
    if (!get.mayOccurAsWordIn(text))
        return text;
    return command.replacedWhere(text, u"$1git", [&](qsizetype at) {
        return at == 0 || (at < text.size() && (text[at] == u'\n' || text[at] == u';' ||
                                                text[at] == u'&' || text[at] == u'|'));
    });
}

QString applyStyle(const QString& text, const TextOptions& options) {
    switch (options.style) {
    case WritingStyle::formal:
    case WritingStyle::prompt:
        return formal(text);
    case WritingStyle::casual:
        return casual(formal(text));
    case WritingStyle::veryCasual:
        return lowercaseSentenceStarts(casual(formal(text)), options.vocabulary);
    case WritingStyle::verbatim:
        return text;
    }
    return text;
}

// The options with each vocabulary entry's written form cut of what no one types: an entry is
// words, whose line breaks and tabs part them.
TextOptions withTypedVocabulary(TextOptions options) {
    using namespace ControlCharacters;
    for (auto& entry : options.vocabulary)
        entry.written = cut(entry.written, Breaks::spaced).trimmed();
    return options;
}

} // namespace

std::string_view rawValue(TrailingKey key) {
    return key == TrailingKey::tab ? "tab" : "enter";
}

std::optional<TrailingKey> trailingKeyFromRaw(std::string_view raw) {
    if (raw == "enter")
        return TrailingKey::enter;
    if (raw == "tab")
        return TrailingKey::tab;
    return std::nullopt;
}

// What is typed holds no control character but line breaks and tabs, the text's own (a
// rewrite's list) and those the voice commands make: the text and the vocabulary, whatever made
// them, are cut of the others before any stage sees them.
QString process(const QString& text, const TextOptions& given, const InsertionContext& context) {
    QString result = ControlCharacters::cut(text, ControlCharacters::Breaks::kept).trimmed();
    if (result.isEmpty())
        return {};
    const TextOptions options = withTypedVocabulary(given);
    ProtectedSpans protectedSpans;
    const bool verbatim = options.style == WritingStyle::verbatim;
    if (!verbatim) {
        if (options.codeCasing)
            result = applyCodeCasing(result, isCodeContext(options.category), protectedSpans);
        if (options.voiceCommands)
            result = applyVoiceCommands(result);
        if (options.removeFillers)
            result = removeFillers(result);
        if (options.corrections)
            result = applySpokenCorrections(result);
        if (options.smartLists)
            result = formatLists(result);
    }
    result = applyVocabulary(result, options.vocabulary);
    if (options.removeFillers && !verbatim)
        result = removeStutters(result);
    if (options.category == AppCategory::terminal)
        result = fixMisheardGit(result);
    result = applyStyle(result, options);
    result = fitToCursor(result, context, options.style, options.vocabulary);
    result = keepVocabularyCase(result, options.vocabulary);
    return restoreProtected(result, protectedSpans);
}

QString correctBeforePolish(const QString& text, const TextOptions& options) {
    if (options.style == WritingStyle::verbatim || !options.corrections)
        return text;
    return applySpokenCorrections(text);
}

KeySplit splitTrailingKey(const QString& text) {
    // "(?<![...])" only keeps the search from retrying inside a long run of separators.
    static const Regex trailingKey(
        u"(?:^|(?<![\\s,.;:!?])[\\s,.;:!?]+)(?:press|hit)\\s+(enter|return|tab)[\\s.!?]*$"_s,
        Regex::caseInsensitive);
    const auto found = trailingKey.match(text);
    if (!found)
        return {text, std::nullopt};
    const TrailingKey key =
        found->captured(1).toLower() == u"tab" ? TrailingKey::tab : TrailingKey::enter;
    return {Trimming::trimBlanks(text.left(found->start)), key};
}

} // namespace TextProcessor
