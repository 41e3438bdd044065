/*
 * Finds installed desktop applications, lets the user pick one and shows one as an icon with its
 * name. Each lookup asks Platform::bundleInfo() again and nothing is kept here, so an id is all a
 * caller has to store. choose() fills its list from entries(), while icon() and name() resolve an
 * id through entry() and fall back to a generic icon or to the id itself. AppLabel can therefore
 * still show an application that has since been uninstalled.
 */
#include "Settings/AppChooser.h"

#include "Platform/BundleInfo.h"
#include "Settings/SettingsViews.h"
#include "Ui/ElidedLabel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace AppChooser {

namespace {

QIcon genericIcon() {
    return QIcon(IconTile::pixmap("app.fill", QColor(0x8E, 0x8E, 0x93), 20));
}

} // namespace

std::vector<Entry> entries() {
    std::vector<Entry> listed;
    for (auto& app : Platform::bundleInfo().installedApplications())
        if (app.listed)
            listed.push_back(app);
    std::sort(listed.begin(), listed.end(), [](const Entry& a, const Entry& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return listed;
}

// Searches the unlisted applications too, unlike entries(), so a stored id still resolves when
// menus leave its application out. The first match wins.
std::optional<Entry> entry(const QString& id) {
    for (auto& app : Platform::bundleInfo().installedApplications())
        if (app.id == id)
            return app;
    return std::nullopt;
}

QIcon icon(const QString& id) {
    const auto found = entry(id);
    if (!found || found->icon.isEmpty())
        return genericIcon();
    // An icon is given either as a file path or as a theme name: "/opt/x/icon.png" is loaded only
    // if that file exists, while "firefox" is looked up in the icon theme.
    if (QFileInfo(found->icon).isAbsolute())
        return QFileInfo::exists(found->icon) ? QIcon(found->icon) : genericIcon();
    return QIcon::fromTheme(found->icon, genericIcon());
}

QString name(const QString& id) {
    const auto found = entry(id);
    return found && !found->name.isEmpty() ? found->name : id;
}

std::optional<QString> choose() {
    QDialog dialog;
    dialog.setWindowTitle("Choose an App");
    dialog.resize(420, 480);
    auto* column = new QVBoxLayout(&dialog);
    auto* search = new QLineEdit(&dialog);
    search->setPlaceholderText("Search");
    search->setClearButtonEnabled(true);
    column->addWidget(search);
    auto* list = new QListWidget(&dialog);
    list->setIconSize(QSize(20, 20));
    for (const auto& app : entries()) {
        auto* item = new QListWidgetItem(icon(app.id), app.name, list);
        // The id travels with the row because two applications may share a name.
        item->setData(Qt::UserRole, app.id);
    }
    column->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    column->addWidget(buttons);
    QObject::connect(search, &QLineEdit::textChanged, list, [list](const QString& text) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setHidden(!list->item(i)->text().contains(text, Qt::CaseInsensitive));
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    // Filtering hides rows but does not deselect them: select Kate, type "fire", and Kate can
    // still be the current item. A hidden choice counts as no choice, so an application the user
    // cannot see is not returned.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem() ||
        list->currentItem()->isHidden())
        return std::nullopt;
    return list->currentItem()->data(Qt::UserRole).toString();
}

} // namespace AppChooser

AppLabel::AppLabel(const QString& bundleID, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // An empty std::function means the label is for display only and gets no button.
    if (onRemove) {
        auto* remove = new FlatButton(this);
        remove->setObjectName("remove");
        remove->setAccessibleName("Remove " + AppChooser::name(bundleID));
        remove->setIcon(
            QIcon(SettingsViews::symbol("minus.circle.fill", SettingsViews::secondary(this), 16)));
        remove->setFixedSize(22, 22);
        connect(remove, &QPushButton::clicked, this, std::move(onRemove));
        row->addWidget(remove);
    }
    auto* image = new QLabel(this);
    image->setPixmap(AppChooser::icon(bundleID).pixmap(20, 20));
    row->addWidget(image);
    auto* title = new ElidedLabel(AppChooser::name(bundleID), this);
    title->setObjectName("appName");
    row->addWidget(title, 1);
}
