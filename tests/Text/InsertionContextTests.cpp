#include "Text/InsertionContext.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(InsertionContextAfter, TakesTheLastCharacterAndTheLastEight) {
    struct Case {
        QString text;
        InsertionContext expected;
    };
    const Case cases[] = {
        {u"Hello there."_s, {u"."_s, true, u"o there."_s}},
        {u"ok"_s, {u"k"_s, true, u"ok"_s}},
        // Characters as a person counts them: a thumb with its skin tone is one.
        {u"0123456789 👍🏽"_s, {u"👍🏽"_s, true, u"456789 👍🏽"_s}},
        {u"line\n"_s, {u"\n"_s, true, u"line\n"_s}},
        {u""_s, {std::nullopt, true, u""_s}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(InsertionContext::after(row.text), row.expected) << row.text.toStdString();
}

} // namespace
