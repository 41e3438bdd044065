#include "Platform/Linux/DesktopFileBundleInfo.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DesktopFileBundleInfoTest, GameInTheCategoriesIsTheGamesCategory) {
    QTemporaryDir folder;
    const struct {
        const char* label;
        QByteArray contents;
        QVariant category;
    } cases[] = {
        {"a game", "[Desktop Entry]\nName=Dolphin\nCategories=Game;Emulator;\n",
         "public.app-category.games"},
        {"an editor", "[Desktop Entry]\nCategories=Utility;TextEditor;\n", QString()},
        {"Game in another group", "[Desktop Action x]\nCategories=Game;\n[Desktop Entry]\n",
         QVariant()},
        {"a word that only holds Game", "[Desktop Entry]\nCategories=GameTools;\n", QString()},
    };
    Platform::Linux::DesktopFileBundleInfo info;
    int index = 0;
    for (const auto& row : cases) {
        const QString path = folder.filePath(QString("app%1.desktop").arg(index++));
        writeTestFile(path, row.contents);
        EXPECT_EQ(info.infoValue(path, "LSApplicationCategoryType"), row.category) << row.label;
    }
    writeTestFile(folder.filePath("Game.app"), "Categories=Game;");
    EXPECT_FALSE(
        info.infoValue(folder.filePath("Game.app"), "LSApplicationCategoryType").isValid());
    EXPECT_FALSE(
        info.infoValue(folder.filePath("missing.desktop"), "LSApplicationCategoryType").isValid());
}

} // namespace
