#include "Ui/Contrast.h"
#include "Ui/ControlLook.h"
#include "Ui/KeyboardFocus.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <functional>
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

// A desktop's look: a style, and a palette given it, or the style's own where none is.
struct Case {
    const char* name;
    const char* style;
    std::optional<QPalette> given;
};

// Fusion on palettes of its own, and the GNOME styles a Debian user installs, dark and
// high-contrast, on theirs, where they are installed (scripts/setup installs them).
std::vector<Case> looks() {
    return {
        {"light", "Fusion", std::nullopt},
        // A dark desktop's, whose hints are as bright as typed words.
        {"dark, hint as text", "Fusion",
         palette(QColor("#2d2d2d"), QColor("#eeeeee"), QColor("#eeeeee"))},
        {"high contrast", "Fusion", palette(Qt::black, Qt::white, Qt::white)},
        {"Adwaita-Dark", "Adwaita-Dark", std::nullopt},
        {"Adwaita-HighContrast", "Adwaita-HighContrast", std::nullopt},
        {"Adwaita-HighContrastInverse", "Adwaita-HighContrastInverse", std::nullopt},
    };
}

// The look of `c` over its style, and the palette it gives a window, polished as the application
// polishes its own.
struct Dressed {
    std::unique_ptr<ControlLook> look;
    QPalette palette;
};

std::optional<Dressed> dressed(const Case& c) {
    QStyle* desktop = QStyleFactory::create(c.style);
    if (!desktop)
        return std::nullopt;
    Dressed made{std::make_unique<ControlLook>(desktop), {}};
    made.palette = c.given.value_or(made.look->standardPalette());
    made.look->polish(made.palette);
    return made;
}

// A field's hint reads fainter than typed words on every palette, and still reads, in a window
// in use (a window in the background may dim its typed words as far as a hint): a hint given
// apart stays as it is.
TEST(ControlLook, APlaceholderStandsApartFromTypedWordsAndStillReads) {
    for (const Case& c : looks()) {
        SCOPED_TRACE(c.name);
        const auto look = dressed(c);
        if (!look)
            continue;
        const QPalette& polished = look->palette;
        const QColor hint =
            Contrast::over(polished.color(QPalette::Active, QPalette::PlaceholderText),
                           polished.color(QPalette::Active, QPalette::Base));
        EXPECT_GE(Contrast::contrast(hint, polished.color(QPalette::Active, QPalette::Text)), 1.8)
            << hint.name().toStdString();
        EXPECT_GE(Contrast::contrast(hint, polished.color(QPalette::Active, QPalette::Base)), 3)
            << hint.name().toStdString();
    }
    ControlLook look(QStyleFactory::create("Fusion"));
    QPalette apart = palette(QColor("#efefef"), Qt::black, QColor("#6a6a6a"));
    look.polish(apart);
    EXPECT_EQ(apart.color(QPalette::PlaceholderText), QColor("#6a6a6a"));
}

// The share of the pixels of `drawn` within `area` that `counts`.
double shareIn(const QImage& drawn, const QRect& area, const std::function<bool(QColor)>& counts) {
    int all = 0;
    int counted = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            ++all;
            counted += counts(drawn.pixelColor(x, y));
        }
    return all ? double(counted) / all : 0;
}

// The same, along the band `depth` deep inside `area`'s edge.
double edgeShare(const QImage& drawn, const QRect& area, int depth,
                 const std::function<bool(QColor)>& counts) {
    const QRect inner = area.adjusted(depth, depth, -depth, -depth);
    int all = 0;
    int counted = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (inner.contains(x, y))
                continue;
            ++all;
            counted += counts(drawn.pixelColor(x, y));
        }
    return all ? double(counted) / all : 0;
}

bool near(const QColor& pixel, const QColor& colour) {
    return std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
               std::abs(pixel.blue() - colour.blue()) <
           60;
}

// An empty field, and a check box out of use, keep a frame that stands out from the window on
// every palette, also where the window and the field are both black.
TEST(ControlLook, AFieldAndACheckBoxOutOfUseKeepAFrameOnEveryPalette) {
    for (const Case& c : looks()) {
        SCOPED_TRACE(c.name);
        const auto look = dressed(c);
        if (!look)
            continue;
        const QColor ground = look->palette.color(QPalette::Window);
        const auto standsOut = [&](QColor pixel) {
            return Contrast::contrast(pixel, ground) >= 3;
        };
        QWidget window;
        window.setStyle(look->look.get());
        window.setPalette(look->palette);
        auto* row = new QHBoxLayout(&window);
        auto* field = new QLineEdit;
        auto* box = new QCheckBox;
        box->setEnabled(false);
        row->addWidget(field);
        row->addWidget(box);
        for (QWidget* widget : std::initializer_list<QWidget*>{field, box})
            widget->setStyle(look->look.get());
        window.resize(240, 40);
        const QImage drawn = window.grab().toImage();
        EXPECT_GT(edgeShare(drawn, field->geometry(), 1, standsOut), 0.7) << "the field";
        EXPECT_GT(shareIn(drawn, box->geometry(), standsOut), 0.05) << "the check box out of use";
    }
}

// In a window reached by the keys: the button with them wears a ring in the colour that stands out
// on the window, the default button is filled with the highlight, and a button that is neither
// wears neither, under every style and on every palette, where some styles draw the focus as a
// faint dotted box or as the default button's own outline.
TEST(ControlLook, TheButtonWithTheKeysAndTheDefaultOneLookApartUnderEveryStyle) {
    for (const Case& c : looks()) {
        SCOPED_TRACE(c.name);
        const auto look = dressed(c);
        if (!look)
            continue;
        QWidget window;
        window.setStyle(look->look.get());
        window.setPalette(look->palette);
        auto* row = new QHBoxLayout(&window);
        auto* cancel = new QPushButton("Cancel");
        auto* copy = new QPushButton("Copy Report");
        auto* save = new QPushButton("Save Report…");
        for (QPushButton* button : {cancel, copy, save}) {
            button->setStyle(look->look.get());
            button->setAutoDefault(false);
            row->addWidget(button);
        }
        save->setDefault(true);
        window.show();
        QApplication::setActiveWindow(&window);
        copy->setFocus(Qt::TabFocusReason);
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        ASSERT_TRUE(copy->hasFocus());
        const QImage drawn = window.grab().toImage();
        const QColor ring = KeyboardFocus::ringColor(look->palette);
        const QColor highlight = look->palette.color(QPalette::Highlight);
        const auto inRing = [&](QColor pixel) {
            return near(pixel, ring);
        };
        const auto inHighlight = [&](QColor pixel) {
            return near(pixel, highlight);
        };
        EXPECT_GT(edgeShare(drawn, copy->geometry(), 2, inRing), 0.6) << "no ring round Copy";
        EXPECT_LT(edgeShare(drawn, save->geometry(), 2, inRing), 0.3) << "a ring round Save";
        EXPECT_LT(edgeShare(drawn, cancel->geometry(), 2, inRing), 0.3) << "a ring round Cancel";
        EXPECT_GT(shareIn(drawn, save->geometry(), inHighlight), 0.5) << "Save is not filled";
        EXPECT_LT(shareIn(drawn, copy->geometry(), inHighlight), 0.3) << "Copy is filled";
    }
}

} // namespace
