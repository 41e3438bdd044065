#include "DesktopSupport.h"
#include "Dictation/AppContext.h"
#include "Platform/Accessibility.h"
#include "Platform/Clipboard.h"
#include "Platform/Linux/CaretView.h"
#include "Platform/Workspace.h"
#include "RunningApp.h"
#include "SpokenSentenceOnDesktop.h"

#include <csignal>
#include <memory>

namespace {

using namespace Platform;
using namespace DesktopSupport;

// What pocketsphinx hears of the sentence flite speaks.
const QString heard = "call me when you get";
constexpr unsigned controlKeycode = 37, shiftKeycode = 50, f2Keycode = 68, aKeycode = 38,
                   cKeycode = 54;

// What stands before the caret of the field in front, as Tavrin reads it at a press.
QString beforeCaret() {
    return AppContext::fieldContext(accessibility()).recent;
}

// Applications whose answers on the accessibility bus cost them work that grows with what they
// hold: a spreadsheet, and a field of twenty million characters. Whatever Tavrin asks of them at
// a press, a dictation or after it, they go on answering keys at once. One Tavrin serves the
// suite.
class BoundedRequestsOnDesktop : public SpokenSentenceOnDesktop {
protected:
    static void TearDownTestSuite() { shared.reset(); }

    void TearDown() override {
        if (office)
            ::kill(*office, SIGKILL);
        setClipboard(nullptr);
        setWorkspace(nullptr);
        SpokenSentenceOnDesktop::TearDown();
    }

    RunningApp* tavrin() { return readyTavrin(shared); }

    // Holds the talk key until Tavrin records, and lets it go without a word spoken.
    bool silentPress(const RunningApp& app) {
        const int presses = app.logCount("key down: ");
        keyboard.key(RunningApp::talkKeycode, true);
        const bool recording = waitUntil(
            [&] {
                return app.logCount("key down: ") > presses && recordsFromMicrophone(app.pid());
            },
            10000);
        keyboard.key(RunningApp::talkKeycode, false);
        return recording;
    }

    // Whether `keys` typed now show in the field in front within the time: its text, selected
    // and copied as a person would, ends with them. Nothing of Tavrin's reading judges it.
    bool answersKeys(const QString& keys, int milliseconds = 1000) {
        keyboard.type(keys);
        keyboard.key(controlKeycode, true);
        keyboard.tap(aKeycode);
        keyboard.tap(cKeycode);
        keyboard.key(controlKeycode, false);
        return waitUntil([&] { return clipboardText().endsWith(keys); }, milliseconds);
    }

    std::optional<pid_t> office;
    static inline std::unique_ptr<RunningApp> shared;
};

// LibreOffice Calc's formula bar, with the sheet below it: the talk key pressed there, silent or
// spoken to, leaves Calc answering keys within a second, and the dictation lands in the bar or
// waits on the clipboard, as the log says.
TEST_F(BoundedRequestsOnDesktop, CalcAnswersKeysAfterTheTalkKeyInItsFormulaBar) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    office = openOffice(editor, "localc", "LibreOffice Calc", work.filePath("calc-home"));
    ASSERT_TRUE(office) << "LibreOffice Calc never came to the front";
    // Shift+Ctrl+F2 takes the caret to the formula bar once the sheet has the keyboard.
    ASSERT_TRUE(waitUntil([] { return focusedRole() == "AXTable"; }, 30000))
        << "the keys are in: " << focusedRole().toStdString();
    keyboard.key(controlKeycode, true);
    keyboard.key(shiftKeycode, true);
    keyboard.tap(f2Keycode);
    keyboard.key(shiftKeycode, false);
    keyboard.key(controlKeycode, false);
    ASSERT_TRUE(answersKeys("abc", 15000))
        << "the formula bar holds: " << clipboardText().toStdString();

    const int silences = app->logCount("only silence");
    ASSERT_TRUE(silentPress(*app)) << app->story();
    EXPECT_TRUE(answersKeys("d")) << "the formula bar holds: " << clipboardText().toStdString();

    // The next press once Tavrin has done with the silent one.
    paceUntil([&] { return app->logCount("only silence") > silences; }, 15000);
    clipboard().clearContents();
    const int pastes = app->logCount("paste sent #");
    const int leftOver = app->logCount("text left on");
    ASSERT_TRUE(dictate(*app, keyboard, clip)) << app->story();
    ASSERT_TRUE(waitUntil(
        [&] {
            return app->logCount("paste sent #") > pastes ||
                   app->logCount("text left on") > leftOver;
        },
        30000))
        << app->story();
    const bool landed =
        waitUntil([] { return focusedValue().contains(heard, Qt::CaseInsensitive); }, 10000);
    EXPECT_TRUE(landed || (app->logCount("text left on") > leftOver &&
                           clipboardText().contains(heard, Qt::CaseInsensitive)))
        << "the formula bar holds: " << focusedValue().toStdString()
        << "; the clipboard: " << clipboardText().toStdString() << app->story();
    EXPECT_TRUE(answersKeys("e")) << "the formula bar holds: " << clipboardText().toStdString();
}

// A document of twenty million characters is read only near its caret, at the press, for the
// words on the screen and after the paste, and never given whole; the dictation joins the text
// before the caret as a person writes it, and the window answers keys at once.
TEST_F(BoundedRequestsOnDesktop, ALongDocumentIsReadOnlyNearItsCaret) {
    if (qEnvironmentVariableIsEmpty("TAVRIN_LONG_TEXT_WINDOW"))
        GTEST_SKIP() << "needs TAVRIN_LONG_TEXT_WINDOW";
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    const QString typed = "It was painted at the station,";
    const pid_t pid = launchInFront(editor, qEnvironmentVariable("TAVRIN_LONG_TEXT_WINDOW"),
                                    {typed}, work.filePath("long-home"));
    ASSERT_NE(pid, 0) << "the long text window never came to the front";
    const auto title = [] {
        return workspace().frontmostWindowTitle().value_or(QString());
    };
    const auto longestAnswer = [&] {
        return title().section(';', 1, 1).toLong();
    };
    const auto field = [&] {
        return title().section(';', 2);
    };
    ASSERT_TRUE(waitUntil([&] { return beforeCaret() == "station,"; }, 15000))
        << "before the caret: " << beforeCaret().toStdString();

    ASSERT_TRUE(dictate(*app, keyboard, clip)) << app->story();
    ASSERT_TRUE(waitUntil([&] { return field().contains(heard, Qt::CaseInsensitive); }, 30000))
        << "the field holds: " << field().toStdString() << app->story();
    const QString joined = field().mid(typed.size());
    ASSERT_GE(joined.size(), 2);
    EXPECT_EQ(joined[0], u' ') << field().toStdString();
    EXPECT_TRUE(joined[1].isLower()) << field().toStdString();

    // The fix watch reads the field again after the paste.
    const long bound = Linux::mostCharactersRead + Linux::charactersAfterCaret;
    EXPECT_TRUE(staysFalseFor([&] { return longestAnswer() > bound; }, 3000))
        << "one answer gave " << longestAnswer() << " characters";
    keyboard.type("!");
    EXPECT_TRUE(waitUntil([&] { return field().endsWith("!"); }, 1000)) << field().toStdString();
}

} // namespace
