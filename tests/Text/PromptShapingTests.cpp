/*
 * Covers two steps that suit an answer to use as a prompt. listsAQuestion compares the raw speech
 * with the polished text and tells whether a question was broken up into list items; shapePrompt
 * works on the polished text alone, mending its end mark or turning a sequence of requests into a
 * numbered list. Text that already has several lines is left as it is.
 */
#include "Text/PromptShaping.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(PromptShaping, ListsAQuestionOnlyWhenAQuestionBecameItems) {
    const QString twoItems = u"Here:\n1. What is a closure\n2. When to use one"_s;
    // One item is not a list, and "can you fix ..." is a request, not a question. An item that
    // itself ends in "?" is enough even when the speech asked nothing. Indented numbers count too.
    const struct {
        QString raw;
        QString polished;
        bool lists;
    } rows[] = {
        {u"so what is a closure and when should I use one"_s, twoItems, true},
        {u"fix the closure and then update the docs"_s, twoItems, false},
        {u"can you fix the parser and update the readme"_s, twoItems, false},
        {u"tell me about closures"_s, u"1. What is it?\n2. Use it"_s, true},
        {u"so what is a closure"_s, u"1. What is a closure"_s, false},
        {u"so what is a closure"_s, u"What is a closure?"_s, false},
        {u"i\u2019m wondering what a closure is and how it works"_s, twoItems, true},
        {u"so what is a closure and when should I use one"_s,
         u"Here:\n  1. What is a closure\n  2. When to use one"_s, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Polisher::listsAQuestion(row.raw, row.polished), row.lists)
            << row.raw.toStdString();
}

TEST(PromptShaping, ShapesOnlyOneLineAnswers) {
    // A list needs a step opened by "then": that word is dropped, the step gets a capital and the
    // end marks go. A false "?" becomes a full stop from five words on, so "My laptop crashed
    // again?" with four keeps it.
    const struct {
        QString input;
        QString expected;
    } rows[] = {
        {u"I want a summary of this whole article?"_s,
         u"I want a summary of this whole article."_s},
        {u"Deploy today or tomorrow?"_s, u"Deploy today or tomorrow?"_s},
        {u"Fix the bug. Then tell me why it happened?"_s,
         u"1. Fix the bug\n2. Tell me why it happened"_s},
        {u"Fix the bug?\nThen test it?"_s, u"Fix the bug?\nThen test it?"_s},
        {u""_s, u""_s},
        {u"Version 2.5 is out. fix it later."_s, u"Version 2.5 is out. fix it later."_s},
        // A full stop before a lower-case word ends no sentence: this is one request.
        {u"Fix the bug. it should work now?"_s, u"Fix the bug. it should work now."_s},
        {u"My laptop crashed again?"_s, u"My laptop crashed again?"_s},
        {u"My laptop crashed again today?"_s, u"My laptop crashed again today."_s},
        {u"Fix the bug! Then update the docs!"_s, u"1. Fix the bug\n2. Update the docs"_s},
        {u"Update the docs. Fix the tests. First, check the log."_s,
         u"Update the docs. Fix the tests. First, check the log."_s},
        {u"Compare a list, set or map, then explain which is fastest."_s,
         u"1. Compare a list, set or map\n2. Explain which is fastest"_s},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Polisher::shapePrompt(row.input), row.expected) << row.input.toStdString();
}

} // namespace
