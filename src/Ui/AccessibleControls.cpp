#include "Ui/AccessibleControls.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QVariant>

namespace AccessibleControls {

namespace {

constexpr char roleKey[] = "accessibleControlRole";
constexpr char chosenKey[] = "accessibleChosen";

// A button that a click leaves unpressed keeps its choice apart from its own checked state.
bool chosen(const QAbstractButton& button) {
    const QVariant kept = button.property(chosenKey);
    return kept.isValid() ? kept.toBool() : button.isChecked();
}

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
            shown.checked = chosen(*button);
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

// A top-level widget of no class Qt knows, as the settings and set-up windows are, is read by
// Qt as a filler, a piece of a window rather than one.
bool plainWindow(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget") || !object->isWidgetType())
        return false;
    const auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() &&
           (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog);
}

// Asked before Qt's own factory, which reads every checkable button as a check box whose toggle
// skips what a click does, and a window without a class of its own as a filler.
QAccessibleInterface* accessibleControl(const QString& className, QObject* object) {
    if (plainWindow(className, object))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button)
        return nullptr;
    if (!button->property(roleKey).isValid())
        return nullptr;
    return new AccessibleButton(button);
}

void expose(QAbstractButton* button, QAccessible::Role role) {
    install();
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

void setChosen(QAbstractButton* button, bool on) {
    const QVariant kept = button->property(chosenKey);
    if (kept.isValid() && kept.toBool() == on)
        return;
    button->setProperty(chosenKey, on);
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

void setName(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

void setDescription(QWidget* widget, const QString& description) {
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

void install() {
    static const bool installed = (QAccessible::installFactory(accessibleControl), true);
    Q_UNUSED(installed);
}

} // namespace AccessibleControls
