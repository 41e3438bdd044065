#include "Feedback/ReviewPrompt.h"
#include "Modes/FeedbackModes.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The mode's own table through the rule, and through a rule that is never due: the first and
// the fourth case fail, and the summary counts them.
TEST(FeedbackModesTest, TheModeTableFindsABrokenRule) {
    QStringList printed;
    const auto print = [&](const QString& line) {
        printed << line;
    };
    EXPECT_EQ(FeedbackModes::reviewTest(ReviewPrompt::due, print), 0);
    EXPECT_EQ(printed, QStringList{"REVIEWTEST OK"});
    printed.clear();
    EXPECT_EQ(
        FeedbackModes::reviewTest([](const ReviewPrompt::Situation&) { return false; }, print), 1);
    EXPECT_EQ(printed, (QStringList{"FAIL due after a week and 2,000 words",
                                    "FAIL asks a second time", "REVIEWTEST FAILED: 2"}));
}

// The command-line mode reports the refusal and fails.
TEST(FeedbackModesTest, TheModeSaysWhichPathIsALinkAndFails) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir().mkpath(root.filePath("elsewhere")));
    ASSERT_TRUE(QFile::link(root.filePath("elsewhere"), root.filePath("AppIcon.iconset")));
    testing::internal::CaptureStdout();
    const int status = FeedbackModes::exportIcon(root.path());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(printed, "ICON FAIL: " + root.filePath("AppIcon.iconset").toStdString() +
                           " is a symbolic link\n");
    EXPECT_TRUE(QDir(root.filePath("elsewhere")).isEmpty());
}

} // namespace
