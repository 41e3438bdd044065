#include "AccessibleTree.h"
#include "App/AppDelegate.h"
#include "DesktopSupport.h"
#include "Dictation/ModelDownload.h"
#include "IdleDictation.h"
#include "Install.h"
#include "Model/Preferences.h"
#include "Model/Updates.h"
#include "Model/Usage.h"
#include "Platform/KeyCodes.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Linux/NoSoftwareUpdates.h"
#include "Platform/Linux/PulseAudioHardware.h"
#include "Platform/Linux/QtStatusTray.h"
#include "Platform/Linux/XdgAutostart.h"
#include "Platform/MenuBar.h"
#include "Platform/Screens.h"
#include "Platform/Services.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimApplication.h"
#include "Platform/StatusTray.h"
#include "QtPrinters.h"
#include "RunningApp.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"
#include "ScreenCapture.h"
#include "Settings/MicrophonePicker.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsViews.h"
#include "Settings/SettingsWindowController.h"
#include "Settings/ShortcutPane.h"
#include "Speech/Sim/SimSpeechModels.h"
#include "Ui/Contrast.h"
#include "Ui/ControlLook.h"
#include "XTestClient.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <utility>

namespace {

using namespace DesktopSupport;

// The push button named `name` among the running app's showing widgets.
std::optional<AccessibleTree::Shown> appButton(const RunningApp& tavrin, const QString& name) {
    return AccessibleTree::named(AccessibleTree::showing(tavrin.pid()), name, "push button");
}

// Opens the running app's settings through a second start and starts its recorder, which shows
// the stored key `shown`, with a click as a person does.
void startRecording(const RunningApp& tavrin, XTestClient& keyboard, const QString& shown) {
    EXPECT_EQ(tavrin.runAgain().status, 0);
    std::optional<AccessibleTree::Shown> recorder;
    ASSERT_TRUE(waitUntil([&] { return (recorder = appButton(tavrin, shown)).has_value(); }, 20000))
        << "the shortcut page never showed the recorder" << tavrin.story();
    keyboard.click(recorder->frame.center().x(), recorder->frame.center().y());
    ASSERT_TRUE(waitUntil([&] { return appButton(tavrin, "Press a key…").has_value(); }))
        << "the click started no recording" << tavrin.story();
}

int settingsWindows() {
    int count = 0;
    for (auto* widget : QApplication::topLevelWidgets())
        count += widget->windowTitle() == "Tavrin" && widget->isVisible();
    return count;
}

class SettingsOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        // As the app does at its start, so that screen capture tools read its windows right and
        // its controls show where the keys are.
        static const bool prepared =
            (Platform::prepareWindows(*qApp), ControlLook::install(), true);
        (void)prepared;
        Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
        Platform::setAudioHardware(std::make_unique<Platform::Linux::PulseAudioHardware>());
        Platform::setLoginItems(std::make_unique<Platform::Linux::XdgAutostart>());
        store = std::make_shared<Platform::Sim::MemorySettingsStore>();
        prefs =
            std::make_unique<Preferences>(std::make_shared<Platform::Sim::MemorySettingsStore>());
    }
    void TearDown() override {
        Platform::setLoginItems(nullptr);
        Platform::setAudioHardware(nullptr);
        Runtime::setScheduler(nullptr);
    }

    std::unique_ptr<SettingsWindowController> window() {
        return std::make_unique<SettingsWindowController>(
            std::make_unique<IdleDictation>(), nullptr,
            SettingsWindowController::Shared{prefs.get(), &usage, &Updates::shared(), store});
    }

    std::shared_ptr<Platform::Sim::MemorySettingsStore> store;
    std::unique_ptr<Preferences> prefs;
    Usage usage{std::make_shared<Platform::Sim::MemorySettingsStore>()};
};

// The General pane's switch with this title, as shown now.
QCheckBox* generalSwitch(SettingsWindowController& settings, const QString& title) {
    for (auto* box : settings.view()->detail()->findChildren<QCheckBox*>())
        if (box->text() == title && box->isVisible())
            return box;
    return nullptr;
}

QImage screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// The pixels of the screen around a widget drawn in the colour the window marks the keyboard
// focus with; none where no focus shows.
int focusPixels(const QImage& shot, const QWidget& widget) {
    const QColor mark = widget.palette().color(QPalette::Highlight);
    const QRect area =
        QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()).adjusted(-3, -3, 3, 3);
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor seen = shot.pixelColor(x, y);
            // The focus frame is the highlight's hue, darker or paler.
            count += seen.hsvSaturation() > 60 && std::abs(seen.hsvHue() - mark.hsvHue()) < 20;
        }
    return count;
}

constexpr unsigned tabKey = 23;
constexpr unsigned spaceKey = 65;

// As a person at the keyboard: Tab until "Play sounds" has the focus, then Space twice. The
// switch keeps the focus, shows it, and the setting goes over and back.
TEST_F(SettingsOnDesktop, ASwitchReachedWithTabTogglesTwiceWithSpaceAndKeepsItsFocus) {
    auto settings = window();
    settings->show(SettingsTab::general);
    QWidget* shown = settings->window();
    shown->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return shown->isActiveWindow(); })) << "the window took no keys";
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    const bool before = prefs->playSounds();
    QCheckBox* sounds = generalSwitch(*settings, "Play sounds");
    ASSERT_TRUE(sounds);
    ASSERT_EQ(focusPixels(screen(), *sounds), 0) << "the switch shows a focus it does not have";
    for (int presses = 0; presses < 80 && QApplication::focusWidget() != sounds; ++presses) {
        QWidget* from = QApplication::focusWidget();
        keyboard.tap(tabKey);
        paceUntil([&] { return QApplication::focusWidget() != from; }, 2000);
    }
    ASSERT_EQ(QApplication::focusWidget(), sounds) << "Tab never reached the switch";
    QImage focused;
    EXPECT_TRUE(waitUntil([&] {
        focused = screen();
        return focusPixels(focused, *sounds) > 20;
    })) << "no focus shows on the switch";
    focused.save(artifactPath("settings-switch-focused.png"));

    for (const bool expected : {!before, before}) {
        keyboard.tap(spaceKey);
        EXPECT_TRUE(waitUntil([&] { return prefs->playSounds() == expected; }))
            << "Space left the setting " << (expected ? "off" : "on");
        // The pane follows the change, the focus shown on the switch as it stands then.
        QCheckBox* now = nullptr;
        QImage shot;
        // Judged below, each part of it on its own.
        paceUntil([&] {
            now = generalSwitch(*settings, "Play sounds");
            shot = screen();
            return now && now->isChecked() == expected && focusPixels(shot, *now) > 20;
        });
        ASSERT_TRUE(now);
        EXPECT_EQ(now->isChecked(), expected);
        shot.save(artifactPath(QString("settings-switch-toggled-%1.png").arg(expected)));
        EXPECT_GT(focusPixels(shot, *now), 20) << "the focus no longer shows on the switch";
    }
}

constexpr unsigned shiftKey = 50;
constexpr unsigned downKey = 116;

// How a screen reader names the control with the keys.
QString stopName(const QWidget* widget) {
    if (!widget)
        return "nothing";
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    return widget->metaObject()->className();
}

// Presses Tab, with Shift when `back`, and waits until the keys are elsewhere, or stay where they
// were once they had time to move: the widget with the keys then.
QWidget* tabOn(XTestClient& keyboard, bool back = false) {
    QWidget* from = QApplication::focusWidget();
    if (back)
        keyboard.key(shiftKey, true);
    keyboard.tap(tabKey);
    if (back)
        keyboard.key(shiftKey, false);
    paceUntil([&] { return QApplication::focusWidget() != from; }, 1000);
    return QApplication::focusWidget();
}

// Presses Tab until the keys are in the sidebar: whether they got there.
bool tabToSidebar(XTestClient& keyboard, const QListWidget* sidebar) {
    for (int press = 0; press < 80 && QApplication::focusWidget() != sidebar; ++press)
        tabOn(keyboard);
    return QApplication::focusWidget() == sidebar;
}

// Whether the screen around `widget` comes to look unlike `before`, captured in `window`'s
// rectangle as a capture tool reads the screen; `after` is the last capture.
bool showsChangeAround(const QImage& before, const QRect& window, const QWidget& widget,
                       QImage& after) {
    const QRect around = QRect(widget.mapToGlobal(QPoint()), widget.size())
                             .adjusted(-3, -3, 3, 3)
                             .translated(-window.topLeft());
    return waitUntil(
        [&] {
            after = ScreenCapture::screenImage(window);
            return ScreenCapture::alike(before, after, QRegion(around)) < 0.995;
        },
        3000);
}

// The settings window open on `tab`, in front with the keys, placed where the X server has it.
QWidget* openInFront(SettingsWindowController& settings, SettingsTab tab) {
    settings.show(tab);
    QWidget* shown = settings.window();
    shown->activateWindow();
    if (!waitUntil([&] {
            return shown->isActiveWindow() &&
                   ScreenCapture::frameOf(shown->winId()) == shown->geometry();
        }))
        return nullptr;
    return shown;
}

// A person goes round each pane with Tab, from the sidebar back to it, and on to the next tab
// with the arrow: every stop shows where the keys are, on the screen as capture tools read it,
// bare and (the General pane) under a compositing manager. The sidebar's stop shows its row, the
// panes themselves are no stops, and the General pane's links are stops of their own.
TEST_F(SettingsOnDesktop, EveryTabStopOfEveryPaneShowsWhereTheKeysAre) {
    auto* app = install<Platform::Sim::SimApplication>(Platform::setApplication);
    app->info["TavrinSiteURL"] = "https://tavrin.example.org";
    prefs->setSeenTips({"dictionary", "customization"});
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with xcompmgr" : "without a compositing manager");
        QProcess compositor;
        if (composited) {
            ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
        }
        auto settings = window();
        QWidget* shown = openInFront(*settings, SettingsTab::shortcut);
        ASSERT_TRUE(shown) << "the window took no keys";
        QListWidget* sidebar = settings->view()->sidebar();
        ASSERT_TRUE(tabToSidebar(keyboard, sidebar)) << "Tab never reached the sidebar";
        const QRect frame = shown->geometry();
        QImage before = ScreenCapture::screenImage(frame);
        for (const SettingsTab tab : allSettingsTabs) {
            if (tab != settings->model().tab()) {
                keyboard.tap(downKey);
                ASSERT_TRUE(waitUntil([&] { return settings->model().tab() == tab; }))
                    << "the arrow did not go on to " << look(tab).title.toStdString();
                ASSERT_EQ(QApplication::focusWidget(), sidebar);
                before = ScreenCapture::stillImage(frame, QRegion(QRect(QPoint(), frame.size())));
            }
            if (composited && tab != SettingsTab::general)
                continue;
            SCOPED_TRACE(look(tab).title.toStdString());
            QStringList stops;
            QStringList ringless;
            for (int press = 0; press < 80; ++press) {
                QWidget* at = tabOn(keyboard);
                ASSERT_TRUE(at) << "the keys left the window after "
                                << stops.join(", ").toStdString();
                EXPECT_NE(at, settings->view()->detail()) << "the pane itself is a stop";
                QImage after;
                if (!showsChangeAround(before, frame, *at, after))
                    ringless << stopName(at);
                before = after;
                if (at == sidebar)
                    break;
                stops << stopName(at);
            }
            EXPECT_EQ(QApplication::focusWidget(), sidebar) << "Tab never came round";
            EXPECT_EQ(ringless, QStringList())
                << "stops that show nothing, of " << stops.join(", ").toStdString();
            before.save(artifactPath(QString("settings-tab-walk-%1%2.png")
                                         .arg(rawValue(tab), composited ? "-composited" : "")));
            if (tab == SettingsTab::general) {
                for (const char* link :
                     {"Support", "Leave a Review", "Privacy Policy", "Terms", "Acknowledgements"})
                    EXPECT_TRUE(stops.contains(link)) << link << " is no stop";
            }
        }
        if (composited) {
            compositor.terminate();
            compositor.waitForFinished(3000);
        }
    }
    Platform::setApplication(nullptr);
}

// When the window opens, the ring shows on the sidebar's row with the keys at once; a click hides
// it. A Tab walk from the sidebar into a pane scrolled to its end brings the pane back to the
// control the keys move to, and the screen shows its ring there.
TEST_F(SettingsOnDesktop, ATabIntoAScrolledPaneShowsTheControlWithTheKeys) {
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    prefs->setSeenTips({"dictionary", "customization"});
    auto settings = window();
    QWidget* shown = openInFront(*settings, SettingsTab::writing);
    ASSERT_TRUE(shown) << "the window took no keys";
    QListWidget* sidebar = settings->view()->sidebar();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == sidebar; }))
        << "the window opened with the keys elsewhere";
    const QRect frame = shown->geometry();
    const QRect row = sidebar->visualItemRect(sidebar->item(int(SettingsTab::writing)))
                          .translated(sidebar->viewport()->mapTo(shown, QPoint()));
    const QImage opened = ScreenCapture::stillImage(frame, QRegion(row));
    ASSERT_FALSE(opened.isNull());
    opened.save(artifactPath("settings-opened-ring.png"));
    const QPoint rowCentre = shown->mapToGlobal(row.center());
    keyboard.click(rowCentre.x(), rowCentre.y());
    QImage clicked;
    EXPECT_TRUE(waitUntil([&] {
        clicked = ScreenCapture::screenImage(frame);
        return ScreenCapture::alike(opened, clicked, QRegion(row)) < 0.99;
    })) << "the row looks the same with the ring as after a click";

    auto* page = qobject_cast<QScrollArea*>(settings->view()->detail());
    ASSERT_TRUE(page);
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    QWidget* at = tabOn(keyboard);
    ASSERT_TRUE(at && page->widget()->isAncestorOf(at)) << "Tab did not go into the pane";
    const QRect box(at->mapTo(page->viewport(), QPoint()), at->size());
    EXPECT_TRUE(page->viewport()->rect().contains(box))
        << stopName(at).toStdString() << " has the keys at " << box.top() << ", out of a view "
        << page->viewport()->height() << " high";
    QImage ringed;
    EXPECT_TRUE(waitUntil([&] {
        ringed = screen();
        return focusPixels(ringed, *at) > 20;
    })) << "no ring shows on "
        << stopName(at).toStdString();
    ringed.save(artifactPath("settings-tab-into-scrolled-pane.png"));
}

// An intro sheet over a pane holds the keys. Reached with the arrows in the sidebar or a click on
// its row, the next Tab brings the keys to its button, the screen shows the ring there, and Tab
// and Shift+Tab keep them there.
TEST_F(SettingsOnDesktop, AnIntroSheetHoldsTheKeys) {
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    auto settings = window();
    QWidget* shown = openInFront(*settings, SettingsTab::writing);
    ASSERT_TRUE(shown) << "the window took no keys";
    QListWidget* sidebar = settings->view()->sidebar();
    ASSERT_TRUE(tabToSidebar(keyboard, sidebar)) << "Tab never reached the sidebar";
    keyboard.tap(downKey);
    ASSERT_TRUE(waitUntil([&] { return settings->view()->tipCard() != nullptr; }))
        << "no sheet over the Dictionary pane";
    EXPECT_EQ(QApplication::focusWidget(), sidebar) << "the arrows' keys were taken away";
    const auto onSheet = [&] {
        TipCard* card = settings->view()->tipCard();
        return card && card->isAncestorOf(QApplication::focusWidget());
    };
    const QRect frame = shown->geometry();
    const QImage before = ScreenCapture::stillImage(frame, QRegion(QRect(QPoint(), frame.size())));
    QWidget* at = tabOn(keyboard);
    EXPECT_TRUE(onSheet()) << "the first stop is " << stopName(at).toStdString();
    ASSERT_TRUE(at);
    QImage after;
    EXPECT_TRUE(showsChangeAround(before, frame, *at, after))
        << "no ring on " << stopName(at).toStdString();
    after.save(artifactPath("settings-sheet-keys.png"));
    for (const bool back : {false, true, false}) {
        tabOn(keyboard, back);
        EXPECT_TRUE(onSheet()) << (back ? "Shift+Tab" : "Tab") << " left the sheet for "
                               << stopName(QApplication::focusWidget()).toStdString();
    }

    const QRect row = sidebar->visualItemRect(sidebar->item(int(SettingsTab::pill)));
    const QPoint centre = sidebar->viewport()->mapToGlobal(row.center());
    keyboard.click(centre.x(), centre.y());
    ASSERT_TRUE(waitUntil([&] {
        return settings->model().tab() == SettingsTab::pill && settings->view()->tipCard();
    })) << "no sheet over the Customization pane";
    for (const bool back : {false, false, true}) {
        tabOn(keyboard, back);
        EXPECT_TRUE(onSheet()) << (back ? "Shift+Tab" : "Tab") << " went to "
                               << stopName(QApplication::focusWidget()).toStdString();
    }
}

// The General pane's microphone row as shown now: the detail line under its title, and whether
// "Allow…" stands beside it.
std::optional<std::pair<QLabel*, bool>> microphoneRow(SettingsWindowController& settings) {
    for (auto* label : settings.view()->detail()->findChildren<QLabel*>())
        if (label->text() == "Microphone" && label->isVisible()) {
            QWidget* row = label->parentWidget()->parentWidget();
            bool allow = false;
            for (auto* button : row->findChildren<QPushButton*>())
                allow = allow || (button->text() == "Allow…" && button->isVisible());
            if (auto* detail = row->findChild<QLabel*>("detail"))
                return std::pair(detail, allow);
        }
    return std::nullopt;
}

// With no input device at all, the General pane says that no microphone was found and what to do,
// with no "Allow…" that would open sound settings with nothing to choose, as the screen shows;
// once a microphone is back, the row says it is allowed.
TEST_F(SettingsOnDesktop, WithNoInputDeviceTheGeneralPaneSaysNoMicrophoneWasFound) {
    const auto moduleOf = [](const QString& source) {
        QProcess list;
        list.start("pactl", {"list", "short", "modules"});
        list.waitForFinished(5000);
        for (const QString& line : QString::fromUtf8(list.readAllStandardOutput()).split('\n'))
            if (line.contains("source_name=" + source + " "))
                return line.split('\t');
        return QStringList();
    };
    const QStringList module = moduleOf("tavrin_mic");
    ASSERT_GE(module.size(), 3) << "the test desktop's microphone is not there";
    ASSERT_EQ(QProcess::execute("pactl", {"unload-module", module[0]}), 0);
    // The desktop's microphone comes back whatever happens below.
    struct PlugBack {
        QString arguments;
        void plugIn() {
            if (std::exchange(arguments, QString()).isEmpty())
                return;
            for (const QStringList& command :
                 {QStringList{"load-module", "module-remap-source", arguments},
                  QStringList{"set-default-source", "tavrin_mic"}}) {
                QProcess pactl;
                pactl.start("pactl", command);
                pactl.waitForFinished(5000);
            }
        }
        ~PlugBack() { plugIn(); }
    } plugBack{module[2]};

    auto settings = window();
    settings->show(SettingsTab::general);
    ASSERT_TRUE(waitUntil([&] { return settings->window()->isVisible(); }));
    std::optional<std::pair<QLabel*, bool>> row;
    EXPECT_TRUE(waitUntil([&] {
        row = microphoneRow(*settings);
        return row && row->first->text().startsWith("No microphone found");
    })) << "the row says: "
        << (row ? row->first->text().toStdString() : "nothing");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->first->text(), "No microphone found. Plug one in; Tavrin finds it by itself.");
    EXPECT_FALSE(row->second) << "Allow… stands with nothing to allow";
    ScreenCapture::Seen onScreen;
    EXPECT_TRUE(waitUntil([&] {
        onScreen = ScreenCapture::seen(*row->first);
        return onScreen.alike > 0.95 && onScreen.ink > 50;
    })) << "the screen shows "
        << int(onScreen.alike * 100) << "% of the line";
    screen().save(artifactPath("settings-no-microphone.png"));

    plugBack.plugIn();
    EXPECT_TRUE(waitUntil(
        [&] {
            row = microphoneRow(*settings);
            return row && !row->second && row->first->text().startsWith("To hear you");
        },
        10000))
        << "the row says: " << (row ? row->first->text().toStdString() : "nothing");
}

// The wheel turned one notch over the microphone picker, which does not have the focus: the
// pane scrolls under the pointer and the microphone stays as it was.
TEST_F(SettingsOnDesktop, TheWheelOverTheMicrophonePickerScrollsThePaneAndChangesNothing) {
    auto settings = window();
    settings->show(SettingsTab::general);
    QWidget* shown = settings->window();
    ASSERT_TRUE(waitUntil([&] { return shown->isVisible(); }));
    auto* pane = qobject_cast<QScrollArea*>(settings->view()->detail());
    ASSERT_TRUE(pane);
    // Looked for afresh each time: nothing here may rely on the pane keeping its widgets.
    const auto picker = [&]() -> QComboBox* {
        for (auto* menu : pane->widget()->findChildren<QComboBox*>())
            if (menu->itemText(0) == "Automatic")
                return menu;
        return nullptr;
    };
    // The test desktop's microphone is listed after "Automatic".
    ASSERT_TRUE(waitUntil([&] { return picker() && picker()->count() > 1; }))
        << "the picker lists no microphone";
    ASSERT_EQ(picker()->currentText(), "Automatic");
    pane->ensureWidgetVisible(picker(), 0, pane->viewport()->height() / 3);
    // The window placed, its own idea of where it is agreeing with the X server's, and the picker
    // standing still where the scroll left it.
    QPoint was;
    paceUntil([&] {
        const QPoint now = picker() ? picker()->mapToGlobal(QPoint()) : QPoint();
        const bool still =
            picker() && now == was && ScreenCapture::frameOf(shown->winId()) == shown->geometry();
        was = now;
        return still;
    });
    QScrollBar* bar = pane->verticalScrollBar();
    const int scrolled = bar->value();
    ASSERT_LT(scrolled, bar->maximum()) << "the pane has nowhere to scroll";
    const QPoint at = picker()->mapToGlobal(picker()->rect().center());
    XTestClient pointer;
    ASSERT_TRUE(pointer.connected());
    pointer.scroll(at.x(), at.y(), 1);
    EXPECT_TRUE(waitUntil([&] { return bar->value() > scrolled; })) << "the pane did not scroll";
    // The notch's one wheel event has been handled once the pane scrolled.
    EXPECT_EQ(prefs->microphoneUID(), "");
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->currentText(), "Automatic");
    EXPECT_LT(picker()->mapToGlobal(picker()->rect().center()).y(), at.y())
        << "the picker did not move up the screen";
    screen().save(artifactPath("settings-wheel-over-picker.png"));
}

// The visible label of the General pane whose text starts so.
QLabel* paneLabel(SettingsWindowController& settings, const QString& start) {
    for (auto* label : settings.view()->detail()->findChildren<QLabel*>())
        if (label->isVisible() && label->text().startsWith(start))
            return label;
    return nullptr;
}

// The larger speech model was set aside as unusable, and pocketsphinx dictates. The General pane
// says so in plain words, as the screen shows it on a bare X server and under a compositing
// manager, and "Try Again", clicked where it stands, fetches the model afresh.
TEST_F(SettingsOnDesktop, AfterARefusedModelTheGeneralPaneSaysWhyAndOffersToDownloadItAgain) {
    using Speech::ModelKind;
    auto* models = install<Speech::Sim::SimSpeechModels>(Speech::setSpeechModels);
    models->present[ModelKind::transcriber] = true;
    models->present[ModelKind::keywordSpotter] = true;
    models->scripts[ModelKind::transducer].steps = {{0.5, {0.3}}};
    models->scripts[ModelKind::transducer].endAfter = 3;
    auto& download = ModelDownload::shared();
    XTestClient pointer;
    ASSERT_TRUE(pointer.connected());
    const QString line = "The larger speech model couldn't be used: its files don't fit together "
                         "as one model. Dictation goes on with pocketsphinx meanwhile.";
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
        QProcess compositor;
        if (composited) {
            ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
        }
        models->present[ModelKind::transducer] = false; // set aside when it was refused
        download.refuseTransducer(
            {Speech::RefusalKind::mismatched, "tokens.txt does not end with the blank token"});
        auto settings = window();
        settings->show(SettingsTab::general);
        ASSERT_TRUE(waitUntil([&] { return settings->window()->isVisible(); }));
        QLabel* why = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (why = paneLabel(*settings, "The larger")); }))
            << "the pane says nothing of the model";
        EXPECT_EQ(why->text(), line);
        QPushButton* again = nullptr;
        for (auto* button : settings->view()->detail()->findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == "Try Again")
                again = button;
        ASSERT_NE(again, nullptr) << "no Try Again";
        auto* pane = qobject_cast<QScrollArea*>(settings->view()->detail());
        ASSERT_TRUE(pane);
        const QRect view(pane->viewport()->mapToGlobal(QPoint()), pane->viewport()->size());
        // A person scrolls the line and its button into sight, if they are not.
        for (int turn = 0; turn < 20; ++turn) {
            const QRect button(again->mapToGlobal(QPoint()), again->size());
            if (view.contains(QRect(why->mapToGlobal(QPoint()), why->size())) &&
                view.contains(button))
                break;
            pointer.scroll(view.center().x(), view.center().y(),
                           button.top() > view.bottom() ? 2 : -2);
            paceUntil([&] { return again->mapToGlobal(QPoint()) != button.topLeft(); });
        }
        ScreenCapture::Seen onScreen;
        for (QWidget* shown : {static_cast<QWidget*>(why), static_cast<QWidget*>(again)})
            EXPECT_TRUE(waitUntil([&] {
                onScreen = ScreenCapture::seen(*shown);
                return onScreen.alike > 0.95 && onScreen.ink > 50;
            })) << "the screen shows "
                << int(onScreen.alike * 100) << "% of it, " << onScreen.ink << " pixels of ink";
        screen().save(artifactPath(composited ? "settings-refused-model-composited.png"
                                              : "settings-refused-model.png"));

        const int started = models->downloadsStarted[ModelKind::transducer];
        const QPoint at = again->mapToGlobal(again->rect().center());
        pointer.click(at.x(), at.y());
        QLabel* downloading = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            return (downloading = paneLabel(*settings, "Downloading the speech model"));
        })) << "the click started no download";
        EXPECT_EQ(models->downloadsStarted[ModelKind::transducer], started + 1);
        EXPECT_FALSE(download.transducerRefused());
        ASSERT_TRUE(waitUntil(
            [&] { return download.state().kind == ModelDownload::State::Case::ready; }, 10000));
        if (composited) {
            compositor.kill();
            compositor.waitForFinished(3000);
        }
    }
    Speech::setSpeechModels(nullptr);
}

TEST_F(SettingsOnDesktop, TheRecorderTakesRightCtrlPressedOnTheKeyboard) {
    auto settings = window();
    settings->show(SettingsTab::shortcut);
    QWidget* shown = settings->window();
    shown->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return shown->isActiveWindow(); })) << "the window took no keys";
    auto* recorder = settings->view()->findChild<ShortcutRecorder*>();
    ASSERT_TRUE(recorder);
    recorder->click();
    ASSERT_TRUE(settings->model().recording());
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    keyboard.tap(105); // right Control, by keycode
    EXPECT_TRUE(waitUntil([&] { return !settings->model().recording(); }));
    EXPECT_EQ(prefs->hotkey(),
              (Hotkey{Hotkey::Kind::modifier, Platform::KeyCode::rightControl, 0}));
    shown->grab().save(artifactPath("settings-shortcut.png"));
}

TEST_F(SettingsOnDesktop, TheFrameComesBackAfterARestart) {
    QRect placed;
    {
        auto settings = window();
        settings->show(SettingsTab::general);
        QWidget* shown = settings->window();
        ASSERT_TRUE(waitUntil([&] { return shown->isVisible(); }));
        shown->resize(820, 640);
        shown->move(120, 90);
        // Where the X server has it, as the window knows it.
        ASSERT_TRUE(waitUntil([&] {
            return shown->size() == QSize(820, 640) &&
                   ScreenCapture::frameOf(shown->winId()) == shown->geometry();
        }));
        placed = shown->geometry();
    }
    auto settings = window();
    settings->show(SettingsTab::general);
    EXPECT_TRUE(waitUntil([&] { return settings->window()->geometry() == placed; }))
        << "reopened at " << settings->window()->geometry().x() << ","
        << settings->window()->geometry().y();
}

TEST_F(SettingsOnDesktop, TheLoginSwitchWritesAndRemovesTheAutostartEntry) {
    auto settings = window();
    auto& model = settings->model();
    model.setLaunchAtLogin(true);
    EXPECT_TRUE(QFile::exists(Platform::Linux::XdgAutostart::entryPath()));
    EXPECT_TRUE(model.launchAtLogin());
    model.setLaunchAtLogin(false);
    EXPECT_FALSE(QFile::exists(Platform::Linux::XdgAutostart::entryPath()));
    EXPECT_FALSE(model.launchAtLogin());
}

TEST_F(SettingsOnDesktop, ThePickerListsTheMicrophoneAndKeepsItsChoiceWhenItGoes) {
    QProcess load;
    load.start("pactl", {"load-module", "module-remap-source", "master=tavrin_mic_feed.monitor",
                         "source_name=tavrin_settings_mic", "channels=1",
                         "source_properties=device.description=Settings"});
    ASSERT_TRUE(load.waitForFinished(5000));
    const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(module.isEmpty());
    const auto listed = [] {
        MicrophonePicker picker("tavrin_settings_mic", true, [](const QString&) {});
        return picker.menu()->currentText();
    };
    EXPECT_TRUE(waitUntil([&] { return listed() == "Settings"; }));
    ASSERT_EQ(QProcess::execute("pactl", {"unload-module", module}), 0);
    EXPECT_TRUE(waitUntil([&] { return listed() == "Chosen mic (not connected)"; }));
}

TEST_F(SettingsOnDesktop, TheTraysSettingsItemOpensOneWindow) {
    Platform::setApplication(std::make_unique<Platform::Linux::LinuxApplication>());
    Platform::setSoftwareUpdates(std::make_unique<Platform::Linux::NoSoftwareUpdates>());
    Platform::setStatusTray(std::make_unique<Platform::Linux::QtStatusTray>());
    {
        AppDelegate delegate(AppDelegate::builtServices());
        delegate.applicationDidFinishLaunching();
        QAction* settings = nullptr;
        for (auto* action : delegate.statusMenu()->actions())
            if (action->text() == "Settings…")
                settings = action;
        ASSERT_TRUE(settings);
        settings->trigger();
        ASSERT_TRUE(waitUntil([] { return settingsWindows() == 1; }));
        settings->trigger();
        // Nothing shows that nothing comes: a second window would open within this.
        EXPECT_TRUE(staysFalseFor([] { return settingsWindows() > 1; }, 300))
            << "a second settings window opened";
    }
    Platform::setStatusTray(nullptr);
    Platform::setMenuBar(nullptr);
    Platform::setSoftwareUpdates(nullptr);
    Platform::setApplication(nullptr);
}

// As a user changes the talk key in the running app: a second start opens its settings on the
// shortcut page, the recorder takes right Control pressed on the keyboard, and holding that key
// at once dictates into an editor.
TEST(RunningAppSettingsOnDesktop, ARecordedTalkKeyDictatesWithoutARestart) {
    if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
    Runtime::setBackend(Runtime::Backend::linux);
    Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
    switchOnAssistiveTechnologies();
    QTemporaryDir work;
    const QString clip = work.filePath("sentence.wav");
    ASSERT_EQ(QProcess::execute("flite", {"-voice", "kal16", "-t",
                                          "Please call me when you get home.", "-o", clip}),
              0);
    RunningApp tavrin(RunningApp::Settings::rightShiftTalkKey);
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    ASSERT_NO_FATAL_FAILURE(startRecording(tavrin, keyboard, "Right Shift"));
    keyboard.tap(RunningApp::talkKeycode);
    ASSERT_TRUE(waitUntil([&] {
        return tavrin.storedHotkey()["keyCode"].toInt() == Platform::KeyCode::rightControl;
    })) << "right Control was not stored"
        << tavrin.story();
    EXPECT_TRUE(waitUntil([&] { return appButton(tavrin, "Right Ctrl").has_value(); }));
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        artifactPath("settings-recorded-right-ctrl.png"));

    QProcess editor;
    const pid_t editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
    ASSERT_NE(editorPid, 0) << "mousepad never came to the front";
    ASSERT_TRUE(dictate(tavrin, keyboard, clip))
        << "right Control started nothing" << tavrin.story();
    // Read as the recorder was: a second accessibility client in this process would not see
    // the editor.
    EXPECT_TRUE(waitUntil(
        [&] { return AccessibleTree::showsText(editorPid, "call me when you get"); }, 40000))
        << tavrin.story();
    editor.kill();
    editor.waitForFinished(3000);
    Runtime::setScheduler(nullptr);
    Runtime::setBackend(Runtime::Backend::sim);
}

void setAssistiveTechnologies(bool on) {
    QProcess::execute("dbus-send",
                      {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                       "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                       "string:IsEnabled", QString("variant:boolean:") + (on ? "true" : "false")});
}

// On a desktop whose assistive technologies are off, as most are, Tavrin switches them on at
// start and joins the bus itself: a screen reader finds its windows without a restart. There
// its controls are named as a person reads the rows: the remove button by the app's shown name,
// each picker by its row rather than by the value it shows.
TEST(RunningAppSettingsOnDesktop, TavrinJoinsTheBusItSwitchesOnAndNamesItsControlsByTheirRows) {
    if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
    setAssistiveTechnologies(false);
    RunningApp tavrin;
    QFile file(tavrin.settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    settings.insert("appOverrides", QJsonObject{{"org.xfce.mousepad", "documents"}});
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(settings).toJson());
    file.close();
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil(
        [&] { return tavrin.logHas("accessibility: switched on assistive technologies"); }, 20000))
        << tavrin.story();

    EXPECT_EQ(tavrin.runAgain().status, 0); // the running app's settings open
    const auto shown = [&](const QString& name, const QString& role) {
        return AccessibleTree::named(AccessibleTree::showing(tavrin.pid()), name, role);
    };
    std::optional<AccessibleTree::Shown> writing;
    EXPECT_TRUE(
        waitUntil([&] { return (writing = shown("Writing", "list item")).has_value(); }, 20000))
        << "Tavrin's windows never joined the accessibility bus" << tavrin.story();
    setAssistiveTechnologies(true);
    ASSERT_TRUE(writing);
    XTestClient mouse;
    mouse.click(writing->frame.center().x(), writing->frame.center().y());
    EXPECT_TRUE(waitUntil([&] { return shown("Remove Mousepad", "push button").has_value(); }))
        << tavrin.story();
    EXPECT_TRUE(shown("App kind for Mousepad", "combo box").has_value());
    for (const char* row : {"Messages & chat", "Email", "Notes & documents", "Everything else"})
        EXPECT_TRUE(shown(QString("Style for ") + row, "combo box").has_value()) << row;
    QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath("settings-writing-bus.png"));
}

// The colour most pixels of `image` have.
QRgb commonest(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// Under qt6ct's darker colour scheme and a 16-point desktop font, every word of the General pane
// stands inside the window, none cut at its right edge, and the ring round the check box with the
// keys stands out from the dark pane.
TEST(RunningAppSettingsOnDesktop, UnderTheDesktopsDarkLookTheGeneralPaneShowsEveryWord) {
    if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
    switchOnAssistiveTechnologies();
    RunningApp tavrin;
    ASSERT_TRUE(tavrin.useDarkLook(16)) << "qt6ct is not installed (scripts/setup installs it)";
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("launch v"); }, 20000)) << tavrin.story();
    EXPECT_EQ(tavrin.runAgain().status, 0); // the running app's settings open
    const auto shown = [&] {
        return AccessibleTree::showing(tavrin.pid());
    };
    std::optional<AccessibleTree::Shown> general;
    ASSERT_TRUE(waitUntil(
        [&] {
            return (general = AccessibleTree::named(shown(), "General", "list item")).has_value();
        },
        20000))
        << tavrin.story();
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    keyboard.click(general->frame.center().x(), general->frame.center().y());
    std::vector<AccessibleTree::Shown> now;
    ASSERT_TRUE(waitUntil([&] {
        now = shown();
        return AccessibleTree::named(now, "Play sounds", "check box").has_value();
    })) << tavrin.story();
    const auto window = AccessibleTree::named(now, "Tavrin", "frame");
    ASSERT_TRUE(window);
    QStringList cut;
    for (const auto& item : now)
        if (!item.frame.isEmpty() && !item.name.isEmpty() &&
            QStringList{"label", "push button", "check box", "link", "combo box"}.contains(
                item.role) &&
            (item.frame.left() < window->frame.left() ||
             item.frame.right() > window->frame.right()))
            cut << QString("%1 \"%2\" to %3").arg(item.role, item.name).arg(item.frame.right());
    EXPECT_EQ(cut, QStringList()) << "the window ends at " << window->frame.right();
    QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath("settings-dark-look.png"));

    // Tab to "Play sounds", then on: the ring there, and gone.
    const auto withTheKeys = [&] {
        for (const auto& item : shown())
            if (item.focused && item.role != "filler" && item.role != "frame")
                return item.name;
        return QString();
    };
    for (int press = 0; press < 40 && withTheKeys() != "Play sounds"; ++press) {
        const QString from = withTheKeys();
        keyboard.tap(tabKey);
        paceUntil([&] { return withTheKeys() != from; }, 2000);
    }
    ASSERT_EQ(withTheKeys(), "Play sounds") << "Tab never reached the switch";
    const auto box =
        atRest([&] { return AccessibleTree::named(shown(), "Play sounds", "check box"); });
    ASSERT_TRUE(box);
    const QRect around = box->frame.adjusted(-3, -3, 3, 3);
    const QImage ringed =
        ScreenCapture::stillImage(around, QRegion(QRect(QPoint(), around.size())));
    ASSERT_FALSE(ringed.isNull());
    keyboard.tap(tabKey);
    QImage left;
    ASSERT_TRUE(waitUntil([&] {
        left = ScreenCapture::screenImage(around);
        return ScreenCapture::alike(ringed, left, QRegion(QRect(QPoint(), around.size()))) < 0.99;
    })) << "the ring never left the switch";
    ringed.save(artifactPath("settings-dark-look-ring.png"));
    const QColor ground(commonest(left));
    int standsOut = 0;
    for (int y = 0; y < ringed.height(); ++y)
        for (int x = 0; x < ringed.width(); ++x)
            standsOut += ringed.pixel(x, y) != left.pixel(x, y) &&
                         Contrast::contrast(ringed.pixelColor(x, y), ground) >= 3;
    EXPECT_GT(standsOut, around.width() + around.height())
        << "the ring stands out from " << ground.name().toStdString() << " in " << standsOut
        << " pixels";
}

// On a German or a Hebrew desktop the settings' words stay English, and so do their dates: every
// date the General pane shows reads as an English one, "Dec 13, 2026", never a German month in an
// English pattern nor a Hebrew one with its comma astray.
TEST(RunningAppSettingsOnDesktop, UnderAnotherLanguageEveryDateReadsInTheLanguageOfItsWords) {
    if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
    switchOnAssistiveTechnologies();
    const QRegularExpression year("\\b20\\d\\d\\b");
    const QRegularExpression english(
        "^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9]\\d?, 20\\d\\d$");
    for (const QString language : {"de_DE.UTF-8", "he_IL.UTF-8"}) {
        SCOPED_TRACE(language.toStdString());
        RunningApp tavrin;
        // As a desktop of that language starts its programs.
        tavrin.setEnvironment("LANG", language);
        tavrin.setEnvironment("LC_ALL", language);
        ASSERT_TRUE(tavrin.start());
        ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("launch v"); }, 20000)) << tavrin.story();
        EXPECT_EQ(tavrin.runAgain().status, 0); // the running app's settings open
        std::optional<AccessibleTree::Shown> general;
        ASSERT_TRUE(waitUntil(
            [&] {
                general = AccessibleTree::named(AccessibleTree::showing(tavrin.pid()), "General",
                                                "list item");
                return general.has_value();
            },
            20000))
            << tavrin.story();
        XTestClient mouse;
        mouse.click(general->frame.center().x(), general->frame.center().y());
        QStringList dates;
        ASSERT_TRUE(waitUntil([&] {
            dates.clear();
            for (const auto& item : AccessibleTree::everything(tavrin.pid()))
                if (item.role == "label" && year.match(item.name).hasMatch() &&
                    item.name.size() < 20)
                    dates << item.name;
            return !dates.isEmpty();
        })) << "the General pane shows no date"
            << tavrin.story();
        for (const QString& date : dates)
            EXPECT_TRUE(english.match(date).hasMatch()) << date.toStdString();
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            artifactPath("settings-dates-" + language.section('.', 0, 0) + ".png"));
    }
}

// Combinations the recorder refuses, pressed as a person presses them: the modifier goes down
// first and comes up last. Its release is no choice of the modifier alone, so the talk key stays
// as it was, until a modifier pressed and released alone is taken.
TEST(RunningAppSettingsOnDesktop, ARefusedCombinationLeavesTheTalkKeyAsItWas) {
    if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
    Runtime::setBackend(Runtime::Backend::linux);
    Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
    switchOnAssistiveTechnologies();
    RunningApp tavrin(RunningApp::Settings::rightShiftTalkKey);
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("launch v"); }, 20000)) << tavrin.story();
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    ASSERT_NO_FATAL_FAILURE(startRecording(tavrin, keyboard, "Right Shift"));
    const auto storedKey = [&] {
        const QJsonObject hotkey = tavrin.storedHotkey();
        return hotkey["kind"].toString().toStdString() + " " +
               std::to_string(hotkey["keyCode"].toInt());
    };
    ASSERT_EQ(storedKey(), "modifier 60") << tavrin.story();

    struct Combination {
        const char* name;
        unsigned modifier; // X keycodes
        unsigned key;
    };
    for (const Combination& combination :
         {Combination{"Shift+A", 50, 38}, Combination{"Ctrl+V", 37, 55},
          Combination{"Super+Q", 133, 24}}) {
        SCOPED_TRACE(combination.name);
        keyboard.key(combination.modifier, true);
        keyboard.key(combination.key, true);
        keyboard.key(combination.key, false);
        keyboard.key(combination.modifier, false);
        // Nothing shows that nothing comes: a combination taken would be stored within this.
        EXPECT_TRUE(staysFalseFor([&] { return storedKey() != "modifier 60"; }, 500))
            << "stored " << storedKey() << tavrin.story();
        EXPECT_TRUE(appButton(tavrin, "Press a key…").has_value()) << "the recording ended";
    }
    // The keys did reach the recorder: right Control alone is taken.
    keyboard.tap(RunningApp::talkKeycode);
    EXPECT_TRUE(waitUntil([&] { return storedKey() == "modifier 62"; })) << tavrin.story();
    Runtime::setScheduler(nullptr);
    Runtime::setBackend(Runtime::Backend::sim);
}

} // namespace
