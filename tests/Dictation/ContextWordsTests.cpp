/*
 * Covers the two halves of finding context words: reading text from the focused application
 * through a simulated accessibility tree, and picking likely names and terms out of text. A screen
 * read takes the focused field first and then walks its window, ending each piece with a newline,
 * so the expected strings show both content and order. The word tests need only a simulated spell
 * checker, whose known words decide what counts as everyday vocabulary.
 */
#include "Dictation/ContextWords.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "SimDesktop.h"
#include "SimSpelling.h"

#include <map>
#include <unistd.h>

using namespace Platform;
using Platform::Sim::SimAXElement;

namespace {

constexpr pid_t editorPid = SimPid::app;

// A simulated desktop with an editor whose focused field sits in a window.
class ScreenWords : public SimDesktop {
protected:
    // The base set-up comes first, as it provides `ax`. The links made here run from application
    // to focused field to window, and tests cut or replace one of them to reach the fallbacks.
    void SetUp() override {
        SimDesktop::SetUp();
        spelling = install<Sim::SimSpellChecker>(setSpellChecker);
        app = ax->app(editorPid);
        field = ax->make(editorPid);
        window = ax->make(editorPid);
        app->set(AccessibilityAttribute::focusedUIElement, AccessibilityElementRef(field));
        field->set(AccessibilityAttribute::window, AccessibilityElementRef(window));
    }
    void TearDown() override {
        setSpellChecker(nullptr);
        SimDesktop::TearDown();
    }

    std::shared_ptr<SimAXElement> element(const QString& role, const QString& text) {
        auto made = ax->make(editorPid);
        made->set(AccessibilityAttribute::role, role);
        made->set(AccessibilityAttribute::value, text);
        return made;
    }
    // Sets the whole child list, so a later call for the same parent replaces the earlier
    // children.
    static void adopt(const std::shared_ptr<SimAXElement>& parent,
                      const QList<AccessibilityElementRef>& children) {
        parent->set(AccessibilityAttribute::children, children);
    }

    Sim::SimSpellChecker* spelling = nullptr;
    std::shared_ptr<SimAXElement> app, field, window;
};

TEST_F(ScreenWords, NothingIsReadFromItselfOrWithoutTrust) {
    field->set(AccessibilityAttribute::value, "Brivelle");
    // The test's own process gets the same readable field, so the empty result comes from the
    // process check and not from a lack of text.
    auto own = ax->app(getpid());
    own->set(AccessibilityAttribute::focusedUIElement, AccessibilityElementRef(field));
    EXPECT_EQ(ContextWords::readScreenText(getpid(), 0.3), "");
    ax->trusted = false;
    EXPECT_EQ(ContextWords::readScreenText(editorPid, 0.3), "");
    // Granting trust again yields the text, which shows that the refusals above did not come from
    // a broken tree.
    ax->trusted = true;
    EXPECT_EQ(ContextWords::readScreenText(editorPid, 0.3), "Brivelle\n");
}

TEST_F(ScreenWords, AFieldWithoutWindowGivesItsLastTwentyThousandCharacters) {
    field->attributes.remove(AccessibilityAttribute::window);
    // 20005 characters, of which the five leading `x` must be cut: the end of the field is kept,
    // not its beginning.
    const QString value = QString(5, 'x') + QString(20000, 'y');
    field->set(AccessibilityAttribute::value, value);
    EXPECT_EQ(ContextWords::readScreenText(editorPid, 0.3), QString(20000, 'y') + "\n");
    // Set once, on the application element: 0.15 s for a budget of 0.3 s.
    EXPECT_EQ(app->timeoutsSet, std::vector<float>{0.15f});
}

// A field too long to give its value whole gives the text before its caret, as far as a value
// would be read.
TEST_F(ScreenWords, AFieldTooLongForItsValueGivesTheTextBeforeItsCaret) {
    field->attributes.remove(AccessibilityAttribute::window);
    // The failing value is what sends the read to the caret and the range query.
    field->fail(AccessibilityAttribute::value, AccessibilityError::noValue);
    const QString document = QString(30000, 'x') + QString(20000, 'y') + "Brivelle" + "after";
    // The text has 50013 characters, so the caret stands at 50008, right after "Brivelle". Reading
    // 20000 back begins at 30008, which leaves 19992 of the `y` and the 8 letters of the word;
    // "after" lies behind the caret and is not read.
    const long caret = document.size() - 5;
    field->set(AccessibilityAttribute::selectedTextRange, AccessibilityRange{caret, 0});
    std::optional<AccessibilityRange> asked;
    field->parameterized[AccessibilityAttribute::stringForRange] =
        [&](const AccessibilityValue& range) -> AccessibilityResult {
        // Kept for the last check, which shows that only the wanted stretch is requested and not
        // the whole text.
        asked = std::get<AccessibilityRange>(range);
        return {AccessibilityError::success, document.mid(asked->location, asked->length)};
    };
    EXPECT_EQ(ContextWords::readScreenText(editorPid, 0.3),
              QString(19992, 'y') + "Brivelle" + "\n");
    EXPECT_EQ(asked, (AccessibilityRange{caret - 20000, 20000}));
}

TEST_F(ScreenWords, TheWalkReadsTheSixRolesBreadthFirstFromValueTitleOrDescription) {
    field->set(AccessibilityAttribute::value, "draft");
    app->set(AccessibilityAttribute::focusedWindow,
             AccessibilityElementRef(ax->make(editorPid))); // not used: AXWindow wins
    window->set(AccessibilityAttribute::title, "Inbox");
    // A group's own text is skipped but its children are still visited, which is how "deep link"
    // gets into the result.
    auto group = element("AXGroup", "group text is not read");
    auto label = element("AXStaticText", "label");
    auto heading = ax->make(editorPid);
    heading->set(AccessibilityAttribute::role, "AXHeading");
    // An empty value counts as none, so the heading falls back to its title; the cell, with
    // neither, gives its description.
    heading->set(AccessibilityAttribute::value, "");
    heading->set(AccessibilityAttribute::title, "title");
    auto cell = ax->make(editorPid);
    cell->set(AccessibilityAttribute::role, "AXCell");
    cell->set(AccessibilityAttribute::description, "description");
    auto link = element("AXLink", "deep link");
    auto button = element("AXButton", "button");
    adopt(window, {group, label});
    // These sit one level below the label, so the label is read before the link although the group
    // comes first. The button's role is not among those read.
    adopt(group, {link, button});
    adopt(label, {heading, cell});
    EXPECT_EQ(ContextWords::readScreenText(editorPid, 0.3),
              "draft\nInbox\nlabel\ndeep link\ntitle\ndescription\n");
}

TEST_F(ScreenWords, TheFocusedWindowStandsInWhenTheFieldNamesNone) {
    // With this link gone the read asks the application for its focused window instead. The field
    // has no value, so the title is the only line.
    field->attributes.remove(AccessibilityAttribute::window);
    auto other = ax->make(editorPid);
    other->set(AccessibilityAttribute::title, "Other window");
    app->set(AccessibilityAttribute::focusedWindow, AccessibilityElementRef(other));
    EXPECT_EQ(ContextWords::readScreenText(editorPid, 0.3), "Other window\n");
}

TEST_F(ScreenWords, TheWalkStopsAtItsLimits) {
    struct Case {
        const char* name;
        int labels;
        int unitsEach;
        double answerSeconds;
        double budget;
        int expectedLabels;
    };
    // 900 elements taken: the window and 899 labels. 60,000 units: the label that reaches
    // them is the last. The budget: the window costs three messages of 0.01 s, each label
    // three more, and a label is still taken when the clock has not passed the deadline.
    const Case cases[] = {
        {"element limit", 1000, 1, 0, 10, 899},
        {"text limit", 200, 999, 0, 10, 60},
        {"time budget", 100, 1, 0.01, 0.315, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves the labels as the only source of lines, as the window has no title either; the
        // newline count is then the number of labels read.
        field->attributes.remove(AccessibilityAttribute::value);
        QList<AccessibilityElementRef> labels;
        for (int i = 0; i < c.labels; ++i) {
            auto label = element("AXStaticText", QString(c.unitsEach, 'a'));
            // For the time budget, label n is reached at n * 0.03 s, the window having used the
            // first 0.03. Label 10 begins at 0.30, within 0.315, and label 11 would begin at 0.33.
            // In the text case 999 letters and a newline make 1000 units, so 60 labels reach
            // 60,000.
            label->answerSeconds = c.answerSeconds;
            labels << label;
        }
        adopt(window, labels);
        window->answerSeconds = c.answerSeconds;
        const QString text = ContextWords::readScreenText(editorPid, c.budget);
        EXPECT_EQ(text.count('\n'), c.expectedLabels);
    }
}

// Every element the read asks answers within the read's time-out, or not at all: an element
// that would take seconds costs the read a fraction of one, and what can still be read is.
TEST_F(ScreenWords, ASlowElementCostsTheReadOneTimeOutPerMessage) {
    struct Case {
        const char* slow;
        QString read;
    };
    const Case cases[] = {
        {"field", "Inbox\nBrivelle\n"},
        {"window", "draft\n"},
        {"label", "draft\nInbox\nBrivelle\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slow);
        field->set(AccessibilityAttribute::value, "draft");
        // Needed for the slow field, which cannot name its window in time either: the walk still
        // reaches "Inbox" through the application.
        app->set(AccessibilityAttribute::focusedWindow, AccessibilityElementRef(window));
        window->set(AccessibilityAttribute::title, "Inbox");
        // Has a role but no text, so it adds no line in any case. When it is slow, the point is
        // that its sibling "Brivelle" is still read.
        auto label = ax->make(editorPid);
        label->set(AccessibilityAttribute::role, "AXStaticText");
        adopt(window, {label, element("AXStaticText", "Brivelle")});
        const std::map<QString, std::shared_ptr<Sim::SimAXElement>> named{
            {"field", field}, {"window", window}, {"label", label}};
        named.at(c.slow)->answerSeconds = 5;
        const double start = clock->now();
        EXPECT_EQ(ContextWords::readScreenText(editorPid, 0.5), c.read);
        // An element taking 5 seconds must not be waited out; the bound is looser than the 0.5 s
        // budget, as a message under way may run past the deadline.
        EXPECT_LT(clock->now() - start, 1.0);
        // Restored because the same field and window serve the next case.
        named.at(c.slow)->answerSeconds = 0;
    }
}

TEST_F(ScreenWords, AnUnreadableApplicationGivesNothing) {
    // Differs from a field without text: here the focused element itself cannot be had, so there
    // is nothing to start from.
    app->fail(AccessibilityAttribute::focusedUIElement, AccessibilityError::cannotComplete);
    EXPECT_EQ(ContextWords::readScreenText(editorPid, 0.3), "");
}

class WordTests : public SimSpelling {};

TEST_F(WordTests, TheWordFinderKeepsWordsOfThreeToThirtyCharacters) {
    // Straddles each limit: "b1" and "ab" are too short, 30 letters are kept, and 31 are dropped
    // whole rather than cut. Apostrophes and hyphens count inside a word, but the trailing one of
    // "ends-" is left off.
    const QString text = "Hi o'Neil-x, it's re-do a b1 ab x9y " + QString(30, 'z') + " " +
                         QString(31, 'q') + " ends-";
    const auto found = ContextWords::wordRanges(text);
    QStringList words;
    for (const auto& range : found) {
        words << range.word;
        // Ranges must point into the original text, since the name check looks at what stands
        // before a word.
        EXPECT_EQ(text.mid(range.location, range.length), range.word);
    }
    EXPECT_EQ(words, (QStringList{"o'Neil-x", "it's", "re-do", "x9y", QString(30, 'z'), "ends"}));
}

TEST_F(WordTests, NamesAreCapitalisedWordsAwayFromSentenceStarts) {
    struct Case {
        QString text;
        QString word;
        bool name;
    };
    // Commas, opening brackets and opening quotes do not start a sentence, while full stops,
    // colons, question marks, bullets, dashes, line breaks and an emoji do. Words all in capitals
    // and single letters are not names wherever they stand.
    const Case cases[] = {
        {"Hi Brivelle", "Brivelle", true},
        {"thanks, Brivelle", "Brivelle", true},
        {"see (\"Brivelle", "Brivelle", true},
        {"see \u201CBrivelle", "Brivelle", true},
        {"Brivelle", "Brivelle", false},
        {"  Brivelle", "Brivelle", false},
        {"Done. Brivelle", "Brivelle", false},
        {"note: Brivelle", "Brivelle", false},
        {"why? Brivelle", "Brivelle", false},
        {"\u2022 Brivelle", "Brivelle", false},
        {"a - Brivelle", "Brivelle", false},
        {"a \u2014 Brivelle", "Brivelle", false},
        {"a \u2013 Brivelle", "Brivelle", false},
        {"line\nBrivelle", "Brivelle", false},
        {"say QRSV", "QRSV", false},
        {"say B", "B", false},
        {"say brivelle", "brivelle", false},
        {"x \U0001F600 Brivelle", "Brivelle", false},
    };
    for (const Case& c : cases) {
        // Position in UTF-16 units, in which the emoji takes two; the check has to look back over
        // both halves.
        const qsizetype at = c.text.lastIndexOf(c.word);
        EXPECT_EQ(ContextWords::isNameAt(at, c.text, c.word), c.name) << c.text.toStdString();
    }
}

TEST_F(WordTests, TermsHaveDigitsInnerCapitalsAllCapitalsOrUnknownSpelling) {
    const std::pair<const char*, bool> cases[] = {
        {"mp3", true},    {"GitHub", true}, {"QRSV", true},  {"omarchy", true}, {"hello", false},
        {"Hello", false}, {"A", false},     {"HELLO", true}, {"hELLO", true},
    };
    // With "hello" known, "Hello" is no term, but "HELLO" and "hELLO" still are, because their
    // capitals decide. "omarchy" is left unknown and counts for that reason alone.
    spelling->knownWords.insert("hello");
    for (const auto& [word, term] : cases)
        EXPECT_EQ(ContextWords::looksLikeTerm(word), term) << word;
}

TEST_F(WordTests, CandidatesAreNamesAndTermsMostFrequentFirst) {
    // "Team" follows a comma, where a capitalised word can be a name, yet it is missing from the
    // result because its everyday form is known here.
    for (const char* word : {"ready", "reply", "team", "thanks"})
        spelling->knownWords.insert(word);
    const QString greeting =
        "Hi Brivelle, the EmberGrove build for QRSV is ready. Thanks, Team. Reply to this email.";
    EXPECT_EQ(ContextWords::candidates(greeting, 60),
              (QStringList{"Brivelle", "EmberGrove", "QRSV"}));
    // "zed2" comes three times and "beta9" twice. The two spellings of "alpha7" are counted apart,
    // once each, and the tie puts the capital first although it appears last in the text.
    const QString counted = "zed2 beta9 alpha7 beta9 zed2 zed2 Alpha7";
    EXPECT_EQ(ContextWords::candidates(counted, 60),
              (QStringList{"zed2", "beta9", "Alpha7", "alpha7"}));
    // The limit applies after sorting, so it drops the least frequent.
    EXPECT_EQ(ContextWords::candidates(counted, 2), (QStringList{"zed2", "beta9"}));
    EXPECT_TRUE(ContextWords::candidates("", 60).isEmpty());
}

TEST_F(WordTests, OnlyTheSixHundredMostFrequentWordsAreExamined) {
    // 600 everyday words each twice, then a term once: the term is never looked at.
    QStringList text;
    for (int i = 0; i < 600; ++i) {
        // The two added letters keep the 600 words distinct: `i` = 0 gives "wordaa" and `i` = 27
        // gives "wordbb".
        const QString word = "word" + QString(QChar(u'a' + i % 26)) + QString(QChar(u'a' + i / 26));
        spelling->knownWords.insert(word);
        text << word << word;
    }
    text << "zz9top";
    EXPECT_TRUE(ContextWords::candidates(text.join(' '), 60).isEmpty());
    // Takes out both copies of the first word. That leaves 599 everyday words, so the term becomes
    // the 600th and is examined.
    text.removeAt(0);
    text.removeAt(0);
    EXPECT_EQ(ContextWords::candidates(text.join(' '), 60), QStringList{"zz9top"});
}

} // namespace
