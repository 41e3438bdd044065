/*
 * Opens the real report and feedback windows on a simulated application, works their buttons and
 * fields, and checks the texts, files, requests and log lines that result. The fixture installs
 * the application and makes the upload trust the local test server; a test sets entries in
 * app->info, opens a window, acts, and waits with runUntil for whatever finishes later. The window
 * controller and connection settings are shared by the whole process, so TearDown closes both
 * windows and restores the settings. The entries are set before the window that should show them
 * is opened, and a window must be closed and deleted before another of its kind can start.
 */
#include "FakeXdgOpen.h"
#include "Feedback/BugReport.h"
#include "Install.h"
#include "LogLines.h"
#include "OpenedUrls.h"
#include "PageFit.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Sim/SimApplication.h"
#include "Platform/Sim/SimClipboard.h"
#include "QtPrinters.h"
#include "ReportServer.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using State = BugReportView::SendState;

class BugReportWindowTest : public ::testing::Test {
protected:
    // Set by SetUp and used until TearDown uninstalls the application. Tests write its info
    // entries, such as TavrinReportURL, to choose what the build offers; an entry stays for later
    // windows of the same test until it is overwritten or removed.
    Platform::Sim::SimApplication* app = nullptr;
    // A copy of the shared connection settings as they were before the test. SetUp changes tls and
    // one test changes timeoutMs, and both are undone from here.
    BugReportPayload::Connection saved;
    // A reference to the one controller that all tests share, so a window left open by one test
    // would be handed to the next.
    BugReportWindowController& windows = BugReportWindowController::shared();

    void SetUp() override {
        app = install<Platform::Sim::SimApplication>(Platform::setApplication);
        // Copied before the next line changes tls; the other way round, TearDown would restore the
        // test's own setting.
        saved = BugReportPayload::connection();
        BugReportPayload::connection().tls = ReportServer::trusting();
    }
    void TearDown() override {
        // Either kind may still be open when a test ends or stops early, and window() gives null
        // for a kind that is not.
        for (bool feedback : {false, true})
            if (auto* window = windows.window(feedback))
                window->close();
        // Closing only queues the deletion, and no event loop follows a test to carry it out.
        // Delivering it here destroys the windows while the application and settings they were
        // opened with are still in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BugReportPayload::connection() = saved;
        Platform::setWorkspace(nullptr);
        Platform::setApplication(nullptr);
    }

    // Returns the view the controller has for this kind after showing it. While a window of the
    // kind is open, that is the same view as before with its text, so a test that wants a new one
    // closes the old one first. The pointer is good until the window's deletion has run.
    BugReportView* open(bool feedback) {
        windows.show(feedback);
        return windows.view(feedback);
    }
    // The window must be open, for its pointer is used unchecked. Afterwards the controller has
    // none of this kind, the next open() builds a new one, and a view pointer kept from before
    // must not be used.
    void closeAndCollect(bool feedback) {
        windows.window(feedback)->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Finds the first button with exactly this title, hidden ones included, so a test about what
    // is offered must also ask isVisibleTo. Gives null when there is none.
    QPushButton* button(QWidget* in, const QString& title) {
        for (auto* candidate : in->findChildren<QPushButton*>())
            if (candidate->text() == title)
                return candidate;
        return nullptr;
    }
    // The buttons a person sees in the form, by title.
    QStringList shownButtons(BugReportView* view) {
        // Visibility is asked relative to the view, which counts a button as hidden when it or a
        // parent below the view is hidden, whatever the state of the window itself. Buttons
        // without a title are left out.
        QStringList titles;
        for (auto* candidate : view->findChildren<QPushButton*>())
            if (candidate->isVisibleTo(view) && !candidate->text().isEmpty())
                titles << candidate->text();
        // Sorted so that a comparison does not depend on the order in which the form creates its
        // buttons. Lists compared with this one must be in sorted order too.
        titles.sort();
        return titles;
    }
    // The texts a person sees in the form.
    QStringList shownTexts(BugReportView* view) {
        // In the order findChildren gives them and with empty labels included, so callers look for
        // one text in the list and don't compare the whole.
        QStringList texts;
        for (auto* label : view->findChildren<QLabel*>())
            if (label->isVisibleTo(view))
                texts << label->text();
        return texts;
    }
    // Sends against a service that answers 500 and waits for the failure.
    void failToSend(BugReportView* view, ReportServer& server) {
        // The caller must have typed a visible character already: click() does nothing on a
        // disabled button. The state would then still be editing, the wait would end at once and
        // the last check would fail. A failed ASSERT here leaves only this helper, not the test
        // that called it.
        server.status = 500;
        // This entry is still set when the helper returns, so windows opened later in the test
        // have a report service unless the test removes it.
        app->info["TavrinReportURL"] = server.base();
        view->sendButton()->click();
        ASSERT_TRUE(runUntil([&] { return view->state() != State::sending; }));
        ASSERT_EQ(view->state(), State::failed);
    }
};

// Without a report service nothing can be sent: the window says so at once and offers to save
// or copy the report, and neither the line under the heading nor a link says anything about
// sending. A plain http address is no service either: the upload never sends the log in clear,
// and the window says that only an https address can be sent to. With one, Send works as ever.
TEST_F(BugReportWindowTest, TheWindowSaysWhetherThereIsAReportService) {
    // Both servers live as long as the test, because the rows below and the entries in app->info
    // hold their addresses.
    ReportServer server;
    ReportServer plain(false);
    // Each row gives the report address, or none, then the note, the line under the heading and
    // the titles of the visible buttons. The titles may stand in any order here, since they are
    // sorted before the comparison.
    const std::tuple<std::optional<QString>, QString, QString, QStringList> cases[] = {
        {std::nullopt,
         "This build has no report service. Save the report or copy it to pass it on yourself.",
         "Tell us what you were doing and what happened.",
         {"Cancel", "Copy Report", "Save Report…", "See exactly what's in the report"}},
        {plain.base() + "/api/report",
         "Reports can be sent only to an https:// address, and this build's report address is " +
             plain.base() + "/api/report. Save the report or copy it to pass it on yourself.",
         "Tell us what you were doing and what happened.",
         {"Cancel", "Copy Report", "Save Report…", "See exactly what's in the report"}},
        {server.base(),
         "",
         "Tell us what you were doing and what happened. It goes to " + server.base() +
             ", straight to the person who makes Tavrin.",
         {"Cancel", "Send", "See exactly what's sent"}},
    };
    for (const auto& [service, note, line, buttons] : cases) {
        // A row without an address removes the entry instead of setting an empty one, so the
        // missing key itself is what gets tested.
        if (service)
            app->info["TavrinReportURL"] = *service;
        else
            app->info.remove("TavrinReportURL");
        auto* view = open(false);
        EXPECT_EQ(view->serviceNote(), note);
        EXPECT_TRUE(shownTexts(view).contains(line)) << shownTexts(view).join('|').toStdString();
        // A copy, because the row is const and sort() works in place.
        QStringList expected = buttons;
        expected.sort();
        EXPECT_EQ(shownButtons(view), expected) << service.value_or("no service").toStdString();
        // Without this the next round would get this same window back, built for the previous
        // row's address.
        closeAndCollect(false);
    }
    // The feedback window's line alike.
    app->info.remove("TavrinReportURL");
    // The bug window is gone by now and the entry removed, so this line is what the feedback form
    // shows with no service. TearDown closes the window.
    EXPECT_TRUE(shownTexts(open(true)).contains("Something missing, annoying or confusing?"));
}

// A send that failed leaves the report to be kept another way: saved or copied, as where there
// is no report service, with the failure's line above the buttons, and everything still within
// the window; the report then saved, the window says where it went.
TEST_F(BugReportWindowTest, AFailedSendOffersToSaveOrCopyTheReport) {
    ReportServer server;
    server.status = 500;
    app->info["TavrinReportURL"] = server.base();
    auto* clipboard = install<Platform::Sim::SimClipboard>(Platform::setClipboard);
    auto* view = open(false);
    view->messageEditor()->setPlainText("It broke in Mousepad.");
    // Before the failure there is no offer to save or copy. The same check after it shows both
    // added while Send stays for another try.
    EXPECT_EQ(shownButtons(view), (QStringList{"Cancel", "See exactly what's sent", "Send"}));
    view->sendButton()->click();
    ASSERT_TRUE(runUntil([&] { return view->state() == State::failed; }));
    EXPECT_EQ(shownButtons(view), (QStringList{"Cancel", "Copy Report", "Save Report…",
                                               "See exactly what's sent", "Send"}));
    EXPECT_TRUE(shownTexts(view).contains("Couldn't send it. Check your internet connection."));
    for (auto* widget : view->findChildren<QWidget*>())
        if (widget->isVisibleTo(view)) {
            // A widget's own position is relative to its parent, which may be nested several
            // levels down, so it is mapped into the view first. contains() wants the whole
            // rectangle inside, which also catches a button that is cut at the edge.
            const QRect placed(widget->mapTo(view, QPoint()), widget->size());
            EXPECT_TRUE(view->rect().contains(placed))
                << widget->metaObject()->className() << " " << widget->objectName().toStdString()
                << " lies outside the window";
        }
    // The failure line and two more buttons need room, and this keeps them from taking it from the
    // editor beyond a usable height.
    EXPECT_GE(view->messageEditor()->height(), 130);

    // button() gives null for a missing title, so this has to stop the test before the click
    // below.
    ASSERT_NE(button(view, "Copy Report"), nullptr);
    button(view, "Copy Report")->click();
    EXPECT_EQ(clipboard->stringForType(Platform::ClipboardType::string), view->reportText());
    QTemporaryDir folder;
    const QString path = folder.filePath("report.txt");
    // Answers the question where to save without a dialog. It holds path by reference, so the view
    // may ask only while this test is running.
    view->chooseFile = [&](QWidget*, const QString&) {
        return std::optional(path);
    };
    button(view, "Save Report…")->click();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(view->serviceNote(), "Saved to " + path + ".");
    EXPECT_TRUE(shownTexts(view).contains("Saved to " + path + "."));
    EXPECT_TRUE(shownButtons(view).contains("Save Report…")) << "still offered";
    // TearDown resets the workspace and the application but not the clipboard, so a test that
    // installs one takes it out itself.
    Platform::setClipboard(nullptr);
}

// The visible controls and texts of the form that overlap another, each pair named once.
QStringList overlapping(BugReportView* view) {
    std::vector<QWidget*> shown;
    // Only controls and texts are compared, not the plain containers around them. Windows are
    // skipped because a popup is a child of the view too, yet lies over the form on purpose.
    for (auto* widget : view->findChildren<QWidget*>())
        if (widget->isVisibleTo(view) && !widget->isWindow() &&
            (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
             qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)))
            shown.push_back(widget);
    QStringList found;
    // Starting j after i visits each pair once: three widgets give 0-1, 0-2 and 1-2.
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            // A child lies within its parent's rectangle, which is no fault of the layout.
            if (shown[i]->isAncestorOf(shown[j]) || shown[j]->isAncestorOf(shown[i]))
                continue;
            // The two may have different parents, so both are brought into the view's coordinates
            // before they are compared. Widgets that only touch don't count: one ten pixels wide
            // at x 0 covers 0 to 9 and does not intersect its neighbour at 10.
            const QRect a(shown[i]->mapTo(view, QPoint()), shown[i]->size());
            const QRect b(shown[j]->mapTo(view, QPoint()), shown[j]->size());
            if (a.intersects(b))
                found << QString("%1 and %2")
                             .arg(shown[i]->metaObject()->className(),
                                  shown[j]->metaObject()->className());
        }
    return found;
}

// Under a 16-point desktop font the window grows with the words, as far as the screen lets it,
// and the form shows every text whole with no control over another; on a screen too small for
// it, the form scrolls instead of squeezing them.
TEST_F(BugReportWindowTest, UnderALargeFontTheWindowGrowsAndShowsEveryTextWhole) {
    // The font belongs to the whole application. It is changed before the first window opens, so
    // that the window is sized with it, and put back at the end.
    const QFont kept = QApplication::font();
    QFont large = kept;
    large.setPointSizeF(16);
    QApplication::setFont(large);
    // The screen without panels and docks, which is the most the window can be expected to fill.
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    const struct {
        const char* when;
        bool failed;
        // The size a smaller screen leaves the window, or none for this screen's.
        std::optional<QSize> squeezed;
    } cases[]{{"as it opens", false, std::nullopt},
              {"after a failed send", true, std::nullopt},
              {"on a smaller screen", true, QSize(BugReportView::width, BugReportView::height)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        ReportServer server;
        auto* view = open(false);
        view->messageEditor()->setPlainText("It broke in Mousepad.");
        // A failed send adds a line and more buttons, so it makes the form at its fullest.
        if (c.failed)
            failToSend(view, server);
        QWidget* window = windows.window(false);
        // A fixed size keeps the window from growing again, so the form has to cope with the room
        // it has.
        if (c.squeezed)
            window->setFixedSize(*c.squeezed);
        // The layouts inside the scrolling view settle over a few turns of the loop.
        for (int turn = 0; turn < 4; ++turn)
            QApplication::processEvents();
        if (!c.squeezed) {
            // On a wide screen the window must be wider than its normal width. On a narrow one
            // that cannot be asked: with 400 free pixels and a larger normal width, the bound
            // drops to 380.
            EXPECT_GT(window->width(), std::min(BugReportView::width, room.width() - 20))
                << "the window kept the body font's width";
        }
        auto* page = window->findChild<QScrollArea*>();
        // Both layout checks concern the contents of this scroll area, and the first dereferences
        // it.
        ASSERT_TRUE(page);
        EXPECT_TRUE(cutTexts(*page).isEmpty()) << cutTexts(*page).join(" | ").toStdString();
        EXPECT_TRUE(overlapping(view).isEmpty()) << overlapping(view).join(" | ").toStdString();
        closeAndCollect(false);
    }
    // Tests that run later in this process would otherwise lay out their windows with 16 points.
    QApplication::setFont(kept);
}

// A screen reader names the two fields as a person reads them: the note by the heading's
// question, the address by its placeholder.
TEST_F(BugReportWindowTest, TheFieldsHaveTheirNames) {
    for (const bool feedback : {false, true}) {
        auto* view = open(feedback);
        // Asks Qt's accessibility interface for the name, which is where a screen reader gets it,
        // and not the label or placeholder it should come from.
        const auto name = [](QWidget* field) {
            return QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name);
        };
        EXPECT_EQ(name(view->messageEditor()),
                  feedback ? "What would make Tavrin better?" : "What went wrong?");
        EXPECT_EQ(name(view->emailField()), "Your email (optional, so we can reply)");
    }
}

// The privacy page is linked only on a real site; a page or a mail message that xdg-open
// cannot open says so in the window, with the address to copy.
TEST_F(BugReportWindowTest, LinksOpenOnlyRealAddressesAndSayWhenNothingOpensThem) {
    auto* view = open(false);
    EXPECT_EQ(button(view, "Privacy Policy"), nullptr) << "the placeholder site has no pages";
    closeAndCollect(false);

    // Both entries and the workspace are in place before the second window opens, since whether
    // the privacy link exists at all is decided by the site address.
    app->info["TavrinSiteURL"] = "https://tavrin.example.org";
    app->info["TavrinSupportEmail"] = "support@example.org";
    Platform::setWorkspace(std::make_unique<Platform::Linux::EwmhWorkspace>());
    FakeXdgOpen opener(3);
    view = open(false);
    // Looked up in the second window; the label of the first was deleted with it.
    auto* problem = view->findChild<QLabel*>("linkProblem");
    ASSERT_TRUE(problem);
    ASSERT_NE(button(view, "Privacy Policy"), nullptr);
    EXPECT_TRUE(button(view, "Privacy Policy")->isVisibleTo(view));
    button(view, "Privacy Policy")->click();
    // The opener runs apart from the click, so its failure shows up some turns of the loop later.
    // Until then the label is hidden.
    ASSERT_TRUE(runUntil([&] { return !problem->isHidden(); }));
    EXPECT_EQ(opener.opened(), "https://tavrin.example.org/privacy#bug-reports");
    EXPECT_EQ(problem->text(), "Couldn't open https://tavrin.example.org/privacy#bug-reports: no "
                               "application here opens it.");

    view->messageEditor()->setPlainText("It broke.");
    view->emailInstead();
    // The problem label is already visible with the line about the privacy page, so waiting for it
    // to appear would end at once. The test waits for the opener to get the mail address and then
    // for the text itself to change.
    ASSERT_TRUE(runUntil([&] { return opener.opened().startsWith("mailto:"); }));
    ASSERT_TRUE(runUntil([&] { return problem->text().contains("mail"); }));
    EXPECT_EQ(problem->text(),
              "Couldn't open a mail to support@example.org: no application here opens it.");
}

// A mailbox under the placeholder name receives nothing: "Email It Instead" would lose the
// report, so it is offered only for a real one.
TEST_F(BugReportWindowTest, EmailItInsteadOnlyForAMailboxThatReceivesMail) {
    ReportServer server;
    // The first row leaves the entry out and so tests the default mailbox. It has to come first,
    // because the loop never removes an entry that a later row has set.
    for (const auto& [mailbox, offered] :
         {std::pair<std::optional<QString>, bool>{std::nullopt, false},
          {"support@tavrin.invalid", false},
          {"support@example.org", true}}) {
        if (mailbox)
            app->info["TavrinSupportEmail"] = *mailbox;
        auto* view = open(false);
        view->messageEditor()->setPlainText("It broke.");
        failToSend(view, server);
        // The button is expected to exist in every row and only its visibility to differ; a form
        // that left it out would give null here.
        EXPECT_EQ(button(view, "Email It Instead")->isVisibleTo(view), offered)
            << mailbox.value_or("default").toStdString();
        closeAndCollect(false);
    }
}

// One view goes through a cancelled save, a successful one and a failed one, so the test also
// shows that each result replaces what the one before had left in the window.
TEST_F(BugReportWindowTest, SaveReportWritesTheReportForTheUserAloneOrSaysWhyNot) {
    QTemporaryDir folder;
    auto* view = open(false);
    view->messageEditor()->setPlainText("It broke in Mousepad.");
    view->emailField()->setText("me@example.org");
    // The answer to the next question where to save; empty means that the user cancelled. The
    // callback reads it by reference, so assigning to it is enough to steer the next save.
    std::optional<QString> chosen;
    QString suggested;
    view->chooseFile = [&](QWidget*, const QString& offered) {
        suggested = offered;
        return chosen;
    };

    // Cancelled: nothing written, nothing said.
    view->saveReport();
    // The name offered is the callback's second argument, a full path in the home folder.
    EXPECT_EQ(suggested, QDir::home().filePath("Tavrin bug report.txt"));
    EXPECT_EQ(view->state(), State::editing);

    // Over a file others could read: it is closed to them before the report goes in.
    chosen = folder.filePath("report.txt");
    QFile old(*chosen);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and much longer file than the report that replaces it\n");
    old.close();
    ::chmod(chosen->toLocal8Bit().constData(), 0644);
    // Taken right before saving, because the report contains the recent log and any line logged in
    // between would make the two differ.
    const QString report = view->reportText();
    view->saveReport();
    struct stat info {};
    ASSERT_EQ(::stat(chosen->toLocal8Bit().constData(), &info), 0);
    // The mask drops the bits for the kind of file: a regular file with mode 0644 has 0100644 in
    // st_mode, and 0644 after masking. Here 0600 must be left, readable and writable by the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    // Hides the fixture's member of the same name, which holds the connection settings.
    QFile saved(*chosen);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    // Comparing the whole text also catches remains of the older file that a write without
    // truncating would leave behind the report.
    EXPECT_EQ(text, report);
    // The order is the message, the reply address and the technical details, with a blank line
    // between each.
    EXPECT_TRUE(text.startsWith("It broke in Mousepad.\n\nReply to: me@example.org\n\nApp: "));
    EXPECT_TRUE(text.contains("\n\nRecent log:\n")) << "what the upload would carry";
    EXPECT_EQ(view->serviceNote(), "Saved to " + *chosen + ".");
    EXPECT_EQ(view->state(), State::editing);
    // Saved, closing gives nothing up.
    EXPECT_TRUE(shownButtons(view).contains("Close")) << shownButtons(view).join('|').toStdString();
    EXPECT_FALSE(shownButtons(view).contains("Cancel"));

    // A place that cannot be written: the window says so and keeps the text.
    chosen = folder.filePath("no such folder/report.txt");
    // The parent folder does not exist, so this fails for root as well, which a folder without
    // write permission would not do.
    view->saveReport();
    EXPECT_EQ(view->state(), State::failed);
    EXPECT_TRUE(view->failureMessage().startsWith("Couldn't save the report: "))
        << view->failureMessage().toStdString();
    EXPECT_TRUE(view->failureMessage().endsWith("Your text is still here."));
    // The line from the successful save must go, or the window would claim both results at once.
    EXPECT_FALSE(view->serviceNote().startsWith("Saved to")) << "beside the failure";
    EXPECT_TRUE(shownButtons(view).contains("Cancel"));
    EXPECT_FALSE(QFile::exists(*chosen));
    EXPECT_EQ(view->messageEditor()->toPlainText(), "It broke in Mousepad.");
}

// The report goes into a regular file only. Anything else at the chosen path is refused at once,
// with one line, the text kept and the thing left as it was: a FIFO would otherwise hold the
// whole application until something read it. A link is followed only to a regular file of the
// user's, whose mode stays as its owner set it.
TEST_F(BugReportWindowTest, SaveReportWritesOnlyIntoRegularFilesAndNeverWaits) {
    QTemporaryDir folder;
    auto* view = open(false);
    view->messageEditor()->setPlainText("It froze.");
    std::optional<QString> chosen;
    view->chooseFile = [&](QWidget*, const QString&) {
        return chosen;
    };
    const auto at = [&](const char* name) {
        return folder.filePath(name);
    };
    // lstat looks at a link itself and doesn't follow it. The full mode is returned, kind
    // included, so replacing a FIFO by a regular file shows even if the permissions agree. If
    // there is nothing at the path the result is 0, because info starts zeroed.
    const auto status = [](const QString& path) {
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        return info.st_mode;
    };
    // mkfifo takes the umask off the mode it is given, so chmod sets it again exactly. The same is
    // done for regular files below.
    const auto fifo = [&](const char* name) {
        EXPECT_EQ(::mkfifo(QFile::encodeName(at(name)).constData(), 0644), 0);
        ::chmod(QFile::encodeName(at(name)).constData(), 0644);
    };
    // The fixed text lets the loop tell whether a refused save has touched the contents.
    const auto file = [&](const char* name) {
        QFile made(at(name));
        EXPECT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("the user's own words\n");
        made.close();
        ::chmod(QFile::encodeName(at(name)).constData(), 0644);
    };
    // One thing to find at the chosen path. The names must differ between the rows, since all are
    // made in one folder and nothing is removed between rounds.
    struct Case {
        const char* what;
        // Run inside the loop, after the earlier save has worked and just before the mode is
        // recorded.
        std::function<void()> place;
        // The name given to the view. For a link this differs from untouched when the target is
        // what must keep its mode.
        const char* chosen;
        // The reason expected in the failure line, without the words around it; none means that
        // the save must succeed.
        std::optional<QString> refused;
        const char* untouched; // what keeps its kind and mode
    };
    std::vector<Case> cases{
        {"a FIFO", [&] { fifo("report.fifo"); }, "report.fifo", "report.fifo is not a regular file",
         "report.fifo"},
        {"a directory", [&] { ::mkdir(QFile::encodeName(at("reports")).constData(), 0755); },
         "reports", "reports is not a regular file", "reports"},
        {"a link to a FIFO",
         [&] {
             fifo("pipe");
             QFile::link(at("pipe"), at("to-pipe"));
         },
         "to-pipe", "to-pipe is a link to something that is not a regular file", "pipe"},
        {"a link to nowhere", [&] { QFile::link(at("gone.txt"), at("to-nowhere")); }, "to-nowhere",
         "to-nowhere is a link that leads nowhere", "to-nowhere"},
        {"a link to a regular file of the user's",
         [&] {
             file("notes.txt");
             QFile::link(at("notes.txt"), at("to-notes"));
         },
         "to-notes", std::nullopt, "notes.txt"},
    };
    // Only the system's administrator can give a file away to show this. Another user's file
    // that anyone may write, in a folder anyone may write, is still theirs.
    const auto theirs = [&](const char* name) {
        // The file is created and filled while it is still the user's own, then given away, then
        // opened to everyone. The folder gets the sticky bit along with write permission for all,
        // as a shared temporary folder has.
        file(name);
        const QByteArray path = QFile::encodeName(at(name));
        ::chown(path.constData(), 65534, 65534);
        ::chmod(path.constData(), 0666);
        ::chmod(QFile::encodeName(folder.path()).constData(), 01777);
    };
    // chown to another user needs root, so an ordinary run checks five rows and a run as root
    // seven.
    if (::getuid() == 0) {
        cases.push_back({"a link to someone else's file",
                         [&] {
                             theirs("theirs.txt");
                             QFile::link(at("theirs.txt"), at("to-theirs"));
                         },
                         "to-theirs", "to-theirs is a link to another user's file", "theirs.txt"});
        cases.push_back({"someone else's file named directly", [&] { theirs("shared.txt"); },
                         "shared.txt", "shared.txt is another user's file", "shared.txt"});
    }
    for (const auto& c : cases) {
        // A save that worked first: its line must not stay beside a later failure.
        chosen = at("earlier.txt");
        // Saves straight to the path without asking where, and must work here, so that a "Saved
        // to" line is present for the failure to clear.
        ASSERT_TRUE(view->saveReportTo(*chosen)) << c.what;
        c.place();
        // Recorded after the thing has been placed, since before that there is nothing to look at.
        const auto before = status(at(c.untouched));
        chosen = at(c.chosen);
        // Asked before and after the save, because replacing the link by a new file would leave
        // its target untouched and so pass the mode check.
        const bool link = QFileInfo(*chosen).isSymLink();
        const QString report = view->reportText();
        view->saveReport();
        EXPECT_EQ(status(at(c.untouched)), before) << c.what;
        EXPECT_EQ(QFileInfo(*chosen).isSymLink(), link) << c.what;
        EXPECT_EQ(view->messageEditor()->toPlainText(), "It froze.") << c.what;
        if (c.refused) {
            EXPECT_EQ(view->state(), State::failed) << c.what;
            EXPECT_EQ(view->failureMessage(),
                      "Couldn't save the report: " + *c.refused + ". Your text is still here.")
                << c.what;
            EXPECT_FALSE(view->serviceNote().startsWith("Saved to")) << c.what;
            // Writing through the link to nowhere would create its target. The check holds in the
            // other refused rows too, where no such file is made.
            EXPECT_FALSE(QFileInfo::exists(at("gone.txt"))) << c.what;
            // Only the files of another user get this far. The FIFO, the directory and the broken
            // link are not regular files, and opening the FIFO for reading would block the test
            // until something wrote to it.
            if (QFile kept(at(c.untouched)); QFileInfo(kept).isFile()) {
                ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << c.what;
                EXPECT_EQ(kept.readAll(), "the user's own words\n") << c.what;
            }
            continue;
        }
        EXPECT_EQ(view->state(), State::editing) << c.what;
        EXPECT_EQ(view->serviceNote(), "Saved to " + *chosen + ".") << c.what;
        // Read under the target's own name, so the report must have gone through the link into the
        // user's file. Its mode was checked above to be still 0644, unlike the file named directly
        // in the test before, which is narrowed to 0600.
        QFile written(at(c.untouched));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(QString::fromUtf8(written.readAll()), report) << c.what;
    }
}

TEST_F(BugReportWindowTest, CopyReportPutsTheReportOnTheClipboard) {
    auto* board = install<Platform::Sim::SimClipboard>(Platform::setClipboard);
    auto* view = open(true);
    // The same rule as for Send: an empty message leaves nothing worth copying. The button has to
    // be enabled before the click, which would otherwise do nothing.
    EXPECT_FALSE(button(view, "Copy Report")->isEnabled()) << "nothing written yet";
    view->messageEditor()->setPlainText("Spanish, please");
    ASSERT_TRUE(button(view, "Copy Report")->isEnabled());
    button(view, "Copy Report")->click();
    EXPECT_EQ(board->stringForType(Platform::ClipboardType::string), view->reportText());
    // Cancel has become Close here, and there is no Send because this test sets no report address.
    EXPECT_EQ(shownButtons(view), (QStringList{"Close", "Copy Report", "Save Report…",
                                               "See exactly what's in the report"}))
        << "copied, closing gives nothing up";
    Platform::setClipboard(nullptr);
}

// Closing the window after a failed send or save keeps what was typed for the next window;
// closing it otherwise starts afresh, as ever.
TEST_F(BugReportWindowTest, ClosingAfterAFailureKeepsWhatWasTyped) {
    ReportServer server;
    auto* view = open(false);
    view->messageEditor()->setPlainText("It broke twice.");
    view->emailField()->setText("me@example.org");
    view->detailsBox()->setChecked(false);
    failToSend(view, server);
    // Cancel goes through the window's own way of closing, so this covers what a user does and not
    // only a call to close().
    button(view, "Cancel")->click();
    // The old window must be gone before the next open(), or the check would read the old form and
    // prove nothing about what was kept.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    view = open(false);
    EXPECT_EQ(view->messageEditor()->toPlainText(), "It broke twice.");
    EXPECT_EQ(view->emailField()->text(), "me@example.org");
    EXPECT_FALSE(view->detailsBox()->isChecked());
    // The words and the checkbox come back but the failure does not: the new window starts in
    // editing.
    EXPECT_EQ(view->state(), State::editing);

    // The failed send above has set the address. Without it the next window is one where saving is
    // the main way out.
    app->info.remove("TavrinReportURL");
    // This window holds the restored text but has not failed itself, so closing it drops that text
    // and the next one starts empty.
    closeAndCollect(false);
    view = open(false);
    view->messageEditor()->setPlainText("Saved nowhere.");
    view->chooseFile = [](QWidget*, const QString&) {
        return std::optional<QString>("/nonexistent folder/report.txt");
    };
    view->saveReport();
    ASSERT_EQ(view->state(), State::failed);
    closeAndCollect(false);
    view = open(false);
    EXPECT_EQ(view->messageEditor()->toPlainText(), "Saved nowhere.");

    // The text was restored once, and this window has had no failure of its own, so cancelling
    // gives it up for good.
    button(view, "Cancel")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open(false)->messageEditor()->toPlainText().isEmpty());
}

TEST_F(BugReportWindowTest, EachKindHasItsOwnWindowAndWords) {
    auto* bug = open(false);
    ASSERT_NE(bug, nullptr);
    EXPECT_EQ(windows.window(false)->windowTitle(), "Report a Bug");
    EXPECT_EQ(windows.window(false)->size(), QSize(500, 470));
    EXPECT_EQ(bug->messageEditor()->placeholderText(),
              "For example: I held Right Ctrl in Slack and nothing was typed.");
    // A mark to recognise: it must not turn up in the feedback window and must still be here after
    // that one has opened.
    bug->messageEditor()->setPlainText("typed before");

    // The feedback answer while a bug report is open gets its own window: a note is never sent
    // as a bug, and nothing typed in the other window is touched.
    auto* feedback = open(true);
    ASSERT_NE(feedback, nullptr);
    EXPECT_NE(feedback, bug);
    EXPECT_EQ(windows.window(true)->windowTitle(), "Send Feedback");
    EXPECT_EQ(feedback->messageEditor()->placeholderText(),
              "For example: I wish it worked in Spanish.");
    EXPECT_TRUE(feedback->messageEditor()->toPlainText().isEmpty());

    // Asking again for a kind that is open gives the same view, which is why the tests close a
    // window to get a new one.
    EXPECT_EQ(open(false), bug) << "the same kind is brought forward";
    EXPECT_EQ(bug->messageEditor()->toPlainText(), "typed before");
    EXPECT_TRUE(windows.window(false)->isVisible());
}

TEST_F(BugReportWindowTest, ClosingStartsTheNextWindowAfresh) {
    auto* view = open(false);
    view->messageEditor()->setPlainText("half a report");
    view->emailField()->setText("me@example.org");
    view->detailsBox()->setChecked(false);
    button(view, "Cancel")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The controller forgets the window once the deletion has run, so a later open() cannot return
    // a dead one.
    EXPECT_EQ(windows.window(false), nullptr);

    auto* fresh = open(false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->messageEditor()->toPlainText().isEmpty());
    EXPECT_TRUE(fresh->emailField()->text().isEmpty());
    EXPECT_TRUE(fresh->detailsBox()->isChecked());
    EXPECT_EQ(fresh->state(), State::editing);
}

TEST_F(BugReportWindowTest, SendNeedsAVisibleCharacter) {
    auto* view = open(false);
    // Spaces, tabs and line breaks count as nothing however many there are, while a single full
    // stop among them is enough.
    const std::pair<QString, bool> cases[] = {
        {"", false}, {"   ", false}, {" \n\t \n", false}, {"  .\n", true}, {"x", true}};
    for (const auto& [text, enabled] : cases) {
        // Setting the text signals the change at once, so the button can be checked without
        // running the event loop.
        view->messageEditor()->setPlainText(text);
        EXPECT_EQ(view->sendButton()->isEnabled(), enabled) << text.toStdString();
    }
}

TEST_F(BugReportWindowTest, AFailureThenASuccess) {
    ReportServer server;
    server.status = 500;
    app->info["TavrinReportURL"] = server.base();
    auto* view = open(false);
    view->messageEditor()->setPlainText("  It broke.  ");
    // Marks the end of the log before the first send, so that lines from earlier tests are not
    // counted.
    const qint64 mark = logMark();
    view->sendButton()->click();
    // Checked before any turn of the event loop: the click itself must disable Send, or a quick
    // second click could send the report twice.
    EXPECT_EQ(view->state(), State::sending);
    EXPECT_FALSE(view->sendButton()->isEnabled());
    ASSERT_TRUE(runUntil([&] { return view->state() != State::sending; }));
    EXPECT_EQ(view->state(), State::failed);
    EXPECT_EQ(view->failureMessage(), "Couldn't send it. Check your internet connection.");
    EXPECT_TRUE(view->sendButton()->isEnabled());

    // The same window tries again with its text untouched; only the server's answer and the reply
    // address change.
    server.status = 204;
    view->emailField()->setText("me@example.org");
    view->sendButton()->click();
    ASSERT_TRUE(runUntil([&] { return view->state() != State::sending; }));
    EXPECT_EQ(view->state(), State::sent);
    EXPECT_EQ(view->thanksText(),
              "We read every report and will reply to me@example.org if we need more.");
    const QStringList lines = loggedSince(mark).filter("bug report ");
    // One line for each attempt, in order, and nothing more about the report in between.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("bug report failed: ")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "bug report sent");

    ASSERT_EQ(server.requests.size(), 2);
    // The second request is the one that succeeded. The spaces around the message must arrive too:
    // they are ignored when deciding whether Send is enabled but not cut from what is sent.
    const auto body = QJsonDocument::fromJson(server.requests[1].body).object();
    EXPECT_EQ(body.value("message").toString(), "  It broke.  ") << "sent as typed";
    EXPECT_EQ(body.value("kind").toString(), "bug");
    EXPECT_TRUE(body.contains("details"));
}

TEST_F(BugReportWindowTest, FeedbackIsSentAsFeedbackWithoutDetailsWhenAskedSo) {
    ReportServer server;
    app->info["TavrinReportURL"] = server.base();
    auto* view = open(true);
    view->messageEditor()->setPlainText("Spanish, please");
    view->detailsBox()->setChecked(false);
    // The preview says that the details are left out, and the request below must agree by having
    // no details key at all, not an empty one.
    EXPECT_TRUE(view->previewText().endsWith("\n\n(No technical details.)"));
    view->sendButton()->click();
    ASSERT_TRUE(runUntil([&] { return view->state() != State::sending; }));
    EXPECT_EQ(view->state(), State::sent);
    EXPECT_EQ(view->thanksText(), "We read every report.");
    ASSERT_EQ(server.requests.size(), 1);
    const auto body = QJsonDocument::fromJson(server.requests[0].body).object();
    EXPECT_EQ(body.value("kind").toString(), "feedback");
    EXPECT_FALSE(body.contains("details"));
}

TEST_F(BugReportWindowTest, APlainReportAddressSendsNothing) {
    ReportServer plain(false);
    app->info["TavrinReportURL"] = plain.base();
    auto* view = open(false);
    view->messageEditor()->setPlainText("It broke.");
    view->sendButton()->click();
    ASSERT_TRUE(runUntil([&] { return view->state() != State::sending; }));
    EXPECT_EQ(view->state(), State::failed);
    EXPECT_EQ(view->failureMessage(), "Not sent: the report address must start with https://.");
    // Counting connections shows that the address is refused before anything goes out; a request
    // stopped later would already have reached the server.
    EXPECT_EQ(plain.connections, 0);
}

// The window goes while its upload waits: the answer is logged and reaches nothing freed.
TEST_F(BugReportWindowTest, AnAnswerAfterTheWindowClosedIsOnlyLogged) {
    ReportServer silent;
    // The server takes the request and never replies, so only the timeout can end the upload.
    silent.answers = false;
    // Short enough to keep the test quick. TearDown restores the usual value with the other
    // connection settings.
    BugReportPayload::connection().timeoutMs = 300;
    app->info["TavrinReportURL"] = silent.base();
    auto* view = open(false);
    view->messageEditor()->setPlainText("It broke.");
    const qint64 mark = logMark();
    view->sendButton()->click();
    // Waits until the request has reached the server, so the window is closed with the upload
    // truly under way and not before it began.
    ASSERT_TRUE(runUntil([&] { return !silent.requests.isEmpty(); }));
    closeAndCollect(false);
    EXPECT_EQ(windows.window(false), nullptr);
    // The view is gone, so the log is the only place left where the end of the upload can be seen.
    ASSERT_TRUE(
        runUntil([&] { return !loggedSince(mark).filter("bug report failed: ").isEmpty(); }));
}

TEST_F(BugReportWindowTest, EmailItInsteadCarriesTheReportWithoutTheLog) {
    OpenedUrls mail({"mailto"});
    auto* view = open(false);
    // The percent sign and ampersand have a meaning in an address. Left unescaped, the ampersand
    // would end the body after "It broke at 100%" and turn the rest into an item named more.
    view->messageEditor()->setPlainText("It broke at 100%&more=yes");
    view->emailField()->setText("me@example.org");
    view->emailInstead();
    ASSERT_EQ(mail.urls.size(), 1);
    const QUrl url = mail.urls[0];
    EXPECT_EQ(url.scheme(), "mailto");
    // No mailbox is set in this test, so this is the default one, which the window does not offer
    // by itself; emailInstead() is called directly.
    EXPECT_EQ(url.path(), "support@tavrin.invalid");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Tavrin bug report");
    const QString body = query.queryItemValue("body", QUrl::FullyDecoded);
    EXPECT_TRUE(body.startsWith("It broke at 100%&more=yes\n\nReply to: me@example.org\n\nApp: "))
        << body.toStdString();
    EXPECT_TRUE(body.contains("\nWriting: "));
    // The technical details are in the mail but the log is not, in contrast to the saved report
    // and the upload.
    EXPECT_FALSE(body.contains("Recent log:"));

    view->detailsBox()->setChecked(false);
    view->emailInstead();
    ASSERT_EQ(mail.urls.size(), 2);
    EXPECT_TRUE(QUrlQuery(mail.urls[1])
                    .queryItemValue("body", QUrl::FullyDecoded)
                    .endsWith("\n\n(No technical details.)"));
    EXPECT_EQ(view->state(), State::editing) << "the form does not change";
}

// The whole report, details and recent log included, can be read before it goes anywhere: sent
// where there is a report service, saved or copied where there is none.
TEST_F(BugReportWindowTest, ThePreviewPopupShowsWhatIsSentNow) {
    // The order matters: the first round runs without a report address and the second sets one,
    // which changes the title of the link.
    for (const QString& link : {"See exactly what's in the report", "See exactly what's sent"}) {
        SCOPED_TRACE(link.toStdString());
        if (link.endsWith("sent"))
            app->info["TavrinReportURL"] = "https://reports.example.org";
        auto* view = open(false);
        QPushButton* shown = button(view, link);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisibleTo(view));
        view->messageEditor()->setPlainText("first");
        shown->click();
        QPlainTextEdit* text = nullptr;
        // The popup is a child of the view with the window type Popup. The message editor is a
        // plain text edit as well, so the search starts from the popup and not from the view.
        for (auto* child : view->findChildren<QWidget*>())
            if (child->windowType() == Qt::Popup && child->isVisible())
                text = child->findChild<QPlainTextEdit*>();
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->toPlainText().startsWith("first\n\nReply to: (no email)\n\nApp: "));
        EXPECT_TRUE(text->toPlainText().contains("\n\nRecent log:\n"));
        closeAndCollect(false);
    }
    // The address from the second round is still set. This view calls showPreview() directly to
    // check the size and the text without details.
    auto* view = open(false);
    view->messageEditor()->setPlainText("first");
    view->showPreview();
    QWidget* popup = nullptr;
    for (auto* child : view->findChildren<QWidget*>())
        if (child->windowType() == Qt::Popup)
            popup = child;
    ASSERT_NE(popup, nullptr);
    auto* text = popup->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->size(), QSize(460, 340));
    EXPECT_TRUE(text->toPlainText().startsWith("first\n\nReply to: (no email)\n\nApp: "));
    EXPECT_TRUE(text->toPlainText().contains("\n\nRecent log:\n"));

    // A closed popup may still be a child of the view, so the search below also asks for
    // visibility to find the new one.
    popup->close();
    view->detailsBox()->setChecked(false);
    view->showPreview();
    text = nullptr;
    for (auto* child : view->findChildren<QWidget*>())
        if (child->windowType() == Qt::Popup && child->isVisible())
            text = child->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), "first\n\nReply to: (no email)\n\n(No technical details.)");
}

// Wherever the window stands, the popup opens next to its link inside the screen's free area and
// over its own window, above the link when there is no room below.
TEST_F(BugReportWindowTest, ThePreviewPopupStaysOnTheScreen) {
    app->info["TavrinReportURL"] = "https://reports.example.org";
    auto* view = open(false);
    QWidget* window = windows.window(false);
    const QRect area = window->screen()->availableGeometry();
    // With a free area of 1920 by 1080 at the origin and a window of 500 by 470, the third place
    // starts at x 1669 and leaves half the window off the right edge. The last starts at y 649 and
    // ends at 1118, 39 pixels below the area, which leaves little or no room under the link.
    const QPoint corners[] = {area.topLeft(),
                              area.center() - QPoint(window->width(), window->height()) / 2,
                              QPoint(area.right() - window->width() / 2, area.center().y()),
                              QPoint(area.left(), area.bottom() - window->height() + 40)};
    for (const QPoint corner : corners) {
        window->move(corner);
        view->showPreview();
        QWidget* popup = nullptr;
        for (auto* child : view->findChildren<QWidget*>())
            if (child->windowType() == Qt::Popup && child->isVisible())
                popup = child;
        ASSERT_NE(popup, nullptr);
        // Over its own window wherever the window is whole on the screen.
        const QRect bounds = area.contains(window->geometry()) ? window->geometry() : area;
        EXPECT_TRUE(bounds.contains(popup->geometry()))
            << corner.x() << "," << corner.y() << ": " << popup->geometry().x() << ","
            << popup->geometry().y() << " " << popup->width() << "x" << popup->height();
        // Closed before the next round, so that the only visible popup found there is the one
        // placed for the new position.
        popup->close();
    }
}

} // namespace
