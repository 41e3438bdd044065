/*
 * Tests when the request for a review falls due, what its window shows, and how each answer or
 * failed opening of the page is recorded. One plain test feeds hand-made situations to the static
 * due() rule; the fixture tests run a ReviewPrompt on a virtual clock, an in-memory settings store
 * and a simulated application. Results are read back from the window, from the settings keys the
 * prompt writes, and from the log lines since a mark. Tests that start an opener process replace
 * the workspace after SetUp and poll for its outcome, while the others move the virtual clock
 * themselves. Scheduler, application and workspace are global, so TearDown has to unset them.
 */
#include "FakeXdgOpen.h"
#include "Feedback/BugReport.h"
#include "Feedback/ReviewPrompt.h"
#include "Install.h"
#include "LogLines.h"
#include "Model/Usage.h"
#include "OpenedUrls.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimApplication.h"
#include "Platform/Sim/SimWorkspace.h"
#include "Platform/Workspace.h"
#include "QtPrinters.h"
#include "ReportServer.h"
#include "Runtime/VirtualScheduler.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using Platform::Sim::MemorySettingsStore;
using Runtime::Sim::VirtualScheduler;

// In seconds, so 7 * day - 1 is 604,799, one second short of a week.
constexpr double day = 86400;

// Counts from the moment the virtual clock starts at: a prompt made before any shift stores at(0).
// For example, at(7 * day) is 8 March 2026, 09:00 UTC.
QDateTime at(double secondsAfter) {
    static const QDateTime origin(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    return origin.addMSecs(qint64(secondsAfter * 1000));
}

// All three limits are inclusive: 2,000 words, 7 days since the start and 3 days since the last
// ask each pass, and one word or one second less does not.
TEST(ReviewTiming, DueTableAtItsEdges) {
    const double week = 7 * day;
    struct Case {
        const char* name;
        int words;
        double sinceStart;
        qint64 asks;
        // Seconds before now, empty when there has been no ask.
        std::optional<double> sinceLastAsk;
        bool done;
        bool due;
    };
    // Each row that is not due breaks just one condition, so a failing row names the rule at
    // fault.
    const Case cases[] = {
        {"1,999 words", 1999, week, 0, {}, false, false},
        {"2,000 words", 2000, week, 0, {}, false, true},
        {"exactly 7 days", 5000, week, 0, {}, false, true},
        {"7 days less a second", 5000, week - 1, 0, {}, false, false},
        {"asked exactly 3 days ago", 5000, 2 * week, 1, 3 * day, false, true},
        {"asked 3 days less a second ago", 5000, 2 * week, 1, 3 * day - 1, false, false},
        {"asked twice", 5000, 9 * week, 2, 5 * week, false, false},
        {"answered", 5000, 9 * week, 0, {}, true, false},
    };
    // The table's spans are taken back from here, day 70: "asked exactly 3 days ago" started its
    // clock on day 56 and asked on day 67.
    const QDateTime now = at(10 * week);
    for (const auto& c : cases) {
        std::optional<QDateTime> last;
        if (c.sinceLastAsk)
            last = now.addMSecs(-qint64(*c.sinceLastAsk * 1000));
        const ReviewPrompt::Situation situation{
            c.words, now.addMSecs(-qint64(c.sinceStart * 1000)), c.asks, last, c.done, now};
        EXPECT_EQ(ReviewPrompt::due(situation), c.due) << c.name;
    }
}

// The product's site has a review page in these tests unless a test says otherwise.
class ReviewPromptTest : public ::testing::Test {
protected:
    // The fixture keeps bare pointers to the clock and the application; they are not to be used
    // once TearDown has unset the globals.
    VirtualScheduler* clock = nullptr;
    Platform::Sim::SimApplication* app = nullptr;
    // Shared by the usage count and each prompt a test makes, so a second prompt finds what the
    // first one stored.
    std::shared_ptr<MemorySettingsStore> defaults = std::make_shared<MemorySettingsStore>();
    std::unique_ptr<Usage> usage;
    // Log position from which reviewLines() reads; a test moves it forward to leave out earlier
    // lines.
    qint64 mark = 0;

    void SetUp() override {
        clock = install<VirtualScheduler>(Runtime::setScheduler);
        app = install<Platform::Sim::SimApplication>(Platform::setApplication);
        app->info["TavrinSiteURL"] = "https://tavrin.example.org";
        // Above the 2,000 words needed, so that in the fixture's tests only time, asks, answers
        // and the site decide.
        defaults->set("usageWords", qint64(2500));
        usage = std::make_unique<Usage>(defaults);
        mark = logMark();
    }
    void TearDown() override {
        // The controller is shared by the whole process, so a feedback window opened by one test
        // would still be there in the next. Where none was opened the pointer is null and delete
        // does nothing.
        for (bool feedback : {false, true})
            delete BugReportWindowController::shared().window(feedback);
        // Only some tests set a workspace, but it is cleared for all of them, so none is left for
        // the next test.
        Platform::setWorkspace(nullptr);
        Platform::setApplication(nullptr);
        Runtime::setScheduler(nullptr);
    }
    // Tests mostly compare the whole list, so an unexpected extra line about the review fails them
    // too.
    QStringList reviewLines() { return loggedSince(mark).filter("review: "); }

    // Null when no button has exactly this text. Some tests rely on that to show that an answer is
    // not offered.
    QPushButton* button(ReviewPrompt& prompt, const QString& title) {
        for (auto* candidate : prompt.window()->findChildren<QPushButton*>())
            if (candidate->text() == title)
                return candidate;
        return nullptr;
    }
};

TEST_F(ReviewPromptTest, AsksAfterAWeekAtMostTwiceThreeDaysApart) {
    ReviewPrompt prompt(defaults, *usage);
    // Making the prompt is enough to start the clock; no window has to open.
    EXPECT_EQ(defaults->date("reviewClockStart"), at(0));
    clock->shiftDate(7 * day - 1);
    EXPECT_FALSE(prompt.isDue());
    clock->shiftDate(1);
    EXPECT_TRUE(prompt.isDue());

    // Books the ask as the real request would: the count goes to 1 and the date to now, which
    // starts the 3-day wait.
    prompt.noteShown();
    EXPECT_EQ(defaults->integer("reviewAsks"), 1);
    EXPECT_EQ(defaults->date("reviewLastAsk"), at(7 * day));
    EXPECT_FALSE(prompt.isDue());
    clock->shiftDate(3 * day);
    EXPECT_TRUE(prompt.isDue());

    prompt.noteShown();
    // Far beyond the 3-day wait, so only the limit of two asks can still hold the request back.
    clock->shiftDate(300 * day);
    EXPECT_FALSE(prompt.isDue());
    EXPECT_EQ(reviewLines(), (QStringList{"review: asked", "review: asked"}));
}

TEST_F(ReviewPromptTest, TheClockStartsOnceAndAStartThatIsNoDateIsRepaired) {
    // A start already stored must survive the constructor. Had it been overwritten with the
    // present, at(day), the prompt would not be due below.
    defaults->set("reviewClockStart", at(-30 * day));
    clock->shiftDate(day);
    ReviewPrompt kept(defaults, *usage);
    EXPECT_EQ(defaults->date("reviewClockStart"), at(-30 * day));
    EXPECT_TRUE(kept.isDue());

    // Given as text, this is no date to the store, even though it reads like one. The constructor
    // replaces it with the present, at(day), so the week is counted anew and the request comes on
    // day 8.
    defaults->set("reviewClockStart", "2026-02-01");
    ReviewPrompt repaired(defaults, *usage);
    EXPECT_EQ(defaults->date("reviewClockStart"), at(day));
    EXPECT_EQ(reviewLines(), QStringList{"review: clock start repaired"});
    EXPECT_FALSE(repaired.isDue());
    clock->shiftDate(7 * day);
    EXPECT_TRUE(repaired.isDue()) << "the request still comes, a week after the repair";
}

TEST_F(ReviewPromptTest, EveryAnswerEndsTheRequestsTheCloseButtonDoesNot) {
    // Lives through all three rounds, so the check after the loop proves that only the review
    // answer opened an address.
    OpenedUrls browser;
    const struct {
        const char* button;
        QStringList logged;
    } answers[] = {
        {"Leave a Review", {"review: chose to leave a review", "review: opened review page"}},
        {"Not Quite Yet: Tell Us What's Missing", {"review: chose feedback"}},
        {"No Thanks", {"review: no thanks"}},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.button);
        // Without this, the reviewDone stored in one round would keep the request from coming in
        // the next. The word count goes with the rest and has to be set again.
        defaults->removeAll();
        defaults->set("usageWords", qint64(2500));
        ReviewPrompt prompt(defaults, *usage);
        // The prompt has just started its clock, so it must be made before this shift; made
        // afterwards, it would have a clock 0 days old and not be due.
        clock->shiftDate(8 * day);
        mark = logMark();
        prompt.open();
        ASSERT_TRUE(prompt.window()->isVisible());
        EXPECT_EQ(prompt.window()->windowTitle(), "Enjoying Tavrin?");

        prompt.window()->close();
        // Still due at once, since open() does not count as an ask; noteShown() does that. A
        // counted ask would hold the request back for 3 days.
        EXPECT_TRUE(prompt.isDue()) << "closing answers nothing";
        prompt.open();
        button(prompt, answer.button)->click();
        clock->runUntilIdle(); // the browser's answer
        EXPECT_FALSE(prompt.window()->isVisible());
        EXPECT_TRUE(defaults->boolean("reviewDone"));
        EXPECT_FALSE(prompt.isDue());
        EXPECT_EQ(reviewLines(), answer.logged);
    }
    EXPECT_EQ(browser.urls, QList<QUrl>{ReviewPrompt::reviewURL()});
    EXPECT_EQ(ReviewPrompt::reviewURL().path(), "/review");
    auto* feedback = BugReportWindowController::shared().window(true);
    ASSERT_NE(feedback, nullptr) << "the feedback answer opens the feedback window";
    EXPECT_EQ(feedback->windowTitle(), "Send Feedback");
}

// Without a review page on the site the request would ask for a review that cannot be left: it
// never comes, and the window offers only the other two answers.
TEST_F(ReviewPromptTest, WithoutAReviewPageNoRequestComesAndTheWindowOffersNoReview) {
    // Set in advance because the prompts are made after the shift. Otherwise each would start its
    // clock on day 8, and even the site with a review page would not be due.
    defaults->set("reviewClockStart", at(0));
    clock->shiftDate(8 * day);
    // A site under .invalid counts as having no review page, just like no site at all.
    for (const auto& [site, offered] :
         {std::pair<std::optional<QString>, bool>{std::nullopt, false},
          {"https://tavrin.invalid", false},
          {"https://tavrin.example.org", true}}) {
        SCOPED_TRACE(site.value_or("no site").toStdString());
        if (site)
            app->info["TavrinSiteURL"] = *site;
        else
            app->info.remove("TavrinSiteURL");
        // Made anew for each site, because a prompt builds its window once and then reuses it.
        ReviewPrompt prompt(defaults, *usage);
        EXPECT_EQ(prompt.isDue(), offered);
        prompt.open();
        EXPECT_EQ(button(prompt, "Leave a Review") != nullptr, offered);
        EXPECT_NE(button(prompt, "Not Quite Yet: Tell Us What's Missing"), nullptr);
        EXPECT_NE(button(prompt, "No Thanks"), nullptr);
        // Nor does it ask for a review that cannot be left.
        bool asks = false;
        // Hidden labels are searched too, so without a review page not even a label waiting to be
        // shown may hold the word.
        for (auto* label : prompt.window()->findChildren<QLabel*>())
            asks = asks || label->text().contains("review");
        EXPECT_EQ(asks, offered);
    }
}

// The answer stands at once; the window stays while xdg-open works, and says that nothing opened
// the page, with its address to copy.
TEST_F(ReviewPromptTest, AReviewPageNothingOpensKeepsTheWindowSayingSo) {
    // Replaces the simulated workspace with the one that runs xdg-open, which the fake then
    // answers for.
    Platform::setWorkspace(std::make_unique<Platform::Linux::EwmhWorkspace>());
    FakeXdgOpen opener(3);
    ReviewPrompt prompt(defaults, *usage);
    prompt.open();
    // Taken before the click, to show later that the window grew for the problem line.
    const int height = prompt.window()->height();
    button(prompt, "Leave a Review")->click();
    // Nothing lets the opener's answer in between the click and these checks, so they see the
    // state while the page is still being opened.
    EXPECT_TRUE(prompt.window()->isVisible()) << "gone while xdg-open works";
    EXPECT_FALSE(button(prompt, "Leave a Review")->isEnabled()) << "the page is on its way";
    // Stored before the outcome is known, so a page that fails to open does not bring the request
    // back.
    EXPECT_TRUE(defaults->boolean("reviewDone"));
    auto* problem = prompt.window()->findChild<QLabel*>("linkProblem");
    ASSERT_TRUE(problem);
    ASSERT_TRUE(runUntil([&] { return problem->isVisibleTo(prompt.window()); }));
    EXPECT_TRUE(prompt.window()->isVisible());
    EXPECT_TRUE(button(prompt, "Leave a Review")->isEnabled()) << "to try again";
    EXPECT_EQ(opener.opened(), "https://tavrin.example.org/review");
    EXPECT_EQ(problem->text(),
              "Couldn't open https://tavrin.example.org/review: no application here opens it.");
    EXPECT_GT(prompt.window()->height(), height) << "the line has room";
    EXPECT_EQ(reviewLines(),
              (QStringList{"review: chose to leave a review",
                           "review: couldn't open review page: no application here opens it"}));
}

// An opener that never answers, as xdg-open waiting on a browser that shows nothing: the window
// says that the page is being opened, and after the limit that nothing showed it; the log says
// so. An answer that comes after that is logged for what it was and leaves the window alone.
TEST_F(ReviewPromptTest, AnOpenerThatHangsIsGivenUpOnAfterTheLimit) {
    // Keeps the callback instead of calling it, so the test decides when, if at all, the opener
    // answers. An empty optional reports success; a string would be the reason for a failure.
    class HeldOpener : public Platform::Sim::SimWorkspace {
    public:
        void openURL(const QUrl&, std::function<void(std::optional<QString>)> done) override {
            answer = std::move(done);
        }
        std::function<void(std::optional<QString>)> answer;
    };
    auto* opener = install<HeldOpener>(Platform::setWorkspace);
    ReviewPrompt prompt(defaults, *usage);
    prompt.open();
    QWidget* window = prompt.window();
    auto* opening = window->findChild<QLabel*>("reviewOpening");
    auto* problem = window->findChild<QLabel*>("linkProblem");
    ASSERT_TRUE(opening && problem);
    EXPECT_FALSE(opening->isVisibleTo(window));
    button(prompt, "Leave a Review")->click();
    // Calling an empty std::function throws, so the test stops here if the click never reached the
    // opener.
    ASSERT_TRUE(opener->answer);

    // At 9.9 of the 10 seconds the wait is still on; the 0.1 below reaches the limit exactly.
    clock->advance(ReviewPrompt::openingSeconds - 0.1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(opening->isVisibleTo(window));
    EXPECT_EQ(opening->text(), "Opening the review page in your browser…");
    EXPECT_FALSE(problem->isVisibleTo(window));
    EXPECT_FALSE(button(prompt, "Leave a Review")->isEnabled());
    EXPECT_EQ(reviewLines(), QStringList{"review: chose to leave a review"});

    clock->advance(0.1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(opening->isVisibleTo(window));
    ASSERT_TRUE(problem->isVisibleTo(window));
    EXPECT_EQ(problem->text(), "Couldn't open https://tavrin.example.org/review: no browser "
                               "showed it within 10 s.");
    EXPECT_TRUE(button(prompt, "Leave a Review")->isEnabled()) << "to try again";
    // The window has to follow its view's height after the opening line gives way to the problem
    // line.
    EXPECT_EQ(window->height(), window->findChild<ReviewView*>()->height());
    EXPECT_EQ(reviewLines(), (QStringList{"review: chose to leave a review",
                                          "review: gave up opening review page after 10 s"}));

    // 9.9 + 0.1 + 22 gives the 32 s in the log line. A success would normally close the window,
    // but after giving up it must not.
    clock->advance(22);
    opener->answer(std::nullopt);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(problem->isVisibleTo(window));
    EXPECT_EQ(reviewLines().last(), "review: opened review page, 32 s after the click");
}

// Closed by the user while the page opens, the window stays closed: the wait ends there, and how
// the opening ends is only logged.
TEST_F(ReviewPromptTest, AWindowClosedWhileThePageOpensStaysClosed) {
    Platform::setWorkspace(std::make_unique<Platform::Linux::EwmhWorkspace>());
    FakeXdgOpen opener(3);
    ReviewPrompt prompt(defaults, *usage);
    prompt.open();
    button(prompt, "Leave a Review")->click();
    prompt.window()->close();
    // Goes past the limit before the outcome is awaited. Had closing not ended the wait, a line
    // about giving up would appear; the failure is instead logged as 10 s after the click.
    clock->advance(ReviewPrompt::openingSeconds);
    ASSERT_TRUE(runUntil([&] { return reviewLines().size() == 3; }));
    EXPECT_FALSE(prompt.window()->isVisible());
    EXPECT_EQ(reviewLines().mid(0, 2),
              (QStringList{"review: chose to leave a review",
                           "review: window closed while the review page opened"}));
    EXPECT_EQ(reviewLines().last(),
              "review: couldn't open review page: no application here opens it, 10 s after the "
              "click");
}

// A page xdg-open hands over closes the window once xdg-open says so.
TEST_F(ReviewPromptTest, AReviewPageThatOpensClosesTheWindow) {
    Platform::setWorkspace(std::make_unique<Platform::Linux::EwmhWorkspace>());
    FakeXdgOpen opener(0);
    ReviewPrompt prompt(defaults, *usage);
    prompt.open();
    button(prompt, "Leave a Review")->click();
    // Nothing here closes the window by hand, so it can only go by the opener's success.
    ASSERT_TRUE(runUntil([&] { return !prompt.window()->isVisible(); }));
    EXPECT_EQ(opener.opened(), "https://tavrin.example.org/review");
    // Asked relative to the window, since isVisible() is false for each child of a closed window
    // and would prove nothing.
    EXPECT_FALSE(prompt.window()->findChild<QLabel*>("linkProblem")->isVisibleTo(prompt.window()));
}

TEST_F(ReviewPromptTest, TheWindowIsBuiltOnceAndReused) {
    ReviewPrompt prompt(defaults, *usage);
    prompt.open();
    // Closing must hide the window and not delete it, or this pointer would dangle by the time it
    // is used again.
    QWidget* first = prompt.window();
    prompt.window()->close();
    prompt.open();
    EXPECT_EQ(prompt.window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->width(), ReviewView::width);
    EXPECT_FALSE(first->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(first->minimumSize(), first->maximumSize()) << "not resizable";
}

} // namespace
