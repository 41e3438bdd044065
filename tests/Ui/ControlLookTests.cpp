#include "Ui/Contrast.h"
#include "Ui/ControlLook.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A palette with every group alike: `ground` for the window and the fields, `text` for their
// words, `placeholder` for a field's hint.
QPalette palette(const QColor& ground, const QColor& text, const QColor& placeholder) {
    QPalette made;
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        made.setColor(role, ground);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        made.setColor(role, text);
    made.setColor(QPalette::PlaceholderText, placeholder);
    made.setColor(QPalette::Mid, ground.lightness() > 128 ? ground.darker(115) : ground);
    return made;
}

struct Case {
    const char* name;
    QPalette given;
};

std::vector<Case> palettes() {
    return {
        {"light", palette(QColor("#efefef"), Qt::black, QColor("#8a8a8a"))},
        // A dark style's, whose hints are as bright as typed words.
        {"dark, hint as text", palette(QColor("#2d2d2d"), QColor("#eeeeee"), QColor("#eeeeee"))},
        {"high contrast", palette(Qt::black, Qt::white, Qt::white)}};
}

// A field's hint reads fainter than typed words on every palette, and still reads: a hint given
// apart stays as it is.
TEST(ControlLook, APlaceholderStandsApartFromTypedWordsAndStillReads) {
    ControlLook look(QStyleFactory::create("Fusion"));
    for (const Case& c : palettes()) {
        SCOPED_TRACE(c.name);
        QPalette polished = c.given;
        look.polish(polished);
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor hint = polished.color(group, QPalette::PlaceholderText);
            EXPECT_GE(Contrast::contrast(hint, polished.color(group, QPalette::Text)), 1.8)
                << hint.name().toStdString();
            EXPECT_GE(Contrast::contrast(hint, polished.color(group, QPalette::Base)), 3)
                << hint.name().toStdString();
        }
    }
    QPalette light = palettes().front().given;
    look.polish(light);
    EXPECT_EQ(light.color(QPalette::PlaceholderText), QColor("#8a8a8a"));
}

// The pixels of `widget`, drawn in `look` on `given`, that stand out 3 to 1 from its window.
int standingOut(QWidget& widget, QStyle& look, const QPalette& given) {
    widget.setStyle(&look);
    widget.setPalette(given);
    widget.resize(widget.sizeHint().expandedTo({120, 24}));
    const QImage drawn = widget.grab().toImage();
    const QColor ground = given.color(QPalette::Window);
    int count = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            count += Contrast::contrast(drawn.pixelColor(x, y), ground) >= 3;
    return count;
}

// An empty field, and a check box out of use, keep a frame that stands out from the window on
// every palette, also where the window and the field are both black.
TEST(ControlLook, AFieldAndACheckBoxOutOfUseKeepAFrameOnEveryPalette) {
    auto look = std::make_unique<ControlLook>(QStyleFactory::create("Fusion"));
    for (const Case& c : palettes()) {
        SCOPED_TRACE(c.name);
        QLineEdit field;
        const int frame = standingOut(field, *look, c.given);
        EXPECT_GT(frame, 0.7 * 2 * (field.width() + field.height())) << "the field";
        QCheckBox box;
        box.setEnabled(false);
        EXPECT_GT(standingOut(box, *look, c.given), 20) << "the check box out of use";
    }
}

} // namespace
