#include "Ui/AccessibleControls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A button that draws itself and keeps its chosen state as a look choice does: it never
// changes the state itself, and a click asks for the choice.
class Drawn : public QAbstractButton {
public:
    explicit Drawn(void (*expose)(QAbstractButton*)) {
        expose(this);
        setCheckable(true);
        setText("Glass");
        connect(this, &QAbstractButton::clicked, this, [this] { ++clicks; });
    }
    int clicks = 0;

protected:
    void paintEvent(QPaintEvent*) override {}
    void nextCheckState() override {}
};

// Read as the kind of control a person sees, each one's action does what a click does: a
// toggle from a screen reader asks for the choice, as a click does, instead of flipping a
// state nothing saves.
TEST(AccessibleControls, EachReadsAsItsKindAndItsActionClicks) {
    struct Case {
        const char* what;
        void (*expose)(QAbstractButton*);
        QAccessible::Role role;
        QString action;
    };
    const Case cases[] = {
        {"one of several", AccessibleControls::oneOfSeveral, QAccessible::RadioButton,
         QAccessibleActionInterface::toggleAction()},
        {"on or off", AccessibleControls::onOrOff, QAccessible::CheckBox,
         QAccessibleActionInterface::toggleAction()},
        {"a link", AccessibleControls::link, QAccessible::Link,
         QAccessibleActionInterface::pressAction()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* button = new Drawn(c.expose);
        button->setParent(&window);
        button->setChecked(true);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), c.role);
        EXPECT_EQ(read->text(QAccessible::Name), "Glass");
        EXPECT_EQ(read->state().checked, c.role != QAccessible::Link);
        QAccessibleActionInterface* actions = read->actionInterface();
        ASSERT_TRUE(actions);
        ASSERT_TRUE(actions->actionNames().contains(c.action));
        actions->doAction(c.action);
        EXPECT_EQ(button->clicks, 1);
        EXPECT_TRUE(button->isChecked()) << "the action changed the state by itself";
        button->setEnabled(false);
        actions->doAction(c.action);
        EXPECT_EQ(button->clicks, 1) << "a control out of use does nothing";
    }
}

} // namespace
