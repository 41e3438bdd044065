#include "Platform/Linux/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

using namespace Platform;

const QString passwordManagerHint = "x-kde-passwordManagerHint";

// Clipboard histories on Linux skip an entry that carries the password managers' hint; the
// product's own "don't keep this" marker is offered with it.
TEST(QtClipboard, TextMarkedTransientAlsoCarriesTheHintClipboardManagersHonour) {
    Linux::QtClipboard board;
    board.clearContents();
    board.setString("the user's copy", ClipboardType::string);
    const QMimeData* plain = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->hasFormat(passwordManagerHint)) << "a plain copy is the user's to keep";

    board.clearContents();
    board.setString("dictated words", ClipboardType::string);
    board.setString(QString(), ClipboardType::transient);
    const QMimeData* marked = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->data(passwordManagerHint), "secret");
    EXPECT_TRUE(marked->hasFormat(ClipboardType::transient));
    EXPECT_EQ(marked->text(), "dictated words");
    board.clearContents();
}

} // namespace
