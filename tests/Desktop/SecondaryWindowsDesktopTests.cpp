#include "AccessibleTree.h"
#include "DesktopSupport.h"
#include "RunningApp.h"
#include "ScreenCapture.h"
#include "XTestClient.h"

#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace DesktopSupport;
using AccessibleTree::Shown;

constexpr unsigned escapeKey = 9; // by keycode
// The share of a window's pixels the screen must show as the window drew them: a caret may
// blink between the two readings.
constexpr double drawnShare = 0.98;
// Above this share a window's pixels still look like what lay below it: it has not drawn yet.
constexpr double stillShare = 0.9;

// The windows the running app opens from its settings, opened with the pointer as a person does,
// must show on screen as they draw themselves: the screen captured in each window's rectangle
// matches the window's own pixels, on a bare X server and under a compositing manager.
class SecondaryWindowsOnDesktop : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
            GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
        ASSERT_TRUE(pointer.connected());
        switchOnAssistiveTechnologies();
        if (composited()) {
            ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
        }
        ASSERT_TRUE(tavrin.start());
        // Launched, it holds the one-instance lock; a second start then asks it to open its
        // settings.
        ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("launch v"); }, 20000)) << tavrin.story();
        ASSERT_EQ(tavrin.runAgain().status, 0) << tavrin.story();
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto shown = ScreenCapture::shownWindows(tavrin.pid());
                return std::any_of(shown.begin(), shown.end(), [](unsigned long window) {
                    return ScreenCapture::frameOf(window).width() >= 600;
                });
            },
            20000))
            << "no settings window on screen" << tavrin.story();
        ASSERT_TRUE(waitUntil([&] { return settingsFrame().isValid(); }, 20000))
            << "no settings window" << tavrin.story();
    }
    void TearDown() override {
        if (compositor.state() == QProcess::NotRunning)
            return;
        compositor.kill();
        compositor.waitForFinished(3000);
    }

    static bool composited() { return GetParam(); }

    std::optional<Shown> find(const QString& name, const QString& role) const {
        return AccessibleTree::named(AccessibleTree::showing(tavrin.pid()), name, role);
    }
    QRect settingsFrame() const {
        const auto window = find("Tavrin", "frame");
        return window ? window->frame : QRect();
    }
    void click(const Shown& control) {
        pointer.click(control.frame.center().x(), control.frame.center().y());
    }

    // Chooses a tab in the sidebar.
    void openTab(const QString& title) {
        std::optional<Shown> row;
        ASSERT_TRUE(waitUntil([&] { return (row = find(title, "list item")).has_value(); }))
            << "no " << title.toStdString() << " row in the sidebar";
        click(*row);
    }

    // The control, scrolled with the wheel into the window's view once its pane shows it.
    std::optional<Shown> inView(const std::function<std::optional<Shown>()>& control) {
        const QRect frame = settingsFrame();
        const QRect view = frame.adjusted(0, 40, 0, -10);
        std::optional<Shown> found;
        for (int turn = 0; turn < 40; ++turn) {
            if (!waitUntil([&] { return (found = control()).has_value(); }, 5000))
                return std::nullopt;
            if (view.contains(found->frame))
                return found;
            const QRect before = found->frame;
            // Down while it reaches below the view, else up: a control astride the view's lower
            // edge goes up into it.
            pointer.scroll(frame.right() - 120, frame.center().y(),
                           found->frame.bottom() > view.bottom() ? 2 : -2);
            // The next turn of the wheel once the pane has moved under this one.
            paceUntil(
                [&] {
                    const auto moved = control();
                    return moved && moved->frame != before;
                },
                2000);
        }
        return std::nullopt;
    }
    std::optional<Shown> inView(const QString& name, const QString& role) {
        return inView([=, this] { return find(name, role); });
    }
    // The first drop-down of the pane on show.
    std::optional<Shown> firstDropDown() {
        return inView([this] {
            const auto shown = AccessibleTree::showing(tavrin.pid());
            const auto box = std::find_if(shown.begin(), shown.end(), [](const Shown& item) {
                return item.role == "combo box" && !item.frame.isEmpty();
            });
            return box == shown.end() ? std::nullopt : std::optional<Shown>(*box);
        });
    }

    struct Opened {
        unsigned long window;
        QImage screenBefore;
    };

    // Clicks the control and answers the window it opens: a new window that takes the pointer.
    // The pill, which may come meanwhile with the launch's "Updated to …" notice, lets clicks
    // through to what lies below it.
    std::optional<Opened> openWith(const Shown& control) {
        const auto before = ScreenCapture::shownWindows(tavrin.pid());
        const QImage screen = ScreenCapture::screenImage({});
        click(control);
        std::optional<Opened> opened;
        paceUntil(
            [&] {
                for (auto window : ScreenCapture::shownWindows(tavrin.pid()))
                    if (std::find(before.begin(), before.end(), window) == before.end() &&
                        !ScreenCapture::shapeOf(window, true).isEmpty())
                        opened = Opened{window, screen};
                return opened.has_value();
            },
            10000);
        return opened;
    }

    // The screen in the window's rectangle matches the window's own pixels once it has drawn
    // itself; the capture is left as `name`.png (or -composited.png).
    void expectDrawn(const Opened& opened, const QString& name) {
        const QRegion shape = ScreenCapture::shapeOf(opened.window);
        // A window just made under a compositing manager holds a copy of what lay below it,
        // which the screen shows too: only a window that drew differs from the screen before.
        ASSERT_TRUE(waitUntil([&] {
            const QRect frame = ScreenCapture::frameOf(opened.window);
            return ScreenCapture::alike(ScreenCapture::ownImage(opened.window),
                                        opened.screenBefore.copy(frame), shape) < stillShare;
        })) << name.toStdString()
            << " never drew itself";
        double share = 0;
        QImage screen;
        paceUntil(
            [&] {
                const QRect frame = ScreenCapture::frameOf(opened.window);
                const QImage own = ScreenCapture::ownImage(opened.window);
                screen = ScreenCapture::screenImage(frame);
                share = ScreenCapture::alike(own, screen, shape);
                return share >= drawnShare;
            },
            6000);
        screen.save(artifactPath(name + (composited() ? "-composited" : "") + ".png"));
        EXPECT_GE(share, drawnShare)
            << "the screen shows " << name.toStdString() << " as " << int(share * 100)
            << "% of what the window drew" << tavrin.story();
    }

    // Escape closes the window, as it does for a person.
    void dismiss(unsigned long window) {
        pointer.tap(escapeKey);
        EXPECT_TRUE(waitUntil([&] {
            const auto shown = ScreenCapture::shownWindows(tavrin.pid());
            return std::find(shown.begin(), shown.end(), window) == shown.end();
        })) << "Escape left the window open";
    }

    void checkOpenedBy(const std::optional<Shown>& control, const QString& name) {
        ASSERT_TRUE(control) << "nothing to click for " << name.toStdString() << tavrin.story();
        const auto opened = openWith(*control);
        ASSERT_TRUE(opened) << "the click opened no window for " << name.toStdString();
        ASSERT_NO_FATAL_FAILURE(expectDrawn(*opened, name));
        dismiss(opened->window);
    }

    QProcess compositor;
    RunningApp tavrin;
    XTestClient pointer;
};

TEST_P(SecondaryWindowsOnDesktop, EveryWindowOpenedFromSettingsShowsOnScreen) {
    openTab("Writing");
    checkOpenedBy(firstDropDown(), "popup-style-list");

    openTab("Customization");
    // The first visit's tip covers the tab until it is dismissed.
    if (waitUntil([&] { return find("Got it", "push button").has_value(); }, 3000)) {
        click(*find("Got it", "push button"));
        ASSERT_TRUE(waitUntil([&] { return !find("Got it", "push button").has_value(); }));
    }
    checkOpenedBy(inView("All unlocks", "push button"), "popup-unlocks");

    openTab("General");
    ASSERT_TRUE(inView("Report a Bug…", "push button")) << "the General tab did not show";
    checkOpenedBy(firstDropDown(), "popup-microphones");
    checkOpenedBy(inView("Add App…", "push button"), "popup-add-app");

    const auto report = inView("Report a Bug…", "push button");
    ASSERT_TRUE(report);
    const auto opened = openWith(*report);
    ASSERT_TRUE(opened) << "Report a Bug… opened no window";
    expectDrawn(*opened, "popup-report");
}

INSTANTIATE_TEST_SUITE_P(Compositing, SecondaryWindowsOnDesktop, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "composited" : "bare"; });

} // namespace
