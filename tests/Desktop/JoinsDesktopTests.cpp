#include "DesktopSupport.h"
#include "Platform/Accessibility.h"
#include "Platform/Clipboard.h"
#include "Platform/Workspace.h"
#include "RunningApp.h"
#include "ScreenCapture.h"
#include "SpokenSentenceOnDesktop.h"

#include <QFile>
#include <QScopeGuard>
#include <csignal>
#include <memory>

namespace {

using namespace Platform;
using namespace DesktopSupport;

const QString usersCopy = "the user's own copy";
constexpr unsigned backSpaceKeycode = 22, controlKeycode = 37, sKeycode = 39, returnKeycode = 36,
                   escapeKeycode = 9, tabKeycode = 23, shiftKeycode = 50, f2Keycode = 68,
                   lKeycode = 46;

QString focusedRole() {
    return focusedAttribute(AccessibilityAttribute::role);
}
QString focusedValue() {
    return focusedAttribute(AccessibilityAttribute::value);
}

// Dictations into real editors, with a comma typed by hand before the last: what the user typed
// is read before the caret, or told by the keys, and the dictation joins it as a person writes.
// One Tavrin serves the suite.
class JoinsOnDesktop : public SpokenSentenceOnDesktop {
protected:
    static void TearDownTestSuite() { shared.reset(); }

    void TearDown() override {
        setClipboard(nullptr);
        setWorkspace(nullptr);
        SpokenSentenceOnDesktop::TearDown();
    }

    RunningApp* tavrin() { return readyTavrin(shared); }

    void pressWithControl(unsigned keycode) {
        keyboard.key(controlKeycode, true);
        keyboard.tap(keycode);
        keyboard.key(controlKeycode, false);
    }

    // What the document holds once the user saved it with Ctrl+S.
    QString saved(const QString& path) {
        QFile::remove(path);
        pressWithControl(sKeycode);
        QString text;
        paceUntil(
            [&] {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) &&
                       !(text = QString::fromUtf8(file.readAll())).isEmpty();
            },
            10000);
        return text;
    }

    // One dictation pasted, and the user's copy back on the clipboard after it.
    bool dictateOnce(const RunningApp& app) {
        clipboard().clearContents();
        clipboard().setString(usersCopy, ClipboardType::string);
        const int pastes = app.logCount("paste sent #");
        return dictate(app, keyboard, clip) &&
               waitUntil([&] { return app.logCount("paste sent #") > pastes; }, 30000) &&
               clipboardBecomes(usersCopy, 8000);
    }

    // Dictate, dictate, type a comma in place of the closing period, dictate: the third joins
    // the comma without a capital, after a space, each time.
    void noCapitalAfterATypedComma(const RunningApp& app, const std::function<QString()>& written,
                                   int runs) {
        for (int run = 1; run <= runs; ++run) {
            SCOPED_TRACE(run);
            ASSERT_TRUE(dictateOnce(app)) << app.story();
            ASSERT_TRUE(dictateOnce(app)) << app.story();
            keyboard.tap(backSpaceKeycode);
            keyboard.type(",");
            ASSERT_TRUE(dictateOnce(app)) << app.story();
            const QString text = written();
            const qsizetype comma = text.lastIndexOf(',');
            ASSERT_GE(comma, 0) << text.toStdString() << app.story();
            const QString after = text.mid(comma + 1);
            ASSERT_GE(after.size(), 2) << text.toStdString();
            EXPECT_EQ(after[0], u' ') << text.toStdString();
            EXPECT_TRUE(after[1].isLower()) << text.toStdString() << app.story();
            // The next run starts on a line of its own.
            keyboard.tap(returnKeycode);
        }
    }

    // A LibreOffice program on GTK in front, its window drawn whole, keys that come earlier
    // being lost; the office process, or none when it never came.
    std::optional<pid_t> openOffice(const QString& program, const QString& title) {
        if (startWithHome(editor, "env",
                          {"SAL_USE_VCLPLUGIN=gtk3", program, "--norestore", "--nologo"},
                          work.filePath(program + "-home")) == 0)
            return std::nullopt;
        std::optional<pid_t> office;
        const bool inFront = waitUntil(
            [&] {
                const auto front = workspace().frontmostApplication();
                office = front ? std::optional(front->processIdentifier) : std::nullopt;
                return workspace().frontmostWindowTitle().value_or(QString()).contains(title);
            },
            120000);
        const QRect screen(0, 0, 1440, 900);
        if (!inFront || ScreenCapture::stillImage(screen, QRegion(screen), 60000).isNull())
            return std::nullopt;
        return office;
    }

    static inline std::unique_ptr<RunningApp> shared;
};

// GNOME Text Editor, on GTK 4.
TEST_F(JoinsOnDesktop, NoCapitalFollowsACommaTypedInGnomeTextEditor) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    const QString document = work.filePath("notes.txt");
    QFile(document).open(QIODevice::WriteOnly);
    const pid_t pid = launchInFront(editor, "gnome-text-editor", {"--standalone", document},
                                    work.filePath("text-editor-home"));
    ASSERT_NE(pid, 0) << "GNOME Text Editor never came to the front";
    noCapitalAfterATypedComma(
        *app, [&] { return saved(document); }, 3);
}

// LibreOffice Impress, in the title of its first slide.
TEST_F(JoinsOnDesktop, NoCapitalFollowsACommaTypedInImpress) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    const auto office = openOffice("loimpress", "LibreOffice Impress");
    ASSERT_TRUE(office);
    const auto killOffice = qScopeGuard([&] { ::kill(*office, SIGKILL); });
    // Esc closes the choice of templates; Tab takes the title, Return edits it: its paragraph
    // holds nothing then, in place of the placeholder's words.
    ASSERT_TRUE(waitUntil(
        [&] {
            keyboard.tap(escapeKeycode);
            keyboard.tap(tabKeycode);
            keyboard.tap(returnKeycode);
            return waitUntil(
                [] { return focusedRole() == "paragraph" && focusedValue().isEmpty(); }, 3000);
        },
        60000))
        << "the keys are in: " << focusedRole().toStdString() << " holding "
        << focusedValue().toStdString();
    noCapitalAfterATypedComma(*app, focusedValue, 3);
}

// A LibreOffice Calc cell that is not being edited takes each paste in place of what it held:
// the second dictation into it starts without a blank, as the first did.
TEST_F(JoinsOnDesktop, ACellNotBeingEditedTakesTheWordsWithoutABlankBefore) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    const auto office = openOffice("localc", "LibreOffice Calc");
    ASSERT_TRUE(office);
    const auto killOffice = qScopeGuard([&] { ::kill(*office, SIGKILL); });
    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    // Shift+Ctrl+F2 shows the cell's text in the formula bar.
    keyboard.key(controlKeycode, true);
    keyboard.key(shiftKeycode, true);
    keyboard.tap(f2Keycode);
    keyboard.key(shiftKeycode, false);
    keyboard.key(controlKeycode, false);
    QString cell;
    ASSERT_TRUE(waitUntil([&] { return (cell = focusedValue()).contains("home"); }, 10000))
        << "the cell holds: " << cell.toStdString();
    EXPECT_TRUE(cell.startsWith("P")) << cell.toStdString() << app->story();
}

// Chromium's address bar drops a blank that starts a paste: two dictations into it are joined by
// a blank all the same.
TEST_F(JoinsOnDesktop, AnAddressBarKeepsTheBlankBetweenTwoDictations) {
    RunningApp* app = tavrin();
    ASSERT_TRUE(app) << (shared ? shared->story() : std::string());
    ASSERT_NE(launchInFront(editor, "chromium",
                            ownChromium(work.filePath("chromium-profile")) << "about:blank",
                            work.filePath("browser-home")),
              0);
    // Ctrl+L takes the address bar, once the browser's window answers keys.
    ASSERT_TRUE(waitUntil(
        [&] {
            pressWithControl(lKeycode);
            return waitUntil([] { return focusedRole() == "AXTextField"; }, 3000);
        },
        30000))
        << "the keys are in: " << focusedRole().toStdString();
    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    ASSERT_TRUE(dictateOnce(*app)) << app->story();
    QString bar;
    ASSERT_TRUE(waitUntil([&] { return (bar = focusedValue()).count("home") == 2; }, 10000))
        << "the address bar holds: " << bar.toStdString() << app->story();
    EXPECT_TRUE(bar.contains("home. ")) << bar.toStdString();
}

} // namespace
