/*
 * Turns the command line into an immediate answer (usage, version or refusal), a mode run to its
 * exit status, or the tray application. One table describes the modes' flags, options and words;
 * parsing, refusals and the usage text are derived from it. run() prepares services and
 * environment before it creates the QApplication, stores the arguments Qt left over, has answer()
 * check them, then runs the matched mode or starts the application. The arguments, the display
 * found, the running mode's name and the cause of a quit live in function-local statics that later
 * steps read.
 */
#include "App/Dispatch.h"

#include "App/AppDelegate.h"
#include "App/LanguageModelScript.h"
#include "App/PlatformLoad.h"
#include "Beam/BeamResources.h"
#include "Model/PillStyle.h"
#include "Model/Preferences.h"
#include "Model/SettingsSaves.h"
#include "Modes/AudioModes.h"
#include "Modes/CategoryTest.h"
#include "Modes/DetailLogTest.h"
#include "Modes/FaceSelfTests.h"
#include "Modes/FeedbackModes.h"
#include "Modes/HotkeyTest.h"
#include "Modes/LearnTest.h"
#include "Modes/LookSelfTests.h"
#include "Modes/ModeOptions.h"
#include "Modes/ModelDownloadTest.h"
#include "Modes/Modes.h"
#include "Modes/OnboardingPreview.h"
#include "Modes/PillDemoMode.h"
#include "Modes/PillPanelModes.h"
#include "Modes/SelfTests.h"
#include "Modes/SettingsPreview.h"
#include "Modes/SpeechModes.h"
#include "Modes/TextTest.h"
#include "Modes/ToolModes.h"
#include "Modes/TranscribeTool.h"
#include "Onboarding/OnboardingModel.h"
#include "Platform/Application.h"
#include "Platform/AudioHardware.h"
#include "Platform/Log.h"
#include "Platform/Services.h"
#include "Platform/SettingsStore.h"
#include "Runtime/Backend.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/PrivateFiles.h"
#include "Runtime/ProcessEnd.h"
#include "Runtime/Scheduler.h"
#include "Speech/Services.h"
#include "Tools/BenchPrep.h"
#include "Tools/BenchRun.h"
#include "Tools/EndToEnd.h"
#include "Tools/QualityCheck.h"
#include "Ui/AccessibleControls.h"
#include "Ui/ControlLook.h"
#include "Ui/WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

namespace Dispatch {

namespace {

// Filled by setArgs() once Qt has taken its own options out; the modes read it through args() when
// they run.
QStringList& storedArgs() {
    static QStringList arguments;
    return arguments;
}

using Runtime::printLine;

// The name the running mode's lines begin with.
QString& runningMode() {
    // This name stands until run() puts the matched mode's name here; runTask() reads it for its
    // FAIL line.
    static QString name = "TAVRIN";
    return name;
}

// Drops the two leading dashes and the inner hyphens, in capitals: "--bench-prep" becomes
// "BENCHPREP". The icon export has a shorter name of its own.
QString modeName(const QString& flag) {
    if (flag == "--export-icon")
        return "ICON";
    QString name = flag.mid(2).toUpper();
    name.remove('-');
    return name;
}

// A finished mode ends with 0 for passed or 1 for failed; 2 is kept for a refused command line,
// see refusedWith().
int verdict(bool passed) {
    return passed ? 0 : 1;
}

// A mode's verdict as its exit status.
Task<int> status(Task<bool> verdict) {
    const bool passed = co_await verdict;
    co_return passed ? 0 : 1;
}

bool present(const QStringList& arguments, const QString& flag) {
    return arguments.contains(flag);
}

// The words a mode takes for a kind of app, a pill phase, a settings tab or a set-up step.
QStringList categoryWords() {
    // Built from the enumeration's raw values, so a category added there is accepted and named in
    // refusals without a change here.
    QStringList words;
    for (const AppCategory category : allAppCategories)
        words << QString::fromUtf8(rawValue(category));
    return words;
}

// Each word but "listening" has a branch of its own in prepareHudPreview(), whose last branch
// takes whatever is left. A word added here needs a branch there, or it shows the listening pill.
const QStringList& phaseWords() {
    static const QStringList words{"loading", "transcribing", "failed",   "latched",
                                   "copied",  "paused",       "listening"};
    return words;
}

// The first word is what settingsTab() falls back to, so the order matters.
const QStringList& tabWords() {
    static const QStringList words{"shortcut", "writing", "dictionary", "pill", "general"};
    return words;
}

QStringList stepWords() {
    QStringList words;
    for (const auto step : OnboardingModel::allSteps)
        words << OnboardingModel::name(step);
    return words;
}

// Has the plain signature that the table's isWord and choices entries take, as do the checks that
// follow.
bool isCategoryWord(const QString& word) {
    return categoryWords().contains(word);
}

bool isPhaseWord(const QString& word) {
    return phaseWords().contains(word);
}

bool isTabWord(const QString& word) {
    return tabWords().contains(word);
}

bool isStepWord(const QString& word) {
    return stepWords().contains(word);
}

bool isModelStateWord(const QString& word) {
    return OnboardingPreview::modelStates().contains(word);
}

// Looks at the ending alone, case included, not at whether the file exists; corpusPath() picks its
// file by the same ending.
bool isCorpusFile(const QString& word) {
    return word.endsWith(".json");
}

const QString corpusKind = QStringLiteral("corpus file, a name ending in .json");

template <class Look> QStringList lookWords() {
    QStringList words;
    for (const Look look : allCases<Look>())
        words << QString::fromUtf8(rawValue(look));
    return words;
}

template <class Look> bool isLookWord(const QString& word) {
    return lookFromRaw<Look>(word).has_value();
}

// Glasses stored under their older name are still worn.
bool isGlassesWord(const QString& word) {
    return isLookWord<GlassesStyle>(word) || word == "wayfarer";
}

// "a, b or c".
QString choices(QStringList words) {
    // The list comes by value because its last word is taken off. One word comes back alone, two
    // as "a or b", three as "a, b or c". The list must not be empty, since takeLast() needs an
    // element.
    const QString last = words.takeLast();
    return words.isEmpty() ? last : words.join(", ") + " or " + last;
}

// An option of the pill demos whose value is a case of a look, by its stored name; `what` is
// one such case, for a person ("an effect").
template <class Look>
Dispatch::Mode::Choice lookChoice(const char* option, const char* what,
                                  bool (*isWord)(const QString&) = &isLookWord<Look>) {
    // The refusal lists the look's stored names even where a wider check is passed in, so the
    // older name for glasses is accepted without being offered.
    return {option, isWord, QString(what) + ": " + choices(lookWords<Look>())};
}

QString categoryKind() {
    return "kind of app: " + choices(categoryWords());
}

// The options that need no mode: the usage, the version and the set-up window's page style.
const QStringList standAlone{"--help", "--version", "--tinted"};

// The modes that show a window. setStaticSwitches() turns preview mode on for them, and
// unseenWindow() refuses them when there is no display to show them on, so a new window mode needs
// its flag here as well as in the table.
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

// Gives nothing both when the flag is absent and when it stands last. The first occurrence counts,
// and what follows is taken whatever it looks like: in "--message --text" the value is "--text".
std::optional<QString> argAfter(const QStringList& arguments, const QString& flag) {
    const auto index = arguments.indexOf(flag);
    if (index < 0 || index + 1 >= arguments.size())
        return std::nullopt;
    return arguments[index + 1];
}

std::optional<QString> argAfter(const QString& flag) {
    return argAfter(args(), flag);
}

const std::vector<Mode>& modes() {
    using enum Group;
    // Row order is the order in which matchIn() looks for a mode and in which usage() lists a
    // group. The run entries read args() when called, not when the table is built. Those that
    // dereference argAfter() rely on matchIn(), which passes over a row that takes a value when
    // none follows its flag; keep `needs` on such a row.
    static const std::vector<Mode> table{
        {.flags = {Speech::trialLoadFlag()},
         .needs = "a model folder",
         .run = [] { return Speech::trialLoad(*argAfter(Speech::trialLoadFlag())); },
         .group = internal,
         .summary = "a transducer's trial load, apart from the app that asked for it"},
        {.flags = {"--orbtest"},
         .needs = "a fixture file",
         .run = [] { return verdict(SelfTests::orbTest(*argAfter("--orbtest"))); },
         .group = selfTests,
         .synopsis = "FIXTURE.json",
         .summary = "the thinking dots against stored frames"},
        {.flags = {"--bloomtest"},
         .run = [] { return verdict(SelfTests::bloomTest()); },
         .group = selfTests,
         .summary = "blooming dots and the web's lines"},
        {.flags = {"--pixeltest"},
         .run = [] { return verdict(SelfTests::pixelTest()); },
         .group = selfTests,
         .summary = "the pixels effect stays inside the pill"},
        {.flags = {"--polishguardtest"},
         .run = [] { return verdict(SelfTests::polishGuardTest()); },
         .group = selfTests,
         .summary = "the polish guard and the text rules it leans on"},
        {.flags = {"--detaillogtest"},
         .run = [] { return verdict(SelfTests::detailLogTest()); },
         .group = selfTests,
         .summary = "the dictation detail line and the silence trimmer"},
        {.flags = {"--finishtest"},
         .run = [] { return verdict(SelfTests::finishTest()); },
         .group = selfTests,
         .summary = "the pill's finishes, flavours and shapes"},
        {.flags = {"--facetest"},
         .run = [] { return verdict(SelfTests::faceTest()); },
         .group = selfTests,
         .summary = "the face's voice gate, glance and glasses"},
        {.flags = {"--trytest"},
         .run = [] { return verdict(SelfTests::tryItTest()); },
         .group = selfTests,
         .summary = "the set-up window's practice box"},
        {.flags = {"--colortest"},
         .run = [] { return verdict(SelfTests::colorTest()); },
         .group = selfTests,
         .summary = "colours, the reward ladder and effects per shape"},
        {.flags = {"--texttest"},
         .run = [] { return TextTest::run(); },
         .group = selfTests,
         .summary = "the text clean-up against its reference cases"},
        {.flags = {"--hotkeytest"},
         .run = HotkeyTest::run,
         .group = selfTests,
         .summary = "the talk key's decisions and the paste keystroke"},
        {.flags = {"--usage"},
         .run = ToolModes::usage,
         .group = dictation,
         .summary = "words dictated, the day streak and the rewards"},
        {.flags = {"--gamecheck"},
         .run = ToolModes::gameCheck,
         .group = dictation,
         .summary = "whether dictation would pause for a game or heat now"},
        {.flags = {"--mics"},
         .run = AudioModes::mics,
         .group = dictation,
         .summary = "the microphones and the one Automatic would use"},
        {.flags = {"--micpicktest"},
         .run = AudioModes::micPickTest,
         .group = selfTests,
         .summary = "the automatic microphone choice"},
        {.flags = {"--btreleasetest"},
         .run = [] { return runTask(AudioModes::btReleaseTest(present(args(), "--keep"))); },
         // Numbers for a person to read, no verdict: it ends with status 0.
         .group = dictation,
         .synopsis = "[--keep]",
         .summary = "the output rate around one second of recording",
         .switches = {"--keep"}},
        // It lowers the real speakers, so its restore record must stay where the app's next
        // start finds it, also after "--crash".
        {.flags = {"--ducktest"},
         .run = [] { return runTask(AudioModes::duckTest(present(args(), "--crash"))); },
         .group = selfTests,
         .synopsis = "[--crash]",
         .summary = "lowers and restores this computer's speakers",
         .switches = {"--crash"},
         .writesUserSettings = true},
        {.flags = {"--process"},
         .run = [] { return Modes::process(args()); },
         .group = dictation,
         .synopsis = "TEXT... [--category KIND]",
         .summary = "clean up each text as if dictated into that kind of app",
         .values = {"--category"},
         .words = Words::many,
         .wordKind = "a text",
         .choices = {{"--category", isCategoryWord, "a " + categoryKind()}}},
        {.flags = {"--export-icon"},
         .needs = "a folder",
         .run = [] { return FeedbackModes::exportIcon(*argAfter("--export-icon")); },
         .group = tools,
         .synopsis = "FOLDER",
         .summary = "write the app icon at every size"},
        {.flags = {"--menuiconsheet"},
         .needs = "a PNG file to write",
         .run = [] { return verdict(SelfTests::menuIconSheet(*argAfter("--menuiconsheet"))); },
         .group = tools,
         .synopsis = "FILE.png",
         .summary = "draw the tray icon on light and dark panels"},
        {.flags = {"--transcribe"},
         .needs = "an audio file",
         .run = [] { return runTask(SelfTests::transcribeMode(args())); },
         .group = dictation,
         .synopsis = "FILE [KIND | --category KIND] [--gain G] [--pad S] [--room-only] "
                     "[--polish | --no-polish] [--expect TEXT]",
         .summary = "dictate an audio file through the whole chain",
         .switches = {"--polish", "--no-polish", "--room-only"},
         .values = {"--expect", "--category"},
         .numbers = {"--gain", "--pad"},
         .words = Words::one,
         .isWord = isCategoryWord,
         .wordKind = categoryKind(),
         .choices = {{"--category", isCategoryWord, "a " + categoryKind()}},
         .exclusive = {{"--polish", "--no-polish"}}},
        {.flags = {"--qualitycheck"},
         .run = [] { return runTask(QualityCheck::mode(args())); },
         .group = tools,
         .synopsis = "[CORPUS.json] [--audio] [--repeat N]",
         .summary = "clean up a corpus, report in build.noindex/",
         .switches = {"--audio"},
         .numbers = {"--repeat"},
         .words = Words::one,
         .isWord = isCorpusFile,
         .wordKind = corpusKind},
        {.flags = {"--e2e"},
         .run = [] { return runTask(EndToEnd::mode(args())); },
         .group = tools,
         .synopsis = "[CORPUS.json] [--apps A,B] [--count N]",
         .summary = "dictate into real applications (needs a desktop)",
         .values = {"--apps"},
         .numbers = {"--count"},
         .words = Words::one,
         .isWord = isCorpusFile,
         .wordKind = corpusKind},
        {.flags = {"--promptguardtest"},
         .run = Modes::promptGuardTest,
         .group = selfTests,
         .summary = "the guard against questions turned into lists"},
        {.flags = {"--categorytest"},
         .run = CategoryTest::run,
         .group = selfTests,
         .summary = "how applications are sorted into kinds"},
        {.flags = {"--prompttest"},
         .needs = "a text",
         .run = [] { return runTask(Modes::promptTest(*argAfter("--prompttest"))); },
         .group = dictation,
         .synopsis = "TEXT",
         .summary = "polish a text as an AI chat prompt, then clean it up"},
        {.flags = {"--learntest"},
         .run = LearnTest::run,
         .group = selfTests,
         .summary = "the vocabulary: learning, tidying and seeding"},
        {.flags = {"--boosttest"},
         .needs = "a WAV file",
         .run =
             [] {
                 return runTask(
                     SpeechModes::boostTest(*argAfter("--boosttest"), args(), printLine));
             },
         .group = dictation,
         .synopsis = "FILE.wav [--words A,B] [--screen A,B]",
         .summary = "hear a clip plainly and with vocabulary boosting",
         .values = {"--words", "--screen"}},
        {.flags = {"--speechcheck"},
         .run =
             [] {
                 return runTask(
                     SpeechModes::speechCheck(SpeechModes::speechCheckFiles(args()), printLine));
             },
         .group = dictation,
         .synopsis = "FILE...",
         .summary = "trim, detect voice in and hear each audio file",
         .words = Words::many,
         .wordKind = "an audio file"},
        {.flags = {"--bench-prep"},
         .needs = "a folder",
         .run = [] { return runTask(status(Bench::prep(*argAfter("--bench-prep")))); },
         .group = tools,
         .synopsis = "FOLDER",
         .summary = "make the speech benchmark's test clips"},
        {.flags = {"--bench"},
         .needs = "a folder of clips",
         .run =
             [] { return runTask(status(Bench::run(*argAfter("--bench"), argAfter("--only")))); },
         .group = tools,
         .synopsis = "FOLDER [--only TEXT]",
         .summary = "measure each speech engine on the clips",
         .values = {"--only"}},
        {.flags = {"--selftest"},
         .run = [] { return runTask(SpeechModes::selfTest(printLine)); },
         .group = selfTests,
         .summary = "load the speech model and hear two seconds of quiet"},
        {.flags = {"--hudloop"},
         .run = [] { return PillPanelModes::loop(args()); },
         .group = previews,
         .synopsis = "[--quick] [--seconds N] [--slow X]",
         .summary = "the pill going through dictations, over and over",
         .switches = {"--quick"},
         .numbers = {"--seconds", "--slow"}},
        {.flags = {"--hudpreview"},
         .run = [] { return PillPanelModes::preview(args()); },
         .group = previews,
         .synopsis = "[PHASE] [--message TEXT] [--text] [--backdrop]",
         .summary = "the pill in one phase for 10 s",
         .switches = {"--text", "--backdrop"},
         .values = {"--message"},
         .words = Words::one,
         .isWord = isPhaseWord,
         .wordKind = "phase: " + choices(phaseWords())},
        {.flags = {"--modeldownloadtest"},
         .needs = "a folder",
         .run = [] { return runTask(ModelDownloadTest::run(*argAfter("--modeldownloadtest"))); },
         .group = selfTests,
         .synopsis = "FOLDER",
         .summary = "download the transducer model into a folder"},
        {.flags = {"--bugreportpreview"},
         .run = [] { return FeedbackModes::bugReportPreview(args()); },
         .group = previews,
         .synopsis = "[--snapshot FILE.png]",
         .summary = "the bug-report window for 8 s",
         .values = {"--snapshot"}},
        {.flags = {"--reviewpreview"},
         .run = [] { return FeedbackModes::reviewPreview(args()); },
         .group = previews,
         .synopsis = "[--feedback] [--snapshot FILE.png]",
         .summary = "the review or feedback window for 8 s",
         .switches = {"--feedback"},
         .values = {"--snapshot"}},
        {.flags = {"--reviewtest"},
         .run = [] { return FeedbackModes::reviewTest(); },
         .group = selfTests,
         .summary = "when the review request is due"},
        {.flags = {"--settingspreview"},
         .run = [] { return SettingsPreview::run(args()); },
         .group = previews,
         .synopsis = "[TAB] [--windowsize WxH] [--tall [H]] [--fakeupdate VERSION] "
                     "[--snapshot FILE.png]",
         .summary = "the settings window for 12 s",
         .values = {"--fakeupdate", "--snapshot"},
         .numbers = {"--windowsize", "--tall"},
         .words = Words::one,
         .isWord = isTabWord,
         .wordKind = "settings tab: " + choices(tabWords())},
        {.flags = {"--onboardingpreview"},
         .run = [] { return OnboardingPreview::run(args()); },
         .group = previews,
         .synopsis = "[STEP] [--asked] [--modelstate STATE] [--tinted] [--snapshot FILE.png]",
         .summary = "the set-up window for 12 s",
         .switches = {"--asked", "--tinted"},
         .values = {"--modelstate", "--snapshot"},
         .words = Words::one,
         .isWord = isStepWord,
         .wordKind = "set-up step: " + choices(stepWords()),
         .choices = {{"--modelstate", isModelStateWord,
                      "a model state: " + choices(OnboardingPreview::modelStates())}}},
        {.flags = {"--pilldemo", "--skindemo", "--celebratedemo", "--effectdemo"},
         .run = [] { return PillDemoMode::run(args()); },
         .group = previews,
         .synopsis = "[--seconds N] [--zoom Z] [--slow X] [--record FOLDER [--fps F] [--scale S]]",
         .summary = "demonstration scenes of the pill",
         // The look of the clip scene, the effect demo's variants and the celebration's text;
         // "--snapshot" puts the window out of sight as the previews do.
         .switches = {"--text", "--grey-dots", "--clip", "--colored", "--tiles", "--faces",
                      "--cases", "--rainbow"},
         .values = {"--size", "--skin", "--face", "--glasses", "--shape", "--build", "--effect",
                    "--finish", "--marshmallow", "--thinking", "--updated", "--record",
                    "--snapshot"},
         .numbers = {"--seconds", "--slow", "--zoom", "--fps", "--scale"},
         .choices = {lookChoice<PillSize>("--size", "a pill size"),
                     lookChoice<PillColor>("--skin", "a skin"),
                     lookChoice<FaceStyle>("--face", "a face"),
                     lookChoice<GlassesStyle>("--glasses", "a pair of glasses", &isGlassesWord),
                     lookChoice<FaceShape>("--shape", "a face shape"),
                     lookChoice<MarshmallowBuild>("--build", "a build"),
                     lookChoice<PillEffect>("--effect", "an effect"),
                     lookChoice<PillFinish>("--finish", "a finish"),
                     lookChoice<MarshmallowFlavor>("--marshmallow", "a flavour"),
                     lookChoice<ThinkingStyle>("--thinking", "a thinking style")},
         .within = {{"--fps", "--record"}, {"--scale", "--record"}}},
    };
    return table;
}

namespace {

// One argument as the command line uses it: a mode's flag, an option or a word. A flag or an
// option that takes a value holds the argument after it, whatever that argument is.
struct Piece {
    enum class Kind { mode, option, word };
    Kind kind;
    QString text;
    // Set for a mode's flag alone; null for options and words.
    const Mode* mode = nullptr;
    // The argument this piece swallowed. Nothing when the piece takes none, or when it takes one
    // but stood last on the line.
    std::optional<QString> value;
};

// The pointer stays good until the process ends, because the table is built once and is const;
// matchIn() relies on that when it compares addresses.
const Mode* modeWithFlag(const QString& flag) {
    for (const auto& mode : modes())
        if (mode.flags.contains(flag))
            return &mode;
    return nullptr;
}

// Whether an option takes the argument after it as its value. An option is read alike by every
// mode that takes it, so this holds whichever mode the command line selects.
bool takesValue(const QString& option, const QString& next) {
    // The text options of all modes together, gathered on the first call.
    static const QStringList valueOptions = [] {
        QStringList all;
        for (const auto& mode : modes())
            all << mode.values;
        return all;
    }();
    if (valueOptions.contains(option))
        return true;
    // A text option has taken the next argument unseen by now. For the rest ModeOptions is shown
    // that argument too, so whether it is swallowed can depend on what it is.
    return ModeOptions::find(option) && ModeOptions::isValue(option, next);
}

std::vector<Piece> pieces(const QStringList& arguments) {
    std::vector<Piece> found;
    // Starts at 1 to pass over the program's name. Where a value is swallowed the index moves on
    // inside the loop, so the value is not read again as a flag or word: "--message --text" makes
    // one piece with a value, not two pieces.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& text = arguments[i];
        const bool hasNext = i + 1 < arguments.size();
        Piece piece{Piece::Kind::word, text};
        if (const Mode* mode = modeWithFlag(text)) {
            piece.kind = Piece::Kind::mode;
            piece.mode = mode;
            // A flag that stands last keeps an empty value. matchIn() then passes it over, and
            // refusal() says what it needs.
            if (mode->takesValue() && hasNext)
                piece.value = arguments[++i];
        } else if (text.startsWith("--")) {
            // Two dashes make an option, known or not; the check of whether the mode takes it
            // comes later. A single dash does not, so "-h" stays a word, which aloneRefusal()
            // allows for.
            piece.kind = Piece::Kind::option;
            if (hasNext && takesValue(text, arguments[i + 1]))
                piece.value = arguments[++i];
        }
        found.push_back(std::move(piece));
    }
    return found;
}

// The table's order decides here, not the command line's. With two modes given, the one found is
// only the first in the table, and unusedArgument() refuses the line for naming both.
const Mode* matchIn(const std::vector<Piece>& found) {
    for (const auto& mode : modes())
        for (const auto& piece : found)
            if (piece.mode == &mode && (!mode.takesValue() || piece.value))
                return &mode;
    return nullptr;
}

bool takes(const Mode& mode, const QString& option) {
    return mode.switches.contains(option) || mode.values.contains(option) ||
           mode.numbers.contains(option);
}

// Counts text and number options alike, because either one written with an equals sign calls for
// the same hint from apart().
bool takesValueOption(const Mode& mode, const QString& option) {
    return mode.values.contains(option) || mode.numbers.contains(option);
}

using ModeOptions::shown;

// Splits at the first equals sign and keeps the rest whole, so a value with an equals sign of its
// own is shown complete. For "--gain=2" the name is "--gain" and the value "2".
QString apart(const QString& joined) {
    const QString name = joined.section('=', 0, 0);
    return "Tavrin: " + shown(joined) + " is not understood; give the value apart, as in " + name +
           " " + shown(joined.section('=', 1)) + ".";
}

// For a known name that is a plain switch, a mode without a value or a stand-alone option, such as
// "--quick=1".
QString noValue(const QString& joined) {
    return "Tavrin: " + shown(joined) + " is not understood; " + joined.section('=', 0, 0) +
           " takes no value.";
}

QString notTaken(const QString& flag, const QString& argument) {
    return "Tavrin: " + flag + " does not take " + shown(argument) +
           "; run tavrin --help for its options.";
}

// Judges one option by itself, the first refusal found being the answer. The order goes from the
// joined form, through an option the mode does not take and a missing value, to a value outside
// the allowed words.
std::optional<QString> unusedOption(const Mode& mode, const QString& flag, const Piece& piece) {
    // The joined form comes first because "--gain=2" as a whole is in none of the lists and would
    // otherwise be refused as not taken, without the hint on how to write it. A name the mode does
    // not know falls through to that plainer refusal.
    if (const QString name = piece.text.section('=', 0, 0); piece.text.contains('=')) {
        if (takesValueOption(mode, name))
            return apart(piece.text);
        if (mode.switches.contains(name))
            return noValue(piece.text);
    }
    if (!takes(mode, piece.text))
        return notTaken(flag, piece.text);
    // Checks text options alone; the numbers are left to ModeOptions::refusal(), which answer()
    // calls after this.
    if (mode.values.contains(piece.text) && !piece.value)
        return "Tavrin: " + piece.text + " needs a value after it.";
    // A value is held against the check in its own row, and the refusal names the words allowed.
    // An option without an entry in `choices` takes any text.
    for (const auto& choice : mode.choices)
        if (choice.option == piece.text && piece.value && !choice.isWord(*piece.value))
            return "Tavrin: " + piece.text + " needs " + choice.kind + ", not " +
                   shown(*piece.value) + ".";
    return std::nullopt;
}

// Looks at the options themselves, not at their values, so a value that reads like an option does
// not count as given.
bool given(const std::vector<Piece>& found, const QString& option) {
    return std::any_of(found.begin(), found.end(), [&](const Piece& piece) {
        return piece.kind == Piece::Kind::option && piece.text == option;
    });
}

// The refusal of options that say opposite things, or of one given without the option it goes
// with.
std::optional<QString> unmatchedOptions(const Mode& mode, const QString& flag,
                                        const std::vector<Piece>& found) {
    // Neither order nor distance matters: "--transcribe FILE --polish --no-polish" is refused,
    // whichever of the two comes first.
    for (const auto& [one, other] : mode.exclusive)
        if (given(found, one) && given(found, other))
            return "Tavrin: " + flag + " takes " + one + " or " + other + ", not both.";
    // Works in one direction: "--fps" without "--record" is refused, while "--record" may stand
    // without "--fps".
    for (const auto& [option, partner] : mode.within)
        if (given(found, option) && !given(found, partner))
            return "Tavrin: " + option + " goes with " + partner + ", which is not given.";
    return std::nullopt;
}

} // namespace

const Mode* match(const QStringList& arguments) {
    return matchIn(pieces(arguments));
}

// Nothing means either that the mode can use the whole line or that no mode matched; in the second
// case unknownOption() is the one to judge.
std::optional<QString> unusedArgument(const QStringList& arguments) {
    const auto found = pieces(arguments);
    const Mode* mode = matchIn(found);
    if (!mode)
        return std::nullopt;
    // Counted over pieces, so a flag swallowed as a value is no second mode: "--prompttest
    // --usage" polishes the text "--usage".
    QStringList flags;
    for (const auto& piece : found)
        if (piece.kind == Piece::Kind::mode)
            flags << piece.text;
    if (flags.size() > 1)
        return "Tavrin: " + flags[0] + " and " + flags[1] + " are two modes; run one at a time.";
    // A match means at least one mode piece, and more than one has just been refused, so exactly
    // one is left. It is the flag as typed, which keeps a message about "--skindemo" from naming
    // "--pilldemo".
    const QString& flag = flags.first();
    // Serves both word rules: with Words::one a second word is refused, with Words::many at least
    // one must have been seen by the end.
    bool wordTaken = false;
    for (const auto& piece : found) {
        if (piece.kind == Piece::Kind::option) {
            if (auto refused = unusedOption(*mode, flag, piece))
                return refused;
        } else if (piece.kind == Piece::Kind::word && mode->words != Words::many) {
            if (mode->words == Words::none)
                return notTaken(flag, piece.text);
            // isWord is called for Words::one rows alone, so each of those rows must set it.
            if (wordTaken || !mode->isWord(piece.text))
                return "Tavrin: " + flag + " does not take " + shown(piece.text) +
                       "; it takes one " + mode->wordKind + ".";
            wordTaken = true;
        } else if (piece.kind == Piece::Kind::word) {
            wordTaken = true;
        }
    }
    // "--process" without a text is matched as a mode, as its row names no value, and is stopped
    // here.
    if (mode->words == Words::many && !wordTaken)
        return "Tavrin: " + flag + " needs " + mode->wordKind + ".";
    // Pairs of options come last, when each option has already passed on its own.
    return unmatchedOptions(*mode, flag, found);
}

// Called by answer() once no mode has matched. An unknown option is reported before a plain word
// wherever it stands: "foo --bar" names "--bar".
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

// Chooses the wording by what the argument nearly was: "--orbtest=a.json" is told to give the
// value apart, "--usage=1" that it takes none, and "--orbtest" alone that it needs a fixture file.
// What fits none of these is an unknown option.
QString refusal(const QString& option) {
    if (const QString name = option.section('=', 0, 0); option.contains('=')) {
        if (const Mode* joined = modeWithFlag(name))
            return joined->takesValue() ? apart(option) : noValue(option);
        if (standAlone.contains(name))
            return noValue(option);
    }
    // A flag without its value was passed over by matchIn() and so arrives here like an unknown
    // option; the row's `needs` turns it into a useful message.
    const auto& table = modes();
    const auto mode = std::find_if(table.begin(), table.end(), [&](const Mode& row) {
        return row.takesValue() && row.flags.contains(option);
    });
    if (mode != table.end())
        return "Tavrin: " + option + " needs " + mode->needs + ".";
    return "Tavrin: unknown option " + shown(option) +
           "; not starting the app. Run tavrin --help for the modes.";
}

// Plain words may repeat, so "--process hello hello" passes. The comparison is on the raw
// arguments, before they are split into pieces.
std::optional<QString> repeatedOption(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // "-h" is the one short option there is.
        const bool option = arguments[i].startsWith("--") || arguments[i] == "-h";
        // The search begins behind the current argument, so a hit has an index of at least 2 and
        // none gives -1.
        if (option && arguments.indexOf(arguments[i], i + 1) > 0)
            return arguments[i];
    }
    return std::nullopt;
}

QString repeatRefusal(const QString& option) {
    return "Tavrin: " + shown(option) + " is given more than once.";
}

std::optional<QString> aloneRefusal(const QStringList& arguments) {
    static const QStringList alone{"--help", "-h", "--version"};
    // Read as pieces, so that "--help" standing as another option's value does not count as a
    // request for help.
    const auto found = pieces(arguments);
    const auto flag = std::find_if(found.begin(), found.end(), [](const Piece& piece) {
        // Words are let through as well as options, because "-h" with its single dash is read as a
        // word.
        return piece.kind != Piece::Kind::mode && alone.contains(piece.text);
    });
    if (flag == found.end() || found.size() == 1)
        return std::nullopt;
    // Names the first piece that is not the flag itself: "--usage --version" is answered that
    // "--version" does not take "--usage". A second piece is certain here, as a single one has
    // returned above.
    const auto other = flag == found.begin() ? found.begin() + 1 : found.begin();
    return "Tavrin: " + flag->text + " does not take " + shown(other->text) + "; give it alone.";
}

namespace {

Answer refusedWith(const QString& line) {
    // Status 2 tells a refused command line from a mode that ran and failed, which ends with 1.
    return Answer{line + "\n", 2};
}

} // namespace

// Nothing means go on: run() then starts the matched mode or, without one, the application.
// Repeats are refused first because the later checks and argAfter() would otherwise read a line
// whose first occurrence silently wins.
std::optional<Answer> answer(const QStringList& arguments) {
    // Only one of the values would count, and not necessarily the one meant.
    if (const auto repeated = repeatedOption(arguments))
        return refusedWith(repeatRefusal(*repeated));
    if (const auto refused = aloneRefusal(arguments))
        return refusedWith(*refused);
    // Alone, if at all: an option's value that reads "--help" asks for nothing.
    const auto found = pieces(arguments);
    const QString alone = found.size() == 1 ? found.front().text : QString();
    if (alone == "--help" || alone == "-h")
        return Answer{usage(), 0};
    if (alone == "--version")
        return Answer{versionLine() + "\n", 0};
    if (const Mode* mode = match(arguments)) {
        // The shape of the line is judged before its numbers, so an option the mode does not take
        // is reported as that and not as a bad number.
        if (const auto unused = unusedArgument(arguments))
            return refusedWith(*unused);
        if (const auto refused = ModeOptions::refusal(arguments, mode->numbers))
            return refusedWith(*refused);
        return std::nullopt;
    }
    // Without a mode, a mistyped flag is refused here instead of quietly starting the application.
    if (const auto option = unknownOption(arguments))
        return refusedWith(refusal(*option));
    return std::nullopt;
}

namespace {

QString heading(Group group) {
    switch (group) {
    case Group::dictation:
        return "Dictation tools:";
    case Group::previews:
        return "Previews and demos:";
    case Group::selfTests:
        return "Self-tests (status 0 when every check passed, 1 when one failed):";
    case Group::tools:
    case Group::internal:
        break;
    }
    return "Benchmarks and tools:";
}

// A terminal's width, which no line of the usage passes.
constexpr qsizetype usageWidth = 80;
// Summaries begin after this many characters, so a command of up to 22 characters, its two leading
// blanks included, shares its line with the summary.
constexpr qsizetype summaryColumn = 24;
constexpr qsizetype continuedCommandIndent = 6;

// The words of a command line, a bracketed option with its value and inner options being one.
QStringList commandWords(const QString& command) {
    // Starts with one empty word, so that last() has something to append to from the first
    // character on.
    QStringList words{QString()};
    int depth = 0;
    for (const QChar c : command) {
        // Blanks split words at depth 0 alone. "[--record FOLDER [--fps F] [--scale S]]" stays one
        // word, as the depth goes to 1 and 2 inside it and is back at 0 only after the last
        // bracket.
        depth += c == u'[' ? 1 : c == u']' ? -1 : 0;
        if (c == u' ' && depth == 0)
            words << QString();
        else
            words.last() += c;
    }
    return words;
}

// The words after `start`, a line broken before a word that would pass the usage's width, each
// further line indented by `indent` blanks.
QStringList filled(const QString& start, const QStringList& words, qsizetype indent) {
    QStringList lines{start};
    for (const QString& word : words) {
        QString& current = lines.last();
        // A line that is empty or already ends in a blank, such as an indent or the padding before
        // the summary, takes the word without another blank, which keeps the columns straight.
        const bool open = current.isEmpty() || current.endsWith(' ');
        const QString joined = open ? current + word : current + ' ' + word;
        // A line that is still blank takes the word whatever its length, since a break there would
        // only leave an empty line behind.
        if (joined.size() > usageWidth && !current.trimmed().isEmpty())
            lines << QString(indent, ' ') + word;
        else
            current = joined;
    }
    return lines;
}

// The mode's flags and synopsis, then its summary from the summary column, on the command's
// last line when it ends before that column.
QStringList usageLines(const Mode& mode) {
    // Trimmed because a mode without a synopsis would leave a blank at the end.
    const QString command = (mode.flags.join(" | ") + " " + mode.synopsis).trimmed();
    QStringList lines = filled("  ", commandWords(command), continuedCommandIndent);
    QString last = lines.takeLast();
    // "  --usage" has 9 characters, so its summary follows on the same line after padding. "
    // --modeldownloadtest FOLDER" has 28, so it keeps its line and the summary starts on the next
    // one, behind padding alone.
    if (last.size() >= summaryColumn - 1) {
        lines << last;
        last.clear();
    }
    lines << filled(last.leftJustified(summaryColumn - 1) + " ", mode.summary.split(' '),
                    summaryColumn);
    // When the first summary word does not fit, the padding before it stays behind at the end of
    // the line; it is cut off here.
    for (QString& line : lines)
        while (line.endsWith(' '))
            line.chop(1);
    return lines;
}

} // namespace

QString usage() {
    QStringList lines{"Usage: tavrin [MODE [OPTIONS]]", ""};
    const QString about =
        "Without a mode Tavrin starts in the tray of the desktop session: hold the talk key "
        "(Right Ctrl unless another is chosen), speak, and let go to type what was said. A mode "
        "runs alone, without a window unless it shows one, and exits with its status. --help "
        "(-h) prints this, --version the version.";
    lines << filled({}, about.split(' '), 0);
    // Sets the order in which the groups are printed. The internal group is not among them, so the
    // trial load goes unlisted.
    for (const Group group : {Group::dictation, Group::previews, Group::selfTests, Group::tools}) {
        lines << "" << heading(group);
        for (const Mode& mode : modes())
            if (mode.group == group)
                lines << usageLines(mode);
    }
    return lines.join('\n') + '\n';
}

QString versionLine() {
    // The version is joined on as a neighbouring literal at compile time, so the build has to
    // define TAVRIN_VERSION as a quoted string.
    return QStringLiteral("Tavrin " TAVRIN_VERSION);
}

// Gives a refusal for a mode whose window nobody could see, and nothing when the mode may run.
std::optional<QString> unseenWindow(const QStringList& arguments, Display display,
                                    const QString& displayName, bool offscreenChosen) {
    const Mode* mode = match(arguments);
    // A platform the user chose by hand is respected, and a run that writes a snapshot or a
    // recording needs no visible window, so these go on without a display.
    if (display == Display::reachable || !offscreenChosen || !mode ||
        argAfter(arguments, "--snapshot") || argAfter(arguments, "--record"))
        return std::nullopt;
    // Looks for the flag that was typed, not the row's first one, so the message about a demo
    // names the demo asked for.
    const auto shown =
        std::find_if(previewFlags.begin(), previewFlags.end(), [&](const QString& flag) {
            return mode->flags.contains(flag) && arguments.contains(flag);
        });
    if (shown == previewFlags.end())
        return std::nullopt;
    // Missing means that no display was named at all. An unreachable one has a name, which the
    // other message gives so that the user can correct it.
    if (display == Display::missing)
        return "Tavrin: no display to show " + *shown + " on.";
    return "Tavrin: the display " + displayName + " cannot be reached to show " + *shown + " on.";
}

AppCategory processCategory(const QStringList& arguments) {
    // Both a missing option and a word that is no category end as `other`; from the command line
    // the second is refused earlier, by the row's `choices`.
    const auto value = argAfter(arguments, "--category");
    if (!value)
        return AppCategory::other;
    return appCategoryFromRaw(value->toStdString()).value_or(AppCategory::other);
}

AppCategory firstCategory(const QStringList& arguments) {
    // Tries the arguments in turn without regard to options, so it finds the category as a bare
    // word as well as after "--category". The first hit wins.
    for (const auto& argument : arguments)
        if (const auto category = appCategoryFromRaw(argument.toStdString()))
            return *category;
    return AppCategory::other;
}

QString corpusPath(const QStringList& arguments) {
    // The first argument with the ending wins. The fallback is a relative path.
    for (const auto& argument : arguments)
        if (argument.endsWith(".json"))
            return argument;
    return "spec/quality-corpus.json";
}

QStringList appKeys(const QStringList& arguments) {
    const auto value = argAfter(arguments, "--apps");
    if (!value)
        return {};
    // Keys come out in lower case and empty parts are dropped: "A,,B" gives "a" and "b". Without
    // the option the list is empty.
    return value->toLower().split(',', Qt::SkipEmptyParts);
}

int endToEndCount(const QStringList& arguments) {
    return int(ModeOptions::number(arguments, "--count").value_or(3));
}

double seconds(const QStringList& arguments, double fallback) {
    return ModeOptions::number(arguments, "--seconds").value_or(fallback);
}

QString settingsTab(const QStringList& arguments) {
    // Takes the first argument that is a tab's name, and the first tab in the list, "shortcut",
    // when there is none.
    for (const auto& argument : arguments)
        if (isTabWord(argument))
            return argument;
    return tabWords().first();
}

// Puts the state into what the first phase word on the line asks for. Two words need more than a
// phase: "latched" is the listening phase with a flag set, and "paused" comes with a sample
// reason.
void prepareHudPreview(const QStringList& arguments, AppState& state) {
    QString word = "listening";
    for (const auto& argument : arguments)
        if (isPhaseWord(argument)) {
            word = argument;
            break;
        }
    using Phase = AppState::Phase;
    if (word == "loading")
        state.setPhase(Phase::loading);
    else if (word == "transcribing")
        state.setPhase(Phase::transcribing);
    else if (word == "failed") {
        // Of the phases set here this one alone reads "--message"; without it a sample error text
        // is used.
        state.setPhase(Phase::failed);
        state.setErrorMessage(argAfter(arguments, "--message").value_or("Model load timed out"));
    } else if (word == "latched") {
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
    // An exception_ptr can't be asked for its type, so the exception is thrown again and sorted by
    // the catch clauses. Their order matters: bad_alloc derives from std::exception and would be
    // taken by that clause if it came first.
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

// Starts the task and runs the event loop until it ends, so it needs the QApplication to exist.
// The status travels through QCoreApplication::exit() and comes back as the result of exec().
int runTask(Task<int> task) {
    spawn(std::move(task), [](Outcome<int> outcome) {
        // A task that ends on an exception prints one line, such as "BENCH FAIL: it ran out of
        // memory", and ends the process with status 1.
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

struct FoundDisplay {
    // Missing when no display is named, unreachable when one is named but does not answer.
    Display display = Display::missing;
    QString name;
    // Whether the program put Qt on its offscreen platform for want of a display.
    bool offscreenChosen = false;
};

FoundDisplay& foundDisplay() {
    // Written by prepareHeadless() before the QApplication exists, then read by run() and
    // startMenuBarApplication().
    static FoundDisplay found;
    return found;
}

// Only a display that Qt is to open is tried: a platform chosen by hand (a trial load's
// offscreen one) leaves the display alone.
FoundDisplay findDisplay() {
    // A Wayland display comes first and is taken at its word: a name that is set counts as
    // reachable, without a connection being tried.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {Display::reachable, qEnvironmentVariable("WAYLAND_DISPLAY")};
    const QString name = qEnvironmentVariable("DISPLAY");
    if (name.isEmpty())
        return {};
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool opened = platform.isEmpty() || platform == "xcb";
    // The order of the test matters: when another platform is chosen, displayAnswers() is not
    // called and no connection is made. With DISPLAY ":0" and the platform "offscreen" the result
    // is reachable, untried.
    return {!opened || Platform::displayAnswers() ? Display::reachable : Display::unreachable,
            name};
}

// Sets process-wide switches that stay on until the end. run() calls it before the mode starts, so
// they are in place when the mode makes its windows.
void setStaticSwitches(const QStringList& arguments) {
    if (present(arguments, "--snapshot") || present(arguments, "--record")) {
        WindowPlacement::invisible = true;
        BeamResources::disabled = true;
    }
    // Any one of the flags is enough, and a preview whose window is kept out of sight counts as a
    // preview too.
    for (const auto& flag : previewFlags)
        if (present(arguments, flag))
            WindowPlacement::previewMode = true;
}

// What ended the app, for its last line in the log: a signal's name, or nothing for its own Quit.
QString& quitCause() {
    static QString cause;
    return cause;
}

// Names the three signals quitOnSignals() quits on; another number is spelled out rather than
// lost.
QString signalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + QString::number(signal);
    }
}

// Empty on purpose: a program started through exec gets caught signals back at their default,
// while ignored ones would stay ignored in it.
void passOver(int) {}

// A signal handler may only write to a pipe; the event loop reads it and quits normally, so
// the log is flushed and settings are left whole.
void quitOnSignals() {
    // Static because the handler is a lambda turned into a plain function pointer: it can capture
    // nothing and reaches the descriptors only this way.
    static int pipe[2] = {-1, -1};
    // Without the pair no handler is installed at all, and the application starts with the signals
    // acting as they did before.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipe) != 0)
        return;
    // Watches the reading end from the event loop and belongs to the application object, so the
    // QApplication must exist before this function is called.
    auto* notifier = new QSocketNotifier(pipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        // The byte is the signal's number. The first signal read names the cause; a later one asks
        // to quit again without changing it.
        if (::read(pipe[1], &byte, 1) == 1 && quitCause().isEmpty())
            quitCause() = signalName(static_cast<unsigned char>(byte));
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = [](int signal) {
        // The numbers are small (1 for SIGHUP, 2 for SIGINT, 15 for SIGTERM), so one byte carries
        // them.
        const char byte = static_cast<char>(signal);
        // write() is among the few calls allowed in a signal handler. Its result is dropped
        // because nothing could be done about a failure there.
        [[maybe_unused]] auto ignored = ::write(pipe[0], &byte, 1);
    };
    sigemptyset(&action.sa_mask);
    // Lets an interrupted system call that can be restarted go on, so code elsewhere does not see
    // it fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    // A write to a connection whose other end has gone (an X server that ended) then fails with
    // an error the library takes for a broken connection, whose end gives the speakers back,
    // rather than this signal ending the process at once. Caught, not ignored, so that programs
    // started from here get the usual signal.
    struct sigaction writeToNone {};
    writeToNone.sa_handler = passOver;
    sigemptyset(&writeToNone.sa_mask);
    writeToNone.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &writeToNone, nullptr);
}

bool hasVisibleWindows() {
    // Qt counts menus, tooltips and other helpers as top-level widgets too, so the type is
    // checked: only ordinary windows and dialogs count as visible here.
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() &&
               (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog);
    });
}

// Runs the tray application until it quits and returns the event loop's status. The order of the
// steps is part of the design: display, single instance, signals, settings file, delegate,
// process-end guard, event loop.
int startMenuBarApplication(QApplication& app) {
    if (foundDisplay().display != Display::reachable) {
        const QString why = foundDisplay().display == Display::missing
                                ? QString("no display to show the tray app on")
                                : "the display " + foundDisplay().name +
                                      " cannot be reached to show the tray app on";
        Runtime::printErrorLine("Tavrin: " + why +
                                "; command-line modes such as --process, --texttest and "
                                "--polishguardtest run without one.");
        return 1;
    }
    // Claimed before anything is built: a second instance must not touch the speakers, the
    // keys or the clipboard the first one is using.
    auto running = std::make_shared<QPointer<AppDelegate>>();
    // The callback is handed over before the delegate exists, hence the shared pointer to a
    // QPointer that is filled in later. A launch that arrives in between finds it null and is only
    // logged, and the QPointer clears itself when the delegate is destroyed.
    const bool alone = Platform::application().becomeOnlyInstance([running] {
        Log::info("launched again: reopening");
        if (*running)
            (*running)->applicationShouldHandleReopen(hasVisibleWindows());
    });
    // A second launch is no failure, so it ends with status 0.
    if (!alone) {
        printLine("Tavrin is already running.");
        return 0;
    }
    // Installed once this is known to be the only instance, but before the long part of the start.
    // A signal that arrives meanwhile waits as a byte in the socket until the event loop reads it.
    quitOnSignals();
    // The settings file is chosen while every file still has the mode its user gave it, as a
    // mode chooses it.
    Platform::standardDefaults();
    Runtime::PrivateFiles::mend();
    // Writes of the settings that fail from here on are shown and tried again.
    SettingsSaves::shared();
    // Lives on this function's stack, so the callbacks that hold a reference to it must not run
    // after the return.
    AppDelegate delegate(AppDelegate::builtServices());
    *running = &delegate;
    // The cause is read when the quit happens, not when this connection is made, so a signal's
    // name has been stored by then.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(quitCause()); });
    // What the release uses is made before the guard: at an end through exit() it is then
    // destroyed after the release has run.
    Platform::audioHardware();
    Runtime::scheduler();
    // Covers an end that does not pass through aboutToQuit. The log is flushed last, so that it
    // also holds what the release wrote.
    Runtime::ProcessEnd::guard([&delegate] {
        delegate.applicationWillEndUnasked();
        Log::flush();
    });
    Platform::application().setActivationPolicy(
        Preferences::shared().showInDock() ? Platform::Application::ActivationPolicy::regular
                                           : Platform::Application::ActivationPolicy::accessory);
    // Qt quits by default when the last window closes; closing the settings window must leave the
    // tray application running.
    app.setQuitOnLastWindowClosed(false);
    delegate.applicationWillFinishLaunching();
    // Launching finishes once the event loop runs, as the platform reports it.
    QMetaObject::invokeMethod(
        &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); }, Qt::QueuedConnection);
    const int status = app.exec();
    // The guard's callback refers to the delegate, so it is lifted before the return destroys that
    // object.
    Runtime::ProcessEnd::lift();
    return status;
}

// Headless runs get Qt's offscreen platform and a private runtime folder, as Qt would make
// one itself, only without warning about it on every mode's output. A display that cannot be
// reached counts as none, for the program and what it starts.
void prepareHeadless() {
    // All of this has to happen before the QApplication is created, because that is when Qt reads
    // these variables.
    foundDisplay() = findDisplay();
    if (foundDisplay().display == Display::unreachable)
        qunsetenv("DISPLAY");
    if (foundDisplay().display != Display::reachable &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Stays false when the platform was named in the environment, and unseenWindow() then
        // refuses nothing: whoever chose it may want a run without a visible window.
        foundDisplay().offscreenChosen = true;
    }
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Without USER the folder's name ends in "runtime-tavrin".
        const QString folder =
            QDir::tempPath() + "/runtime-" + qEnvironmentVariable("USER", "tavrin");
        QDir().mkpath(folder);
        // The XDG base directory specification asks for a runtime folder that its owner alone can
        // use. The permissions are set separately because mkpath() leaves a folder that already
        // exists as it is.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", folder.toUtf8());
    }
}

} // namespace

int run(int argc, char** argv) {
    // Every service's maker is chosen here, before anything can use one; a missing one ends the
    // start with a line naming it.
    Platform::installServices();
    // Both installers come before require(), which checks what they have put in place.
    Speech::installServices();
    Runtime::services().require();
    // A model's trial load shows nothing: it must not fail, and refuse a good model, because the
    // display cannot take one more client.
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == Speech::trialLoadFlag())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Comes after the trial load has chosen its platform, so that findDisplay() sees the choice
    // and leaves the display untried.
    prepareHeadless();
    Runtime::setBackend(Runtime::backendFromEnvironment());
    // Decided before the QApplication and everything after it, so a simulated run's lines stay out
    // of the log file from there on.
    if (Runtime::simulated())
        Log::writeNoFile();
    Platform::reserveMainContextForAccessibility();
    // Held in an optional so that it spans just the creation of the QApplication and can be ended
    // by reset() right after, not at the end of the function.
    std::optional<PlatformLoad> loading(std::in_place);
    QApplication app(argc, argv);
    loading.reset();
    Platform::prepareWindows(app);
    AccessibleControls::install();
    ControlLook::install();
    // Collected after the QApplication was made, which takes Qt's own options out of argc and
    // argv. Collected earlier, "-platform" and the like would be refused as unknown.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    setArgs(arguments);
    if (const auto answered = answer(arguments)) {
        // The text ends with a line feed, so the split leaves an empty last element that would
        // print as a blank line.
        QStringList lines = answered->text.split(u'\n');
        if (lines.last().isEmpty())
            lines.removeLast();
        // Refusals go out as error lines, while the usage and the version are ordinary output that
        // can be piped.
        for (const QString& line : lines)
            (answered->isRefusal() ? Runtime::printErrorLine : Runtime::printLine)(line);
        return answered->status;
    }
    setStaticSwitches(arguments);
    // A problem with the script ends the start with status 1, before a mode or the application has
    // begun.
    if (const auto problem = LanguageModelScript::installFromEnvironment()) {
        Runtime::printErrorLine(*problem);
        return 1;
    }
    if (const auto* mode = match(arguments)) {
        const auto& found = foundDisplay();
        // Checked before the mode runs, since a window on the offscreen platform would appear to
        // work while showing nothing.
        if (const auto unseen =
                unseenWindow(arguments, found.display, found.name, found.offscreenChosen)) {
            Runtime::printErrorLine(*unseen);
            return 1;
        }
        // Switched before the mode begins, so that what a test or preview sets does not reach the
        // user's file; a row opts out with writesUserSettings.
        if (!mode->writesUserSettings)
            Platform::keepStandardDefaultsInMemory();
        // Uses the row's first flag, so "--skindemo" also runs under the name "PILLDEMO". It is
        // set before run() because runTask() reads it.
        runningMode() = modeName(mode->flags.first());
        return mode->run();
    }
    // Reached when no mode matched and answer() had nothing to refuse or print.
    return startMenuBarApplication(app);
}

} // namespace Dispatch
