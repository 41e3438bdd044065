/*
 * Builds made-up recogniser answers as JSON objects and runs them through two functions: `fault`,
 * which returns a refusal or nothing, and `textOf`, which returns the words as plain text. Both
 * tests walk a table of labelled cases and use the label as the failure message. In the refusal
 * table the kind and the full wording are compared, so a change to a message in the code under
 * test has to be made here too. The accepted cases sit close to the refused ones and so pin the
 * limits from both sides.
 */
#include "Speech/Linux/TransducerAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

namespace Answer = Speech::Linux::TransducerAnswer;
using Kind = Speech::RefusalKind;

// The library's answer with `text` as its words, one token a word, each word a tenth of a second
// apart, and the scores and times given.
QJsonObject answerOf(const QString& text, QJsonArray scores = {}, QJsonArray times = {}) {
    // Scores and times passed in are kept, and missing ones are filled up to one for each word.
    // "hello world" with no arrays gives two tokens, scores -0.1 and -0.1, and times 0.1 and 0.2;
    // an empty text leaves the three arrays empty. A case that passes a bad score or time must
    // therefore place it within the first words to reach the check it is meant for.
    QJsonArray tokens;
    for (const auto& word : text.split(' ', Qt::SkipEmptyParts)) {
        // The piece mark goes in front of the word, as it does on a token that starts a word.
        tokens.append(QChar(0x2581) + word);
        if (scores.size() < tokens.size())
            scores.append(-0.1);
        if (times.size() < tokens.size())
            times.append(0.1 * double(tokens.size()));
    }
    return {{"text", text}, {"tokens", tokens}, {"ys_log_probs", scores}, {"timestamps", times}};
}

QString repeated(const QString& word, int times) {
    // Repeating leaves a blank after the last word, which trimmed() takes off, so callers that
    // append more words add their own blank.
    return QString(word + " ").repeated(times).trimmed();
}

// What no speech could have said is refused, of its kind and in its own words; what people say,
// fast, with long words or numbers, is not.
TEST(TransducerAnswer, WhatNoSpeechCouldHaveSaidIsRefused) {
    // An empty `refused` means that the answer must be accepted. `seconds` is the length of speech
    // the answer is judged against, so the same words can pass in one case and fail in another.
    struct Case {
        const char* what;
        QJsonObject answer;
        double seconds;
        std::optional<Speech::Refusal> refused;
    };
    // Shared by the cases of two seconds; the length is part of the wording and has one decimal,
    // so 7 seconds read "7.0 s".
    const QString over2 = " over 2.0 s of speech ";
    // The limits show in pairs. "no" seven times in a row passes while "hello" eight times does
    // not; a 45-letter word passes in two seconds while one of 5 + 28 * 2 = 61 characters does
    // not; 77 words in 20 seconds pass while 21 in two do not. Repeats are counted without regard
    // to case or punctuation, so "Hello", fifteen "hello" and a full stop make 16. Null stands for
    // a score or time that is not a number, since JSON cannot write NaN.
    const Case cases[]{
        {"two words", answerOf("hello world"), 1, std::nullopt},
        {"nothing", answerOf(""), 1, std::nullopt},
        {"fast speech, 230 words a minute",
         answerOf("please send the report to my manager before noon and copy the whole team on "
                  "it, then book a room for the review on Thursday, ask Dana whether the budget "
                  "numbers changed since last week, remind me to call the bank about the "
                  "transfer, move my dentist appointment to Friday morning, order more paper for "
                  "the printer on the second floor, and tell everyone that the office will close "
                  "early on the last day of the month"),
         20, std::nullopt},
        {"a phrase said again, as people do",
         answerOf("Are you there? Are you there? Thank you, thank you, thank you. I love you, I "
                  "love you, I love you."),
         7, std::nullopt},
        {"a verse sung three times that ends on other words",
         answerOf(repeated("happy birthday to you", 3) + " happy birthday dear Anna"), 8,
         std::nullopt},
        {"a word said again a few times, as people do",
         answerOf("No, no, no. Bye bye, bye bye. It was very very very very good, no no no no no "
                  "no no."),
         8, std::nullopt},
        {"the longest word in a dictionary, in two seconds",
         answerOf("pneumonoultramicroscopicsilicovolcanoconiosis"), 2, std::nullopt},
        {"numbers and punctuation",
         answerOf("Call 1,000,000,000 at 555-0123-4567, then https://example.com/a/b."), 6,
         std::nullopt},
        {"a score that is not a number",
         answerOf("hello world", QJsonArray{-0.1, QJsonValue::Null}), 2,
         Speech::Refusal{Kind::meaningless, "its scores" + over2 + "are not finite numbers"}},
        {"a time that is not a number",
         answerOf("hello world", {}, QJsonArray{0.0, QJsonValue::Null}), 2,
         Speech::Refusal{Kind::meaningless, "its word times" + over2 + "are not finite numbers"}},
        {"marks of unknown words", answerOf("hello <unk> <unk>"), 2,
         Speech::Refusal{Kind::unknownMarks,
                         "its answer" + over2 + "holds 2 marks of unknown words (<unk>)"}},
        {"more words than two seconds carry", answerOf(repeated("hello", 21)), 2,
         Speech::Refusal{Kind::overlong,
                         "its answer" + over2 + "holds 21 words, more than the speech can carry"}},
        {"a word longer than anyone says", answerOf("hello" + QString("lo").repeated(28)), 2,
         Speech::Refusal{Kind::overlong, "its answer" + over2 + "holds a word of 61 characters"}},
        {"one word on and on, fewer words than two seconds carry",
         answerOf("Hello " + repeated("hello", 15) + "."), 2,
         Speech::Refusal{Kind::repeating,
                         "its answer" + over2 + "holds \"hello\" 16 times in a row"}},
        {"one word on and on after the words said",
         answerOf("go forward ten meters " + repeated("meters", 8)), 2,
         Speech::Refusal{Kind::repeating,
                         "its answer" + over2 + "holds \"meters\" 9 times in a row"}},
        {"two words on and on", answerOf(repeated("hello world,", 4)), 2,
         Speech::Refusal{Kind::repeating,
                         "its answer" + over2 + "holds \"hello world\" 4 times in a row"}},
        {"one word on and on, its pieces joined by piece marks",
         answerOf(QStringList(8, "hello").join(QChar(0x2581))), 2,
         Speech::Refusal{Kind::repeating,
                         "its answer" + over2 + "holds \"hello\" 8 times in a row"}},
        {"a phrase of four words over and over to the end",
         answerOf(repeated("Thank you good night.", 6)), 7,
         Speech::Refusal{Kind::repeating, "its answer over 7.0 s of speech holds \"thank you "
                                          "good night\" 6 times in a row"}},
        {"a phrase of six words over and over after the words said, its last saying cut short",
         answerOf("please send it " + repeated("see you soon take care now", 4) + " see you"), 8,
         Speech::Refusal{Kind::repeating, "its answer over 8.0 s of speech holds \"see you soon "
                                          "take care now\" 4 times in a row"}},
        {"long words, more of them than two seconds carry", answerOf(repeated(QString(50, 'x'), 3)),
         2,
         Speech::Refusal{Kind::overlong,
                         "its answer" + over2 +
                             "holds 150 characters of words, more than the speech can carry"}},
    };
    for (const auto& c : cases) {
        // The length goes in as a count of samples at 16000 a second, so 2 seconds become 32000.
        const auto refused = Answer::fault(c.answer, std::size_t(c.seconds * 16000));
        EXPECT_EQ(refused.has_value(), c.refused.has_value()) << c.what;
        // EXPECT_EQ does not stop the test, so both sides are checked again before they are
        // dereferenced; a case that differs in being refused at all is reported once, by its
        // label.
        if (refused && c.refused) {
            EXPECT_EQ(refused->kind, c.refused->kind) << c.what;
            EXPECT_EQ(refused->reason, c.refused->reason) << c.what;
        }
    }
}

// Word pieces are text: the piece mark is a blank wherever it stands, and a run of combining marks
// longer than any script writes is cut; the marks people write stay.
TEST(TransducerAnswer, PiecesAreText) {
    // The expected texts show that a blank made from a mark is treated like any other: leading
    // ones are dropped, a run of them becomes one, and marks alone leave an empty text.
    const QString mark(QChar(0x2581));
    const auto marks = [](char16_t accent, int count) {
        return QString(count, QChar(accent));
    };
    // This combining mark lies beyond 16 bits and takes two QChars, so it cannot be made with
    // `marks`. Twenty of them must be cut to eight whole characters, which is 16 QChars; counting
    // QChars instead would keep four.
    const QString musical = QString::fromUcs4(U"\U0001D167");
    struct Case {
        const char* what;
        QString said;
        QString text;
    };
    // A run is cut after eight combining marks, so fifty accents become eight and the "y" behind
    // them stays. A blank starts the count again: eight marks, a blank and nine marks keep eight
    // on either side.
    const Case cases[]{
        {"the mark between words",
         mark + "please" + mark + "wire" + mark + "the" + mark + "money" + mark + "now.",
         "please wire the money now."},
        {"the mark inside a piece, beside a blank", "send " + mark + mark + "it", "send it"},
        {"marks alone", mark.repeated(3), ""},
        {"fifty accents on one letter", "mone" + marks(0x0301, 50) + "y",
         "mone" + marks(0x0301, 8) + "y"},
        {"accents past a blank count afresh", "e" + marks(0x0301, 8) + mark + marks(0x0300, 9),
         "e" + marks(0x0301, 8) + " " + marks(0x0300, 8)},
        {"marks beyond the first plane", "a" + musical.repeated(20), "a" + musical.repeated(8)},
        {"Vietnamese, two marks on a letter", QString::fromUtf8("Vie\u0323\u0302t"),
         QString::fromUtf8("Vie\u0323\u0302t")},
        {"a stack of Tibetan letters", QString::fromUtf8("\u0F66\u0F92\u0FB2\u0F74\u0F56\u0F66"),
         QString::fromUtf8("\u0F66\u0F92\u0FB2\u0F74\u0F56\u0F66")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer::textOf(QJsonObject{{"text", c.said}}), c.text) << c.what;
}

} // namespace
