#include "AccessibleTree.h"
#include "DesktopSupport.h"
#include "IdleDictation.h"
#include "Model/Preferences.h"
#include "Model/Updates.h"
#include "Model/Usage.h"
#include "PageFit.h"
#include "Platform/Linux/JsonSettingsStore.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Runtime/RealScheduler.h"
#include "ScreenCapture.h"
#include "Settings/LookControls.h"
#include "Settings/PillPane.h"
#include "Settings/PillStage.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsViews.h"
#include "Settings/SettingsWindowController.h"
#include "Settings/UnlockProgress.h"
#include "XTestClient.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using namespace DesktopSupport;

constexpr unsigned leftControl = 37;

class LookTabOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        settingsFile = folder.filePath("settings.json");
        prefs = std::make_unique<Preferences>(
            std::make_shared<Platform::Linux::JsonSettingsStore>(settingsFile));
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::system());
        Runtime::setScheduler(nullptr);
    }

    void wordsAt(int words) {
        auto defaults = std::make_shared<Platform::Sim::MemorySettingsStore>();
        defaults->set("usageWords", qint64(words));
        usage = std::make_unique<Usage>(defaults);
    }

    // The settings window on its first tab, then "Customization" chosen with the pointer; a
    // window as tall as the screen's free part lets it be.
    PillPane* openLookTab(QSize size = {760, 820}) {
        settings = std::make_unique<SettingsWindowController>(
            std::make_unique<IdleDictation>(), nullptr,
            SettingsWindowController::Shared{
                prefs.get(), usage.get(), &Updates::shared(),
                std::make_shared<Platform::Sim::MemorySettingsStore>()});
        settings->show(SettingsTab::shortcut);
        QWidget* window = settings->window();
        if (!waitUntil([&] { return window->isVisible(); }))
            return nullptr;
        window->resize(size);
        QListWidget* sidebar = settings->view()->sidebar();
        QListWidgetItem* item = sidebar->findItems("Customization", Qt::MatchExactly).value(0);
        if (!item)
            return nullptr;
        // Placed: the window's own idea of where it is agrees with the X server's.
        const auto at = standingStill([&] {
            const bool placed = window->size() == size &&
                                ScreenCapture::frameOf(window->winId()) == window->geometry();
            return placed ? sidebar->viewport()->mapToGlobal(sidebar->visualItemRect(item).center())
                          : QPoint();
        });
        if (at.isNull())
            return nullptr;
        pointer.click(at.x(), at.y());
        PillPane* pane = nullptr;
        if (!waitUntil([&] {
                pane = qobject_cast<PillPane*>(settings->view()->detail());
                return pane && pane->isVisible();
            }))
            return nullptr;
        // The first visit's tip covers the tab until it is dismissed.
        if (TipCard* tip = settings->view()->tipCard())
            for (auto* button : tip->findChildren<QPushButton*>())
                if (button->text() == "Got it") {
                    const QPoint gotIt = centreOf(button);
                    pointer.click(gotIt.x(), gotIt.y());
                }
        EXPECT_TRUE(waitUntil([&] { return settings->view()->tipCard() == nullptr; }))
            << "the tip card never went";
        // The tab's rows have taken the place the tip left.
        standingStill([&] { return pane->widget()->mapToGlobal(QPoint()); });
        return pane;
    }

    // Where `where` answers the same point, not the null one, in two looks in a row: where it
    // stands then, or the null point.
    static QPoint standingStill(const std::function<QPoint()>& where) {
        return settled<QPoint>(
                   [&]() -> std::optional<QPoint> {
                       const QPoint now = where();
                       return now.isNull() ? std::nullopt : std::optional(now);
                   },
                   std::equal_to<QPoint>())
            .value_or(QPoint());
    }

    static Chip* chipNamed(PillPane* pane, const QString& name) {
        for (Chip* chip : pane->widget()->findChildren<Chip*>())
            if (chip->accessibleName() == name && chip->isVisible())
                return chip;
        return nullptr;
    }

    QPoint centreOf(QWidget* widget) const { return widget->mapToGlobal(widget->rect().center()); }

    // Scrolls the tab until `widget` is in view, and lets the window settle.
    void scrollTo(PillPane* pane, QWidget* widget) {
        pane->ensureWidgetVisible(widget, 20, 40);
        standingStill([&] { return centreOf(widget); });
    }

    void saveScreenshot(const QString& name) {
        QWidget* window = settings->window();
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
    EXPECT_EQ(pane->caption(), "Solid unlocks at 300 words. 300 to go.");
    saveScreenshot("look-tab-locked-solid.png");
}

TEST_F(LookTabOnDesktop, CtrlClickOnCometKeepsTheFaceStoredBesideIt) {
    wordsAt(200000);
    prefs->setFaceShape(FaceShape::pill);
    prefs->setPillEffects({PillEffect::face});
    ASSERT_TRUE(pointer.connected());
    PillPane* pane = openLookTab();
    ASSERT_TRUE(pane) << "no Customization tab";
    Chip* comet = chipNamed(pane, "Comet");
    ASSERT_TRUE(comet);
    const QPoint at = centreOf(comet);
    pointer.key(leftControl, true);
    pointer.click(at.x(), at.y());
    pointer.key(leftControl, false);
    EXPECT_TRUE(waitUntil([&] {
        return prefs->pillEffects() == PillEffects{PillEffect::face, PillEffect::comet};
    }));
    EXPECT_TRUE(waitUntil([&] { return pane->caption() == "✓ Comet on"; }))
        << pane->caption().toStdString();
    QFile stored(settingsFile);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray json = stored.readAll();
    EXPECT_TRUE(json.contains("comet") && json.contains("face")) << json.toStdString();
    EXPECT_TRUE(waitUntil([&] { return pane->stage()->look().effects == prefs->pillEffects(); }))
        << "the stage never took on the chosen effects";
    saveScreenshot("look-tab-mixed.png");
}

// The real pointer rests on Comet and clicks it: the chip stays where it was, the stage goes on
// trying Comet on, and nothing the pointer never touched takes over.
TEST_F(LookTabOnDesktop, ClickingCometKeepsTryingOnTheChipUnderThePointer) {
    wordsAt(200000);
    prefs->setFaceShape(FaceShape::pill);
    ASSERT_TRUE(pointer.connected());
    PillPane* pane = openLookTab();
    ASSERT_TRUE(pane) << "no Customization tab";
    Chip* comet = chipNamed(pane, "Comet");
    ASSERT_TRUE(comet);
    scrollTo(pane, comet);
    const QPoint at = centreOf(comet);
    pointer.move(at.x(), at.y());
    ASSERT_TRUE(waitUntil([&] { return pane->badgeText() == "Trying on Comet"; }))
        << pane->badgeText().toStdString();
    pointer.click(at.x(), at.y());
    EXPECT_TRUE(waitUntil([&] { return prefs->pillEffects() == PillEffects{PillEffect::comet}; }));
    EXPECT_TRUE(waitUntil([&] { return pane->caption() == "✓ Inside: Comet"; }))
        << pane->caption().toStdString();
    // Nothing shows that nothing comes: any rebuild, and the pointer's enter and leave events
    // after it, come within this.
    pause(600);
    EXPECT_EQ(pane->badgeText(), "Trying on Comet");
    EXPECT_EQ(pane->stage()->look().effects, PillEffects{PillEffect::comet});
    EXPECT_EQ(QApplication::widgetAt(QCursor::pos()), comet)
        << "another control is under the pointer";
    EXPECT_TRUE(comet->selected());
    saveScreenshot("look-tab-after-click.png");
}

// At the window's smallest size and on the way to the default, every part of the tab lies
// inside the page's width.
TEST_F(LookTabOnDesktop, TheWholeTabFitsFromTheSmallestWindowUp) {
    wordsAt(1500);
    prefs->setFaceShape(FaceShape::pill);
    prefs->setPillEffects({PillEffect::face});
    PillPane* pane = openLookTab();
    ASSERT_TRUE(pane) << "no Customization tab";
    for (const QSize size : {SettingsWindowController::minimumSize, QSize(720, 580)}) {
        settings->window()->resize(size);
        ASSERT_TRUE(waitUntil([&] { return settings->window()->size() == size; }));
        // The layout settles over a few passes on a busy machine.
        EXPECT_TRUE(waitUntil([&] { return cutOffWidgets(*pane).isEmpty(); }, 3000))
            << size.width() << "x" << size.height() << " cuts off "
            << cutOffWidgets(*pane).join(", ").toStdString();
        saveScreenshot(QString("look-tab-%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

// A pale colour: the selected symbol and border are darkened enough to be seen on the chip.
TEST_F(LookTabOnDesktop, SelectedSymbolsStandOutInMint) {
    wordsAt(200000);
    prefs->setFaceShape(FaceShape::pill);
    prefs->setPillColor(PillColor::mint);
    prefs->setPillEffects({PillEffect::comet});
    PillPane* pane = openLookTab();
    ASSERT_TRUE(pane) << "no Customization tab";
    Chip* comet = chipNamed(pane, "Comet");
    ASSERT_TRUE(comet && comet->selected());
    scrollTo(pane, comet);
    // The chip's colours and picture come to the chosen look through eases nothing marks the
    // end of (its picture moves all the while): judge it once they have had their time.
    pause(700);
    QImage shot = settings->window()->grab().toImage();
    const QPoint origin = comet->mapTo(settings->window(), QPoint(0, 0));
    const QRectF box = comet->chipRect().translated(origin);
    const double ratio = shot.devicePixelRatio();
    const QColor fill =
        shot.pixelColor(int((box.left() + 4) * ratio), int(box.center().y() * ratio));
    double strongest = 1;
    for (int y = int((box.center().y() - 7) * ratio); y < int((box.center().y() + 7) * ratio); ++y)
        for (int x = int((box.center().x() - 7) * ratio); x < int((box.center().x() + 7) * ratio);
             ++x)
            strongest = std::max(strongest, LookPaint::contrast(shot.pixelColor(x, y), fill));
    EXPECT_GE(strongest, 3);
    saveScreenshot("look-tab-mint.png");
}

// With the button low on the screen the list opens above it, whole and on the screen.
TEST_F(LookTabOnDesktop, TheRewardsListOpensAboveAButtonLowOnTheScreen) {
    wordsAt(1500);
    ASSERT_TRUE(pointer.connected());
    PillPane* pane = openLookTab();
    ASSERT_TRUE(pane) << "no Customization tab";
    QWidget* window = settings->window();
    window->resize(SettingsWindowController::contentSize);
    const QRect area = window->screen()->availableGeometry();
    window->move(window->x(), area.bottom() - window->frameGeometry().height());
    QPushButton* button = pane->rewards()->allUnlocksButton();
    scrollTo(pane, button);
    // The list cannot open below a button this low.
    ASSERT_TRUE(waitUntil([&] { return centreOf(button).y() + 460 > area.bottom(); }))
        << "the window did not move down";
    const QPoint at = standingStill([&] { return centreOf(button); });
    pointer.click(at.x(), at.y());
    ASSERT_TRUE(waitUntil([&] { return pane->rewards()->showingAll(); }));
    Popover* list = pane->rewards()->allUnlocks();
    standingStill([&] { return list->isVisible() ? list->frameGeometry().topLeft() : QPoint(); });
    const QRect frame = list->frameGeometry();
    EXPECT_TRUE(area.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_LE(frame.bottom(), button->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_TRUE(list->placement().above);
    QImage shot(list->size() * 2, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(2);
    shot.fill(Qt::transparent);
    QPainter painter(&shot);
    list->render(&painter);
    painter.end();
    shot.save(artifactPath("unlocks-list.png"));
    list->close();
}

// At the window's default and smallest sizes the rows scroll beneath the stage: a person who
// scrolls down to the sizes and points at one sees it tried on a stage still on screen, bare and
// under a compositing manager.
// A screen reader finds the stage's pickers, the moments it plays and the backgrounds behind it,
// each a tab by its name within its named row of tabs, the one in use selected and none a check
// box; a click moves the selection.
TEST_F(LookTabOnDesktop, AScreenReaderFindsTheStagesMomentsAndBackgrounds) {
    if (qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs TAVRIN_EXE";
    QProcess app;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    app.setProcessEnvironment(environment);
    app.start(qEnvironmentVariable("TAVRIN_EXE"), {"--settingspreview", "pill"});
    ASSERT_TRUE(app.waitForStarted(5000));
    const struct Ends {
        QProcess& app;
        ~Ends() {
            app.kill();
            app.waitForFinished(3000);
        }
    } ends{app};
    const pid_t pid = pid_t(app.processId());
    const std::map<QString, QStringList> pickers{
        {"Show", {"Dictation", "Talking", "Hands-free", "Thinking"}},
        {"Background", {"Dark", "Light", "Colorful"}}};
    std::vector<AccessibleTree::Shown> shown;
    const auto item = [&](const QString& name) {
        return AccessibleTree::named(shown, name);
    };
    QStringList missing;
    const bool found = waitUntil(
        [&] {
            shown = AccessibleTree::showing(pid);
            missing.clear();
            for (const auto& [group, names] : pickers) {
                const auto box = AccessibleTree::named(shown, group, "page tab list");
                for (const QString& name : names)
                    if (const auto segment = AccessibleTree::named(shown, name, "page tab");
                        !box || !segment || !box->frame.contains(segment->frame))
                        missing << name;
            }
            return missing.isEmpty();
        },
        30000);
    ASSERT_TRUE(found) << "not on the bus as tabs in their row: "
                       << missing.join(", ").toStdString();
    for (const auto& [group, names] : pickers)
        for (const QString& name : names) {
            const bool inUse = name == "Dictation" || name == "Dark";
            EXPECT_EQ(item(name)->selected, inUse) << name.toStdString();
            EXPECT_FALSE(item(name)->checked) << name.toStdString();
        }

    // The first visit's tip covers the tab until it is dismissed.
    if (const auto gotIt = item("Got it"))
        pointer.click(gotIt->frame.center().x(), gotIt->frame.center().y());
    EXPECT_TRUE(waitUntil(
        [&] {
            shown = AccessibleTree::showing(pid);
            return !item("Got it");
        },
        10000));
    const auto talking = item("Talking");
    ASSERT_TRUE(talking);
    pointer.click(talking->frame.center().x(), talking->frame.center().y());
    EXPECT_TRUE(waitUntil(
        [&] {
            shown = AccessibleTree::showing(pid);
            const auto now = item("Talking");
            const auto before = item("Dictation");
            return now && now->selected && before && !before->selected;
        },
        10000))
        << "the click on Talking did not reach the picker the bus shows";
}

constexpr unsigned tabKey = 23;
constexpr unsigned leftShift = 50;

double distance(const QColor& a, const QColor& b) {
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

// Where a look control's card lies on the screen.
QRect cardOnScreen(const LookButton& card) {
    return card.outline().rect.translated(card.mapToGlobal(QPoint())).toAlignedRect();
}

// The screen round a card, its ring's reach and a little more.
QRect roundCard(const LookButton& card) {
    return cardOnScreen(card).adjusted(-8, -8, 8, 8);
}

// The colour the strongest of `pixels` are drawn in, against `apart`: the core of a stroke, not
// its smoothed edges.
struct Stroke {
    int pixels = 0;
    QColor colour;
};
Stroke strokeOf(const std::vector<std::pair<QColor, QColor>>& pixels) {
    double strongest = 0;
    for (const auto& [shown, apart] : pixels)
        strongest = std::max(strongest, distance(shown, apart));
    long red = 0, green = 0, blue = 0, core = 0;
    for (const auto& [shown, apart] : pixels)
        if (distance(shown, apart) >= 0.75 * strongest) {
            ++core;
            red += shown.red();
            green += shown.green();
            blue += shown.blue();
        }
    if (core == 0)
        return {};
    return {int(pixels.size()), QColor(int(red / core), int(green / core), int(blue / core))};
}

// The ring round `card` as two captures of the page show it, one while the card has the keys and
// one once `next` has them: the pixels outside the card, and away from `next`, that the move
// changed.
Stroke ringRound(const LookButton& card, const QRect& page, const QImage& withKeys,
                 const QImage& without, const QRect& next) {
    const QRect inside = cardOnScreen(card);
    const QRect nearNext = next.adjusted(-8, -8, 8, 8);
    std::vector<std::pair<QColor, QColor>> changed;
    const QRect round = roundCard(card) & page;
    for (int y = round.top(); y <= round.bottom(); ++y)
        for (int x = round.left(); x <= round.right(); ++x) {
            const QPoint at(x, y);
            if (inside.contains(at) || nearNext.contains(at))
                continue;
            const QColor shown = withKeys.pixelColor(at - page.topLeft());
            const QColor before = without.pixelColor(at - page.topLeft());
            if (distance(shown, before) >= 60)
                changed.emplace_back(shown, before);
        }
    return strokeOf(changed);
}

// What is drawn along the inside of a card's edge in `shot` of the page, away from the window's
// `background` and from `next`, whose ring the shot shows: a chosen card's frame.
Stroke frameOf(const LookButton& card, const QRect& page, const QImage& shot,
               const QColor& background, const QRect& next) {
    const QRect edge = cardOnScreen(card) & page;
    const QRect within = cardOnScreen(card).adjusted(2, 2, -2, -2);
    const QRect nearNext = next.adjusted(-8, -8, 8, 8);
    std::vector<std::pair<QColor, QColor>> drawn;
    for (int y = edge.top(); y <= edge.bottom(); ++y)
        for (int x = edge.left(); x <= edge.right(); ++x) {
            const QPoint at(x, y);
            if (within.contains(at) || nearNext.contains(at))
                continue;
            const QColor shown = shot.pixelColor(at - page.topLeft());
            if (distance(shown, background) >= 60)
                drawn.emplace_back(shown, background);
        }
    return strokeOf(drawn);
}

// A person goes through the Customization pane with Tab alone. Every card the keys reach wears a
// ring outside it that the screen shows, and on a chosen card the ring looks unlike the chosen
// frame. Read from the root window, bare and under a compositing manager.
TEST_F(LookTabOnDesktop, TabShowsARingOnEveryCardUnlikeTheChosenFrame) {
    wordsAt(200000);
    prefs->setFaceShape(FaceShape::pill);
    prefs->setPillColor(PillColor::mint);
    prefs->setPillFinish(PillFinish::glass);
    ASSERT_TRUE(pointer.connected());
    for (bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with xcompmgr" : "without a compositing manager");
        QProcess compositor;
        if (composited) {
            ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
        }
        PillPane* pane = openLookTab({1000, 820});
        ASSERT_TRUE(pane) << "no Customization tab";
        const QColor background = settings->window()->palette().color(QPalette::Window);
        QScrollBar* scroll = pane->verticalScrollBar();
        const QRect page(pane->viewport()->mapToGlobal(QPoint()), pane->viewport()->size());
        const auto still = [&] {
            return ScreenCapture::stillImage(page, QRegion(QRect(QPoint(), page.size())));
        };
        // The page once the screen round each of `cards` looks other than in `before`: a ring
        // came or went there (or, as a card gets none, the time is up).
        const auto changedRound = [&](const QImage& before,
                                      const std::vector<const LookButton*>& cards) {
            QImage now;
            paceUntil(
                [&] {
                    now = ScreenCapture::screenImage(page);
                    return std::all_of(cards.begin(), cards.end(), [&](const LookButton* card) {
                        const QRect round = roundCard(*card).translated(-page.topLeft());
                        return ScreenCapture::alike(before, now, QRegion(round)) < 0.98;
                    });
                },
                3000);
            return now;
        };
        // The keys move on, and the page may scroll after them.
        const auto press = [&](bool back) {
            QWidget* from = QApplication::focusWidget();
            if (back)
                pointer.key(leftShift, true);
            pointer.tap(tabKey);
            if (back)
                pointer.key(leftShift, false);
            // The caller judges where the keys went.
            paceUntil([&] { return QApplication::focusWidget() != from; });
            standingStill([&] { return QPoint(1, scroll->value()); });
            return QApplication::focusWidget();
        };

        std::vector<const LookButton*> cards;
        for (LookButton* card : pane->widget()->findChildren<LookButton*>())
            if (card->isVisible() && card->isEnabled())
                cards.push_back(card);
        std::set<const QWidget*> reached;
        QStringList ringless;
        QStringList alike;
        int chosenSeen = 0;
        // The first visit's tip, which may have had the keys, is gone by now.
        QPointer<QWidget> keys = QApplication::focusWidget();
        QImage shot = still();
        for (int step = 0; step < 150; ++step) {
            auto* card = qobject_cast<LookButton*>(keys.data());
            const int scrolled = scroll->value();
            QWidget* next = press(false);
            if (!next || reached.count(next) || (reached.size() > 1 && !pane->isAncestorOf(next)))
                break;
            std::vector<const LookButton*> moved;
            for (QWidget* control : {static_cast<QWidget*>(card), next})
                if (auto* look = qobject_cast<LookButton*>(control))
                    moved.push_back(look);
            QImage after = scroll->value() == scrolled ? changedRound(shot, moved) : still();
            if (card) {
                QImage withKeys = shot;
                QImage without = after;
                if (scroll->value() != scrolled) {
                    // The page scrolled after the keys: the card is looked at again where it is
                    // now, with them.
                    const int now = scroll->value();
                    withKeys = press(true) == card && scroll->value() == now ? still() : QImage();
                    next = press(false);
                    after = still();
                }
                const QRect nextOnScreen(next->mapToGlobal(QPoint()), next->size());
                const Stroke ring = withKeys.isNull()
                                        ? Stroke{}
                                        : ringRound(*card, page, withKeys, without, nextOnScreen);
                const QString name = card->accessibleName();
                if (ring.pixels < 30)
                    ringless << name;
                if (card->selected() && ring.pixels >= 30) {
                    ++chosenSeen;
                    const Stroke frame = frameOf(*card, page, without, background, nextOnScreen);
                    if (frame.pixels == 0 || distance(frame.colour, ring.colour) < 80)
                        alike << QString("%1 (frame %2, ring %3)")
                                     .arg(name, frame.colour.name(), ring.colour.name());
                    withKeys
                        .copy(QRect(roundCard(*card).topLeft() - page.topLeft(),
                                    roundCard(*card).size()))
                        .save(artifactPath(QString("look-ring-%1%2.png")
                                               .arg(name.toLower().replace(' ', '-'),
                                                    composited ? "-composited" : "")));
                }
            }
            if (pane->isAncestorOf(next))
                reached.insert(next);
            keys = next;
            shot = after;
        }
        QStringList missed;
        for (const LookButton* card : cards)
            if (!reached.count(card))
                missed << card->accessibleName();
        EXPECT_EQ(missed, QStringList()) << "cards Tab never reached";
        EXPECT_EQ(ringless, QStringList()) << "cards the keys reached with no ring on screen";
        EXPECT_GE(chosenSeen, 5) << "chosen cards judged";
        EXPECT_EQ(alike, QStringList()) << "rings that look like the chosen frame";
        settings.reset();
        if (composited) {
            compositor.terminate();
            compositor.waitForFinished(3000);
        }
    }
}

class LookTabLowRowsOnDesktop : public LookTabOnDesktop,
                                public ::testing::WithParamInterface<std::tuple<bool, QSize>> {
protected:
    void TearDown() override {
        settings.reset();
        if (compositor.state() != QProcess::NotRunning) {
            compositor.kill();
            compositor.waitForFinished(3000);
        }
        LookTabOnDesktop::TearDown();
    }
    static bool composited() { return std::get<0>(GetParam()); }
    QProcess compositor;
};

TEST_P(LookTabLowRowsOnDesktop, PointingAtASizeTriesItOnAStageStillInSight) {
    wordsAt(200000);
    ASSERT_TRUE(pointer.connected());
    if (composited()) {
        ASSERT_FALSE(ScreenCapture::compositing()) << "the test desktop composites already";
        ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
    }
    const QSize size = std::get<1>(GetParam());
    PillPane* pane = openLookTab(size);
    ASSERT_TRUE(pane) << "no Customization tab";
    SizeChoice* large = pane->widget()->findChildren<SizeChoice*>().value(2);
    ASSERT_TRUE(large);
    const auto onPage = [&] {
        const QRect page(pane->viewport()->mapToGlobal(QPoint(0, 0)), pane->viewport()->size());
        return page.contains(QRect(large->mapToGlobal(QPoint(0, 0)), large->geometry().size()));
    };
    // The wheel turns with the pointer on the stage, which stays put while the rows move.
    const QPoint overStage = centreOf(pane->stage());
    for (int turn = 0; turn < 20 && !onPage(); ++turn) {
        const int was = pane->verticalScrollBar()->value();
        pointer.scroll(overStage.x(), overStage.y(), 3);
        // The next turn of the wheel once the pane has moved under this one.
        paceUntil([&] { return pane->verticalScrollBar()->value() != was; });
    }
    ASSERT_TRUE(onPage()) << "the sizes never scrolled into view";
    ASSERT_GT(pane->verticalScrollBar()->value(), 0);

    PillStage* stage = pane->stage();
    const QRect stageOnScreen(stage->mapToGlobal(QPoint(0, 0)), stage->size());
    const QRect paneOnScreen(pane->mapToGlobal(QPoint(0, 0)), pane->size());
    ASSERT_TRUE(paneOnScreen.contains(stageOnScreen)) << "the stage scrolled out of the tab";
    const QImage before = ScreenCapture::screenImage(stageOnScreen);
    const QPoint at = centreOf(large);
    pointer.move(at.x(), at.y());
    ASSERT_TRUE(waitUntil([&] { return pane->badgeText().startsWith("Trying on"); }))
        << pane->badgeText().toStdString();
    const QRect badge = QRect(0, 0, 190, 34).intersected(QRect(QPoint(), stageOnScreen.size()));
    QImage after;
    EXPECT_TRUE(waitUntil([&] {
        after = ScreenCapture::screenImage(stageOnScreen);
        return ScreenCapture::alike(before, after, QRegion(badge)) < 0.97;
    })) << "the badge never showed on the stage on screen";
    const QString name = QString("%1-%2x%3")
                             .arg(composited() ? "composited" : "bare")
                             .arg(size.width())
                             .arg(size.height());
    before.save(artifactPath("look-low-row-before-" + name + ".png"));
    after.save(artifactPath("look-low-row-after-" + name + ".png"));
    ScreenCapture::screenImage(paneOnScreen)
        .save(artifactPath("look-low-row-tab-" + name + ".png"));
    ASSERT_EQ(after.size(), stageOnScreen.size());

    // The stage's dark backdrop shows in its corner, and its badge now names the size.
    const QRgb corner = after.pixel(6, after.height() - 6);
    EXPECT_TRUE(qRed(corner) < 80 && qBlue(corner) < 110 && qBlue(corner) > qRed(corner))
        << "no stage on screen: " << std::hex << corner;
    EXPECT_LT(ScreenCapture::alike(before, after, QRegion(badge)), 0.97)
        << "the stage on screen did not change";
}

INSTANTIATE_TEST_SUITE_P(
    BareAndComposited, LookTabLowRowsOnDesktop,
    ::testing::Combine(::testing::Bool(), ::testing::Values(SettingsWindowController::contentSize,
                                                            SettingsWindowController::minimumSize)),
    [](const auto& info) {
        const QSize size = std::get<1>(info.param);
        return std::string(std::get<0>(info.param) ? "Composited" : "Bare") +
               std::to_string(size.width()) + "x" + std::to_string(size.height());
    });

} // namespace
