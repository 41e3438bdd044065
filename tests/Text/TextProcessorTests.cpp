#include "CaseNames.h"
#include "Text/TextProcessor.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace TextProcessor;
using namespace Qt::StringLiterals;

namespace {

TextOptions allOn(WritingStyle style = WritingStyle::formal,
                  AppCategory category = AppCategory::other) {
    TextOptions options;
    options.style = style;
    options.category = category;
    return options;
}

struct KeyCase {
    const char* input;
    const char* text;
    std::optional<TrailingKey> key;
};

class TrailingKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(TrailingKeyTest, CutsOnlyAClosingKeyCommand) {
    const auto split = splitTrailingKey(qs(GetParam().input));
    EXPECT_EQ(split.text, qs(GetParam().text));
    EXPECT_EQ(split.key, GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrailingKeyTest,
    testing::Values(KeyCase{"Send it, press enter.", "Send it", TrailingKey::enter},
                    KeyCase{"thanks hit Return", "thanks", TrailingKey::enter},
                    KeyCase{"press tab", "", TrailingKey::tab},
                    KeyCase{"I pressed enter twice.", "I pressed enter twice.", std::nullopt},
                    KeyCase{"press enter to continue", "press enter to continue", std::nullopt},
                    KeyCase{"git status, press enter.", "git status", TrailingKey::enter},
                    KeyCase{"Run the tests. Hit return", "Run the tests", TrailingKey::enter},
                    KeyCase{"cd ~/Dev press tab", "cd ~/Dev", TrailingKey::tab},
                    KeyCase{"Press enter.", "", TrailingKey::enter},
                    KeyCase{"Press enter to continue with the install.",
                            "Press enter to continue with the install.", std::nullopt},
                    KeyCase{"line one\nline two press ENTER!", "line one\nline two",
                            TrailingKey::enter},
                    KeyCase{"", "", std::nullopt}),
    NamedBy<&KeyCase::input>());

TEST(TrailingKeyValue, RoundTripsItsRawValue) {
    for (const auto key : {TrailingKey::enter, TrailingKey::tab})
        EXPECT_EQ(trailingKeyFromRaw(rawValue(key)), key);
    EXPECT_EQ(rawValue(TrailingKey::tab), "tab");
    EXPECT_FALSE(trailingKeyFromRaw("return"));
}

class ProcessTest : public TextStageTest {};

TEST_F(ProcessTest, BlankInputIsNothingToType) {
    for (const char* blank : {"", "   ", " \n\t \n"})
        EXPECT_EQ(process(qs(blank), allOn(), {}), u""_s) << blank;
}

TEST_F(ProcessTest, VerbatimKeepsWhatWasSaid) {
    auto options = allOn(WritingStyle::verbatim, AppCategory::terminal);
    options.vocabulary = {vocab("Kestrel", "kes trel"), vocab("iFolio")};
    const QString said = u"um the the kes trel, scratch that new line number one milk number two "
                         u"eggs camel case user name, five no wait six. IFolio"_s;
    const QString expected = u"um the the Kestrel, scratch that new line number one milk number "
                             u"two eggs camel case user name, five no wait six. iFolio"_s;
    EXPECT_EQ(process(u"  "_s + said + u"\n"_s, options, {}), expected);
    EXPECT_EQ(process(u"get status"_s, options, {}), u"git status"_s);
    EXPECT_EQ(process(u"Then we go."_s, options, back(u"e"_s)), u" Then we go."_s);
}

TEST_F(ProcessTest, MisheardGitOnlyWhereACommandStarts) {
    const auto terminal = allOn(WritingStyle::verbatim, AppCategory::terminal);
    const std::pair<const char*, const char*> cases[] = {
        {"get status", "git status"},
        {"ls; get pull", "ls; git pull"},
        {"Get Log", "git Log"},
        {"make && get cherry-pick abc", "make && git cherry-pick abc"},
        {"Can you get the logs?", "Can you get the logs?"},
        {"get started", "get started"},
        {"get statusbar", "get statusbar"}};
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(process(qs(input), terminal, {}), qs(expected)) << input;
    EXPECT_EQ(process(u"get status"_s, allOn(WritingStyle::verbatim), {}), u"get status"_s);
}

TEST_F(ProcessTest, EachSwitchTurnsItsStageOff) {
    TextOptions options = allOn(WritingStyle::verbatim);
    options.style = WritingStyle::casual;
    options.codeCasing = options.voiceCommands = options.removeFillers = options.corrections =
        options.smartLists = false;
    const QString said = u"um camel case user name the the five no wait six new line number one "
                         u"milk number two eggs"_s;
    EXPECT_EQ(process(said, options, {}),
              u"Um camel case user name the the five no wait six new line number one milk "
              u"number two eggs"_s);
}

// The fixed order matters where stages meet: identifiers are made before fillers and styles,
// commands before corrections, corrections before lists, vocabulary before stutters.
TEST_F(ProcessTest, StagesRunInTheirFixedOrder) {
    auto options = allOn();
    // Code casing first: "um" inside the command run is a word of the identifier, and the
    // formal style does not capitalise the identifier.
    EXPECT_EQ(process(u"snake case um value is set"_s, options, {}), u"um_value is set."_s);
    // Voice commands before fillers: the new line survives the filler clean-up of the line.
    EXPECT_EQ(process(u"hello new line um bye"_s, options, {}), u"Hello.\nBye."_s);
    // Corrections before lists: the corrected item is what lands in the list.
    EXPECT_EQ(
        process(u"Meet number one Friday, number two Monday, no wait, Tuesday"_s, options, {}),
        u"Meet:\n1. Friday\n2. Tuesday"_s);
    // Vocabulary before stutters: a spoken form that becomes a repeat is collapsed after it.
    options.vocabulary = {vocab("the", "thee")};
    EXPECT_EQ(process(u"see thee the cat"_s, options, {}), u"See the cat."_s);
    // Caret fitting before the vocabulary capitals: the fitted text keeps the entry's case.
    options.vocabulary = {vocab("iFolio")};
    EXPECT_EQ(process(u"iFolio works"_s, options, back(u"Done. "_s)), u"iFolio works."_s);
}

TEST_F(ProcessTest, ProtectedSpansComeBackExactlyAsMade) {
    auto options = allOn(WritingStyle::formal, AppCategory::code);
    options.vocabulary = {vocab("UserName", "user name"), vocab("Indexer")};
    // Not capitalised at a sentence start, not replaced by the vocabulary, not fitted to the
    // caret, and the joined file name keeps its lower case and its dot.
    EXPECT_EQ(process(u"camel case user name is taken. open index dot ts"_s, options, {}),
              u"userName is taken. Open index.ts"_s);
    EXPECT_EQ(process(u"camel case user name"_s, options, back(u"x"_s)), u" userName"_s);
    // Their index digits are no word to the later stages: not a spoken form, not a number.
    options.vocabulary = {vocab("zero", "0")};
    EXPECT_EQ(process(u"camel case user name, 0"_s, options, {}), u"userName, zero."_s);
    EXPECT_EQ(process(u"open index dot ts five no wait six"_s, options, {}),
              u"Open index.ts six."_s);
    options.vocabulary = {vocab("Python3")};
    EXPECT_EQ(process(u"run python main dot py"_s, options, {}), u"Run Python3 main.py"_s);
    EXPECT_EQ(process(u"camel case user name is taken"_s,
                      allOn(WritingStyle::formal, AppCategory::documents), {}),
              u"userName is taken."_s);
    // Spans restore in order even when there are many.
    QString said, expected;
    for (int i = 0; i < 12; ++i) {
        said += u"snake case item %1, "_s.arg(i);
        expected += u"item_%1, "_s.arg(i);
    }
    EXPECT_EQ(process(said, allOn(WritingStyle::verbatim), {}), said.trimmed());
    options.style = WritingStyle::casual;
    expected.chop(1);
    EXPECT_EQ(process(said, options, {}), expected);
}

TEST_F(ProcessTest, CorrectBeforePolishAppliesOnlyTheCorrections) {
    const QString said = u"On Wednesday, no wait, Thursday, we're moving Command Mode into the "
                         u"dev branch."_s;
    auto options = allOn();
    EXPECT_EQ(correctBeforePolish(said, options),
              u"On Thursday, we're moving Command Mode into the dev branch."_s);
    EXPECT_EQ(correctBeforePolish(u"  um five no wait six  "_s, options), u"um six"_s);
    options.style = WritingStyle::verbatim;
    EXPECT_EQ(correctBeforePolish(said, options), said);
    options = allOn();
    options.corrections = false;
    EXPECT_EQ(correctBeforePolish(said, options), said);
}

TEST_F(ProcessTest, SurvivesAnyInput) {
    auto options = allOn(WritingStyle::formal, AppCategory::code);
    options.vocabulary = everyShapeOfVocabulary();
    const char* inputs[] = {
        "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 \xF0\x9F\x8E\x89",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 "
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 hello",
        "e\xCC\x81\xCC\x81 \xF0\x9D\x90\x80 \xED\x9F\xBF",
        ",,,;;;...!!!???",
        "scratch that scratch that new line new paragraph",
        "number one number two bullet point bullet point first, second,",
        "camel case",
        "camel case '",
        "snake case   ,",
        "a dot",
        "no wait",
        ". actually,",
        "\xEE\x80\x80\xEE\x80\x81 \xEE\x80\x80"
        "99999999999999999999\xEE\x80\x81"};
    for (const char* input : inputs) {
        const QString said = qs(input);
        for (const auto style : allWritingStyles) {
            options.style = style;
            const QString typed = process(said, options, back(u"x"_s));
            EXPECT_FALSE(typed.contains(QChar(0xFFFD)) && !said.contains(QChar(0xFFFD))) << input;
        }
    }
    EXPECT_EQ(process(qs(inputs[0]), allOn(), {}), qs(inputs[0]));
}

// Whether the text holds a character no one types: a control character but a line break or a
// tab, or a format character but a joiner of two pictographs.
bool holdsUntyped(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.category() == QChar::Other_Control && c != u'\n' && c != u'\t')
            return true;
        const bool joiner = c == QChar(0x200D) && i > 0 && i + 1 < text.size() &&
                            text[i - 1].isSurrogate() && text[i + 1].isSurrogate();
        if (c.category() == QChar::Other_Format && !joiner)
            return true;
        if (c.isHighSurrogate() && i + 1 < text.size() &&
            QChar::category(QChar::surrogateToUcs4(c, text[i + 1])) == QChar::Other_Format)
            return true;
    }
    return false;
}

// Whatever made the text, a recogniser's word pieces, a dictionary entry or a rewrite, what is
// typed holds no control character, bidirectional control or invisible format character in any
// style: those that part words leave a blank, the others go; the line breaks and tabs of the
// text and of its voice commands stay.
TEST_F(ProcessTest, WhatIsTypedHoldsNoControlCharacter) {
    struct Case {
        const char* what;
        QString said;
        QString formal;
        std::vector<VocabEntry> vocabulary = {};
    };
    const Case cases[]{
        {"a piece that ends a terminal's paste",
         u"hello wo\x1b[201~echo\x1fpwned\x0f\x03\u202e\ufeffrld"_s,
         u"Hello wo[201~echopwnedrld."_s},
        {"a bell, a backspace, a delete", u"ring\x07 the\x08 bell\x7f"_s, u"Ring the bell."_s},
        {"zero-width, isolating and overriding marks, a tag",
         u"pay\u200b \u2066me\u2069 \u202dnow\u202c"_s + QString::fromUcs4(U"\U000E0041"),
         u"Pay me now."_s},
        {"breaks that part words", u"red\rgreen\vblue\fpink\u0085gray\u2028gold\u2029teal"_s,
         u"Red green blue pink gray gold teal."_s},
        {"a dictionary entry",
         u"meet kes trel"_s,
         u"Meet Kestrel."_s,
         {vocab("\x1bKes\x07trel\u202e\n", "kes trel")}},
        {"a voice command's line break", u"hello\x1b new line bye"_s, u"Hello.\nBye."_s},
        {"a rewrite's list", u"1. Milk\n2. Eggs\x0b"_s, u"1. Milk\n2. Eggs"_s},
        {"pictographs joined into one", QString::fromUcs4(U"great \U0001F469\u200D\U0001F4BB"),
         QString::fromUcs4(U"Great \U0001F469\u200D\U0001F4BB")},
    };
    for (const auto& c : cases) {
        auto options = allOn();
        options.vocabulary = c.vocabulary;
        EXPECT_EQ(process(c.said, options, {}), c.formal) << c.what;
        for (const auto style : allWritingStyles) {
            options.style = style;
            const QString typed = process(c.said, options, back(u"x"_s));
            EXPECT_FALSE(holdsUntyped(typed))
                << c.what << " as " << int(style) << ": " << typed.toStdString();
        }
    }
}

TEST_F(ProcessTest, HandlesAVeryLongTranscript) {
    auto options = allOn();
    options.vocabulary = everyShapeOfVocabulary();
    const QString sentence = u"um so I think we should meet at five, actually six, with the the "
                             u"team new line number one milk number two eggs. "_s;
    QString said;
    while (said.size() < 100'000)
        said += sentence;
    const QString typed = process(said, options, {});
    EXPECT_GT(typed.size(), 50'000);
    EXPECT_FALSE(typed.contains(u"the the"_s));
}

TEST_F(ProcessTest, LongRunsOfCommandsAndBlanks) {
    QString said;
    while (said.size() < 100'000)
        said += u"one scratch that "_s;
    said += u"kept"_s;
    EXPECT_EQ(applyVoiceCommands(said), u"kept"_s);
    QString spaces(100'000, u' ');
    EXPECT_EQ(process(u"Friday"_s + spaces + u"no wait Monday"_s, allOn(), {}), u"Monday."_s);
    QString newlines(50'000, u'\n');
    EXPECT_EQ(correctBeforePolish(u"x."_s + newlines + u"Friday no wait Monday"_s, allOn()),
              u"x."_s + newlines + u"Monday"_s);
    // A time followed by a long run of blanks that no "no" ends, and a long run of line breaks
    // before a command in a terminal.
    const QString late = u"Meet at five"_s + spaces + u"then"_s;
    EXPECT_EQ(correctBeforePolish(late, allOn()), late);
    EXPECT_EQ(process(u"ls"_s + newlines + u"get status"_s,
                      allOn(WritingStyle::verbatim, AppCategory::terminal), {}),
              u"ls"_s + newlines + u"git status"_s);
}

} // namespace
