#include "DesktopSupport.h"
#include "RunningApp.h"
#include "SpokenSentenceOnDesktop.h"

#include <QFile>

namespace {

using namespace DesktopSupport;

constexpr unsigned backSpaceKeycode = 22;

// Qt and KDE applications on the accessibility bus, as they come: Qt marks the containers that
// hand the keyboard on as focused too, ahead of the field in walk order.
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

    // What the editor's document holds, read as a screen reader reads it; nothing when no text
    // is shown.
    static std::optional<QString> document(pid_t pid) {
        for (const auto& item : AccessibleTree::showing(pid))
            if (item.role == "text")
                return item.text;
        return std::nullopt;
    }
    // The document once it has changed from `before` and holds still.
    static QString changedFrom(pid_t pid, const QString& before) {
        waitUntil([&] { return document(pid).value_or(before) != before; }, 40000);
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

// Three dictations into KWrite, the second's closing period replaced by a typed comma before the
// third, read as a person writes them: "A. B, c…", each joined with a space, a capital after the
// period and none after the comma.
TEST_F(QtEditorsOnDesktop, DictationsIntoKWriteJoinTheTextBeforeTheCaret) {
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel() && tavrin.logHas("launch v"); }, 60000))
        << tavrin.story();
    const QString notes = work.filePath("notes.txt");
    QFile(notes).open(QIODevice::WriteOnly);
    const pid_t kwrite = launchInFront(editor, "kwrite", {notes}, work.filePath("kwrite-home"));
    ASSERT_NE(kwrite, 0) << "KWrite never came to the front";
    ASSERT_TRUE(waitUntil([&] { return document(kwrite) == QString(); }, 15000))
        << "KWrite's document never showed on the bus";

    QString shown;
    const QString first = dictated(kwrite, shown);
    ASSERT_TRUE(first.size() > 1 && first.front().isUpper() && first.endsWith('.'))
        << "the document holds: " << shown.toStdString() << "\n"
        << tavrin.story();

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
