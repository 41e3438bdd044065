/*
 * Turns the command line into either one command-line mode or the menu-bar app, and the outcome
 * into the process's exit status. Start-up prepares the environment, builds the Qt application,
 * stores the arguments and sets the global switches, in that order, before a table of flags is
 * searched. A matching mode runs and its result is returned; leftover arguments are refused; a
 * bare launch claims the single instance and enters the event loop. Coroutine modes share one
 * runner that drives the loop until their task ends. The small argument readers fall back to a
 * default instead of failing when a value is absent or can't be read.
 */
#include "Dispatch.h"

#include "AppDelegate.h"
#include "AudioModes.h"
#include "Bench/BenchPrep.h"
#include "Bench/BenchRun.h"
#include "CategoryTest.h"
#include "DetailLogTest.h"
#include "DevidiDuzeRez/BeamResources.h"
#include "EndToEnd.h"
#include "FaceSelfTests.h"
#include "FeedbackModes.h"
#include "HUDModes.h"
#include "HotkeyTest.h"
#include "LanguageModelScript.h"
#include "LearnTest.h"
#include "Log.h"
#include "LookSelfTests.h"
#include "ModelDownloadTest.h"
#include "Modes.h"
#include "Onboarding/OnboardingPreview.h"
#include "PillDemoMode.h"
#include "Platform/Accessibility.h"
#include "Platform/Application.h"
#include "Platform/Backend.h"
#include "Platform/PrivateFiles.h"
#include "Platform/Screens.h"
#include "Platform/UserDefaults.h"
#include "QualityCheck.h"
#include "SelfTests.h"
#include "Settings/Preferences.h"
#include "Settings/SettingsPreview.h"
#include "SpeechModes.h"
#include "TextTest.h"
#include "ToolModes.h"
#include "TranscribeTool.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

namespace Dispatch {

namespace {

QStringList& storedArgs() {
    static QStringList arguments;
    return arguments;
}

void printLine(const QString& line) {
    std::fputs((line + "\n").toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The name the running mode's lines begin with.
QString& runningMode() {
    static QString name = "TAVRIN";
    return name;
}

// Drops the two leading dashes, upper-cases the rest and removes inner dashes, so "--bench-prep"
// becomes BENCHPREP; "--export-icon" is the one exception.
QString modeName(const QString& flag) {
    if (flag == "--export-icon")
        return "ICON";
    QString name = flag.mid(2).toUpper();
    name.remove('-');
    return name;
}

// A mode's verdict as its exit status.
Task<int> status(Task<bool> verdict) {
    const bool passed = co_await verdict;
    co_return passed ? 0 : 1;
}

bool present(const QStringList& arguments, const QString& flag) {
    return arguments.contains(flag);
}

// These flags also have entries in modes(). A new preview needs both: the table runs it, while
// this list makes setStaticSwitches turn on previewMode beforehand.
const QStringList previewFlags{"--settingspreview",   "--bugreportpreview", "--reviewpreview",
                               "--onboardingpreview", "--hudpreview",       "--hudloop",
                               "--pilldemo",          "--skindemo",         "--celebratedemo",
                               "--effectdemo"};

} // namespace

const QStringList& args() {
    return storedArgs();
}

void setArgs(QStringList arguments) {
    storedArgs() = std::move(arguments);
}

// Flags match as whole arguments, so "--count=5" is not found. Only the first occurrence is looked
// at, and a flag in last place has no value. Whatever follows is taken as it is, even another
// flag: "--orbtest --usage" gives "--usage".
std::optional<QString> argAfter(const QStringList& arguments, const QString& flag) {
    const auto index = arguments.indexOf(flag);
    if (index < 0 || index + 1 >= arguments.size())
        return std::nullopt;
    return arguments[index + 1];
}

std::optional<QString> argAfter(const QString& flag) {
    return argAfter(args(), flag);
}

// Each row holds its flags, whether a value must follow, what to run and, optionally, whether the
// mode may write the user's real settings. Row order is priority, since match() returns the first
// hit. The first flag of a row also names the mode in its output. The lambdas read args() when
// they run, not when the table is built, so setArgs() must have been called by then.
const std::vector<Mode>& modes() {
    static const std::vector<Mode> table{
        Mode{{"--orbtest"},
             true,
             [] {
                 return SelfTests::orbTest(argAfter("--orbtest").value_or(QString())) ? 0 : 1;
             }},
        Mode{{"--bloomtest"},
             false,
             [] {
                 return SelfTests::bloomTest() ? 0 : 1;
             }},
        Mode{{"--pixeltest"},
             false,
             [] {
                 return SelfTests::pixelTest() ? 0 : 1;
             }},
        Mode{{"--polishguardtest"},
             false,
             [] {
                 return SelfTests::polishGuardTest() ? 0 : 1;
             }},
        Mode{{"--detaillogtest"},
             false,
             [] {
                 return SelfTests::detailLogTest() ? 0 : 1;
             }},
        Mode{{"--finishtest"},
             false,
             [] {
                 return SelfTests::finishTest() ? 0 : 1;
             }},
        Mode{{"--facetest"},
             false,
             [] {
                 return SelfTests::faceTest() ? 0 : 1;
             }},
        Mode{{"--trytest"},
             false,
             [] {
                 return SelfTests::tryItTest() ? 0 : 1;
             }},
        Mode{{"--colortest"},
             false,
             [] {
                 return SelfTests::colorTest() ? 0 : 1;
             }},
        Mode{{"--texttest"},
             false,
             [] {
                 return TextTest::run();
             }},
        Mode{{"--hotkeytest"}, false, HotkeyTest::run},
        Mode{{"--usage"}, false, ToolModes::usage},
        Mode{{"--gamecheck"}, false, ToolModes::gameCheck},
        Mode{{"--mics"}, false, AudioModes::mics},
        Mode{{"--micpicktest"}, false, AudioModes::micPickTest},
        Mode{{"--btreleasetest"},
             false,
             [] {
                 return runTask(AudioModes::btReleaseTest(present(args(), "--keep")));
             }},
        // It lowers the real speakers, so its restore record must stay where the app's next
        // start finds it, also after "--crash".
        Mode{{"--ducktest"},
             false,
             [] { return AudioModes::duckTest(present(args(), "--crash")); },
             true},
        Mode{{"--process"},
             false,
             [] {
                 return Modes::process(args());
             }},
        Mode{{"--export-icon"},
             true,
             [] {
                 return FeedbackModes::exportIcon(argAfter("--export-icon").value_or(QString()));
             }},
        Mode{{"--menuiconsheet"},
             true,
             [] {
                 return SelfTests::menuIconSheet(argAfter("--menuiconsheet").value_or(QString()))
                            ? 0
                            : 1;
             }},
        Mode{{"--transcribe"},
             true,
             [] {
                 return runTask(SelfTests::transcribeMode(args()));
             }},
        Mode{{"--qualitycheck"},
             false,
             [] {
                 return runTask(QualityCheck::mode(args()));
             }},
        Mode{{"--e2e"},
             false,
             [] {
                 return runTask(EndToEnd::mode(args()));
             }},
        Mode{{"--promptguardtest"}, false, Modes::promptGuardTest},
        Mode{{"--categorytest"}, false, CategoryTest::run},
        Mode{{"--prompttest"},
             true,
             [] {
                 return runTask(Modes::promptTest(argAfter("--prompttest").value_or(QString())));
             }},
        Mode{{"--learntest"}, false, LearnTest::run},
        Mode{{"--boosttest"},
             true,
             [] {
                 return runTask(SpeechModes::boostTest(argAfter("--boosttest").value_or(QString()),
                                                       args(), printLine));
             }},
        Mode{{"--speechcheck"},
             false,
             [] {
                 return runTask(
                     SpeechModes::speechCheck(SpeechModes::speechCheckFiles(args()), printLine));
             }},
        Mode{{"--bench-prep"},
             true,
             [] {
                 // value() can't throw here: the row takes a value, so match() picks it only when
                 // an argument follows the flag, and run() matches against the same list that
                 // args() returns.
                 return runTask(status(Bench::prep(argAfter("--bench-prep").value())));
             }},
        Mode{{"--bench"},
             true,
             [] {
                 return runTask(
                     status(Bench::run(argAfter("--bench").value(), argAfter("--only"))));
             }},
        Mode{{"--selftest"},
             false,
             [] {
                 return runTask(SpeechModes::selfTest(printLine));
             }},
        Mode{{"--hudloop"},
             false,
             [] {
                 return HUDModes::loop(args());
             }},
        Mode{{"--hudpreview"},
             false,
             [] {
                 return HUDModes::preview(args());
             }},
        Mode{{"--modeldownloadtest"},
             true,
             [] {
                 return runTask(ModelDownloadTest::run(argAfter("--modeldownloadtest").value()));
             }},
        Mode{{"--bugreportpreview"},
             false,
             [] {
                 return FeedbackModes::bugReportPreview(args());
             }},
        Mode{{"--reviewpreview"},
             false,
             [] {
                 return FeedbackModes::reviewPreview(args());
             }},
        Mode{{"--reviewtest"},
             false,
             [] {
                 return FeedbackModes::reviewTest();
             }},
        Mode{{"--settingspreview"},
             false,
             [] {
                 return SettingsPreview::run(args());
             }},
        Mode{{"--onboardingpreview"},
             false,
             [] {
                 return OnboardingPreview::run(args());
             }},
        Mode{{"--pilldemo", "--skindemo", "--celebratedemo", "--effectdemo"},
             false,
             [] {
                 // All four flags share this row, so lines that begin with the running mode's name
                 // say PILLDEMO whichever was given; the full argument list is passed on.
                 return PillDemoMode::run(args());
             }},
    };
    return table;
}

// The outer loop walks the table, so with several modes on one command line the earlier row wins,
// not the earlier argument: "--usage --texttest" runs the text test. A flag whose required value
// is missing doesn't match. The pointer refers to the static table and stays valid for the life of
// the process.
const Mode* match(const QStringList& arguments) {
    for (const auto& mode : modes())
        for (const auto& flag : mode.flags) {
            const bool matches =
                mode.takesValue ? argAfter(arguments, flag).has_value() : present(arguments, flag);
            if (matches)
                return &mode;
        }
    return nullptr;
}

std::optional<QString> unknownOption(const QStringList& arguments) {
    // The set-up window's page style applies to any launch.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].startsWith("--") && arguments[i] != "--tinted")
            return arguments[i];
    // Qt has taken its own options (-platform, -display, ...) out of the list by now: anything
    // left, a short option or a plain word, was meant for a mode that is not there.
    if (arguments.size() > 1)
        return arguments[1];
    return std::nullopt;
}

QString refusal(const QString& option) {
    return "Tavrin: unknown option " + option + "; not starting the app.";
}

AppCategory processCategory(const QStringList& arguments) {
    const auto value = argAfter(arguments, "--category");
    if (!value)
        return AppCategory::other;
    return appCategoryFromRaw(value->toStdString()).value_or(AppCategory::other);
}

// Takes the first argument that is a category's raw name, wherever it stands; no flag is needed in
// front of it.
AppCategory firstCategory(const QStringList& arguments) {
    for (const auto& argument : arguments)
        if (const auto category = appCategoryFromRaw(argument.toStdString()))
            return *category;
    return AppCategory::other;
}

QString corpusPath(const QStringList& arguments) {
    for (const auto& argument : arguments)
        if (argument.endsWith(".json"))
            return argument;
    return "spec/quality-corpus.json";
}

// Lower-cases the list and drops empty parts, so "Mail,,Notes" gives mail and notes. Spaces are
// kept: "mail, notes" yields " notes" as its second key.
QStringList appKeys(const QStringList& arguments) {
    const auto value = argAfter(arguments, "--apps");
    if (!value)
        return {};
    return value->toLower().split(',', Qt::SkipEmptyParts);
}

// A missing value becomes an empty string, which toInt rejects just as it does "abc", so both
// cases end in 3. Zero and negative numbers parse and are returned unchanged.
int endToEndCount(const QStringList& arguments) {
    bool ok = false;
    const int count = argAfter(arguments, "--count").value_or(QString()).toInt(&ok);
    return ok ? count : 3;
}

double seconds(const QStringList& arguments, double fallback) {
    bool ok = false;
    const double value = argAfter(arguments, "--seconds").value_or(QString()).toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

QString settingsTab(const QStringList& arguments) {
    static const QStringList tabs{"shortcut", "writing", "dictionary", "pill", "general"};
    for (const auto& argument : arguments)
        if (tabs.contains(argument))
            return argument;
    return tabs.first();
}

// The first argument found in the word list decides the state, and no match means listening. A new
// word needs a branch below as well, or it falls through to the final else and shows as listening.
void prepareHudPreview(const QStringList& arguments, AppState& state) {
    static const QStringList words{"loading", "transcribing", "failed",   "latched",
                                   "copied",  "paused",       "listening"};
    QString word = "listening";
    for (const auto& argument : arguments)
        if (words.contains(argument)) {
            word = argument;
            break;
        }
    using Phase = AppState::Phase;
    if (word == "loading")
        state.setPhase(Phase::loading);
    else if (word == "transcribing")
        state.setPhase(Phase::transcribing);
    else if (word == "failed") {
        state.setPhase(Phase::failed);
        state.setErrorMessage(argAfter(arguments, "--message").value_or("Model load timed out"));
    } else if (word == "latched") {
        // Latched is not a phase of its own but the listening phase with a flag on top.
        state.setPhase(Phase::listening);
        state.setLatched(true);
    } else if (word == "copied")
        state.setPhase(Phase::copied);
    else if (word == "paused") {
        state.setPhase(Phase::paused);
        state.setPausedFor(QString("Minecraft"));
    } else
        state.setPhase(Phase::listening);
}

namespace {

// What a mode's task ended on instead of an answer.
QString failure(const std::exception_ptr& error) {
    // Rethrowing is how an exception_ptr's content can be examined. bad_alloc derives from
    // std::exception, so its handler has to come first or the general one would take it.
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "it ran out of memory";
    } catch (const std::exception& thrown) {
        return QString::fromUtf8(thrown.what());
    } catch (...) {
        return "it stopped on an unknown error";
    }
}

} // namespace

// Starts the task, then runs the event loop until the completion callback posts an exit. The
// task's own answer becomes the exit status; an exception prints a line such as "SELFTEST FAIL: it
// ran out of memory" and gives 1. The QApplication must exist, and runningMode() must be set
// beforehand for the line to carry the right name.
int runTask(Task<int> task) {
    spawn(std::move(task), [](Outcome<int> outcome) {
        if (!outcome.succeeded())
            printLine(runningMode() + " FAIL: " + failure(outcome.error()));
        const int status = outcome.succeeded() ? outcome.take() : 1;
        // Queued, so a task that ends before the loop starts still ends the loop.
        QMetaObject::invokeMethod(
            qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    });
    return qApp->exec();
}

namespace {

// A variable that is set but empty counts as no display.
bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void setStaticSwitches(const QStringList& arguments) {
    if (present(arguments, "--snapshot") || present(arguments, "--record")) {
        WindowPlacement::invisible = true;
        BeamResources::disabled = true;
    }
    for (const auto& flag : previewFlags)
        if (present(arguments, flag))
            WindowPlacement::previewMode = true;
}

// A signal handler may only write to a pipe; the event loop reads it and quits normally, so
// the log is flushed and settings are left whole.
void quitOnSignals() {
    // Static, because the signal handler can capture nothing and because the pair must outlive
    // this function. The handler writes to the first end and the notifier watches the second. If
    // the pair can't be made, no handler is installed and the signals keep their previous action.
    static int pipe[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(pipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        [[maybe_unused]] auto ignored = ::read(pipe[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = [](int) {
        const char byte = 1;
        [[maybe_unused]] auto ignored = ::write(pipe[0], &byte, 1);
    };
    sigemptyset(&action.sa_mask);
    // Lets system calls that support it resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

bool hasVisibleWindows() {
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        // Tool windows, popups and tooltips are top-level widgets too; the type test keeps them
        // from counting as an open window.
        return window->isVisible() &&
               (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog);
    });
}

int startMenuBarApplication(QApplication& app) {
    // Needed although Qt itself would start: prepareHeadless() may have chosen the offscreen
    // platform, on which the app would run with nothing to see.
    if (!hasDisplay()) {
        std::fputs("Tavrin: no display to show the menu-bar app on; command-line modes such as "
                   "--process, --texttest and --polishguardtest run without one.\n",
                   stderr);
        return 1;
    }
    // Claimed before anything is built: a second instance must not touch the speakers, the
    // keys or the clipboard the first one is using.
    auto running = std::make_shared<QPointer<AppDelegate>>();
    // The callback is handed over before the delegate exists, so it shares a QPointer that is
    // filled in later. A relaunch reported before that is only logged, and the pointer clears
    // itself once the delegate is destroyed.
    const bool alone = Platform::application().becomeOnlyInstance([running] {
        Log::info("launched again: reopening");
        if (*running)
            (*running)->applicationShouldHandleReopen(hasVisibleWindows());
    });
    if (!alone) {
        printLine("Tavrin is already running.");
        return 0;
    }
    // Installed before the delegate is built: a signal that arrives during set-up leaves its byte
    // in the socket, and the quit happens when the event loop first reads it.
    quitOnSignals();
    Platform::PrivateFiles::mend();
    AppDelegate delegate(AppDelegate::builtServices());
    *running = &delegate;
    // aboutToQuit is emitted before exec() returns, while the delegate on this stack frame is
    // still alive.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });
    Platform::application().setActivationPolicy(
        Preferences::shared().showInDock() ? Platform::Application::ActivationPolicy::regular
                                           : Platform::Application::ActivationPolicy::accessory);
    // Without this, closing the settings or another last window would end the menu-bar app.
    app.setQuitOnLastWindowClosed(false);
    // Launching finishes once the event loop runs, as the platform reports it.
    QMetaObject::invokeMethod(
        &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); }, Qt::QueuedConnection);
    return app.exec();
}

// Headless runs get Qt's offscreen platform and a private runtime folder, as Qt would make
// one itself, only without warning about it on every mode's output.
void prepareHeadless() {
    // Must happen before the QApplication is built, which reads the variable to pick its platform.
    // A platform the user has already chosen is left alone.
    if (!hasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString folder =
            QDir::tempPath() + "/runtime-" + qEnvironmentVariable("USER", "tavrin");
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", folder.toUtf8());
    }
}

} // namespace

int run(int argc, char** argv) {
    prepareHeadless();
    Platform::setBackend(Platform::backendFromEnvironment());
    Platform::reserveMainContextForAccessibility();
    QApplication app(argc, argv);
    Platform::prepareWindows(app);
    // Built after the QApplication on purpose: its constructor takes argc by reference and removes
    // the options it understands from argv, so the loop sees only what is left. Copying earlier
    // would make unknownOption() refuse Qt's own options.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    setArgs(arguments);
    // These are process-wide flags, so they are set before a mode or the app gets a chance to
    // create windows.
    setStaticSwitches(arguments);
    if (const auto problem = LanguageModelScript::installFromEnvironment()) {
        std::fputs((*problem + "\n").toUtf8().constData(), stderr);
        return 1;
    }

    if (const auto* mode = match(arguments)) {
        // Has to come before the mode runs, so that what it stores in the standard defaults stays
        // in memory. Only "--ducktest" is marked to write the real settings.
        if (!mode->writesUserSettings)
            Platform::keepStandardDefaultsInMemory();
        runningMode() = modeName(mode->flags.first());
        return mode->run();
    }
    if (const auto option = unknownOption(arguments)) {
        // Status 2 tells a refused command line apart from a mode that ran and failed, which
        // runTask() reports as 1.
        printLine(refusal(*option));
        return 2;
    }
    return startMenuBarApplication(app);
}

} // namespace Dispatch
