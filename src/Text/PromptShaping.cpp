/*
 * Reworks a one-line answer from the language model: it is cut into sentences, question marks on
 * plain requests become full stops, and the sentences then either turn into one numbered list or
 * are joined again with single blanks. The list is all or nothing, since one piece that is not a
 * task leaves the prose as it was. The question marks have to be settled first, because a
 * remaining one rules out a list. A separate check compares the raw transcript with the answer to
 * tell when a spoken question came back as a list.
 */
#include "Text/PromptShaping.h"

#include "Runtime/Regex.h"
#include "Text/WordCompare.h"

#include <QSet>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace Polisher {

// These words go unescaped into the patterns in splitTask and are compared with lower-cased text,
// so an entry has to be plain lower-case letters.
const QStringList& taskVerbs() {
    static const QStringList verbs{
        "add",      "analyse", "analyze",   "build",     "bump",    "change",   "check",
        "clean",    "compare", "convert",   "create",    "debug",   "delete",   "deploy",
        "describe", "draft",   "edit",      "explain",   "find",    "fix",      "generate",
        "give",     "help",    "install",   "list",      "make",    "move",     "organise",
        "organize", "outline", "plan",      "proofread", "put",     "refactor", "remove",
        "rename",   "replace", "restart",   "review",    "rewrite", "run",      "set",
        "show",     "suggest", "summarise", "summarize", "tell",    "test",     "translate",
        "turn",     "update",  "write"};
    return verbs;
}

namespace {

bool isTaskVerb(const QString& word) {
    static const QSet<QString> verbs(taskVerbs().cbegin(), taskVerbs().cend());
    return verbs.contains(word);
}

bool isStatementStart(const QString& word) {
    static const QSet<QString> starts{"i",     "i'm", "i've", "my",   "we",   "we're",
                                      "we've", "our", "it",   "it's", "this", "the"};
    return starts.contains(word);
}

bool isConfirmVerb(const QString& word) {
    static const QSet<QString> verbs{"should", "can", "could", "will", "do",  "did",  "am",
                                     "are",    "is",  "was",   "must", "may", "might"};
    return verbs.contains(word);
}

const Regex& sentenceJoiner() {
    static const Regex pattern(uR"((?i)^(?:and\s+)?(?:then|also|after that|finally),?\s+)"_s);
    return pattern;
}

// Splits at "and then", ", also" or a bare "then", but not at a bare "and", so "fix the parser and
// the lexer" stays one task. The lookahead leaves the next word in the following piece.
const Regex& taskJoiners() {
    static const Regex pattern(
        uR"((?i)(?:,\s+(?:and\s+)?|\s+and\s+)(?:then|also|after that|finally)\s+(?=\w)|\s+then\s+(?=\w))"_s);
    return pattern;
}

// Between the opening word and the comma stand 1 to 60 characters without a comma or full stop, as
// in "If the tests pass, ".
const Regex& conditionLead() {
    static const Regex pattern(uR"((?i)^(?:once|when|after|as soon as|if)\b[^,.]{1,60},\s+)"_s);
    return pattern;
}

const Regex& firstStep() {
    static const Regex pattern(uR"((?i)^first,?\s+)"_s);
    return pattern;
}

// "go" is not in taskVerbs, so this phrase counts as a task but does not open a new piece after a
// comma.
const Regex& goThrough() {
    static const Regex pattern(uR"((?i)^go\s+(?:through|over)\b)"_s);
    return pattern;
}

QString verbAlternatives() {
    return taskVerbs().join(u'|');
}

// The text with the first match of a pattern anchored at its start removed.
QString withoutLead(const Regex& lead, const QString& text) {
    const auto match = lead.match(text);
    return match ? text.mid(match->end) : text;
}

QString trimmed(const QString& text, const QString& characters) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && characters.contains(text[start]))
        ++start;
    while (end > start && characters.contains(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString trimmedOfBlanks(const QString& text) {
    return trimmed(text, u" \t"_s);
}

// The run of letters and apostrophes that opens the lower-cased text.
QString firstWord(const QString& text) {
    const QString lower = text.toLower().replace(QChar(0x2019), u'\'');
    qsizetype end = 0;
    while (end < lower.size() && (lower[end].isLetter() || lower[end] == u'\''))
        ++end;
    return lower.left(end);
}

QStringList splitSentences(const QString& text) {
    QStringList sentences;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        current += c;
        const bool endMark = c == u'.' || c == u'?' || c == u'!';
        // A blank and a capital must follow the mark, so "2.5" and "e.g. this" are not cut; the
        // size test keeps both look-aheads inside the text.
        if (endMark && i + 2 < text.size() && text[i + 1] == u' ' && text[i + 2].isUpper()) {
            sentences << trimmedOfBlanks(current);
            current.clear();
        }
    }
    if (const QString rest = trimmedOfBlanks(current); !rest.isEmpty())
        sentences << rest;
    return sentences;
}

// Finds signs of a real question inside a sentence: a question word after a comma, a closing "or"
// choice, a conjunction that opens a second question, or a tag such as ", right". After "and" a
// verb like "do" needs a pronoun behind it, so "check this and do the same" does not count.
bool looksLikeQuestion(const QString& sentence) {
    static const Regex patterns[] = {
        Regex(
            uR"((?i),\s*(?:and\s+|but\s+|or\s+)?(?:should|can|could|would|will|is|are|do|does|did|what|how|why|when|where|which|who)\b)"_s),
        Regex(uR"((?i)\bor\s+\w+(?:\s+\w+)?\?$)"_s),
        Regex(
            uR"((?i)\b(?:and|or|but)\s+(?:(?:what|how|why|when|where|which|who)\b|(?:should|can|could|would|will|is|are|do|does|did)\s+(?:i|you|we|it|they|he|she|this|that|there)\b))"_s),
        Regex(
            uR"((?i),\s*(?:any|right|correct|yes|no|ok|okay|make sense|isn't|aren't|don't|doesn't|won't|or not)\b)"_s)};
    return std::any_of(std::begin(patterns), std::end(patterns),
                       [&](const Regex& pattern) { return pattern.contains(sentence); });
}

// A request that ends in a question mark ends in a full stop instead; real questions and
// checks keep theirs.
QString fixQuestionMark(const QString& sentence) {
    if (!sentence.endsWith(u'?'))
        return sentence;
    const QString rest = withoutLead(sentenceJoiner(), sentence);
    const QString first = firstWord(rest);
    const bool statement = isStatementStart(first);
    if (!isTaskVerb(first) && !statement)
        return sentence;
    // Up to four words, a statement such as "It works now?" is taken as a check and keeps its
    // mark.
    if (statement && Polisher::wordList(sentence).size() <= 4)
        return sentence;
    if (statement) {
        const QStringList words = Polisher::wordList(rest);
        if (words.size() >= 2 && isConfirmVerb(words[1]))
            return sentence;
    }
    if (looksLikeQuestion(sentence))
        return sentence;
    return sentence.chopped(1) + u'.';
}

bool isTripleOfNouns(const QString& item) {
    const QStringList words = Polisher::wordList(item);
    return words.size() == 3 && (words[1] == u"and" || words[1] == u"or") && !isTaskVerb(words[2]);
}

// One task of a sentence, split further where a comma (or a comma and "and") comes before
// another task verb, unless the pieces look like a list of nouns.
QStringList splitTask(const QString& task) {
    if (conditionLead().contains(task))
        return {task};
    static const Regex commaBeforeVerb(uR"((?i),\s+(?=(?:)"_s + verbAlternatives() + uR"()\b))"_s);
    static const Regex commaAndBeforeVerb(uR"((?i),\s+and\s+(?=(?:)"_s + verbAlternatives() +
                                          uR"()\b))"_s);
    QStringList items;
    for (const QString& piece : commaBeforeVerb.split(task)) {
        if (piece.isEmpty())
            continue;
        const auto match = commaAndBeforeVerb.match(piece);
        // A comma earlier in the piece suggests a list of things, so the "and" is left alone. "fix
        // the parser, update the readme, and bump the version" gives three items: the first split
        // cuts before "update", this one before "bump".
        if (match && !piece.left(match->start).contains(u',')) {
            items << piece.left(match->start) << piece.mid(match->end);
        } else {
            items << piece;
        }
    }
    // "Send the plan, draft and notes" is cut before "draft", but "draft and notes" is three words
    // ending in a non-verb, so the cut was inside a list of nouns and the task stays whole.
    if (items.size() > 1 && std::any_of(items.cbegin() + 1, items.cend(), isTripleOfNouns))
        return {task};
    // In "build, test and deploy the app" the first item would be the lone word "build", so
    // nothing is cut.
    if (std::any_of(items.cbegin(), items.cend(),
                    [](const QString& item) { return Polisher::wordList(item).size() < 2; }))
        return {task};
    return items;
}

bool isTask(const QString& item) {
    const QString action = withoutLead(conditionLead(), item);
    return isTaskVerb(firstWord(action)) || goThrough().contains(action);
}

std::optional<QString> taskList(const QStringList& sentences) {
    bool joined = false;
    QStringList tasks;
    for (qsizetype index = 0; index < sentences.size(); ++index) {
        QString sentence = sentences[index];
        if (sentence.endsWith(u'?'))
            return std::nullopt;
        if (firstStep().contains(sentence)) {
            if (index > 0)
                return std::nullopt;
            sentence = withoutLead(firstStep(), sentence);
        }
        if (sentenceJoiner().contains(sentence)) {
            sentence = withoutLead(sentenceJoiner(), sentence);
            joined = true;
        }
        QStringList pieces = taskJoiners().split(sentence);
        pieces.removeAll(QString());
        if (pieces.size() > 1)
            joined = true;
        tasks << pieces;
    }
    QStringList items;
    for (const QString& task : tasks)
        for (const QString& item : splitTask(task))
            items << trimmed(item, u" ,.;:!"_s);
    // Three items make a list by themselves, but two need a joiner: "Fix the parser. Update the
    // readme." stays prose, and "Fix the parser, then update the readme." becomes two lines.
    if (!(items.size() > 2 || (items.size() == 2 && joined)))
        return std::nullopt;
    QStringList lines;
    for (const QString& item : items) {
        if (item.isEmpty() || !isTask(item))
            return std::nullopt;
        lines << QString::number(lines.size() + 1) + u". "_s + item.left(1).toUpper() + item.mid(1);
    }
    return lines.join(u'\n');
}

} // namespace

QString shapePrompt(const QString& text) {
    if (text.contains(u'\n'))
        return text;
    QStringList sentences = splitSentences(text);
    for (QString& sentence : sentences)
        sentence = fixQuestionMark(sentence);
    return taskList(sentences).value_or(sentences.join(u' '));
}

bool listsAQuestion(const QString& raw, const QString& polished) {
    static const Regex listLine(uR"(^\d{1,2}[.)]\s)"_s);
    // Leading fillers are skipped before the question word is sought; the pattern has no (?i) and
    // needs lower-cased input.
    static const Regex questionOpening(
        uR"(^\W*(?:(?:um|uh|so|okay|ok|hey|basically|like|well|and)\W+)*(?:what|what's|how|why|when|where|which|who|whether|should|could|would|can|is|are|does|do|did|will|i (?:want|wanted|need) to (?:know|ask)|i'?m (?:curious|wondering)|i was wondering|i have a question|quick question)\b)"_s);
    static const Regex actionWords(
        uR"(\b(?:fix|update|add|remove|delete|write|make|create|rename|bump|run|commit|change|refactor|build|move|install|deploy|test)\b)"_s);
    QStringList listLines;
    for (const QString& line : polished.split(u'\n')) {
        const QString tidy = trimmedOfBlanks(line);
        if (listLine.contains(tidy))
            listLines << tidy;
    }
    if (listLines.size() < 2)
        return false;
    if (std::any_of(listLines.cbegin(), listLines.cend(),
                    [](const QString& line) { return line.endsWith(u'?'); }))
        return true;
    const QString spoken = raw.toLower().replace(QChar(0x2019), u'\'');
    if (!questionOpening.contains(spoken))
        return false;
    // Two action words in the speech mean the list may hold real tasks: "can you fix the test and
    // update the readme" has "fix" and "update", so its list is accepted.
    return actionWords.matches(spoken).size() < 2;
}

} // namespace Polisher
