#include "QtPrinters.h"
#include "Settings/GeneralPane.h"

#include <QLocale>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(GeneralSections, WhatsNewMovesUpAfterAnUpdate) {
    EXPECT_EQ(GeneralPane::sections(false, false),
              (QStringList{"header", "permissions", "behavior", "games", "whatsNew", "bugReport",
                           "about"}));
    EXPECT_EQ(GeneralPane::sections(true, true),
              (QStringList{"header", "whatsNew", "permissions", "speechModel", "behavior", "games",
                           "bugReport", "about"}));
}

TEST(GeneralDates, StoredDatesReadInTheLocaleOtherTextStays) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(GeneralPane::date("2025-03-04"), "Mar 4, 2025");
    EXPECT_EQ(GeneralPane::date("soon"), "soon");
    EXPECT_EQ(GeneralPane::date("2025-13-40"), "2025-13-40");
    QLocale::setDefault(QLocale::system());
}

} // namespace
