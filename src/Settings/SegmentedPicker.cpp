/*
 * Lines up checkable buttons in a QButtonGroup, where each button's id is also its index. Clicks
 * leave through idClicked as picked, while every change of the checked button, by click or by
 * code, goes through idToggled to tell assistive technology. The accessibility factory recognises
 * a segment by its direct parent, so a button has to be a child of the picker to be read as a tab.
 */
#include "Settings/SegmentedPicker.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QHBoxLayout>

namespace {

class AccessibleSegments : public QAccessibleWidget {
public:
    explicit AccessibleSegments(QWidget* row) : QAccessibleWidget(row, QAccessible::PageTabList) {}
};

// A segment as a tab: selected while chosen, never a check box that could be unticked.
class AccessibleSegment : public QAccessibleWidget {
public:
    explicit AccessibleSegment(QAbstractButton* segment)
        : QAccessibleWidget(segment, QAccessible::PageTab), segment(segment) {}

    QString text(QAccessible::Text kind) const override {
        // The button's visible text stands in only when no accessible name was set on it.
        if (kind == QAccessible::Name && segment->accessibleName().isEmpty())
            return segment->text();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.selectable = true;
        shown.selected = segment->isChecked();
        return shown;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Pressing through a screen reader is a real click, so it emits picked just as the mouse
        // does.
        if (action == pressAction())
            segment->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* segment;
};

// Asked before Qt's own factory, which would make a row of check boxes of it.
QAccessibleInterface* accessibleSegments(const QString&, QObject* object) {
    if (auto* row = qobject_cast<SegmentedPicker*>(object))
        return new AccessibleSegments(row);
    auto* segment = qobject_cast<QAbstractButton*>(object);
    if (segment && qobject_cast<SegmentedPicker*>(segment->parentWidget()))
        return new AccessibleSegment(segment);
    // Null passes the object on to the other installed factories.
    return nullptr;
}

} // namespace

SegmentedPicker::SegmentedPicker(const QString& name, QWidget* parent)
    : QWidget(parent), group(new QButtonGroup(this)) {
    // A static local is initialised once per process, so the factory is installed with the first
    // picker and not again for later ones.
    static const bool readable = (QAccessible::installFactory(accessibleSegments), true);
    Q_UNUSED(readable);
    setAccessibleName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // idClicked does not fire for setChecked, which keeps choose silent. A click on the segment
    // already chosen is reported too.
    connect(group, &QButtonGroup::idClicked, this, &SegmentedPicker::picked);
    // This fires for the segment that loses the choice as well as for the one that gains it, so
    // one change sends two selection events.
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool) {
        if (!QAccessible::isActive())
            return;
        QAccessibleEvent selection(group->button(id), QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
    });
}

void SegmentedPicker::add(QAbstractButton* segment) {
    if (segment->parentWidget() != this)
        segment->setParent(this);
    segment->setCheckable(true);
    // The count is taken before the button joins: the first segment gets 0, the second 1. Removing
    // a button from the group would break the match between id and index.
    group->addButton(segment, int(group->buttons().size()));
    layout()->addWidget(segment);
}

void SegmentedPicker::choose(int index) {
    // An index without a segment gives null and leaves the choice as it was.
    if (QAbstractButton* wanted = segment(index))
        wanted->setChecked(true);
}

QAbstractButton* SegmentedPicker::segment(int index) const {
    return group->button(index);
}
