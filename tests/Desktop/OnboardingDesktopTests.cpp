#include "AccessibleTree.h"
#include "DesktopSupport.h"
#include "Onboarding/OnboardingView.h"
#include "Onboarding/TryItStep.h"
#include "Platform/Accessibility.h"
#include "Platform/KeyCodes.h"
#include "RunningApp.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"
#include "ScreenCapture.h"
#include "XTestClient.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace Platform;
using namespace DesktopSupport;
using AccessibleTree::named;
using AccessibleTree::Shown;
using AccessibleTree::usable;

const QString sentence = "Please call me when you get home.";
const QString heard = "call me when you get";
const QString windowTitle = "Set Up Tavrin";

bool ready() {
    return onTestDesktop() && !qEnvironmentVariableIsEmpty("TAVRIN_EXE");
}

// The first of the buttons that lead on which the page shows.
std::optional<Shown> wayOn(const std::vector<Shown>& shown) {
    for (const QString name : {"Get Started", "Continue", "Next", "Done"})
        if (auto found = usable(shown, name))
            return found;
    return std::nullopt;
}

class OnboardingOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ready())
            GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
        clip = work.filePath("sentence.wav");
        ASSERT_EQ(QProcess::execute("flite", {"-t", sentence, "-o", clip}), 0);
        ASSERT_TRUE(keyboard.connected());
    }
    std::vector<Shown> shownBy(const RunningApp& app) const {
        return AccessibleTree::showing(app.pid());
    }

    void keepScreenshot(const QRect& frame, int page, const QString& label) const {
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
            0, frame.x(), frame.y(), frame.width(), frame.height());
        shot.save(artifactPath(QString("onboarding-%1-%2.png")
                                   .arg(page, 2, 10, QChar('0'))
                                   .arg(QString(label).replace(' ', '-').toLower())));
    }

    // Waits until the try-it page's practice box holds what was heard and the page says it
    // worked; `box` keeps the box as it was last seen.
    bool practiceBoxWorked(const RunningApp& tavrin, std::optional<Shown>& box) const {
        return waitUntil(
            [&] {
                const auto now = shownBy(tavrin);
                box = named(now, "Practice box");
                return box && box->text.contains(heard, Qt::CaseInsensitive) &&
                       named(now, "It works!");
            },
            40000);
    }

    // Waits until the control clicked to move on is gone, left with its page or stands
    // elsewhere: the page changed.
    bool movedOn(const RunningApp& tavrin, const Shown& action) const {
        return waitUntil(
            [&] {
                const auto still = usable(shownBy(tavrin), action.name);
                return !still || still->frame != action.frame;
            },
            10000);
    }

    // Walks set-up with its own buttons, pressing nothing a page does not ask for, until the
    // try-it page shows its practice box.
    bool walkToPracticeBox(const RunningApp& tavrin) { return walkUntil(tavrin, "Practice box"); }

    // As walkToPracticeBox, until the page shows an item called `arrived`.
    bool walkUntil(const RunningApp& tavrin, const QString& arrived) {
        for (int page = 0; page < 16; ++page) {
            std::vector<Shown> shown;
            if (!waitUntil(
                    [&] {
                        shown = shownBy(tavrin);
                        return named(shown, arrived) || wayOn(shown);
                    },
                    150000))
                return false;
            if (named(shown, arrived))
                return true;
            // The slide ends before the click.
            const auto action = atRest([&] { return wayOn(shownBy(tavrin)); });
            if (!action)
                continue;
            click(*action);
            if (!movedOn(tavrin, *action))
                return false;
        }
        return false;
    }

    void click(const Shown& item) {
        const QPoint centre = item.frame.center();
        keyboard.click(centre.x(), centre.y());
    }

    QTemporaryDir work;
    QString clip;
    XTestClient keyboard;
};

// The set-up window of `app` as the X server has it, with the frame the window manager draws
// round it; empty until it shows.
QRect setUpFrame(const RunningApp& app) {
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(app.pid()),
                             "--name", "^" + windowTitle + "$"});
    if (!search.waitForFinished(5000))
        return {};
    // The largest of the windows so named: Qt names a small leader window after it too.
    unsigned long window = 0;
    QRect frame;
    for (const QString& line :
         QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QRect seen = ScreenCapture::frameOf(line.toULong());
        if (seen.width() * seen.height() > frame.width() * frame.height()) {
            window = line.toULong();
            frame = seen;
        }
    }
    if (!window)
        return {};
    QProcess extents;
    extents.start("xprop", {"-id", QString::number(window), "_NET_FRAME_EXTENTS"});
    extents.waitForFinished(5000);
    const QStringList sides =
        QString::fromUtf8(extents.readAllStandardOutput()).section('=', 1).split(',');
    if (sides.size() == 4)
        frame.adjust(-sides[0].trimmed().toInt(), -sides[2].trimmed().toInt(),
                     sides[1].trimmed().toInt(), sides[3].trimmed().toInt());
    return frame;
}

// The controls a page offers, each lying wholly inside the window as the bus places them, or
// each one that lies outside, named with where it is.
QStringList outsideTheWindow(const std::vector<Shown>& shown) {
    const auto window = named(shown, windowTitle);
    if (!window)
        return {"no window"};
    QStringList outside;
    for (const Shown& item : shown)
        if ((item.role == "push button" || item.role == "radio button") && item.enabled &&
            !item.frame.isEmpty() && !window->frame.contains(item.frame))
            outside << QString("%1 at %2..%3 of %4..%5")
                           .arg(item.name)
                           .arg(item.frame.top())
                           .arg(item.frame.bottom())
                           .arg(window->frame.top())
                           .arg(window->frame.bottom());
    return outside;
}

// At twice the scale on this 1440 x 900 screen, a first start opens set-up whole on it, its title
// bar, the dots and the footer with it; the page, taller than the window, scrolls to show Get
// Started whole, which has the keys, and the next page comes with its choices, Continue and Back
// in sight.
TEST_F(OnboardingOnDesktop, UnderTheDesktopsScaleSetUpOpensWholeOnTheScreen) {
    switchOnAssistiveTechnologies();
    RunningApp tavrin(RunningApp::Settings::none);
    tavrin.setEnvironment("QT_SCALE_FACTOR", "2");
    ASSERT_TRUE(tavrin.start());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect frame;
    const auto placed = settled<QRect>(
        [&]() -> std::optional<QRect> {
            // The set-up window, not a small one of the app's found before it shows.
            frame = setUpFrame(tavrin);
            return frame.width() < 300 ? std::nullopt : std::optional(frame);
        },
        [](const QRect& a, const QRect& b) { return a == b; }, 30000);
    ASSERT_TRUE(placed) << "no set-up window came to rest" << tavrin.story();
    QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath("setup-scale-2.png"));
    EXPECT_GT(placed->width(), 2 * OnboardingView::width - 20) << "not at twice the scale";
    EXPECT_TRUE(screen.contains(*placed))
        << "the window is " << placed->width() << "x" << placed->height() << " at " << placed->x()
        << "," << placed->y() << " on a screen " << screen.width() << "x" << screen.height();

    // The bus places the controls in the window's own points, as it does the window.
    const auto start = atRest([&] { return usable(shownBy(tavrin), "Get Started"); });
    ASSERT_TRUE(start) << tavrin.story();
    EXPECT_TRUE(start->focused) << "Get Started has not the keys";
    EXPECT_TRUE(waitUntil([&] { return outsideTheWindow(shownBy(tavrin)).isEmpty(); }))
        << outsideTheWindow(shownBy(tavrin)).join(" | ").toStdString();
    keyboard.tap(65); // Space, on Get Started
    ASSERT_TRUE(movedOn(tavrin, *start)) << "Get Started led nowhere";
    ASSERT_TRUE(atRest([&] { return wayOn(shownBy(tavrin)); })) << tavrin.story();
    EXPECT_TRUE(waitUntil([&] {
        const auto shown = shownBy(tavrin);
        return usable(shown, "Back") && outsideTheWindow(shown).isEmpty();
    })) << outsideTheWindow(shownBy(tavrin)).join(" | ").toStdString();
    QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath("setup-scale-2-page-2.png"));
}

// Under qt6ct's darker colour scheme and a 16-point desktop font, set-up's words grow with the
// font, and the practice box, white whatever the palette, shows the words typed into it in ink.
TEST_F(OnboardingOnDesktop, UnderTheDesktopsDarkLookThePracticeBoxShowsItsWords) {
    switchOnAssistiveTechnologies();
    RunningApp tavrin(RunningApp::Settings::none);
    ASSERT_TRUE(tavrin.useDarkLook(16)) << "qt6ct is not installed (scripts/setup installs it)";
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(walkToPracticeBox(tavrin))
        << "set-up never showed its practice box" << tavrin.story();
    const auto title = named(shownBy(tavrin), "Try it");
    ASSERT_TRUE(title);
    EXPECT_GE(title->frame.height(), 40) << "the title keeps its size under a 16-point font";
    auto box = atRest([&] { return named(shownBy(tavrin), "Practice box"); });
    ASSERT_TRUE(box);
    click(*box);
    // "hi hi", by keycode.
    for (const unsigned key : {43u, 31u, 65u, 43u, 31u})
        keyboard.tap(key);
    ASSERT_TRUE(waitUntil([&] {
        box = named(shownBy(tavrin), "Practice box");
        return box && box->text == "hi hi";
    })) << "the typing never reached the box";
    // Inside the box's white, away from its frame: the words' ink.
    const QRect inside = box->frame.adjusted(6, 6, -6, -6);
    int ink = 0;
    QImage shot;
    EXPECT_TRUE(waitUntil([&] {
        shot = ScreenCapture::screenImage(inside);
        ink = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ink += qGray(shot.pixel(x, y)) < 100;
        return ink > 40;
    })) << ink
        << " pixels of ink in the practice box";
    QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath("setup-dark-look.png"));
}

// The first run of rows in `tile` that carry ink, pixels far from the tile's white: its first
// line of words, measured from the top of its tallest letter to the foot of its lowest.
int firstLineHeight(const QImage& tile) {
    const auto inked = [&](int y) {
        for (int x = tile.width() / 8; x < tile.width() * 7 / 8; ++x)
            if (qGray(tile.pixel(x, y)) < 160)
                return true;
        return false;
    };
    int top = -1;
    for (int y = 8; y < tile.height() - 8; ++y) {
        if (top < 0 && inked(y))
            top = y;
        if (top >= 0 && !inked(y) && !inked(y + 1) && !inked(y + 2))
            return y - top;
    }
    return 0;
}

// Under qt6ct's darker colours and a 16-point desktop font, the talk-key tiles grow with their
// words: each tile's name and line stand clear of its edges and of the ring that shows the keys,
// and every name shows at the one size, "Key combination" too.
TEST_F(OnboardingOnDesktop, UnderTheDesktopsLargeFontTheTalkKeyTilesShowTheirWordsWhole) {
    switchOnAssistiveTechnologies();
    RunningApp tavrin(RunningApp::Settings::none);
    ASSERT_TRUE(tavrin.useDarkLook(16)) << "qt6ct is not installed (scripts/setup installs it)";
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(walkUntil(tavrin, "Pick your talk key")) << "no talk-key page" << tavrin.story();
    ASSERT_TRUE(atRest([&] { return named(shownBy(tavrin), "Key combination", "radio button"); }));
    std::map<QString, int> nameHeights;
    for (const QString name : {"Right Ctrl", "Right Alt", "Right Super", "Key combination"}) {
        SCOPED_TRACE(name.toStdString());
        const auto tile = named(shownBy(tavrin), name, "radio button");
        ASSERT_TRUE(tile);
        const QImage shot = ScreenCapture::screenImage(tile->frame);
        shot.save(artifactPath("setup-16pt-tile-" + QString(name).replace(' ', '-') + ".png"));
        // Between the border with the ring inside it and the words: the tile's white alone.
        QStringList inked;
        for (int y = 14; y < shot.height() - 14; ++y)
            for (const int x : {9, 10, 11, shot.width() - 12, shot.width() - 11, shot.width() - 10})
                if (qGray(shot.pixel(x, y)) < 200)
                    inked << QString("%1,%2").arg(x).arg(y);
        EXPECT_TRUE(inked.isEmpty())
            << "words reach the edge at " << inked.mid(0, 6).join(" ").toStdString();
        nameHeights[name] = firstLineHeight(shot);
    }
    const auto [lowest, highest] =
        std::minmax_element(nameHeights.begin(), nameHeights.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_LE(highest->second - lowest->second, 1)
        << lowest->first.toStdString() << "'s name is " << lowest->second << " high, "
        << highest->first.toStdString() << "'s " << highest->second;
    QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath("setup-16pt-key-page.png"));
}

// A first start walks the newcomer through set-up with the real buttons: the key page's Right
// Ctrl, a dictation on the try-it page that lands in the practice box without a click, and Done,
// which leaves set-up done and the chosen key in the settings file.
TEST_F(OnboardingOnDesktop, ANewcomerWalksThroughSetUpAndDictatesOnTheTryItPage) {
    switchOnAssistiveTechnologies();
    RunningApp tavrin(RunningApp::Settings::none);
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return named(shownBy(tavrin), windowTitle).has_value(); }, 30000))
        << "a first start opened no set-up window" << tavrin.story();

    bool pickedKey = false;
    bool tipKept = false;
    bool dictated = false;
    bool finished = false;
    for (int page = 0; page < 16 && !finished; ++page) {
        // The loading page offers nothing to press until the recogniser is ready; the try-it
        // page offers only Skip until a dictation worked.
        const auto offers = [&](const std::vector<Shown>& shown) {
            return wayOn(shown) || (!dictated && named(shown, "Practice box"));
        };
        // On the loading page the tips turn while the recogniser gets ready: the second one,
        // slid into place, is kept as a picture.
        const auto waitingOnTips = [&](const std::vector<Shown>& shown) {
            if (tipKept || !named(shown, "Hands-free") ||
                !atRest([&] { return named(shownBy(tavrin), "Hands-free"); }))
                return;
            if (const auto frame = named(shownBy(tavrin), windowTitle)) {
                const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
                    0, frame->frame.x(), frame->frame.y(), frame->frame.width(),
                    frame->frame.height());
                tipKept = shot.save(artifactPath("setup-loading-tip.png"));
            }
        };
        if (!waitUntil(
                [&] {
                    const auto shown = shownBy(tavrin);
                    waitingOnTips(shown);
                    return offers(shown);
                },
                150000)) {
            if (const auto stuck = named(shownBy(tavrin), windowTitle))
                keepScreenshot(stuck->frame, page, "stuck");
            FAIL() << "page " << page << " offered no way on" << tavrin.story();
        }
        // The slide ends before the picture and the click; a page still moving is looked at
        // again.
        if (!atRest([&] {
                const auto now = shownBy(tavrin);
                return wayOn(now) ? wayOn(now) : named(now, "Practice box");
            }))
            continue;
        const std::vector<Shown> shown = shownBy(tavrin);
        std::optional<Shown> action = wayOn(shown);
        // A page redrawn during the slide (the try-it page once the recogniser is warm) is
        // looked at again.
        if (!offers(shown))
            continue;
        const auto frame = named(shown, windowTitle);
        ASSERT_TRUE(frame);
        keepScreenshot(frame->frame, page, action ? action->name : QString("try it"));

        if (const auto tile = named(shown, "Right Ctrl"); tile && !pickedKey) {
            click(*tile);
            ASSERT_TRUE(waitUntil([&] {
                const auto now = named(shownBy(tavrin), "Right Ctrl");
                return now && now->checked;
            })) << "a click on Right Ctrl never showed it picked"
                << tavrin.story();
            pickedKey = true;
        }
        if (const auto box = named(shown, "Practice box"); box && !dictated) {
            // As the page asks, the newcomer holds the key and talks, without a click: the box
            // has the keys already.
            ASSERT_TRUE(dictate(tavrin, keyboard, clip))
                << "the talk key started nothing" << tavrin.story();
            std::optional<Shown> filled;
            EXPECT_TRUE(practiceBoxWorked(tavrin, filled))
                << "practice box: " << (filled ? filled->text.toStdString() : "gone")
                << tavrin.story();
            dictated = true;
            action = atRest([&] { return named(shownBy(tavrin), "Continue"); });
            keepScreenshot(frame->frame, page, "it works");
            ASSERT_TRUE(action) << "the try-it page offers no Continue once it worked";
        }
        ASSERT_TRUE(action) << "page " << page << " offered no way on" << tavrin.story();
        finished = action->name == "Done";
        click(*action);
        if (!finished) {
            ASSERT_TRUE(movedOn(tavrin, *action)) << action->name.toStdString() << " moved nowhere";
        }
    }
    ASSERT_TRUE(finished) << "set-up never reached Done" << tavrin.story();
    EXPECT_TRUE(pickedKey) << "no key page";
    EXPECT_TRUE(tipKept) << "no second tip on the loading page";
    EXPECT_TRUE(dictated) << "no try-it page";
    EXPECT_TRUE(waitUntil([&] { return !named(shownBy(tavrin), windowTitle); }))
        << "Done left the window open";
    EXPECT_TRUE(waitUntil([&] { return tavrin.storedSettings()["hasOnboarded"].toBool(); }))
        << "Done never stored set-up as done" << tavrin.story();
    const QJsonObject key = tavrin.storedHotkey();
    EXPECT_EQ(key["kind"].toString(), "modifier");
    EXPECT_EQ(key["keyCode"].toInt(), Platform::KeyCode::rightControl) << "right Control";
}

// The lines of the set-up window that hold `words`, in its items' names and texts.
QStringList linesWith(const std::vector<Shown>& shown, const QString& words) {
    QStringList found;
    for (const Shown& item : shown)
        for (const QString& line : {item.name, item.text})
            if (line.contains(words, Qt::CaseInsensitive))
                found << line;
    return found;
}

// The loading page's first tip invites a try, and the newcomer holds Right Ctrl and talks there,
// pressing nothing the pages do not ask for. When the try-it page comes, the words are in its box
// once, the page says it works, and no line calls the try a failure, also once the check after a
// try has had its time. With and without a compositing manager.
TEST_F(OnboardingOnDesktop,
       DictatesOnTheLoadingPageAndFindsTheWordsInTheTryItBoxWithNoFailureLine) {
    switchOnAssistiveTechnologies();
    const QString firstTip = "Hold Right Ctrl and talk. Let go and Tavrin types it.";
    const QStringList failures{"That didn't work yet", "Click inside the box",
                               "Tavrin didn't catch that", "Your words were copied"};
    for (bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with xcompmgr" : "without a compositing manager");
        QProcess compositor;
        if (composited) {
            ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
        }
        RunningApp tavrin(RunningApp::Settings::none);
        ASSERT_TRUE(tavrin.start());
        ASSERT_TRUE(
            waitUntil([&] { return named(shownBy(tavrin), windowTitle).has_value(); }, 30000))
            << "a first start opened no set-up window" << tavrin.story();

        const auto onLoadingPage = [&](const std::vector<Shown>& shown) {
            return named(shown, firstTip).has_value();
        };
        bool loading = false;
        for (int page = 0; page < 12 && !loading; ++page) {
            std::vector<Shown> shown;
            ASSERT_TRUE(waitUntil(
                [&] {
                    shown = shownBy(tavrin);
                    return onLoadingPage(shown) || wayOn(shown);
                },
                60000))
                << "page " << page << " offered no way on" << tavrin.story();
            if (!onLoadingPage(shown)) {
                // The slide ends before the click; a page still moving is looked at again.
                if (!atRest([&] {
                        shown = shownBy(tavrin);
                        return onLoadingPage(shown) ? named(shown, firstTip) : wayOn(shown);
                    }))
                    continue;
            }
            loading = onLoadingPage(shown);
            const auto action = wayOn(shown);
            if (loading || !action)
                continue;
            click(*action);
            ASSERT_TRUE(movedOn(tavrin, *action)) << action->name.toStdString() << " moved nowhere";
        }
        ASSERT_TRUE(loading) << "set-up showed no loading page with its first tip"
                             << tavrin.story();

        ASSERT_TRUE(dictate(tavrin, keyboard, clip))
            << "the talk key started nothing" << tavrin.story();
        std::optional<Shown> box;
        EXPECT_TRUE(practiceBoxWorked(tavrin, box))
            << "practice box: " << (box ? box->text.toStdString() : "not shown") << tavrin.story();
        // The page's own check after a try runs this long after the dictation ends: a failure
        // line it wrongly brings would show by then.
        pause(int(TryItStep::checkDelay * 1000) + 800);
        const auto shown = shownBy(tavrin);
        QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath(
            QString("setup-first-try-from-loading%1.png").arg(composited ? "-composited" : "")));
        box = named(shown, "Practice box");
        ASSERT_TRUE(box) << tavrin.story();
        EXPECT_EQ(box->text.count(heard, Qt::CaseInsensitive), 1)
            << "practice box: " << box->text.toStdString();
        EXPECT_TRUE(named(shown, "It works!"));
        EXPECT_TRUE(named(shown, "Continue"));
        for (const QString& failure : failures)
            EXPECT_EQ(linesWith(shown, failure), QStringList()) << failure.toStdString();
        EXPECT_TRUE(tavrin.logHas("paste sent")) << tavrin.story();
        if (composited) {
            compositor.terminate();
            compositor.waitForFinished(3000);
        }
    }
}

// The place and size of the visible window of `pid` called `title`, as the X server has them.
QRect placeOnScreen(pid_t pid, const QString& title) {
    QProcess xdotool;
    xdotool.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name",
                              title, "getwindowgeometry", "--shell"});
    if (!xdotool.waitForFinished(5000))
        return {};
    QMap<QString, int> values;
    for (const QString& line : QString::fromUtf8(xdotool.readAllStandardOutput()).split('\n'))
        if (const auto parts = line.split('='); parts.size() == 2)
            values[parts[0]] = parts[1].toInt();
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"),
                 values.value("HEIGHT"));
}

// A click on the window's background, its press and release arriving together as a touchpad's
// tap sends them, leaves the window where it is while the pointer goes on its way; a drag moves
// it.
TEST_F(OnboardingOnDesktop, AClickOnTheBackgroundLeavesTheWindowWhereItIsAndADragMovesIt) {
    switchOnAssistiveTechnologies();
    RunningApp tavrin(RunningApp::Settings::none);
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return named(shownBy(tavrin), windowTitle).has_value(); }, 30000))
        << "a first start opened no set-up window" << tavrin.story();
    // Where the X server has the window: the accessibility bus hears of a move the window
    // manager makes only once it has ended.
    const auto frame = [&] {
        return placeOnScreen(tavrin.pid(), windowTitle);
    };
    // The window manager has placed it: the same place in two looks in a row.
    QRect before;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QRect now = frame();
            const bool placed = !now.isEmpty() && now == before;
            before = now;
            return placed;
        },
        10000))
        << "the window manager never placed the set-up window";
    const QPoint background = before.topLeft() + QPoint(20, 300);
    // The pointer comes to the background, then a tap, and it goes on its way, each at a
    // person's pace: a window stuck to the pointer after the tap follows the moves meanwhile.
    keyboard.move(background.x(), background.y());
    pause(300);
    keyboard.click(background.x(), background.y());
    pause(300);
    for (const QPoint away : {QPoint(150, 80), QPoint(250, 120)}) {
        keyboard.move(background.x() + away.x(), background.y() + away.y());
        pause(300);
    }
    const QRect afterClick = frame();
    EXPECT_EQ(afterClick, before) << "the window followed the pointer after a click, from "
                                  << before.x() << "," << before.y() << " to " << afterClick.x()
                                  << "," << afterClick.y();

    // A drag at a person's pace.
    keyboard.move(background.x(), background.y());
    pause(200);
    keyboard.button(true);
    for (int step = 1; step <= 10; ++step) {
        keyboard.move(background.x() + 10 * step, background.y() + 5 * step);
        pause(50);
    }
    keyboard.button(false);
    EXPECT_TRUE(waitUntil([&] {
        const QRect after = frame();
        return after.x() - before.x() > 40 && after.y() - before.y() > 20;
    })) << "a drag left the window at "
        << frame().x() << "," << frame().y() << " from " << before.x() << "," << before.y();
}

// Set-up done but no key ever chosen: right Control dictates into an editor, and the answer is
// the app's own default, never written into the settings file.
TEST_F(OnboardingOnDesktop, WithNoStoredKeyRightControlDictatesAndNothingIsWritten) {
    // The editor's text is read through the platform's own accessibility reader.
    Runtime::setBackend(Runtime::Backend::linux);
    Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
    RunningApp tavrin(RunningApp::Settings::setUpDoneOnly);
    ASSERT_TRUE(tavrin.start());
    // Without the network the offline recogniser is installed in its place.
    ASSERT_TRUE(waitUntil(
        [&] {
            return tavrin.logHas("model: downloaded") ||
                   tavrin.logHas("model: offline model installed");
        },
        60000))
        << tavrin.story();
    QProcess editor;
    const pid_t editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
    ASSERT_NE(editorPid, 0) << "mousepad never came to the front";
    ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
    EXPECT_TRUE(waitUntil(
        [&] { return windowFieldText(editorPid).contains(heard, Qt::CaseInsensitive); }, 40000))
        << windowFieldText(editorPid).toStdString() << tavrin.story();
    const QJsonObject settings = tavrin.storedSettings();
    EXPECT_TRUE(settings["hasOnboarded"].toBool());
    EXPECT_FALSE(settings.contains("hotkey"));
    editor.kill();
    editor.waitForFinished(3000);
    Runtime::setScheduler(nullptr);
    Runtime::setBackend(Runtime::Backend::sim);
}

// Two dictations into the practice box read as two sentences: the second follows the first after
// a space, as it does in any other application, bare and under a compositing manager.
TEST_F(OnboardingOnDesktop, ASecondDictationInThePracticeBoxFollowsTheFirstAfterASpace) {
    switchOnAssistiveTechnologies();
    const QString second = work.filePath("second.wav");
    ASSERT_EQ(QProcess::execute(
                  "flite", {"-t", "I will see you at the station tomorrow morning.", "-o", second}),
              0);
    for (bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with xcompmgr" : "without a compositing manager");
        QProcess compositor;
        if (composited) {
            ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
        }
        RunningApp tavrin(RunningApp::Settings::none);
        ASSERT_TRUE(tavrin.start());
        ASSERT_TRUE(walkToPracticeBox(tavrin)) << "set-up showed no practice box" << tavrin.story();
        ASSERT_TRUE(waitUntil([&] {
            const auto box = named(shownBy(tavrin), "Practice box");
            return box && box->focused;
        })) << "the practice box never had the keys"
            << tavrin.story();

        ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
        std::optional<Shown> box;
        ASSERT_TRUE(practiceBoxWorked(tavrin, box))
            << "practice box: " << (box ? box->text.toStdString() : "not shown") << tavrin.story();
        const QString first = box->text;
        ASSERT_TRUE(dictate(tavrin, keyboard, second)) << tavrin.story();
        EXPECT_TRUE(waitUntil(
            [&] {
                box = named(shownBy(tavrin), "Practice box");
                return tavrin.logCount("paste sent") >= 2 && box && box->text.size() > first.size();
            },
            40000))
            << "practice box: " << (box ? box->text.toStdString() : "gone") << tavrin.story();
        EXPECT_TRUE(atRest([&] { return named(shownBy(tavrin), "Practice box"); }))
            << "the practice box never came to rest";
        if (const auto frame = named(shownBy(tavrin), windowTitle))
            ScreenCapture::screenImage(frame->frame)
                .save(artifactPath(
                    QString("setup-two-dictations%1.png").arg(composited ? "-composited" : "")));
        box = named(shownBy(tavrin), "Practice box");
        ASSERT_TRUE(box) << tavrin.story();
        const QString both = box->text;
        EXPECT_TRUE(both.startsWith(first + " ") && both.size() > first.size() + 1 &&
                    !both.at(first.size() + 1).isSpace())
            << "first: \"" << first.toStdString() << "\", both: \"" << both.toStdString() << "\"";
        if (composited) {
            compositor.terminate();
            compositor.waitForFinished(3000);
        }
    }
}

// X keycodes of the test desktop's keyboard.
constexpr unsigned tabKey = 23;
constexpr unsigned spaceKey = 65;

// The controls of a page, buttons and the choices of one among several, as the accessibility bus
// places them.
std::vector<Shown> controlsOf(const std::vector<Shown>& shown) {
    std::vector<Shown> found;
    for (const Shown& item : shown)
        if ((item.role == "push button" || item.role == "radio button") && !item.name.isEmpty())
            found.push_back(item);
    return found;
}

// The control with the keys.
std::optional<Shown> focusedIn(const std::vector<Shown>& controls) {
    for (const Shown& control : controls)
        if (control.focused)
            return control;
    return std::nullopt;
}

// Whether the screen around `control` looks different in the two captures of `window`.
bool changedAround(const QImage& before, const QImage& after, const QRect& window,
                   const Shown& control) {
    const QRect around = control.frame.adjusted(-2, -2, 2, 2).translated(-window.topLeft());
    return ScreenCapture::alike(before, after, QRegion(around)) < 0.995;
}

// The window shows where the keyboard is: it opens with the ring on Get Started, before any key,
// a click on its background takes the ring away and Tab brings it back; Space on it leads on, and
// on the talk-key page each Tab moves the ring from one control to the next, with no stop that
// shows nothing, until every control has worn it. Read from the screen, bare and under a
// compositing manager.
TEST_F(OnboardingOnDesktop, TabShowsWhereTheKeyboardIsOnEveryControl) {
    switchOnAssistiveTechnologies();
    for (bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with xcompmgr" : "without a compositing manager");
        QProcess compositor;
        if (composited) {
            ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
        }
        RunningApp tavrin(RunningApp::Settings::none);
        ASSERT_TRUE(tavrin.start());
        std::optional<Shown> start;
        ASSERT_TRUE(waitUntil(
            [&] { return (start = named(shownBy(tavrin), "Get Started")).has_value(); }, 30000))
            << tavrin.story();
        // Placed and drawn.
        const auto placed = atRest([&] { return named(shownBy(tavrin), windowTitle); });
        ASSERT_TRUE(placed) << tavrin.story();
        const QRect window = placed->frame;
        const QRegion aroundStart(
            start->frame.adjusted(-2, -2, 2, 2).translated(-window.topLeft()));
        const QImage opened = ScreenCapture::stillImage(window, aroundStart);
        ASSERT_FALSE(opened.isNull()) << "the window never came to rest on the screen";
        opened.save(artifactPath(
            QString("setup-focus-welcome%1.png").arg(composited ? "-composited" : "")));
        const QPoint background = window.topLeft() + QPoint(20, 300);
        keyboard.click(background.x(), background.y());
        QImage clicked;
        EXPECT_TRUE(waitUntil([&] {
            clicked = ScreenCapture::screenImage(window);
            return changedAround(opened, clicked, window, *start);
        })) << "Get Started wore no ring when the window opened";
        keyboard.tap(tabKey);
        EXPECT_TRUE(waitUntil([&] {
            return ScreenCapture::alike(opened, ScreenCapture::screenImage(window), aroundStart) >
                   0.995;
        })) << "Tab did not bring the ring back to Get Started";

        keyboard.tap(spaceKey);
        std::vector<Shown> shown;
        ASSERT_TRUE(waitUntil(
            [&] {
                shown = shownBy(tavrin);
                return named(shown, "Pick your talk key").has_value();
            },
            10000))
            << "Space on Get Started led to no talk-key page" << tavrin.story();
        // The slide has ended.
        ASSERT_TRUE(atRest([&] { return named(shownBy(tavrin), "Pick your talk key"); }))
            << "the talk-key page never came to rest";
        shown = shownBy(tavrin);
        const std::vector<Shown> controls = controlsOf(shown);
        ASSERT_GE(controls.size(), 3u);
        QRegion around;
        for (const Shown& control : controls)
            around += control.frame.adjusted(-2, -2, 2, 2).translated(-window.topLeft());
        std::map<QString, int> wore;
        QImage before = ScreenCapture::stillImage(window, around);
        ASSERT_FALSE(before.isNull()) << "the talk-key page never came to rest on the screen";
        for (std::size_t press = 0; press < controls.size() + 1; ++press) {
            // The keys move on, then the screen shows where they went.
            const auto from = focusedIn(controlsOf(shownBy(tavrin)));
            keyboard.tap(tabKey);
            paceUntil([&] {
                const auto to = focusedIn(controlsOf(shownBy(tavrin)));
                return to && (!from || to->name != from->name);
            });
            const QImage after = ScreenCapture::stillImage(window, around);
            QStringList changed;
            for (const Shown& control : controls)
                if (changedAround(before, after, window, control)) {
                    changed << control.name;
                    ++wore[control.name];
                }
            // The ring leaves one control for the next; at the first Tab there may have been
            // none to leave.
            EXPECT_TRUE(changed.size() == 2 || (press == 0 && changed.size() == 1))
                << "Tab " << press + 1 << " changed: " << changed.join(", ").toStdString();
            after.save(artifactPath(QString("setup-focus-key-page-tab%1%2.png")
                                        .arg(press + 1)
                                        .arg(composited ? "-composited" : "")));
            before = after;
        }
        for (const Shown& control : controls)
            EXPECT_GT(wore[control.name], 0)
                << control.name.toStdString() << " never showed the keyboard on it";
        if (composited) {
            compositor.terminate();
            compositor.waitForFinished(3000);
        }
    }
}

constexpr unsigned returnKey = 36;

// Whether a control called so leads to the next page.
bool leadsOn(const QString& name) {
    return QStringList{"Get Started", "Continue", "Next", "Skip", "Yes", "Done"}.contains(name);
}

// The set-up pages' titles, which tell the pages apart.
const QStringList pageTitles{"Thanks for downloading Tavrin!",
                             "Let Tavrin hear you",
                             "Pick your talk key",
                             "Let Tavrin type for you",
                             "Pick a material",
                             "Pick a color",
                             "Getting Tavrin ready",
                             "Try it",
                             "Keep Tavrin in the taskbar?",
                             "You're good to go!"};

// One page as the bus shows it once it has come to rest.
struct Page {
    QString title;
    QString progress; // the dots' "Step N of M"
    std::vector<Shown> controls;
    std::optional<Shown> focused;
};

// The page's controls, the practice box among them.
std::vector<Shown> pageControls(const std::vector<Shown>& shown) {
    std::vector<Shown> found = controlsOf(shown);
    if (const auto box = named(shown, "Practice box"))
        found.push_back(*box);
    return found;
}

// The mean colour of the lines drawn along a tile's edge in `shot`: the pixels within 7 of its
// border that are much darker than its white fill. Its words lie further in.
QColor edgeColour(const QImage& shot, const QRect& tile) {
    double red = 0;
    double green = 0;
    double blue = 0;
    int lines = 0;
    const QRect inner = tile.adjusted(7, 7, -7, -7);
    for (int y = tile.top(); y <= tile.bottom(); ++y)
        for (int x = tile.left(); x <= tile.right(); ++x) {
            if (inner.contains(x, y) || !shot.rect().contains(x, y))
                continue;
            const QColor pixel = shot.pixelColor(x, y);
            if (765 - pixel.red() - pixel.green() - pixel.blue() < 150)
                continue;
            red += pixel.red();
            green += pixel.green();
            blue += pixel.blue();
            ++lines;
        }
    if (lines == 0)
        return {};
    return QColor(int(red / lines), int(green / lines), int(blue / lines));
}

double distance(const QColor& a, const QColor& b) {
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

class KeyboardWalkOnDesktop : public OnboardingOnDesktop {
protected:
    // Waits for a page other than the one called `before` to come to rest: one title shown, a
    // control with the keys (on the try-it page, once its practice box is there), and the screen
    // around the controls still between two looks.
    std::optional<Page> nextPage(const RunningApp& tavrin, const QString& before) {
        Page page;
        std::optional<QImage> last;
        const bool arrived = waitUntil(
            [&] {
                const auto shown = shownBy(tavrin);
                QStringList titles;
                for (const QString& title : pageTitles)
                    if (named(shown, title))
                        titles << title;
                if (titles.size() != 1 || titles.front() == before)
                    return false;
                page.title = titles.front();
                for (const Shown& item : shown)
                    if (item.name.startsWith("Step ") && item.name.contains(" of "))
                        page.progress = item.name;
                page.controls = pageControls(shown);
                page.focused = focusedIn(page.controls);
                if (!page.focused || (page.title == "Try it" && !named(shown, "Practice box")))
                    return false;
                const QImage now = ScreenCapture::screenImage(window);
                const bool still = last && ScreenCapture::alike(*last, now, around(page)) > 0.999;
                last = now;
                return still;
            },
            150000);
        if (!arrived)
            return std::nullopt;
        return page;
    }

    QRegion around(const Page& page) const {
        QRegion region;
        for (const Shown& control : page.controls)
            region += control.frame.adjusted(-2, -2, 2, 2).translated(-window.topLeft());
        return region;
    }

    // Presses Tab and waits until the keys are on another control, or on the same one when the
    // page has one only.
    std::optional<Shown> tab(const RunningApp& tavrin, const Shown& from, std::size_t controls) {
        keyboard.tap(tabKey);
        std::optional<Shown> to;
        // The caller judges where the keys went.
        paceUntil([&] {
            to = focusedIn(pageControls(shownBy(tavrin)));
            return to && (controls == 1 || to->name != from.name);
        });
        return to;
    }

    // Waits until the screen around `control` no longer looks as it did in `before`.
    bool changesAround(const QImage& before, const Shown& control) {
        return waitUntil([&] {
            return changedAround(before, ScreenCapture::screenImage(window), window, control);
        });
    }

    // On the talk-key page with the keys on an unchosen tile: the tile with the keys and the
    // chosen one have edges of clearly different colours in `shot`.
    void judgeTiles(const QImage& shot, const Shown& chosen, const Shown& withKeys,
                    const char* how) {
        shot.save(artifactPath(QString("setup-keyboard-walk-tiles-%1.png").arg(how)));
        const QColor chosenEdge = edgeColour(shot, chosen.frame.translated(-window.topLeft()));
        const QColor keysEdge = edgeColour(shot, withKeys.frame.translated(-window.topLeft()));
        EXPECT_GT(distance(chosenEdge, keysEdge), 80)
            << how << ": the chosen tile's frame " << chosenEdge.name().toStdString()
            << " and the ring of the tile with the keys " << keysEdge.name().toStdString()
            << " look alike";
    }

    // On the colour page with the keys on an unchosen swatch: the ring that shows them stands
    // outside the swatch's circle, never on it or inside, where the chosen swatch wears its mark.
    void judgeSwatch(const QImage& shot, const Shown& withKeys) {
        shot.save(artifactPath("setup-keyboard-walk-swatch.png"));
        const QPointF centre = QRectF(withKeys.frame.translated(-window.topLeft())).center();
        constexpr double circle = 16; // the swatch's radius
        int inside = 0;
        int outside = 0;
        for (int y = int(centre.y()) - 24; y <= int(centre.y()) + 24; ++y)
            for (int x = int(centre.x()) - 24; x <= int(centre.x()) + 24; ++x) {
                if (!shot.rect().contains(x, y))
                    continue;
                const QColor pixel = shot.pixelColor(x, y);
                // The blue of the ring, not a pastel's.
                if (pixel.hsvSaturation() < 120 || std::abs(pixel.hsvHue() - 215) > 20)
                    continue;
                const double from = std::hypot(x - centre.x(), y - centre.y());
                inside += from < circle - 1;
                outside += from > circle + 1;
            }
        EXPECT_EQ(inside, 0) << "the ring on " << withKeys.name.toStdString()
                             << " lies inside its circle, where the chosen mark is";
        EXPECT_GT(outside, 20) << "no ring round " << withKeys.name.toStdString();
    }

    QRect window;
};

// A person goes through set-up with Tab, Space and Return alone. Each page comes with the keys
// on one of its controls, never Back, and on the choice made where there is one; Tab moves the
// ring from that control to the next, as the screen shows. Return acts where the ring is: on a
// choice it picks it, on a button it presses it. On the talk-key page the ring on an unchosen tile
// looks unlike the chosen tile's frame, bare and under a compositing manager, which then stays
// for the rest of the walk. Forward the dots count the same pages all the way. From the last page
// Return on Back retraces the pages seen, the loading page aside once the model is ready, each at
// its place among the dots, which keep their count. On the colour page the ring stands round a
// swatch, apart from the chosen one's mark.
TEST_F(KeyboardWalkOnDesktop, TabSpaceAndReturnWalkSetUpAndBackRetracesIt) {
    switchOnAssistiveTechnologies();
    RunningApp tavrin(RunningApp::Settings::none);
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return named(shownBy(tavrin), windowTitle).has_value(); }, 30000))
        << "a first start opened no set-up window" << tavrin.story();
    window = named(shownBy(tavrin), windowTitle)->frame;

    std::vector<Page> forward;
    QString before;
    QProcess compositor;
    for (int step = 0; step < 12; ++step) {
        auto page = nextPage(tavrin, before);
        ASSERT_TRUE(page) << "after \"" << before.toStdString()
                          << "\" no page came with a control that has the keys" << tavrin.story();
        before = page->title;
        forward.push_back(*page);
        SCOPED_TRACE(page->title.toStdString());
        const Shown first = *page->focused;
        EXPECT_NE(first.name, "Back") << "the page starts on Back";
        for (const Shown& control : page->controls) {
            if (control.checked) {
                EXPECT_EQ(first.name, control.name) << "the keys start off the choice made";
            }
        }
        EXPECT_EQ(page->progress.section(" of ", 1), forward.front().progress.section(" of ", 1))
            << page->progress.toStdString() << " after " << forward.front().progress.toStdString();

        // The ring shows where the keys are: Tab takes it from one control to the next (on a
        // page with one control it is there from the start, and stays).
        const QImage rested = ScreenCapture::screenImage(window);
        rested.save(
            artifactPath(QString("setup-keyboard-walk-%1.png").arg(step, 2, 10, QChar('0'))));
        const auto next = tab(tavrin, first, page->controls.size());
        ASSERT_TRUE(next) << "Tab left no control with the keys";
        if (next->name != first.name) {
            EXPECT_TRUE(changesAround(rested, first))
                << first.name.toStdString() << " showed no ring";
            EXPECT_TRUE(changesAround(rested, *next))
                << next->name.toStdString() << " gained no ring";
        }

        if (page->title == "You're good to go!")
            break;
        if (page->title == "Pick your talk key") {
            ASSERT_TRUE(first.checked && !next->checked) << "Tab went from the chosen tile on";
            const QImage bare = ScreenCapture::screenImage(window);
            judgeTiles(bare, first, *next, "bare");
            // The rest of the walk, Back included, is judged under the compositing manager.
            ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
            const QRegion tiles = QRegion(first.frame.translated(-window.topLeft())) +
                                  QRegion(next->frame.translated(-window.topLeft()));
            QImage composited;
            EXPECT_TRUE(waitUntil([&] {
                composited = ScreenCapture::screenImage(window);
                return ScreenCapture::alike(bare, composited, tiles) > 0.99;
            })) << "the tiles were not drawn again under the compositing manager";
            judgeTiles(composited, first, *next, "composited");
        }
        if (page->title == "Pick a color" && next->role == "radio button" && !next->checked)
            judgeSwatch(ScreenCapture::screenImage(window), *next);
        if (page->title == "Getting Tavrin ready")
            continue; // it goes on by itself once the model is ready
        if (next->role == "radio button") {
            // Return picks the choice with the keys, as Space does, and the page stays; Tab then
            // takes the keys to the button that leads on, and Return there goes on.
            keyboard.tap(returnKey);
            EXPECT_TRUE(waitUntil([&] {
                const auto now = named(shownBy(tavrin), next->name);
                return now && now->checked;
            })) << "Return did not pick "
                << next->name.toStdString();
            EXPECT_TRUE(named(shownBy(tavrin), page->title)) << "Return on a choice left the page";
            std::optional<Shown> keys = focusedIn(pageControls(shownBy(tavrin)));
            for (int press = 0; press < 10 && keys && !leadsOn(keys->name); ++press)
                keys = tab(tavrin, *keys, 2);
            ASSERT_TRUE(keys && leadsOn(keys->name)) << "Tab never reached the way on";
            keyboard.tap(returnKey);
        } else if (next->name == "Get Started") {
            keyboard.tap(spaceKey);
        } else {
            keyboard.tap(returnKey);
        }
    }
    ASSERT_EQ(forward.back().title, "You're good to go!") << "the walk never reached the end";

    // Back from the last page, with Tab to Back and Return on it.
    std::vector<QString> retraced{forward.back().title};
    for (int step = 0; step < 12 && retraced.back() != pageTitles.front(); ++step) {
        std::optional<Shown> keys = focusedIn(pageControls(shownBy(tavrin)));
        for (int press = 0; press < 10 && keys && keys->name != "Back"; ++press)
            keys = tab(tavrin, *keys, 2);
        ASSERT_TRUE(keys && keys->name == "Back")
            << "Tab never reached Back on " << retraced.back().toStdString();
        keyboard.tap(returnKey);
        const auto page = nextPage(tavrin, retraced.back());
        ASSERT_TRUE(page) << "Back from \"" << retraced.back().toStdString()
                          << "\" led to no page with a control that has the keys";
        EXPECT_NE(page->focused->name, "Back") << page->title.toStdString();
        retraced.push_back(page->title);
        const auto there = std::find_if(forward.begin(), forward.end(), [&](const Page& seen) {
            return seen.title == page->title;
        });
        ASSERT_NE(there, forward.end())
            << "Back showed \"" << page->title.toStdString() << "\", a page the walk never showed";
        EXPECT_EQ(page->progress, there->progress)
            << "on the way back to " << page->title.toStdString();
    }
    QStringList expected;
    for (auto seen = forward.rbegin(); seen != forward.rend(); ++seen)
        if (seen->title != "Getting Tavrin ready")
            expected << seen->title;
    EXPECT_EQ(QStringList(retraced.begin(), retraced.end()), expected);
    compositor.terminate();
    compositor.waitForFinished(3000);
}

} // namespace
