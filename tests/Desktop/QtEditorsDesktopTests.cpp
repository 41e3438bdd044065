#include "DesktopSupport.h"
#include "RunningApp.h"
#include "SpokenSentenceOnDesktop.h"

#include <QFile>
#include <algorithm>

namespace {

using namespace DesktopSupport;

constexpr unsigned backSpaceKeycode = 22, controlKeycode = 37, endKeycode = 115, fKeycode = 41,
                   escapeKeycode = 9;
const QString note = "Notes.";

class QtEditorsOnDesktop : public SpokenSentenceOnDesktop {
protected:
    void SetUp() override {
        SpokenSentenceOnDesktop::SetUp();
        if (IsSkipped())
            return;
        // Qt applications join the bus only when asked to.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    void TearDown() override {
        qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        SpokenSentenceOnDesktop::TearDown();
    }

    // What the editor's document holds, read as a screen reader reads it; nothing when it is not
    // shown.
    static std::optional<QString> document(pid_t pid) {
        for (const auto& item : AccessibleTree::showing(pid))
            if (item.role == "text" && item.name == "notes.txt")
                return item.text;
        return std::nullopt;
    }
    // How many fields the editor shows: its document, and its search bar's while that is open.
    static int fields(pid_t pid) {
        const auto shown = AccessibleTree::showing(pid);
        return int(std::count_if(shown.begin(), shown.end(),
                                 [](const auto& item) { return item.role == "text"; }));
    }
    void pressWithControl(unsigned keycode) {
        keyboard.key(controlKeycode, true);
        keyboard.tap(keycode);
        keyboard.key(controlKeycode, false);
    }
    // The document once it has changed from `before` and holds still. The blank that joins a
    // dictation to the text before it may be typed ahead of the words: a lone blank more is no
    // change yet.
    static QString changedFrom(pid_t pid, const QString& before) {
        paceUntil(
            [&] {
                const QString now = document(pid).value_or(before);
                return now != before && now != before + u' ';
            },
            40000);
        return settled<QString>([&] { return document(pid); },
                                [](const QString& a, const QString& b) { return a == b; })
            .value_or(before);
    }
    // The text a dictation added to the end of the document.
    QString dictated(pid_t pid, QString& shown) {
        const QString before = shown;
        if (!dictate(tavrin, keyboard, clip))
            return {};
        shown = changedFrom(pid, before);
        return shown.startsWith(before) ? shown.mid(before.size()) : QString();
    }

    // Three dictations into `program`'s document, open before Tavrin starts so that no focus
    // event has named its editor yet, with a note and the caret after it: the search bar takes
    // the keyboard and gives it back before the second, the second's closing period is replaced
    // by a typed comma before the third. They read as a person writes them: "Notes. A. B, c…",
    // each joined with a space, a capital after a period and none after the comma.
    void joinsThreeDictations(const QString& program, QStringList arguments) {
        const QString notes = work.filePath("notes.txt");
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(note.toUtf8()) == note.size());
        file.close();
        const pid_t pid =
            launchInFront(editor, program, arguments << notes, work.filePath(program + "-home"));
        ASSERT_NE(pid, 0) << program.toStdString() << " never came to the front";
        ASSERT_TRUE(waitUntil([&] { return document(pid) == note; }, 15000))
            << "the document never showed on the bus";
        pressWithControl(endKeycode);
        if (tavrin.pid() == 0) {
            ASSERT_TRUE(tavrin.start());
            ASSERT_TRUE(
                waitUntil([&] { return tavrin.hasModel() && tavrin.logHas("launch v"); }, 60000))
                << tavrin.story();
        }

        QString shown = note;
        const QString first = dictated(pid, shown);
        ASSERT_TRUE(first.size() > 2 && first.endsWith('.'))
            << "the document holds: " << shown.toStdString() << "\n"
            << tavrin.story();
        EXPECT_EQ(first[0], u' ') << shown.toStdString();
        EXPECT_TRUE(first[1].isUpper()) << shown.toStdString();

        const int shownFields = fields(pid);
        pressWithControl(fKeycode);
        ASSERT_TRUE(waitUntil([&] { return fields(pid) > shownFields; }, 10000))
            << "the search bar never opened";
        keyboard.tap(escapeKeycode);
        ASSERT_TRUE(waitUntil([&] { return fields(pid) == shownFields; }, 10000))
            << "the search bar never closed";

        const QString second = dictated(pid, shown);
        ASSERT_TRUE(second.size() > 2 && second.endsWith('.')) << shown.toStdString();
        EXPECT_EQ(second[0], u' ') << shown.toStdString();
        EXPECT_TRUE(second[1].isUpper()) << shown.toStdString();

        keyboard.tap(backSpaceKeycode);
        keyboard.type(",");
        const QString typed = shown.chopped(1) + ",";
        ASSERT_TRUE(waitUntil([&] { return document(pid) == typed; }, 10000))
            << "the document holds: " << document(pid).value_or("nothing").toStdString();
        shown = typed;

        const QString third = dictated(pid, shown);
        ASSERT_TRUE(third.size() > 2) << shown.toStdString() << "\n" << tavrin.story();
        EXPECT_EQ(third[0], u' ') << shown.toStdString();
        EXPECT_TRUE(third[1].isLower()) << shown.toStdString();
    }

    RunningApp tavrin;
};

TEST_F(QtEditorsOnDesktop, DictationsIntoKWriteJoinTheTextBeforeTheCaret) {
    joinsThreeDictations("kwrite", {});
}

// As the user types in Kate, the bus's focus events name a table cell beside the editor while
// the keyboard stays in the editor. The joining blank is pasted with the words, so it stands
// before them in every run, never after them as a blank typed ahead of the paste could.
TEST_F(QtEditorsOnDesktop, DictationsIntoKateJoinTheTextBeforeTheCaretAfterTyping) {
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        joinsThreeDictations("kate", {"-n"});
        editor.kill();
        editor.waitForFinished(3000);
    }
}

} // namespace
