/*
 * Gathers the texts shown by the settings, set-up, report, feedback and review windows and by the
 * pill, and fails if one of them matches the pattern `foreign`. For windows, `readable` collects
 * the texts from the live widgets and `foreignWords` keeps the offending ones with a label for
 * where they stood; pill texts come straight from the functions that make them. Each test drives
 * its subject through many states, since some lines appear only in one of them. Hits are collected
 * in a list and asserted at the end, so one run reports them together. The fixture puts the
 * desktop's services in place first, because the wording is judged against their answers.
 */
#include "Dictation/GameGuard.h"
#include "Feedback/BugReport.h"
#include "Feedback/ReviewPrompt.h"
#include "IdleDictation.h"
#include "Model/Milestone.h"
#include "Model/Updates.h"
#include "Model/Usage.h"
#include "Modes/OnboardingPreview.h"
#include "Onboarding/OnboardingWindowController.h"
#include "OnboardingSupport.h"
#include "Pill/PillInput.h"
#include "Platform/Linux/DesktopPrivacyAccess.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Linux/NoSoftwareUpdates.h"
#include "Platform/Linux/UnavailableLanguageModel.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "Platform/Sim/SimLoginItems.h"
#include "ReportServer.h"
#include "Settings/SettingsWindowController.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

using Step = OnboardingModel::Step;
using Phase = AppState::Phase;

// Words that are false on this desktop: the other platform's machine, maker, places, key glyphs
// and the applications that exist only there.
const QRegularExpression foreign(
    R"(\bMac(OS)?\b|macOS|Apple|AirPods|\bDock\b|menu bar|App Store|Finder|System Settings|⌘|⌥|⌃)"
    R"(|\bXcode\b|\biTerm\b|\bTextEdit\b)");

// Markup would hide a match: "menu <b>bar</b>" doesn't contain "menu bar" until the tags are gone.
// Text that doesn't look like markup is returned unchanged.
QString plain(const QString& text) {
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Everything a person can read in the window `root` as it stands: titles, labels, buttons,
// fields, lists, tool tips and the names a screen reader says.
QStringList readable(QWidget* root) {
    // Changes still waiting in the event queue are delivered first, so the texts are those of the
    // current state and not of the one before.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QStringList texts{root->windowTitle()};
    // `findChildren` returns descendants only, so the root is added by hand.
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // Asks whether the widget would show if `root` were shown, so pages hidden inside the
        // window are skipped even while the window itself isn't on screen. The root is exempt and
        // is read either way.
        if (widget != root && !widget->isVisibleTo(root))
            continue;
        // The checks below are separate and not a chain of else branches: a widget gives these
        // three texts whatever its type, and then those of each type it matches.
        texts << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << plain(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            texts << line->text() << line->placeholderText();
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
            texts << edit->toPlainText() << edit->placeholderText();
        // `QTextEdit` and `QPlainTextEdit` are unrelated classes, so the cast above doesn't cover
        // this one.
        if (auto* edit = qobject_cast<QTextEdit*>(widget))
            texts << edit->toPlainText() << edit->placeholderText();
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            texts << group->title();
        // Takes the whole list and not just the current entry, since the others can be read as
        // soon as it is opened.
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        // A view may have no model yet. Only the first column of the top-level rows is read, so a
        // view with more columns or with nested rows would need more here.
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model())
            for (int row = 0; row < view->model()->rowCount(); ++row)
                for (int role : {Qt::DisplayRole, Qt::ToolTipRole, Qt::AccessibleTextRole})
                    texts << view->model()->index(row, 0).data(role).toString();
    }
    // An empty `QString` equals a null one, so this drops both kinds.
    texts.removeAll(QString());
    return texts;
}

// Runs the event queue until `done` holds or ten seconds pass. Not through an event loop of its
// own: one that a test before quit the application for would return at once.
[[nodiscard]] bool settles(const std::function<bool()>& done) {
    QDeadlineTimer limit(10000);
    while (!done() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // Asked once more, so a condition met during the last round of events counts even if the time
    // ran out meanwhile.
    return done();
}

// The readable texts that name what this desktop does not have, each with where it stood.
QStringList foreignWords(const QStringList& texts, const QString& where) {
    // A hit is kept as label and text, for example "sent: " followed by the whole offending text.
    QStringList found;
    for (const QString& text : texts)
        if (text.contains(foreign))
            found << where + ": " + text;
    return found;
}

// Every window and pill text rendered with this desktop's own answers: an application without
// a Dock, no privacy lists, no language model and no update framework.
class LinuxWordsTest : public OnboardingDesktop {
public:
    void SetUp() override {
        // The base goes first, so the services set below are the ones in force when a test starts.
        OnboardingDesktop::SetUp();
        Platform::setApplication(std::make_unique<Platform::Linux::LinuxApplication>());
        Platform::setPrivacyAccess(std::make_unique<Platform::Linux::DesktopPrivacyAccess>());
        Platform::setLanguageModel(std::make_unique<Platform::Linux::UnavailableLanguageModel>());
        Platform::setSoftwareUpdates(std::make_unique<Platform::Linux::NoSoftwareUpdates>());
        install<Platform::Sim::SimAudioHardware>(Platform::setAudioHardware)->clear();
        install<Platform::Sim::SimLoginItems>(Platform::setLoginItems);
    }
    void TearDown() override {
        // Both windows belong to a shared controller that outlives the test, so one left open by a
        // failed assertion is closed here.
        for (bool feedback : {false, true})
            if (auto* window = BugReportWindowController::shared().window(feedback))
                window->close();
        if (auto* review = ReviewPrompt::shared().window())
            review->close();
        // Carries out deletions that closing has queued, while the services reset below are still
        // in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The shared download outlives the test too, and a test may have left it in any of the
        // states listed below.
        ModelDownload::shared().setState(downloadBefore);
        Platform::setLoginItems(nullptr);
        Platform::setAudioHardware(nullptr);
        Platform::setSoftwareUpdates(nullptr);
        Platform::setLanguageModel(nullptr);
        OnboardingDesktop::TearDown();
    }

    // Read when the fixture is constructed, which is before `SetUp` and so before a test can
    // change it.
    const ModelDownload::State downloadBefore = ModelDownload::shared().state();
    // The failed state carries a message of its own, so that wording is checked along with what
    // the windows add to it.
    const QList<ModelDownload::State> downloadStates{
        ModelDownload::State::checking(), ModelDownload::State::downloading(0.37),
        ModelDownload::State::preparing(),
        ModelDownload::State::failed(
            "Couldn't download the speech model. Check your internet connection."),
        ModelDownload::State::ready()};
};

TEST_F(LinuxWordsTest, NoSettingsTabNamesAnotherPlatform) {
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    auto owned = std::make_unique<IdleDictation>();
    // Taken before `owned` is moved from. Moving the pointer doesn't move the object, so the
    // reference stays good while the controller keeps it.
    AppState& state = owned->appState;
    SettingsWindowController settings(std::move(owned), nullptr,
                                      {prefs.get(), &usage, &Updates::shared(), suite});
    QStringList found;
    // The tab's name and `when` form the label, so a hit tells which tab and which condition
    // produced it.
    const auto walk = [&](SettingsTab tab, const QString& when) {
        settings.show(tab);
        settings.window()->resize(760, 1700);
        found << foreignWords(readable(settings.window()), rawValue(tab) + when);
    };
    for (const auto tab : allSettingsTabs)
        walk(tab, {});
    // A stored Fn key, a pause for heat, a refused microphone and every state of the speech
    // model bring lines of their own.
    prefs->setHotkey(Hotkey{});
    // This and the steps after it build on each other: nothing is undone before the later walks,
    // so those over the download states are still paused.
    state.setPausedFor(GameGuard::hotReason);
    // Set before `requestMic`, so a page it asks for comes to this function, which opens nothing
    // and reports failure.
    settings.model().openPage = [](const QString&) {
        return false;
    };
    settings.model().requestMic();
    walk(SettingsTab::shortcut, " with Fn, paused");
    for (const auto& download : downloadStates) {
        ModelDownload::shared().setState(download);
        walk(SettingsTab::general,
             " paused, speech model state " + QString::number(int(download.kind)));
    }
    // The label is part of the entry, so a text repeated within one walk is reported once, while
    // the same text on two tabs is reported for both.
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}

TEST_F(LinuxWordsTest, NoSetUpPageNamesAnotherPlatform) {
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    OnboardingWindowController window(engine, *prefs, *download, usage, {.preview = true});
    window.show();
    QStringList found;
    for (const auto step : OnboardingModel::allSteps) {
        // Each step is read twice, before and after its question has been asked, as the second
        // argument of `jump` sets it.
        for (const bool asked : {false, true}) {
            window.jump(OnboardingPreview::pageShown(step), asked);
            const QString where =
                OnboardingModel::name(step) + (asked ? QString(" asked") : QString());
            found << foreignWords(readable(window.window()), where);
            // Only the loading step is read again for each download state; the other steps go
            // straight on to the next pass.
            if (step != Step::loading)
                continue;
            for (const auto& state : downloadStates) {
                // The window was built on the fixture's own `download`, so the state is changed
                // there and not on the shared one that the settings test uses.
                download->setState(state);
                found << foreignWords(readable(window.window()), where + " model states");
            }
        }
    }
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}

TEST_F(LinuxWordsTest, TheReportFeedbackAndReviewWindowsNameNoOtherPlatform) {
    auto& reports = BugReportWindowController::shared();
    QStringList found;
    for (bool feedback : {false, true}) {
        reports.show(feedback);
        found << foreignWords(readable(reports.window(feedback)), "no service");
        reports.window(feedback)->close();
        // Without this, a deletion queued by the close would wait in the event queue and run at
        // some point after the next window is shown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ReportServer server;
    server.status = 500;
    // `auto` makes a copy here and not a reference, so changing `tls` on the next line leaves the
    // saved settings as they were.
    const auto connection = BugReportPayload::connection();
    BugReportPayload::connection().tls = ReportServer::trusting();
    // Set before the window is shown and the report sent, so both see a service; the loop above
    // ran without this setting.
    qputenv("TAVRIN_REPORT_URL", server.base().toUtf8());
    reports.show(false);
    BugReportView* view = reports.view(false);
    view->messageEditor()->setPlainText("It broke.");
    view->sendButton()->click();
    // The click only starts the sending. The window is read once the view reports the failure,
    // since an earlier look would find the texts of another state.
    ASSERT_TRUE(settles([&] { return view->state() == BugReportView::SendState::failed; }));
    found << foreignWords(readable(reports.window(false)), "failed");
    // The same view sends again: status 500 led to the failed texts, and 204, a success without a
    // body, leads to the sent ones.
    server.status = 204;
    view->sendButton()->click();
    ASSERT_TRUE(settles([&] { return view->state() == BugReportView::SendState::sent; }));
    found << foreignWords(readable(reports.window(false)), "sent");

    qunsetenv("TAVRIN_REPORT_URL");
    // Puts back the copy taken above, so later reports in this process don't keep the test
    // server's trust settings.
    BugReportPayload::connection() = connection;

    ReviewPrompt::shared().open();
    // Stops the test here if there is no window, because the next line reads through the pointer.
    ASSERT_TRUE(ReviewPrompt::shared().window());
    found << foreignWords(readable(ReviewPrompt::shared().window()), "review");
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}

TEST_F(LinuxWordsTest, ThePillNamesNoOtherPlatform) {
    QStringList found;
    std::vector<std::optional<PillNotice>> notices{
        std::nullopt,
        PillNotice{"Updated to Tavrin 1.0", "See what's new in Settings → General", std::nullopt},
        PillNotice{"Enjoying Tavrin?", "Click to leave a quick review",
                   PillNotice::Action::review}};
    // The empty entry stands for no celebration, so the pill is also checked without one.
    std::vector<std::optional<Milestone>> milestones{std::nullopt};
    for (const auto& milestone : Milestone::all())
        milestones.push_back(milestone);
    // Goes through every combination: 8 phases, 3 notices and 2 latch values make 48 for each
    // entry in `milestones`, the empty one included. A new phase has to be added to this list by
    // hand to be checked.
    for (const auto phase : {Phase::idle, Phase::listening, Phase::loading, Phase::transcribing,
                             Phase::failed, Phase::copied, Phase::paused, Phase::unlocked})
        for (const auto& notice : notices)
            for (const auto& milestone : milestones)
                for (const bool latched : {false, true}) {
                    PillInput input;
                    input.phase = phase;
                    input.latched = latched;
                    // Set in every phase and not just the paused one, so a phase that should
                    // ignore the reason is tried with it as well.
                    input.pausedFor = GameGuard::hotReason;
                    input.notice = notice;
                    input.celebrating = milestone;
                    // A phase without a hint adds an empty string, which can't match, since each
                    // alternative in `foreign` needs at least one character.
                    QStringList texts{pillLabel(phase, input),
                                      pillHint(phase, input).value_or(QString())};
                    if (milestone)
                        texts << milestone->title << milestone->detail;
                    found << foreignWords(texts, "pill");
                }
    // The label is the same for all combinations, so a text that turns up in dozens of them comes
    // down to a single line.
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}

} // namespace
