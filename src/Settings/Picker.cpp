#include "Settings/Picker.h"

#include "Ui/Elision.h"
#include "Ui/TextStyles.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

namespace {

// A picker as a screen reader reads it: named by its row, holding its choice as its value. Qt's
// own combo box on Linux gives its choice as its name too, whatever the name it was given, so
// that a row of pickers reads "Formal, Casual, Formal".
class AccessiblePicker : public QAccessibleWidget {
public:
    explicit AccessiblePicker(QComboBox* picker)
        : QAccessibleWidget(picker, QAccessible::ComboBox), picker(picker) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && !picker->accessibleName().isEmpty())
            return picker->accessibleName();
        if (kind == QAccessible::Name || kind == QAccessible::Value)
            return picker->currentText();
        return QAccessibleWidget::text(kind);
    }
    // The list it opens, while it is open. Qt's items of a closed list say they are on screen,
    // so a screen reader would come across them in any pane.
    int childCount() const override { return picker->view()->isVisible() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && childCount() == 1
                   ? QAccessible::queryAccessibleInterface(picker->view())
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == picker->view() ? 0 : -1;
    }
    QAccessible::State state() const override {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.expandable = true;
        shown.expanded = picker->view()->isVisible();
        return shown;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction())
            picker->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* picker;
};

// Asked before Qt's own factory: pickers get the interface above, whether or not they are named
// yet; every other combo box is left to Qt.
QAccessibleInterface* accessiblePicker(const QString& className, QObject* object) {
    auto* picker = dynamic_cast<Picker*>(object);
    if (className != QLatin1String("QComboBox") || !picker)
        return nullptr;
    return new AccessiblePicker(picker);
}

} // namespace

Picker::Picker(QWidget* parent) : QComboBox(parent) {
    static const bool named = (QAccessible::installFactory(accessiblePicker), true);
    Q_UNUSED(named);
    // Not Qt's wheel focus: a wheel turned over the picker must not make it take the next one.
    setFocusPolicy(Qt::StrongFocus);
}

QSize Picker::minimumSizeHint() const {
    const QSize least = QComboBox::minimumSizeHint();
    return {int(least.width() / TextStyles::scale()), least.height()};
}

QRect Picker::textArea() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the label a pixel in from each side of the edit field.
    return style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
        .adjusted(1, 0, -1, 0);
}

QString Picker::chosenTitle() const {
    const QVariant title = itemData(currentIndex(), chosenTitleRole);
    return title.isValid() ? title.toString() : currentText();
}

QString Picker::shownText() const {
    return Elision::fitted(chosenTitle(), fontMetrics(), textArea().width());
}

void Picker::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void Picker::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        // Passed on to the pane, which scrolls.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

bool Picker::event(QEvent* event) {
    return Elision::showWhole(event, this, chosenTitle(), shownText()) || QComboBox::event(event);
}
