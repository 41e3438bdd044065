#include "DesktopSupport.h"
#include "Platform/Accessibility.h"
#include "Platform/Workspace.h"
#include "RunningApp.h"
#include "SpokenSentenceOnDesktop.h"
#include "TestFiles.h"

#include <QUrl>

namespace {

using namespace DesktopSupport;

// What pocketsphinx hears of the sentence flite speaks.
const QString heard = "call me when you get";

constexpr unsigned returnKey = 36, leftShift = 50;

// A page as web mail and web chats have: a rich-text field (a contenteditable, which starts a
// paragraph on Return and a line on Shift+Return) that has the keyboard when the page opens. The
// page shows in its title what the field holds and whether it has the keyboard. The characters
// are written as their numbers, so that a no-break space can be told from a blank, and so that
// the title offers the app none of their words to listen for.
const QByteArray page = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Compose</title></head>
<body>
<div id="message" contenteditable="true" style="width:800px;min-height:200px"></div>
<script>
const message = document.getElementById('message');
const numbers = text => Array.from(text, c => c.codePointAt(0)).join(' ');
const show = () => {
  document.title = ['Compose', numbers(message.innerText),
                    document.hasFocus() ? 'keyboard' : ''].join(';');
};
document.addEventListener('input', show);
window.addEventListener('focus', show);
show();
message.focus();
</script>
</body></html>
)";

class BrowserFieldsOnDesktop : public SpokenSentenceOnDesktop {
protected:
    // A Chromium of its own, with a profile of its own, off the network, exposing its pages to
    // assistive technologies.
    bool openPage() {
        const QString file = work.filePath("compose.html");
        writeTestFile(file, page);
        const QStringList arguments = ownChromium(work.filePath("chromium-profile"))
                                      << "--app=" + QUrl::fromLocalFile(file).toString();
        if (launchInFront(editor, "chromium", arguments, work.filePath("browser-home")) == 0)
            return false;
        // A person starts once the page has the keyboard: once it says so, and once the field
        // reads as focused on the accessibility bus, as the app reads it.
        return waitUntil([&] { return titleParts().value(2) == "keyboard"; }, 30000) &&
               waitUntil([] { return focusedRole() == "section"; }, 30000);
    }
    // The page's title in its parts: its name, the field's characters, whether it has the
    // keyboard.
    QStringList titleParts() const {
        const QStringList parts =
            Platform::workspace().frontmostWindowTitle().value_or(QString()).split(';');
        return parts.size() == 3 && parts[0] == "Compose" ? parts : QStringList();
    }
    // What the field holds, as the page's title shows it.
    QString field() const {
        QString text;
        for (const QString& number : titleParts().value(1).split(' ', Qt::SkipEmptyParts)) {
            const char32_t character = number.toUInt();
            text += QString::fromUcs4(&character, 1);
        }
        return text;
    }
    // Dictates the sentence; whether its words land in the field once more.
    bool dictates() {
        const qsizetype before = field().count(heard, Qt::CaseInsensitive);
        return dictate(tavrin, keyboard, clip) &&
               waitUntil([&] { return field().count(heard, Qt::CaseInsensitive) > before; }, 40000);
    }
    // Presses a key that starts a line; whether the field's lines grow.
    bool startsLine(const std::function<void()>& press) {
        const qsizetype before = field().count('\n');
        press();
        return waitUntil([&] { return field().count('\n') > before; });
    }
    void shiftReturn() {
        keyboard.key(leftShift, true);
        keyboard.tap(returnKey);
        keyboard.key(leftShift, false);
    }

    RunningApp tavrin;
};

// In a browser's rich-text field the same sentence dictated at the start of the field, of a new
// paragraph after Return and of a new line after Shift+Return lands the same each time: a new
// paragraph starts with the dictation's first word, not with a no-break space.
TEST_F(BrowserFieldsOnDesktop, ADictationOnANewLineStartsWithItsFirstWord) {
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();
    ASSERT_TRUE(openPage()) << "the page never showed in Chromium";

    ASSERT_TRUE(dictates()) << field().toStdString() << tavrin.story();
    const QString first = field();
    ASSERT_TRUE(first.front().isUpper() && first.endsWith('.') && !first.contains('\n'))
        << first.toStdString();

    ASSERT_TRUE(startsLine([&] { keyboard.tap(returnKey); })) << field().toStdString();
    ASSERT_TRUE(dictates()) << field().toStdString() << tavrin.story();
    EXPECT_EQ(field(), first + '\n' + first);

    ASSERT_TRUE(startsLine([&] { shiftReturn(); })) << field().toStdString();
    ASSERT_TRUE(dictates()) << field().toStdString() << tavrin.story();
    EXPECT_EQ(field(), first + '\n' + first + '\n' + first);
}

// The blank that joins a dictation to the one before it is text, pasted with the words: a rich
// field takes a typed blank at the end of its text as a no-break space, which changes how the
// text wraps and is searched. Three dictations in a row are joined by plain blanks.
TEST_F(BrowserFieldsOnDesktop, DictationsInARowAreJoinedByPlainBlanks) {
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();
    ASSERT_TRUE(openPage()) << "the page never showed in Chromium";
    for (int dictation = 1; dictation <= 3; ++dictation)
        ASSERT_TRUE(dictates()) << field().toStdString() << tavrin.story();
    const QString text = field();
    EXPECT_FALSE(text.contains(QChar(0x00A0))) << "a no-break space: " << text.toStdString();
    EXPECT_EQ(text.count(". "), 2) << text.toStdString();
}

} // namespace
