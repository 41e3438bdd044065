#include "DrawnText.h"
#include "Ui/WrappingCheckBox.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString words = "Also pause when the computer is running hot";

// Narrower than its words, the check box grows a line and draws them all; it may be made as
// narrow as its longest word, not as its whole title.
TEST(WrappingCheckBox, WordsWrapToTheWidthGiven) {
    WrappingCheckBox box(words);
    const int wide = box.sizeHint().width();
    EXPECT_GE(wide, box.fontMetrics().horizontalAdvance(words));
    EXPECT_LT(box.minimumSizeHint().width(), wide / 2);
    const int oneLine = box.heightForWidth(wide);
    const int narrow = wide / 2;
    EXPECT_GE(box.heightForWidth(narrow), oneLine + box.fontMetrics().height() - 2);
    box.resize(narrow, box.heightForWidth(narrow));
    EXPECT_EQ(drawnTexts(box).join(" ").simplified(), words);
}

// Words joined by a no-break space stay on one line, so the narrowest box still holds them.
TEST(WrappingCheckBox, WordsJoinedByANoBreakSpaceAreOneWord) {
    const QString joined = QString::fromUtf8("24\u00A0hours");
    WrappingCheckBox together("Keep " + joined);
    WrappingCheckBox apart("Keep 24 hours");
    EXPECT_GT(together.minimumSizeHint().width(), together.fontMetrics().horizontalAdvance(joined));
    EXPECT_LT(apart.minimumSizeHint().width(), together.minimumSizeHint().width());
}

// At the width it asks for, its words stand on one line in every font, also in one whose letters
// reach past their advance, as the desktop's "Sans" at 10 points does.
TEST(WrappingCheckBox, AtTheWidthItAsksForItsWordsStandOnOneLine) {
    for (const QString& title : {QString("In color"), words, QString("Include technical details")})
        for (const double points : {9.0, 10.0, 10.5, 11.0, 16.0}) {
            SCOPED_TRACE(QString("%1 at %2 points").arg(title).arg(points).toStdString());
            WrappingCheckBox box(title);
            QFont sized("Sans");
            sized.setPointSizeF(points);
            box.setFont(sized);
            const int asked = box.sizeHint().width();
            box.resize(asked, box.heightForWidth(asked));
            const QStringList lines = drawnTexts(box);
            EXPECT_EQ(lines.size(), 1) << lines.join(" | ").toStdString();
            EXPECT_EQ(box.heightForWidth(asked), box.heightForWidth(10 * asked));
        }
}

// A click on its second line ticks it, as a click on its first does.
TEST(WrappingCheckBox, AClickAnywhereOnItTicksIt) {
    WrappingCheckBox box(words);
    const int narrow = box.sizeHint().width() / 2;
    box.resize(narrow, box.heightForWidth(narrow));
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(narrow - 4, box.height() - 4));
    EXPECT_TRUE(box.isChecked());
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(narrow / 2, 4));
    EXPECT_FALSE(box.isChecked());
}

} // namespace
