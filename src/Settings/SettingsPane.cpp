/*
 * Builds a scrolling column once and afterwards changes it only through followers, the update
 * functions tied to an owner widget. Requests from showEvent or elsewhere are merged by the queued
 * flag into one later refresh, which runs the updates, drops those whose owner is gone and sets
 * the Tab order again. A derived pane supplies build and registers its followers from there or
 * from an update.
 */
#include "Settings/SettingsPane.h"

#include "Settings/SettingsViews.h"

#include <QCheckBox>
#include <QLayout>
#include <QSet>
#include <QVBoxLayout>

namespace {

void collectFocusable(QWidget* widget, QList<QWidget*>& found);

// Walks nested layouts and notes each widget met, so that collectFocusable does not visit it a
// second time as a plain child. Spacers have neither widget nor layout and are passed over.
void collectFromLayout(QLayout* layout, QList<QWidget*>& found, QSet<QWidget*>& laidOut) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* child = item->widget()) {
            laidOut.insert(child);
            collectFocusable(child, found);
        } else if (QLayout* inner = item->layout()) {
            collectFromLayout(inner, found, laidOut);
        }
    }
}

// The widgets Tab can reach under `widget`, in the order they are laid out.
void collectFocusable(QWidget* widget, QList<QWidget*>& found) {
    if (widget->focusPolicy() & Qt::TabFocus)
        found << widget;
    QSet<QWidget*> laidOut;
    if (QLayout* layout = widget->layout())
        collectFromLayout(layout, found, laidOut);
    // Children outside the layout come after those in it. Windows are left out, as they have a Tab
    // order of their own.
    for (auto* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !laidOut.contains(child))
            collectFocusable(child, found);
}

} // namespace

SettingsPane::SettingsPane(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SettingsPane::assemble() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(18);
    // build is virtual, so it reaches the derived pane only once that class's constructor is
    // running; the base constructor could not call it.
    build(column);
    column->addStretch(1);
    setWidget(content);
    refresh();
}

void SettingsPane::follow(QObject* owner, std::function<void()> update) {
    followers.push_back({owner, std::make_shared<std::function<void()>>(std::move(update))});
}

QCheckBox* SettingsPane::addSwitch(FormSection* section, const QString& title,
                                   const QString& description, std::function<bool()> value,
                                   std::function<void(bool)> changed) {
    auto* toggle = section->addSwitch(title, description, value(), std::move(changed));
    // The switch is the owner, so its follower ends with it. `value` is asked again at each
    // refresh and must stay callable that long.
    follow(toggle, [toggle, value] { SettingsViews::showChecked(toggle, value()); });
    return toggle;
}

void SettingsPane::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    scheduleRefresh();
}

void SettingsPane::scheduleRefresh() {
    if (std::exchange(queued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct refresh in the meantime has cleared the flag, and then this call has
            // nothing left to do.
            if (queued)
                refresh();
        },
        Qt::QueuedConnection);
}

void SettingsPane::refresh() {
    // Cleared before the updates run, so a request made by one of them queues a new pass instead
    // of being lost.
    queued = false;
    // An update may add rows, which follow from then on: they are run in this pass too.
    for (std::size_t i = 0; i < followers.size(); ++i)
        if (followers[i].owner) {
            // Held apart: rows added meanwhile may move the list.
            const auto update = followers[i].update;
            (*update)();
        }
    // Dead followers go only after the loop, so the indexes do not shift while it runs.
    std::erase_if(followers, [](const Follower& follower) { return !follower.owner; });
    prepareKeyboard();
}

void SettingsPane::prepareKeyboard() {
    if (!widget())
        return;
    QList<QWidget*> order;
    collectFocusable(widget(), order);
    // Links each widget to the one before it; with fewer than two there is nothing to link.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
