/*
 * Drives the settings window on a live X desktop with a synthetic pointer and keyboard, then
 * checks what the Customization tab shows and what it stores. The fixture holds the state a test
 * shares with the window: preferences backed by a JSON file in a temporary folder, a word count
 * kept in memory, and the window controller. A test calls wordsAt first, then openLookTab, because
 * the controller is handed the usage pointer when it is built. Effects appear after the input has
 * been delivered, so the checks poll with waitUntil.
 */
#include "DesktopSupport.h"
#include "IdleDictation.h"
#include "Platform/Linux/JsonFileDefaults.h"
#include "Platform/RealScheduler.h"
#include "Platform/Sim/MemoryDefaults.h"
#include "Settings/LookControls.h"
#include "Settings/PillPane.h"
#include "Settings/Preferences.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsViews.h"
#include "Settings/SettingsWindowController.h"
#include "Updates.h"
#include "Usage.h"
#include "XTestClient.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace DesktopSupport;

constexpr unsigned leftControl = 37;

class LookTabOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here ends SetUp early and the test body is not run, but TearDown still is. It
        // therefore touches global settings alone and none of the members left null.
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        Platform::setScheduler(std::make_unique<Platform::RealScheduler>());
        // The tests compare captions word for word, so the locale is fixed rather than taken from
        // the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        settingsFile = folder.filePath("settings.json");
        prefs = std::make_unique<Preferences>(
            std::make_shared<Platform::Linux::JsonFileDefaults>(settingsFile));
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::system());
        Platform::setScheduler(nullptr);
    }

    // The count goes into the store before Usage is built on it. Skipping this call would leave
    // usage null when openLookTab passes it on.
    void wordsAt(int words) {
        auto defaults = std::make_shared<Platform::Sim::MemoryDefaults>();
        defaults->set("usageWords", qint64(words));
        usage = std::make_unique<Usage>(defaults);
    }

    // The settings window on its first tab, then "Customization" chosen with the pointer.
    PillPane* openLookTab() {
        settings = std::make_unique<SettingsWindowController>(
            std::make_unique<IdleDictation>(), nullptr,
            SettingsWindowController::Shared{prefs.get(), usage.get(), &Updates::shared(),
                                             std::make_shared<Platform::Sim::MemoryDefaults>()});
        settings->show(SettingsTab::shortcut);
        QWidget* window = settings->window();
        if (!waitUntil([&] { return window->isVisible(); }))
            return nullptr;
        window->resize(760, 900);
        pause(300);
        QListWidget* sidebar = settings->view()->sidebar();
        // value(0) gives null for an empty result, so a missing sidebar entry makes this method
        // return null and the caller's assertion reports it.
        QListWidgetItem* item = sidebar->findItems("Customization", Qt::MatchExactly).value(0);
        if (!item)
            return nullptr;
        // visualItemRect is in viewport coordinates, so the point is mapped from the viewport, not
        // from the list widget, to the screen position the pointer needs.
        const QPoint at = sidebar->viewport()->mapToGlobal(sidebar->visualItemRect(item).center());
        pointer.click(at.x(), at.y());
        PillPane* pane = nullptr;
        // The cast gives null while another pane is still showing, so pane stays null if the tab
        // never changes.
        waitUntil([&] {
            pane = qobject_cast<PillPane*>(settings->view()->detail());
            return pane && pane->isVisible();
        });
        // The first visit's tip covers the tab until it is dismissed.
        if (TipCard* tip = settings->view()->tipCard())
            for (auto* button : tip->findChildren<QPushButton*>())
                if (button->text() == "Got it") {
                    const QPoint gotIt = centreOf(button);
                    pointer.click(gotIt.x(), gotIt.y());
                }
        // A card still on screen would take the clicks a test aims at the chips. With no card this
        // holds at once.
        waitUntil([&] { return settings->view()->tipCard() == nullptr; });
        pause(400);
        return pane;
    }

    // Returns null when no visible chip bears the name. Hidden ones are passed over because the
    // pointer could not reach them.
    static Chip* chipNamed(PillPane* pane, const QString& name) {
        for (Chip* chip : pane->widget()->findChildren<Chip*>())
            if (chip->accessibleName() == name && chip->isVisible())
                return chip;
        return nullptr;
    }

    QPoint centreOf(QWidget* widget) const { return widget->mapToGlobal(widget->rect().center()); }

    void saveScreenshot(const QString& name) {
        QWidget* window = settings->window();
        // Twice the pixels with a ratio of 2 keeps the window's own coordinates: 760 by 900 is
        // drawn into 1520 by 1800 pixels.
        QImage shot(window->size() * 2, QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(2);
        shot.fill(Qt::transparent);
        QPainter painter(&shot);
        window->render(&painter);
        painter.end();
        shot.save(artifactPath(name));
    }

    QTemporaryDir folder;
    QString settingsFile;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Usage> usage;
    // Declared after prefs and usage, whose raw pointers it was given. Members are destroyed in
    // reverse order, so the controller goes first.
    std::unique_ptr<SettingsWindowController> settings;
    XTestClient pointer;
};

TEST_F(LookTabOnDesktop, PointingAtALockedSolidPreviewsItAndTellsTheDistance) {
    wordsAt(0);
    ASSERT_TRUE(pointer.connected());
    PillPane* pane = openLookTab();
    ASSERT_TRUE(pane) << "no Customization tab";
    Chip* solid = chipNamed(pane, "Solid");
    ASSERT_TRUE(solid);
    const QPoint at = centreOf(solid);
    pointer.move(at.x(), at.y());
    EXPECT_TRUE(waitUntil([&] { return pane->badgeText() == "Preview: Solid"; }))
        << pane->badgeText().toStdString();
    // With no words counted, the distance is the whole threshold: 300 - 0 = 300.
    EXPECT_EQ(pane->caption(), "Solid unlocks at 300 words. 300 to go.");
    saveScreenshot("look-tab-locked-solid.png");
}

TEST_F(LookTabOnDesktop, CtrlClickOnCometKeepsTheFaceStoredBesideIt) {
    wordsAt(200000);
    // The pill shape matters here, because the tavrin shape allows no effect but the face and
    // Comet could not join it.
    prefs->setFaceShape(FaceShape::pill);
    prefs->setPillEffects({PillEffect::face});
    ASSERT_TRUE(pointer.connected());
    PillPane* pane = openLookTab();
    ASSERT_TRUE(pane) << "no Customization tab";
    Chip* comet = chipNamed(pane, "Comet");
    ASSERT_TRUE(comet);
    const QPoint at = centreOf(comet);
    // Ctrl goes down before the click and up after it, so the click arrives with the modifier
    // held.
    pointer.key(leftControl, true);
    pointer.click(at.x(), at.y());
    pointer.key(leftControl, false);
    EXPECT_TRUE(waitUntil([&] {
        return prefs->pillEffects() == PillEffects{PillEffect::face, PillEffect::comet};
    }));
    EXPECT_TRUE(waitUntil([&] { return pane->caption() == "✓ Comet on"; }))
        << pane->caption().toStdString();
    // The waits above look at the objects in memory. Reading the file shows that both effects also
    // reached the disk.
    QFile stored(settingsFile);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray json = stored.readAll();
    EXPECT_TRUE(json.contains("comet") && json.contains("face")) << json.toStdString();
    pause(300);
    saveScreenshot("look-tab-mixed.png");
}

} // namespace
