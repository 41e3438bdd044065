/*
 * Gathers the text an application shows through Accessibility and picks from it the words worth
 * favouring. readScreenText takes the focused field first, then the window title, then walks the
 * window's elements until a limit is reached. candidates counts the words of such a text and keeps
 * those that stand where a name would or look like no everyday word. wordRanges settles what a
 * word is, here and for the judging of corrections, and its UTF-16 locations let isNameAt look at
 * what comes before a word.
 */
#include "Dictation/ContextWords.h"

#include "Dictation/CorrectionWatcher.h"
#include "Platform/SpellChecker.h"
#include "Runtime/Regex.h"
#include "Runtime/Scheduler.h"

#include <QSet>
#include <algorithm>
#include <deque>
#include <map>
#include <unistd.h>

using namespace Platform;

namespace ContextWords {

namespace {

constexpr qsizetype shortestWord = 3;
constexpr qsizetype longestWord = 30;

const QSet<QString>& readRoles() {
    static const QSet<QString> roles{"AXStaticText", "AXTextArea", "AXTextField",
                                     "AXHeading",    "AXLink",     "AXCell"};
    return roles;
}

// Counts code points, so a letter stored as a surrogate pair counts once; WordRange keeps UTF-16
// units instead.
qsizetype characterCount(const QString& text) {
    return text.toUcs4().size();
}

// Cuts between code points, since a cut by UTF-16 units could split a surrogate pair.
QString lastCharacters(const QString& text, qsizetype count) {
    const QList<uint> points = text.toUcs4();
    if (points.size() <= count)
        return text;
    return QString::fromUcs4(
        reinterpret_cast<const char32_t*>(points.constData()) + (points.size() - count), count);
}

// Half a surrogate pair counts as an end too, so a capital after an emoji used as a bullet is no
// sign of a name.
bool endsSentenceOrItem(QChar c) {
    static const QString ends = QStringLiteral(".!?:\n\r\u2022-\u2013\u2014");
    return c.isSurrogate() || ends.contains(c);
}

bool isLeadIn(QChar c) {
    return c == u'\t' || c == u' ' || c == u'"' || c == u'(' || c == u'\u201C';
}

// The first non-empty text among an element's value, title and description.
std::optional<QString> shownText(const AccessibilityElementRef& element) {
    for (const char* attribute : {AccessibilityAttribute::value, AccessibilityAttribute::title,
                                  AccessibilityAttribute::description})
        if (const auto text = AccessibilityRead::string(element, attribute);
            text && !text->isEmpty())
            return text;
    return std::nullopt;
}

// Each element is asked with the screen read's own time-out: one that does not answer in time
// costs the walk that much per message, whatever the application's default.
void boundMessages(const AccessibilityElementRef& element) {
    element->setMessagingTimeout(messagingTimeout);
}

// Goes breadth first, so elements near the window's top level are read before deeply nested ones.
// The limits are tested between elements: the last one may overrun the deadline or the text limit,
// and text collected before the walk counts towards the latter.
void walkWindow(const AccessibilityElementRef& window, double deadline, QString& collected) {
    std::deque<AccessibilityElementRef> queue{window};
    int taken = 0;
    while (!queue.empty() && taken < maxElements && collected.size() < maxTextUnits &&
           Runtime::scheduler().now() <= deadline) {
        const AccessibilityElementRef element = queue.front();
        queue.pop_front();
        ++taken;
        boundMessages(element);
        if (readRoles().contains(AccessibilityRead::string(element, AccessibilityAttribute::role)
                                     .value_or(QString())))
            if (const auto text = shownText(element))
                collected += *text + '\n';
        // Children are queued whatever the element's role, as a container that is not read itself
        // can hold text that is.
        for (const AccessibilityElementRef& child : AccessibilityRead::children(element))
            queue.push_back(child);
    }
}

// The end of the focused field's text: of its value, or, where a field too long to give its value
// whole gives only the text near its caret, of the text before the caret.
std::optional<QString> focusedText(const AccessibilityElementRef& focused) {
    if (const auto value = AccessibilityRead::string(focused, AccessibilityAttribute::value))
        return lastCharacters(*value, focusedValueCharacters);
    const auto caret = AccessibilityRead::selectedRange(focused);
    if (!caret)
        return std::nullopt;
    // With the caret at 50000 this asks for 20000 units from 30000; with it at 120, for the 120
    // units from 0.
    const long length = std::min<long>(caret->location, focusedValueCharacters);
    const AccessibilityResult before = focused->copyParameterizedAttributeValue(
        AccessibilityAttribute::stringForRange,
        AccessibilityRange{caret->location - length, length});
    return before.ok() ? before.as<QString>() : std::nullopt;
}

// A capitalised everyday word ("Team" in a sign-off after a comma) is no name to listen for.
bool everydayWord(const QString& word) {
    const auto found = spellChecker().checkSpelling(word.toLower(), 0, "en", false, 0);
    return found.location == SpellChecker::notFound;
}

} // namespace

std::vector<WordRange> wordRanges(const QString& text) {
    static const Regex finder(u"[\\p{L}][\\p{L}\\p{N}'\u2019\\-]*[\\p{L}\\p{N}]");
    std::vector<WordRange> found;
    for (const auto& match : finder.matches(text)) {
        const QString word = match.captured();
        const qsizetype length = characterCount(word);
        if (length >= shortestWord && length <= longestWord)
            found.push_back({word, match.start, match.length()});
    }
    return found;
}

QStringList words(const QString& text) {
    QStringList list;
    for (const auto& range : wordRanges(text))
        list << range.word;
    return list;
}

bool isNameAt(qsizetype position, const QString& text, const QString& word) {
    const QList<uint> points = word.toUcs4();
    if (points.isEmpty() || !QChar::isUpper(points.first()) ||
        std::none_of(points.begin() + 1, points.end(), [](uint c) { return QChar::isLower(c); }))
        return false;
    // Walks back over blanks, opening quotes and brackets to what precedes the word: in "met
    // (Anna" it stops at the t, which makes a name; in "Done. (Anna" at the full stop, which does
    // not.
    qsizetype at = std::min(position, text.size()) - 1;
    while (at >= 0 && isLeadIn(text[at]))
        --at;
    if (at < 0)
        return false;
    return !endsSentenceOrItem(text[at]);
}

bool looksLikeTerm(const QString& word) {
    const QList<uint> points = word.toUcs4();
    if (std::any_of(points.begin(), points.end(), [](uint c) { return QChar::isNumber(c); }))
        return true;
    qsizetype letters = 0;
    bool lower = false;
    bool allUpper = true;
    for (const uint c : points) {
        if (!QChar::isLetter(c))
            continue;
        ++letters;
        lower = lower || QChar::isLower(c);
        allUpper = allUpper && QChar::isUpper(c);
    }
    // An inner capital counts only beside a lower-case letter, as in eBook; PDF passes by the
    // all-capitals test below, and a single capital letter by neither.
    const bool innerCapital =
        points.size() > 1 &&
        std::any_of(points.begin() + 1, points.end(), [](uint c) { return QChar::isUpper(c); });
    if (innerCapital && lower)
        return true;
    if (letters >= 2 && allUpper)
        return true;
    const auto found = spellChecker().checkSpelling(word, 0, "en", false, 0);
    return found.location != SpellChecker::notFound;
}

QString readScreenText(pid_t pid, double budget) {
    if (pid == getpid() || !accessibility().isProcessTrusted())
        return {};
    const AccessibilityElementRef app = accessibility().application(pid);
    if (!app)
        return {};
    app->setMessagingTimeout(messagingTimeout);
    // The clock starts before the field and title are read, so their time comes off the walk,
    // though only the walk itself stops at the deadline.
    const double deadline = Runtime::scheduler().now() + budget;
    const auto focused = AccessibilityRead::element(app, AccessibilityAttribute::focusedUIElement);
    if (!focused)
        return {};
    boundMessages(*focused);
    QString collected;
    if (const auto text = focusedText(*focused))
        collected += *text + '\n';
    auto window = AccessibilityRead::element(*focused, AccessibilityAttribute::window);
    if (!window)
        window = AccessibilityRead::element(app, AccessibilityAttribute::focusedWindow);
    if (!window)
        return collected;
    boundMessages(*window);
    if (const auto title = AccessibilityRead::string(*window, AccessibilityAttribute::title))
        collected += *title + '\n';
    walkWindow(*window, deadline, collected);
    return collected;
}

QStringList candidates(const QString& text, int limit) {
    std::map<QString, int> counts;
    QSet<QString> names;
    for (const auto& range : wordRanges(text)) {
        ++counts[range.word];
        if (isNameAt(range.location, text, range.word))
            names.insert(range.word);
    }
    // The map hands the words over in sorted order and the stable sort keeps it among equal
    // counts, so the ranking does not vary between runs over one text.
    std::vector<std::pair<QString, int>> order(counts.begin(), counts.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // Bounds the spell checker calls below; words past this rank are dropped unexamined, even when
    // fewer than the limit are chosen.
    if (order.size() > std::size_t(maxExaminedWords))
        order.resize(maxExaminedWords);
    QStringList chosen;
    for (const auto& [word, count] : order) {
        if (chosen.size() >= limit)
            break;
        const bool name = names.contains(word) && !everydayWord(word);
        if (name || looksLikeTerm(word))
            chosen << word;
    }
    return chosen;
}

} // namespace ContextWords
