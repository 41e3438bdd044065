/*
 * Dictates test sentences into real applications and reports which ones passed. mode reads the
 * arguments, run refuses what cannot work, and a Run object then goes through the chosen
 * applications: it opens an empty box, sends the sentences one at a time and tallies passes and
 * failures. A run ends either in finish, which writes the report, or in stopNow, which a signal
 * triggers between steps; both put things back through cleanUp. The stop flag, the note of left
 * text, the remembered pages and the input times live in function statics reached through free
 * functions.
 */
#include "Tools/EndToEnd.h"

#include "App/Dispatch.h"
#include "App/ProgramServices.h"
#include "Dictation/BoostGuard.h"
#include "Dictation/CorrectionWatcher.h"
#include "Dictation/Polisher.h"
#include "Dictation/Transcriber.h"
#include "Model/Preferences.h"
#include "Modes/SelfTests.h"
#include "Platform/Accessibility.h"
#include "Platform/Clipboard.h"
#include "Platform/KeyCodes.h"
#include "Platform/LanguageModel.h"
#include "Platform/Services.h"
#include "Platform/SettingsStore.h"
#include "Platform/Workspace.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/DescribedError.h"
#include "Runtime/DispatchQueue.h"
#include "Runtime/QueueWork.h"
#include "Runtime/Scheduler.h"
#include "Tools/EndToEndBoxes.h"
#include "Tools/EndToEndSentence.h"
#include "Tools/QualityCorpus.h"
#include "Ui/ShownDates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QUuid>
#include <csignal>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

using namespace Platform;

namespace EndToEnd {

namespace {

constexpr char queueName[] = "tavrin.e2e";
constexpr char reportPath[] = "build.noindex/e2e-report.md";
// The opening message says 5 seconds in words of its own; change both together.
constexpr double handsOffSeconds = 5;
constexpr double savePause = 0.3;
constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Guards the two values below. Their accessors do not lock, so the functions that use them take
// the lock first; it is not recursive, so no such function may call another while holding it.
std::mutex& stateLock() {
    static std::mutex lock;
    return lock;
}

std::optional<QString>& leftTextValue() {
    static std::optional<QString> name;
    return name;
}

std::map<pid_t, PageValues>& pagesBefore() {
    static std::map<pid_t, PageValues> pages;
    return pages;
}

using Runtime::printLine;

// The case every chat application runs last: Enter spoken, never pressed.
QualityCheck::Case pressEnterCase() {
    QualityCheck::Case c;
    c.say = "this is a test of the enter key please ignore it press enter";
    c.app = AppCategory::aiChat;
    c.list = false;
    c.keep = QStringList{"ignore"};
    return c;
}

QString chatBundleID() {
    // The first installed one wins. With neither installed the first id still fills the row, and
    // chooseApps then lists the application as missing.
    for (const char* id : {"com.openai.codex", "com.openai.chat"})
        if (workspace().urlForApplication(id))
            return id;
    return "com.openai.codex";
}

// A signal handler may only write to a pipe: the stop runs on the main thread, between the
// run's steps, never beside a paste.
class SignalPipe {
public:
    explicit SignalPipe(std::function<void()> onSignal) {
        // When no pair can be made, no handler is installed and the signals keep their usual
        // effect.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return;
        writeEnd() = ends[0];
        notifier = std::make_unique<QSocketNotifier>(ends[1], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, onSignal] {
            char byte;
            // Takes the byte out, or the notifier would fire again for the same signal.
            [[maybe_unused]] auto ignored = ::read(ends[1], &byte, 1);
            onSignal();
        });
        struct sigaction action {};
        // Captures nothing, because sigaction takes a plain function pointer; write is one of the
        // few calls allowed in a handler.
        action.sa_handler = [](int) {
            const char byte = 1;
            [[maybe_unused]] auto ignored = ::write(writeEnd(), &byte, 1);
        };
        sigemptyset(&action.sa_mask);
        // Lets many system calls that a signal interrupts carry on instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        for (int signal : stopSignals)
            ::sigaction(signal, &action, nullptr);
    }
    ~SignalPipe() {
        // Handlers go first, then the notifier, then the descriptors; in another order a late
        // signal could write to a closed descriptor, or to a reused one.
        for (int signal : stopSignals)
            std::signal(signal, SIG_DFL);
        notifier.reset();
        writeEnd() = -1;
        for (int end : ends)
            if (end >= 0)
                ::close(end);
    }
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

private:
    // Static because a signal handler has no object to ask, so only one SignalPipe can work at a
    // time.
    static int& writeEnd() {
        static int end = -1;
        return end;
    }
    int ends[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
};

// Why an "--apps" list cannot run: it names no application, or one without a row; nothing
// when every name has one.
std::optional<QString> appsRefusal(const QStringList& keys) {
    QStringList known;
    for (const App& app : apps())
        known << app.key;
    QStringList unknown;
    for (const QString& key : keys)
        if (!known.contains(key))
            unknown << key;
    const QString knownOnes = "; the known ones are " + known.join(", ");
    if (keys.isEmpty())
        return "E2E: --apps names no app" + knownOnes;
    if (!unknown.isEmpty())
        return "E2E: --apps names " + unknown.join(", ") + ", which " +
               (unknown.size() == 1 ? "isn't a known app" : "aren't known apps") + knownOnes;
    return std::nullopt;
}

QString opening(const std::vector<App>& chosen, int count, const std::set<QString>& missing) {
    QStringList names;
    for (const App& app : chosen)
        names << app.name;
    QString line = names.isEmpty()
                       ? QString("End-to-end test: no application to test.")
                       : "End-to-end test in " + names.join(", ") + ", " + QString::number(count) +
                             (count == 1 ? " sentence each." : " sentences each.");
    if (!missing.empty())
        line +=
            " Not installed or unknown: " + QStringList(missing.begin(), missing.end()).join(", ") +
            ".";
    return line + " " + QSysInfo::prettyProductName() + ".";
}

} // namespace

// Takes the first count corpus cases of a category the application accepts, in corpus order; fewer
// when the corpus has fewer. Chat applications then get extras beyond count: with a count of 3 and
// no list among those three, the first chat list case and the Enter case make five.
std::vector<QualityCheck::Case> sentencesFor(const App& app, const QualityCheck::Corpus& corpus,
                                             int count) {
    std::vector<QualityCheck::Case> chosen;
    for (const auto& c : corpus.cases)
        if (int(chosen.size()) < count &&
            std::find(app.cases.begin(), app.cases.end(), c.app) != app.cases.end())
            chosen.push_back(c);
    if (app.expected != AppCategory::aiChat)
        return chosen;
    const auto isList = [](const QualityCheck::Case& c) {
        return c.list.value_or(false);
    };
    if (std::none_of(chosen.begin(), chosen.end(), isList)) {
        const auto list =
            std::find_if(corpus.cases.begin(), corpus.cases.end(),
                         [&](const auto& c) { return c.app == AppCategory::aiChat && isList(c); });
        if (list != corpus.cases.end())
            chosen.push_back(*list);
    }
    chosen.push_back(pressEnterCase());
    return chosen;
}

// Empty when no text was left, otherwise a sentence with a leading space, ready to follow another.
// A given name replaces the recorded one.
QString leftTextNote(const std::optional<QString>& name) {
    const auto left = leftText();
    if (!left)
        return {};
    return " Test text was left in " + name.value_or(*left) +
           ": delete it before you press Return there.";
}

namespace {

void putBackPages() {
    // Works on a copy of the ids, so the lock is free again while each page is put back.
    for (const pid_t pid : changedPages())
        putBackPage(pid);
}

// One run from countdown to clean-up, for a single call of go. Everything it must restore is a
// member, so stopNow can do it while go is suspended.
class Run {
public:
    Run(QualityCheck::Corpus corpus, std::optional<QStringList> only, int count,
        Dictation dictation, Paster::Services paste)
        : corpus(std::move(corpus)), only(std::move(only)), count(count),
          dictation(std::move(dictation)),
          folder(QDir::tempPath() + "/tavrin-e2e-" +
                 QUuid::createUuid().toString(QUuid::WithoutBraces)),
          desktop(paste), paster(paste) {}

    Task<bool> go() {
        // Taken before anything is pasted, and before the signal handlers exist: a stop clears the
        // clipboard and writes this back, so it must be filled by then.
        snapshot = desktop.general.clipboardItems();
        QDir().mkpath(folder);
        signalPipe = std::make_unique<SignalPipe>([this] { stopNow(); });
        // A process-wide switch, so both ways out, finish and stopNow, turn it off.
        Polisher::recordForTests = true;
        // Built-in settings in memory, so nothing is left beside the user's.
        prefs = std::make_unique<Preferences>(scratchDefaults());
        chooseApps();
        printLine(opening(chosen, count, missing));
        printLine("Hands off the keyboard and mouse until it says it's done. Starting in 5 "
                  "seconds…");
        co_await sleepFor(handsOffSeconds);
        // While go was suspended stopNow may have run and cleaned up already, so nothing more is
        // printed or written. The same test follows each application.
        if (stopping())
            co_return false;
        started() = Runtime::scheduler().now();
        lastOwnInput() = started();
        report = "# Tavrin end-to-end test, " +
                 ShownDates::moment(Runtime::scheduler().date().toLocalTime()) + ", " +
                 QSysInfo::prettyProductName() + "\n\n";
        // An application that was asked for but is not there counts as a failure, so the run
        // cannot end as OK.
        failed = int(missing.size());
        for (const QString& key : missing) {
            const QString line =
                key + " isn't installed (or isn't a known app), so it wasn't tested";
            printLine("   FAIL: " + line);
            report += "- FAIL: " + line + "\n";
        }
        for (const App& app : chosen) {
            const bool goOn = co_await testApp(app);
            if (stopping())
                co_return false;
            // Ends the applications only; finish still writes the report for what was tested.
            if (!goOn)
                break;
        }
        co_return co_await finish();
    }

private:
    void chooseApps() {
        std::set<QString> asked;
        for (const App& app : apps())
            if (!only)
                asked.insert(app.key);
        if (only)
            asked.insert(only->begin(), only->end());
        for (const App& app : apps())
            if (asked.contains(app.key) && desktop.workspace.urlForApplication(app.bundleID))
                chosen.push_back(app);
        // What was asked for and not chosen. run has refused unknown names by now, so these are
        // the ones not installed.
        for (const QString& key : asked)
            if (std::none_of(chosen.begin(), chosen.end(),
                             [&](const App& app) { return app.key == key; }))
                missing.insert(key);
    }

    // One application; whether the run goes on.
    Task<bool> testApp(const App& app) {
        printLine(QString());
        printLine("== " + app.name);
        report += "## " + app.name + "\n\n";
        pid_t pid = 0;
        std::exception_ptr error;
        try {
            pid = co_await openEmptyBox(app, folder);
        } catch (...) {
            error = std::current_exception();
        }
        if (error)
            co_return notOpened(app, error);
        const auto sentences = sentencesFor(app, corpus, count);
        for (std::size_t index = 0; index < sentences.size(); ++index) {
            const bool goOn = co_await sentence(sentences[index], int(index) + 1, app, pid);
            // lastStop tells the two kinds of stop apart: one that ends this application, and one
            // with all set that ends the run. After a signal the answer does not matter, as go
            // tests stopping first.
            if (stopping() || !goOn)
                co_return !lastStop || !lastStop->all;
        }
        co_await closeTestDocument(app, pid);
        co_return true;
    }

    bool notOpened(const App& app, std::exception_ptr error) {
        // The failure may come from the stop itself, and stopNow has said its last line.
        if (stopping())
            return false;
        showPage(app, false);
        ++failed;
        try {
            // Thrown again only to sort it by type: a Stop with all set ends the run, and any
            // other failure lets the next application go on.
            std::rethrow_exception(error);
        } catch (const Stop& stop) {
            say("   FAIL: couldn't test it: ", "FAIL: couldn't test it: ", stop.why);
            report += "\n";
            return !stop.all;
        } catch (...) {
            say("   FAIL: couldn't test it: ", "FAIL: couldn't test it: ", describedFailure(error));
            report += "\n";
            return true;
        }
    }

    // One sentence; whether the application's next one runs.
    Task<bool> sentence(const QualityCheck::Case& c, int number, const App& app, pid_t pid) {
        // testApp reads lastStop after this returns, so one from an earlier application must not
        // remain.
        lastStop.reset();
        std::exception_ptr error;
        try {
            const Sentence done = co_await oneSentence(c, number, app, pid, tools());
            Runtime::printLines(done.text);
            report += done.text + "\n";
            ++(done.ok ? passed : failed);
            co_return true;
        } catch (const Stop& stop) {
            // Kept for later because a catch handler may not contain co_await, and closing the
            // document needs one.
            lastStop = stop;
        } catch (...) {
            error = std::current_exception();
        }
        if (stopping())
            co_return false;
        ++failed;
        if (error) {
            say("   FAIL: ", "FAIL: ", describedFailure(error));
            report += "\n";
            co_return true;
        }
        const QString note = leftTextNote(app.name);
        printLine("   STOPPED: " + lastStop->why + note);
        report += "Stopped: " + lastStop->why + note + "\n\n";
        co_await closeTestDocument(app, pid);
        co_return false;
    }

    // The functions made here hold this Run's address, so they must not outlive it; sentence
    // awaits their use to the end.
    SentenceTools tools() {
        SentenceTools made;
        made.record = dictation.record;
        made.dictate = [this](std::vector<float> samples, AppCategory category,
                              InsertionContext insertion) {
            return dictation.dictate(std::move(samples), category, std::move(insertion), *prefs);
        };
        made.style = [this](AppCategory category) {
            return prefs->style(category);
        };
        made.paste = &paster;
        made.folder = folder;
        made.print = [](const QString& text) {
            // Once stopped, the run has said its last line.
            if (stopping())
                return;
            Runtime::printLines(text);
        };
        made.keep = [this, print = made.print](const QString& text) {
            if (stopping())
                return;
            print(text);
            report += text + "\n";
        };
        return made;
    }

    // The console's line and the report's, which differ in their opening words.
    void say(const QString& console, const QString& inReport, const QString& text) {
        printLine(console + text);
        report += inReport + text + "\n";
    }

    Task<void> closeTestDocument(const App& app, pid_t pid) {
        showPage(app, false);
        if (app.key != documentKey || stopping())
            co_return;
        // The keys below go to whatever is in front, so another application there ends the
        // attempt.
        const auto front = desktop.workspace.frontmostApplication();
        if (!front || front->processIdentifier != pid)
            co_return;
        // Only a window whose title starts as the test document's does is closed; one titled
        // otherwise, or with no readable title, is left alone.
        const auto window = AccessibilityRead::element(desktop.accessibility.application(pid),
                                                       AccessibilityAttribute::focusedWindow);
        const auto title = window
                               ? AccessibilityRead::string(*window, AccessibilityAttribute::title)
                               : std::nullopt;
        if (!title || !documentTitle(*title).startsWith(testDocumentTitle))
            co_return;
        // The editor asks before closing an edited document; the emptied test document is
        // saved over its own scratch file first, so no question is left open.
        co_await key(KeyCode::s, true);
        // Gives the editor time to save before it is told to close.
        co_await sleepFor(savePause);
        co_await key(KeyCode::w, true);
    }

    Task<bool> finish() {
        const QString summary = QString("%1 passed, %2 failed").arg(passed).arg(failed);
        printLine(QString());
        printLine(summary);
        report += "\n" + summary + "\n";
        QDir().mkpath(QFileInfo(reportPath).path());
        // QSaveFile writes beside the target and swaps the file in on commit, so an interrupted
        // write leaves the previous report whole.
        QSaveFile file(reportPath);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(report.toUtf8());
            file.commit();
        }
        printLine(QString("Report: ") + QFileInfo(reportPath).absoluteFilePath());
        // A run that tested nothing has no failures either, so at least one pass is needed.
        const bool ok = failed == 0 && passed > 0;
        printLine(ok ? "E2E OK" : "E2E FAILED");
        Polisher::recordForTests = false;
        // finish has no co_await, so a signal arriving during it waits in the pipe; dropping the
        // pipe after the clean-up discards it and restores the default handling.
        cleanUp();
        signalPipe.reset();
        co_return ok;
    }

    void cleanUp() {
        if (leftText()) {
            printLine("Your clipboard was not put back (it holds test text), so a late paste "
                      "can't put it in a chat.");
        } else {
            auto& board = desktop.general;
            board.clearContents();
            if (!snapshot.isEmpty())
                board.writeObjects(snapshot);
        }
        QDir(folder).removeRecursively();
    }

    void stopNow() {
        // A second signal finds the flag set and does nothing, so the clean-up runs once.
        if (stopping())
            return;
        stopping() = true;
        cleanUp();
        putBackPages();
        printLine(QString());
        printLine("Stopped." + leftTextNote());
        Polisher::recordForTests = false;
        // Through the event loop, so the restored clipboard is handed to the desktop's
        // clipboard manager as the application closes.
        QCoreApplication::exit(1);
    }

    QualityCheck::Corpus corpus;
    std::optional<QStringList> only;
    int count;
    Dictation dictation;
    // Scratch files of this run; the random name keeps runs apart, and cleanUp removes it whole.
    QString folder;
    QList<ClipboardItem> snapshot;
    std::unique_ptr<SignalPipe> signalPipe;
    std::unique_ptr<Preferences> prefs;
    // What the run reads and puts back, as the paste does.
    Paster::Services desktop;
    Paster paster;
    std::vector<App> chosen;
    std::set<QString> missing;
    QString report;
    int passed = 0;
    int failed = 0;
    std::optional<Stop> lastStop;
};

} // namespace

// The table is built on the first call, so the id from chatBundleID is settled then for the whole
// process. Row order is the order of testing.
const std::vector<App>& apps() {
    // Mousepad's desktop file names no window class, so a window of it without a GTK
    // application id is known by its class alone.
    static const std::vector<App> table{
        {documentKey,
         "Mousepad",
         "org.xfce.mousepad",
         "Mousepad",
         AppCategory::documents,
         {AppCategory::messaging, AppCategory::email, AppCategory::documents}},
        {"chatgpt", "ChatGPT", chatBundleID(), {}, AppCategory::aiChat, {AppCategory::aiChat}},
        {"claude",
         "Claude",
         "com.anthropic.claudefordesktop",
         {},
         AppCategory::aiChat,
         {AppCategory::aiChat}},
    };
    return table;
}

// Some rows have no window class; without the isEmpty test an empty identity would match them.
bool knownAs(const App& app, const std::optional<QString>& identity) {
    return identity && (*identity == app.bundleID ||
                        (!app.windowClass.isEmpty() && *identity == app.windowClass));
}

double& started() {
    static double value = Runtime::scheduler().now();
    return value;
}

double& lastOwnInput() {
    static double value = Runtime::scheduler().now();
    return value;
}

std::optional<QString> leftText() {
    std::lock_guard guard(stateLock());
    return leftTextValue();
}

void setLeftText(std::optional<QString> name) {
    std::lock_guard guard(stateLock());
    leftTextValue() = std::move(name);
}

bool rememberPage(pid_t pid, PageValues values) {
    // emplace keeps an entry that is already there, so a second call for the same process answers
    // false and the values from before the first change survive.
    std::lock_guard guard(stateLock());
    return pagesBefore().emplace(pid, std::move(values)).second;
}

std::optional<PageValues> takePage(pid_t pid) {
    std::lock_guard guard(stateLock());
    auto& pages = pagesBefore();
    const auto found = pages.find(pid);
    if (found == pages.end())
        return std::nullopt;
    // Moved out and erased under one lock, so of two callers only one gets the values to put back.
    PageValues values = std::move(found->second);
    pages.erase(found);
    return values;
}

std::vector<pid_t> changedPages() {
    std::lock_guard guard(stateLock());
    std::vector<pid_t> pids;
    for (const auto& [pid, values] : pagesBefore())
        pids.push_back(pid);
    return pids;
}

bool& stopping() {
    static bool value = false;
    return value;
}

Dictation realDictation() {
    auto transcriber = std::make_shared<Transcriber>(
        ProgramServices::speech(), Transcriber::ModelSource(), BoostGuard::allows);
    std::shared_ptr<Runtime::DispatchQueue> queue = Runtime::makeSerialQueue(queueName);
    Dictation made;
    made.record = [queue](QString say, QString file) {
        std::function<std::optional<std::vector<float>>()> work = [say, file] {
            return QualityCheck::spokenInRoom(say, file);
        };
        return onQueue(*queue, std::move(work));
    };
    // prefs is passed by reference, so the caller keeps it alive until the task is done; Run does
    // so with a member.
    made.dictate = [transcriber](std::vector<float> samples, AppCategory category,
                                 InsertionContext insertion, const Preferences& prefs) {
        return DictationPipeline::run(std::move(samples), *transcriber, category,
                                      std::move(insertion), {}, prefs);
    };
    return made;
}

Task<bool> run(QString corpusPath, std::optional<QStringList> only, int count,
               Dictation dictation) {
    // The refusals come before the countdown and before anything on the desktop is touched, and
    // each prints its reason.
    if (count < 0) {
        printLine("E2E: --count must be 0 or more");
        co_return false;
    }
    if (const auto refused = only ? appsRefusal(*only) : std::nullopt) {
        printLine(*refused);
        co_return false;
    }
    if (!accessibility().isProcessTrusted()) {
        printLine("E2E: needs the accessibility bus (AT-SPI). Run it in a desktop session with "
                  "at-spi2-core, then run it again.");
        co_return false;
    }
    auto read = QualityCheck::readCorpus(QualityCheck::corpusLocation(corpusPath));
    if (std::holds_alternative<QString>(read)) {
        printLine("E2E: couldn't read " + corpusPath);
        co_return false;
    }
    if (!languageModel().status().isAvailable())
        printLine("Note: no on-device language model here, so there is no cleanup step.");
    // The flag outlives a run, so one stopped earlier in this process would end this one at once.
    stopping() = false;
    // Held by this coroutine's frame until go is done, because the signal callback and the tools
    // keep its address.
    auto running =
        std::make_unique<Run>(std::get<QualityCheck::Corpus>(std::move(read)), std::move(only),
                              count, std::move(dictation), ProgramServices::paste());
    co_return co_await running->go();
}

Task<int> mode(QStringList arguments) {
    // Left unset without --apps, which chooseApps takes as every row of the table.
    std::optional<QStringList> only;
    if (Dispatch::argAfter(arguments, "--apps"))
        only = Dispatch::appKeys(arguments);
    Task<bool> running = run(Dispatch::corpusPath(arguments), std::move(only),
                             Dispatch::endToEndCount(arguments), realDictation());
    co_return co_await running ? 0 : 1;
}

} // namespace EndToEnd
