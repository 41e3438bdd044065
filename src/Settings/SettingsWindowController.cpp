/*
 * Owns the settings model and, from the first show on, the window built round it. The constructor
 * fills the gaps in the given services before it makes the model from them. A show sets the tab
 * before anything is built, so a view made in the same call meets a model with the tab already
 * chosen. Moves and resizes come back through a callback that writes the geometry to the store,
 * where the next build looks for it.
 */
#include "Settings/SettingsWindowController.h"

#include "Model/Preferences.h"
#include "Model/SettingsSaves.h"
#include "Model/Updates.h"
#include "Model/Usage.h"
#include "Platform/Screens.h"
#include "Platform/SettingsStore.h"
#include "Settings/SettingsView.h"
#include "Ui/KeyboardFocus.h"
#include "Ui/ScreenFit.h"
#include "Ui/TextStyles.h"
#include "Ui/WindowPlacement.h"

#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The window tells its controller of every move and resize, to keep the frame.
class SettingsWindow : public QWidget {
public:
    explicit SettingsWindow(std::function<void()> moved) : moved(std::move(moved)) {}

protected:
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        moved();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        moved();
    }

private:
    std::function<void()> moved;
};

} // namespace

SettingsWindowController::SettingsWindowController(
    std::unique_ptr<SettingsModel::Dictation> controller, GameGuard* guardian, Shared given)
    : dictation(std::move(controller)), shared(std::move(given)) {
    // Each gap is filled on its own, so a caller can pass one service and still get the process's
    // others. The model dereferences prefs, so this comes before it is made.
    if (!shared.prefs)
        shared.prefs = &Preferences::shared();
    if (!shared.usage)
        shared.usage = &Usage::shared();
    if (!shared.updates)
        shared.updates = &Updates::shared();
    if (!shared.store)
        shared.store = Platform::standardDefaults();
    if (!shared.saves)
        shared.saves = &SettingsSaves::shared();
    settingsModel = std::make_unique<SettingsModel>(*dictation, guardian, *shared.prefs);
}

SettingsWindowController::SettingsWindowController(
    std::unique_ptr<SettingsModel::Dictation> controller, GameGuard* guardian)
    : SettingsWindowController(std::move(controller), guardian, Shared{}) {}

// The unsaved line and the view are Qt children of the window and go with it.
SettingsWindowController::~SettingsWindowController() {
    // The view refers to the model: it goes first.
    windowWidget.reset();
}

void SettingsWindowController::show(SettingsTab tab) {
    settingsModel->setTab(tab);
    settingsModel->refreshPermissions();
    if (!windowWidget)
        build();
    auto platformWindow = Platform::windowFor(windowWidget.get());
    WindowPlacement::present(*platformWindow, false);
    windowWidget->raise();
}

void SettingsWindowController::build() {
    windowWidget = std::make_unique<SettingsWindow>([this] { keepFrame(); });
    windowWidget->setWindowTitle("Tavrin");
    windowWidget->setMinimumSize(minimumSize);
    KeyboardFocus::attach(windowWidget.get());
    ScreenFit::keep(windowWidget.get());
    auto* layout = new QVBoxLayout(windowWidget.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    unsaved = new QLabel(windowWidget.get());
    unsaved->setObjectName("settingsUnsaved");
    unsaved->setFont(TextStyles::sized(12));
    unsaved->setWordWrap(true);
    unsaved->setTextFormat(Qt::PlainText);
    unsaved->setContentsMargins(16, 8, 16, 8);
    layout->addWidget(unsaved);
    // Called once by hand, since the signal tells only of later changes.
    showSaving();
    QObject::connect(shared.saves, &SettingsSaves::changed, unsaved, [this] { showSaving(); });
    content = new SettingsView(*settingsModel, *shared.prefs, *shared.usage, *shared.updates,
                               windowWidget.get());
    layout->addWidget(content);
    windowWidget->resize(contentSize);
    // The geometry is binary, so it is stored as base64 text. With no text, or text that
    // restoreGeometry rejects, the window is centred instead.
    const auto saved = shared.store->string(frameKey);
    const bool restored =
        saved && windowWidget->restoreGeometry(QByteArray::fromBase64(saved->toLatin1()));
    if (!restored)
        if (auto* screen = windowWidget->screen()) {
            const QRect area = screen->availableGeometry();
            // On a screen area of 1920 by 1040 at the origin, the centre is (959, 519) and the
            // window's corner lands at (579, 229).
            windowWidget->move(area.center() -
                               QPoint(contentSize.width(), contentSize.height()) / 2);
        }
}

void SettingsWindowController::keepFrame() {
    // The resize and move made while building happen on a hidden window, so they cannot replace
    // the stored frame with the default one.
    if (!keepsFrame || !windowWidget || !windowWidget->isVisible())
        return;
    shared.store->set(frameKey, QString::fromLatin1(windowWidget->saveGeometry().toBase64()));
}

void SettingsWindowController::showSaving() {
    unsaved->setText(shared.saves->problem());
    unsaved->setVisible(!unsaved->text().isEmpty());
}

void SettingsWindowController::stopKeepingFrame() {
    keepsFrame = false;
}

void SettingsWindowController::setContentSize(QSize size) {
    if (windowWidget)
        windowWidget->resize(size);
}
