#include "Ui/TextStyles.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// The styles keep the sizes the windows are laid out for under a desktop font no larger than
// the body, and grow with a larger one, so a 16-point font leaves no text small beside it.
TEST(TextStyles, StylesGrowWithALargerDesktopFont) {
    const QFont kept = QGuiApplication::font();
    struct Case {
        double points;
        int callout;
        int title;
    };
    for (const Case c : {Case{9, 12, 17}, Case{16, 19, 27}}) {
        QFont desktop = kept;
        desktop.setPointSizeF(c.points);
        QGuiApplication::setFont(desktop);
        SCOPED_TRACE(c.points);
        EXPECT_EQ(TextStyles::sized(12).pixelSize(), c.callout);
        EXPECT_EQ(TextStyles::sized(17, QFont::DemiBold).pixelSize(), c.title);
    }
    QGuiApplication::setFont(kept);
}

} // namespace
