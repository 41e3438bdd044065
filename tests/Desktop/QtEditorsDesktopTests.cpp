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
    // The document once it has changed from `before` and holds still.
    static QString changedFrom(pid_t pid, const QString& before) {
        paceUntil([&] { return document(pid).value_or(before) != before; }, 40000);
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

    RunningApp tavrin;
};

// KWrite, open before Tavrin starts so that no focus event has named its editor yet, with a note
// and the caret after it: three dictations, the search bar taking the keyboard and giving it
// back before the second, the second's closing period replaced by a typed comma before the
// third, read as a person writes them: "Notes. A. B, c…", each joined with a space, a capital
// after a period and none after the comma.
TEST_F(QtEditorsOnDesktop, DictationsIntoKWriteJoinTheTextBeforeTheCaret) {
    const QString notes = work.filePath("notes.txt");
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(note.toUtf8()) == note.size());
    file.close();
    const pid_t kwrite = launchInFront(editor, "kwrite", {notes}, work.filePath("kwrite-home"));
    ASSERT_NE(kwrite, 0) << "KWrite never came to the front";
    ASSERT_TRUE(waitUntil([&] { return document(kwrite) == note; }, 15000))
        << "KWrite's document never showed on the bus";
    pressWithControl(endKeycode);
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel() && tavrin.logHas("launch v"); }, 60000))
        << tavrin.story();

    QString shown = note;
    const QString first = dictated(kwrite, shown);
    ASSERT_TRUE(first.size() > 2 && first.endsWith('.'))
        << "the document holds: " << shown.toStdString() << "\n"
        << tavrin.story();
    EXPECT_EQ(first[0], u' ') << shown.toStdString();
    EXPECT_TRUE(first[1].isUpper()) << shown.toStdString();

    const int shownFields = fields(kwrite);
    pressWithControl(fKeycode);
    ASSERT_TRUE(waitUntil([&] { return fields(kwrite) > shownFields; }, 10000))
        << "the search bar never opened";
    keyboard.tap(escapeKeycode);
    ASSERT_TRUE(waitUntil([&] { return fields(kwrite) == shownFields; }, 10000))
        << "the search bar never closed";

    const QString second = dictated(kwrite, shown);
    ASSERT_TRUE(second.size() > 2 && second.endsWith('.')) << shown.toStdString();
    EXPECT_EQ(second[0], u' ') << shown.toStdString();
    EXPECT_TRUE(second[1].isUpper()) << shown.toStdString();

    keyboard.tap(backSpaceKeycode);
    keyboard.type(",");
    const QString typed = shown.chopped(1) + ",";
    ASSERT_TRUE(waitUntil([&] { return document(kwrite) == typed; }, 10000))
        << "the document holds: " << document(kwrite).value_or("nothing").toStdString();
    shown = typed;

    const QString third = dictated(kwrite, shown);
    ASSERT_TRUE(third.size() > 2) << shown.toStdString() << "\n" << tavrin.story();
    EXPECT_EQ(third[0], u' ') << shown.toStdString();
    EXPECT_TRUE(third[1].isLower()) << shown.toStdString();
}

} // namespace
