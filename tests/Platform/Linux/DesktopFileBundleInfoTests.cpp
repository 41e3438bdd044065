/*
 * Checks that a bundle's categories are read from the main group of its desktop file, as whole
 * words between semicolons. A path that gives none yields an empty list, not an error.
 */
#include "Platform/Linux/DesktopFileBundleInfo.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DesktopFileBundleInfoTest, TheCategoriesAreThoseOfTheDesktopEntryGroup) {
    QTemporaryDir folder;
    const struct {
        const char* label;
        QByteArray contents;
        QStringList categories;
    } cases[] = {
        {"a game",
         "[Desktop Entry]\nName=Dolphin\nCategories=Game;Emulator;\n",
         {"Game", "Emulator"}},
        {"an editor",
         "[Desktop Entry]\nCategories=Utility;TextEditor;\n",
         {"Utility", "TextEditor"}},
        {"Game in another group", "[Desktop Action x]\nCategories=Game;\n[Desktop Entry]\n", {}},
        {"a word that only holds Game", "[Desktop Entry]\nCategories=GameTools;\n", {"GameTools"}},
    };
    // One object answers for all the rows, so categories carried over from an earlier file would
    // fail a later row.
    Platform::Linux::DesktopFileBundleInfo info;
    int index = 0;
    for (const auto& row : cases) {
        const QString path = folder.filePath(QString("app%1.desktop").arg(index++));
        writeTestFile(path, row.contents);
        EXPECT_EQ(info.categories(path), row.categories) << row.label;
    }
    // This file has neither the .desktop suffix nor a group header, so its Categories line does
    // not count.
    writeTestFile(folder.filePath("Game.app"), "Categories=Game;");
    EXPECT_TRUE(info.categories(folder.filePath("Game.app")).isEmpty());
    EXPECT_TRUE(info.categories(folder.filePath("missing.desktop")).isEmpty());
}

} // namespace
