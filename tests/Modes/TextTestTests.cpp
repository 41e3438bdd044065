/*
 * Checks the text self-test from its smallest part upwards: the escaping in its failure lines, the
 * three-line form of a failure, the shared pipeline cases, and a full run. The pipeline cases run
 * here as separate tests, so a broken one is reported by itself. The full run writes to a string,
 * which lets the test compare the exact summary as well as the return value.
 */
#include "CaseNames.h"
#include "Modes/TextPipelineCases.h"
#include "Modes/TextTest.h"
#include "TextTestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(TextTestModeTest, DebugFormEscapesWhatWouldHideInALine) {
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"a\nb\tc", "\"a\\nb\\tc\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
    };
    for (const auto& row : cases)
        EXPECT_EQ(TextTest::debugForm(row.text), row.shown);
}

TEST(TextTestModeTest, AFailingPipelineCaseTakesThreeLines) {
    // Both texts are escaped, so "Hi\nthere." stays on one line and "got" sits right above
    // "expected", with the two texts in the same column.
    EXPECT_EQ(
        TextTest::pipelineFailure("new line", "hi new line there", "Hi\nthere.", "Hi,\nThere."),
        (QStringList{"  ✗ new line: \"hi new line there\"", "      got      \"Hi\\nthere.\"",
                     "      expected \"Hi,\\nThere.\""}));
}

class PipelineTest : public TextStageTest, public testing::WithParamInterface<PipelineCase> {};

TEST_P(PipelineTest, CleansTheTranscript) {
    const auto& c = GetParam();
    TextOptions options; // every switch on
    options.style = c.style;
    options.category = c.category;
    options.vocabulary = pipelineVocabulary();
    EXPECT_EQ(TextProcessor::process(qs(c.input), options, c.context), qs(c.expected)) << c.label;
}

INSTANTIATE_TEST_SUITE_P(ReferenceCases, PipelineTest, testing::ValuesIn(pipelineCases()),
                         NamedBy<&PipelineCase::label>());

class TextTestRunTest : public TextStageTest {};

// The whole self-test passes in the test build too: its reward crossing works on a suite of its
// own, which the test build's raised word total must not touch.
TEST_F(TextTestRunTest, EverySectionPassesAndTheSummaryCountsTheCasesRun) {
    int installed = 0;
    // The total depends on the machine: a game adds one when its path exists, so two games found
    // give 103 + 2 = 105.
    for (const auto& game : TextTest::gameCases())
        installed += QFileInfo::exists(game.path) ? 1 : 0;
    QString output;
    QTextStream out(&output);
    EXPECT_EQ(TextTest::run(&out), 0);
    EXPECT_EQ(output, QString("TEXTTEST OK: %1 cases\n").arg(103 + installed));
}

} // namespace
