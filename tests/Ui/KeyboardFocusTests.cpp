#include "Ui/Contrast.h"
#include "Ui/KeyboardFocus.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A dialog as the bug report's: a text field, a check box, and buttons beside the default one.
struct Dialog {
    QDialog window;
    QLineEdit* field = new QLineEdit(&window);
    QCheckBox* box = new QCheckBox("Include technical details", &window);
    QPushButton* cancel = new QPushButton("Cancel", &window);
    QPushButton* copy = new QPushButton("Copy Report", &window);
    QPushButton* save = new QPushButton("Save Report…", &window);
    QStringList pressed;

    Dialog() {
        auto* column = new QVBoxLayout(&window);
        for (QWidget* widget : std::initializer_list<QWidget*>{field, box, cancel, copy, save})
            column->addWidget(widget);
        for (QPushButton* button : {cancel, copy, save}) {
            button->setAutoDefault(false);
            QObject::connect(button, &QPushButton::clicked, &window,
                             [this, button] { pressed << button->text(); });
        }
        save->setDefault(true);
        KeyboardFocus::attach(&window);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

// Return and Enter press the button the keys are on, never the default one in its place; on a
// check box they tick it, as Space does; from a text field they press the default button, as
// they always did.
TEST(KeyboardFocus, ReturnPressesTheButtonWithTheKeys) {
    struct Case {
        const char* what;
        QWidget* (*keysOn)(Dialog&);
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList pressed;
        bool ticked;
    };
    const Case cases[] = {
        {"Copy Report",
         [](Dialog& d) -> QWidget* { return d.copy; },
         Qt::Key_Return,
         {},
         {"Copy Report"},
         true},
        {"Cancel",
         [](Dialog& d) -> QWidget* { return d.cancel; },
         Qt::Key_Return,
         {},
         {"Cancel"},
         true},
        {"Enter on the keypad",
         [](Dialog& d) -> QWidget* { return d.copy; },
         Qt::Key_Enter,
         Qt::KeypadModifier,
         {"Copy Report"},
         true},
        {"the check box",
         [](Dialog& d) -> QWidget* { return d.box; },
         Qt::Key_Return,
         {},
         {},
         false},
        {"the text field",
         [](Dialog& d) -> QWidget* { return d.field; },
         Qt::Key_Return,
         {},
         {"Save Report…"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog dialog;
        dialog.box->setChecked(true);
        QWidget* target = c.keysOn(dialog);
        target->setFocus();
        QTest::keyClick(target, c.key, c.modifiers);
        EXPECT_EQ(dialog.pressed, c.pressed);
        EXPECT_EQ(dialog.box->isChecked(), c.ticked);
        EXPECT_TRUE(dialog.window.isVisible());
    }
}

// A Return held down presses the button once; Shift+Return is no Return.
TEST(KeyboardFocus, AHeldOrShiftedReturnPressesNothingMore) {
    Dialog dialog;
    dialog.copy->setFocus();
    QTest::keyClick(dialog.copy, Qt::Key_Return);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString("\r"), true);
    QApplication::sendEvent(dialog.copy, &repeat);
    QTest::keyClick(dialog.copy, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(dialog.pressed, QStringList{"Copy Report"});
}

// With the keys on no control, Return presses what the window names as its main button.
TEST(KeyboardFocus, ReturnWithTheKeysNowherePressesTheNamedButton) {
    QWidget window;
    auto* next = new QPushButton("Next", &window);
    next->setFocusPolicy(Qt::NoFocus);
    int clicks = 0;
    QObject::connect(next, &QPushButton::clicked, &window, [&clicks] { ++clicks; });
    KeyboardFocus::attach(&window, [next] { return next; });
    window.show();
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
}

// The ring shows from the moment the window opens; a click hides it, the next key brings it
// back, and so does the window opened again.
TEST(KeyboardFocus, TheRingShowsFromTheStartUntilAClick) {
    Dialog dialog;
    QWidget& window = dialog.window;
    EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange)) << "opened";
    QTest::mouseClick(dialog.copy, Qt::LeftButton);
    EXPECT_FALSE(window.testAttribute(Qt::WA_KeyboardFocusChange)) << "clicked";
    QTest::keyClick(dialog.copy, Qt::Key_Control);
    EXPECT_FALSE(window.testAttribute(Qt::WA_KeyboardFocusChange)) << "a modifier alone";
    QTest::keyClick(dialog.copy, Qt::Key_Tab);
    EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange)) << "a key";
    QTest::mouseClick(dialog.copy, Qt::LeftButton);
    window.hide();
    window.show();
    EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange)) << "opened again";
}

// The keys moved to a control scrolled out of sight bring it into the view; a click on a
// control that shows only in part leaves the view where it is.
TEST(KeyboardFocus, TheViewScrollsToTheControlTheKeysMoveTo) {
    QWidget window;
    auto* view = new QScrollArea(&window);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    QList<QPushButton*> buttons;
    for (int i = 0; i < 30; ++i)
        column->addWidget(buttons.emplace_back(new QPushButton(QString::number(i))));
    view->setWidget(page);
    view->setWidgetResizable(true);
    view->setGeometry(0, 0, 200, 150);
    window.resize(200, 150);
    KeyboardFocus::attach(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    const auto inSight = [view](QWidget* control) {
        const QRect box(control->mapTo(view->viewport(), QPoint()), control->size());
        return view->viewport()->rect().contains(box);
    };
    ASSERT_FALSE(inSight(buttons.last()));
    buttons.last()->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(inSight(buttons.last()));
    buttons.first()->setFocus(Qt::BacktabFocusReason);
    EXPECT_TRUE(inSight(buttons.first()));
    const int at = view->verticalScrollBar()->value();
    buttons[20]->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(view->verticalScrollBar()->value(), at);
}

// On a palette whose highlight sits dim on its grounds (qt6ct's darker scheme), the ring is
// made to stand out from the window and the fields; where the highlight stands out already it
// is kept as it is.
TEST(KeyboardFocus, TheRingStandsOutOnEveryPalette) {
    QPalette darker;
    darker.setColor(QPalette::Window, QColor("#222020"));
    darker.setColor(QPalette::Base, QColor("#3d3d3d"));
    darker.setColor(QPalette::Highlight, QColor("#12608a"));
    QPalette light;
    light.setColor(QPalette::Window, QColor("#efefef"));
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Highlight, QColor("#1c5fa8"));
    for (const QPalette& palette : {darker, light}) {
        QWidget widget;
        widget.setPalette(palette);
        const QColor ring = KeyboardFocus::ringColor(widget);
        for (const auto role : {QPalette::Window, QPalette::Base})
            EXPECT_GE(Contrast::contrast(ring, palette.color(role)), 3)
                << palette.color(QPalette::Window).name().toStdString();
    }
    QWidget lit;
    lit.setPalette(light);
    EXPECT_EQ(KeyboardFocus::ringColor(lit), QColor("#1c5fa8"));
}

} // namespace
