#include "Ui/AccessibleControls.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QVariant>

namespace AccessibleControls {

namespace {

constexpr char roleKey[] = "accessibleControlRole";

// Its role read afresh each time: a button first told of as a choice on or off may be told of
// as one of several once its row is known.
class AccessibleButton : public QAccessibleWidget {
public:
    explicit AccessibleButton(QAbstractButton* button)
        : QAccessibleWidget(button), button(button) {}

    QAccessible::Role role() const override {
        return QAccessible::Role(button->property(roleKey).toInt());
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && button->accessibleName().isEmpty())
            return QString(button->text()).remove('&');
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.pressed = button->isDown();
        if (role() != QAccessible::Link) {
            shown.checkable = true;
            shown.checked = button->isChecked();
        }
        return shown;
    }
    QStringList actionNames() const override {
        if (!button->isEnabled())
            return QAccessibleWidget::actionNames();
        return QStringList{ownAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction() || action == toggleAction()) {
            if (button->isEnabled())
                button->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QString ownAction() const {
        return role() == QAccessible::Link ? pressAction() : toggleAction();
    }

    QAbstractButton* button;
};

// Asked before Qt's own factory, which reads every checkable button as a check box whose toggle
// skips what a click does.
QAccessibleInterface* accessibleButton(const QString&, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button)
        return nullptr;
    if (!button->property(roleKey).isValid())
        return nullptr;
    return new AccessibleButton(button);
}

void expose(QAbstractButton* button, QAccessible::Role role) {
    static const bool installed = (QAccessible::installFactory(accessibleButton), true);
    Q_UNUSED(installed);
    button->setProperty(roleKey, int(role));
}

} // namespace

void oneOfSeveral(QAbstractButton* button) {
    expose(button, QAccessible::RadioButton);
}

void onOrOff(QAbstractButton* button) {
    expose(button, QAccessible::CheckBox);
}

void link(QAbstractButton* button) {
    expose(button, QAccessible::Link);
}

} // namespace AccessibleControls
