#include "Settings/SettingsView.h"

#include "Model/Preferences.h"
#include "Model/Updates.h"
#include "Model/Usage.h"
#include "Settings/GeneralPane.h"
#include "Settings/SettingsModel.h"
#include "Settings/SettingsPanes.h"
#include "Settings/SettingsViews.h"
#include "Ui/KeyboardFocus.h"
#include "Ui/OpacityFade.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>

namespace {

// A sidebar row: the tile and title, and the badge at the trailing end.
class SidebarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The style's own mark of the focused row vanishes in the selection's colour; the ring
        // below shows it instead.
        QStyleOptionViewItem plain = option;
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
        paintFocus(painter, option);
        const QString badge = index.data(Qt::UserRole + 1).toString();
        if (badge.isEmpty())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() * 0.8);
        font.setWeight(QFont::DemiBold);
        const QFontMetrics metrics(font);
        const int width = metrics.horizontalAdvance(badge) + 12;
        const QRect capsule(option.rect.right() - width - 8,
                            option.rect.center().y() - metrics.height() / 2 - 1, width,
                            metrics.height() + 2);
        painter->setPen(Qt::NoPen);
        painter->setBrush(option.palette.color(QPalette::Highlight));
        painter->drawRoundedRect(capsule, capsule.height() / 2.0, capsule.height() / 2.0);
        painter->setPen(option.palette.color(QPalette::HighlightedText));
        painter->setFont(font);
        painter->drawText(capsule, Qt::AlignCenter, badge);
        painter->restore();
    }
    // A ring inside the row with the focus, in the selection's text colour, while the keyboard
    // moved the focus to the sidebar.
    static void paintFocus(QPainter* painter, const QStyleOptionViewItem& option) {
        const auto* view = option.widget;
        if (!(option.state & QStyle::State_HasFocus) || !view ||
            !view->window()->testAttribute(Qt::WA_KeyboardFocusChange))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(QPen(selected ? option.palette.color(QPalette::HighlightedText)
                                      : KeyboardFocus::ringColor(*view),
                             2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option.rect).adjusted(3, 3, -3, -3), 5, 5);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(size.height(), 30));
        return size;
    }
};

// The sidebar's chosen row is the one with the keys only while the keys are in the sidebar: a
// screen reader hears of one control with the keys, the pane's when they are there.
class Sidebar : public QListWidget {
public:
    using QListWidget::QListWidget;

    // Chooses the row of `tab`, as the one with the keys where the sidebar has them.
    void choose(int row) {
        if (item(row)->isSelected() && (!hasFocus() || currentRow() == row))
            return;
        if (hasFocus())
            setCurrentRow(row);
        else
            selectionModel()->select(model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        const QModelIndexList chosen = selectionModel()->selectedIndexes();
        if (!chosen.isEmpty() && currentIndex() != chosen.front())
            selectionModel()->setCurrentIndex(chosen.front(), QItemSelectionModel::NoUpdate);
        QListWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QListWidget::focusOutEvent(event);
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
};

} // namespace

std::function<QWidget*(SettingsTab, SettingsModel&, Preferences&, Usage&, Updates&)>&
SettingsView::paneFactory() {
    static std::function<QWidget*(SettingsTab, SettingsModel&, Preferences&, Usage&, Updates&)>
        factory = SettingsPanes::make;
    return factory;
}

SettingsView::SettingsView(SettingsModel& model, Preferences& prefs, Usage& usage, Updates& updates,
                           QWidget* parent)
    : QWidget(parent), model(model), prefs(prefs), usage(usage), updates(updates) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(this);
    splitter->setChildrenCollapsible(false);
    list = new Sidebar(splitter);
    list->setMinimumWidth(190);
    list->setMaximumWidth(240);
    list->setIconSize(QSize(20, 20));
    list->setFrameShape(QFrame::NoFrame);
    list->setItemDelegate(new SidebarDelegate(list));
    // A Tab stop of its own: a screen reader says what it is on arriving there.
    list->setAccessibleName("Sidebar");
    for (const auto tab : allSettingsTabs) {
        const auto& tabLook = look(tab);
        auto* item = new QListWidgetItem(IconTile::pixmap(tabLook.symbol, tabLook.tint, 20),
                                         tabLook.title, list);
        item->setData(Qt::UserRole, rawValue(tab));
    }
    detailArea = new QWidget(splitter);
    auto* detailColumn = new QHBoxLayout(detailArea);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    stack = new QStackedWidget(detailArea);
    detailColumn->addWidget(stack);
    splitter->addWidget(list);
    splitter->addWidget(detailArea);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({210, 550});
    row->addWidget(splitter);

    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        // An empty selection is ignored: one tab is always selected.
        if (row >= 0)
            this->model.setTab(allSettingsTabs[std::size_t(row)]);
    });
    connect(&model, &SettingsModel::changed, this, [this] { showTab(this->model.tab()); });
    connect(&prefs, &Preferences::changed, this, [this](const QString& key) {
        if (key == "seenTips")
            refreshTip();
    });
    connect(&usage, &Usage::changed, this, [this] { refreshSidebar(); });
    connect(&updates, &Updates::availableChanged, this, [this] { refreshSidebar(); });
    connect(&updates, &Updates::justUpdatedChanged, this, [this] { refreshSidebar(); });
    showTab(model.tab());
    refreshSidebar();
}

// The panes go first, while the view they may still tell of a change as they go (the look tab
// marks its rewards seen when it is hidden) is whole.
SettingsView::~SettingsView() {
    delete stack;
}

std::optional<QString> SettingsView::badge(SettingsTab tab, const std::optional<QString>& available,
                                           const std::optional<QString>& justUpdated, bool hasNew) {
    switch (tab) {
    case SettingsTab::general:
        if (available)
            return QString("Update");
        if (justUpdated)
            return QString("New");
        return std::nullopt;
    case SettingsTab::pill:
        return hasNew ? std::optional<QString>("New") : std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<QString> SettingsView::badge(SettingsTab tab) const {
    return badge(tab, updates.available(), updates.justUpdated(), usage.hasNew());
}

void SettingsView::refreshSidebar() {
    for (const auto tab : allSettingsTabs)
        list->item(int(tab))->setData(Qt::UserRole + 1, badge(tab).value_or(QString()));
}

QWidget* SettingsView::detail() const {
    return stack->currentWidget();
}

QWidget* SettingsView::pane(SettingsTab tab) {
    auto& made = panes[tab];
    if (!made) {
        made = paneFactory()(tab, model, prefs, usage, updates);
        // Named as its tab for a screen reader, but no Tab stop: the keys go from control to
        // control, and the pane scrolls to show each one.
        made->setAccessibleName(look(tab).title);
        made->setFocusPolicy(Qt::NoFocus);
        stack->addWidget(made);
    }
    return made;
}

void SettingsView::showTab(SettingsTab tab) {
    static_cast<Sidebar*>(list)->choose(int(tab));
    if (shownTab == tab)
        return;
    if (shownTab == SettingsTab::general)
        GeneralPane::leave(updates);
    shownTab = tab;
    stack->setCurrentWidget(pane(tab));
    refreshTip();
}

void SettingsView::refreshTip() {
    const SettingsTip* wanted = SettingsTip::forTab(model.tab());
    if (wanted && prefs.seenTips().contains(wanted->id))
        wanted = nullptr;
    // The card may be the one whose button runs this: it goes once its click is over.
    if (auto* old = std::exchange(tip, nullptr)) {
        // Dismissed with the keys: they go on to the pane it covered.
        if (old->isAncestorOf(QApplication::focusWidget()))
            focusPane();
        // The pane behind is usable at once; the card only fades away over it.
        for (auto* widget : old->findChildren<QWidget*>())
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        old->setAttribute(Qt::WA_TransparentForMouseEvents);
        OpacityFade::run(old, 1, 0, tipFadeSeconds, [old] {
            old->hide();
            old->deleteLater();
        });
    }
    if (!wanted)
        return;
    const QString id = wanted->id;
    tip = new TipCard(
        *wanted,
        [this, id] {
            auto seen = prefs.seenTips();
            seen.insert(id);
            prefs.setSeenTips(seen);
        },
        detailArea);
    tip->show();
    OpacityFade::run(tip, 0, 1, tipFadeSeconds);
    // The card holds the keys while it shows. A sidebar that has them keeps them, for the arrows
    // to go on through the tabs, until the next Tab brings them to the card.
    if (!list->hasFocus())
        tip->takeFocus();
}

bool SettingsView::focusNextPrevChild(bool next) {
    if (tip) {
        // Tab shows where the keys are, also when they stay where they were.
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        tip->takeFocus();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void SettingsView::focusPane() {
    QWidget* pane = stack->currentWidget();
    for (QWidget* next = pane->nextInFocusChain(); next && next != pane;
         next = next->nextInFocusChain())
        if (pane->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) &&
            next->isVisibleTo(pane) && next->isEnabled()) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
}

void SettingsView::showEvent(QShowEvent*) {
    model.startPolling();
}

void SettingsView::hideEvent(QHideEvent*) {
    model.stopPolling();
    model.stopRecording();
    if (model.tab() == SettingsTab::general)
        GeneralPane::leave(updates);
}
