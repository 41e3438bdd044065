/*
 * Runs the whole end-to-end tool, from its options to the console text, the report and the
 * returned verdict, on a simulated desktop with a stubbed dictation. runWith captures what run
 * prints and report reads the file it leaves; the tests compare them with the keys posted and the
 * clipboard left behind. Hooks in the launch, the dictation and the paste let a test throw, type
 * or raise a signal at a chosen moment, and must be set before runWith. SetUp points the process's
 * current directory and TMPDIR at a scratch folder, so TearDown has to put both back.
 */
#include "EndToEndFixture.h"
#include "Platform/Linux/UnavailableLanguageModel.h"
#include "Platform/SettingsStore.h"
#include "Tools/EndToEnd.h"

namespace {

// ---- The run

// A run over a small corpus with Mousepad installed: opening it brings its test document
// forward with an empty box. The clipboard holds two items of the user's with two types each.
class EndToEndRunTest : public EndToEndToolTest {
public:
    void SetUp() override {
        EndToEndToolTest::SetUp();
        ASSERT_TRUE(work.isValid());
        previousFolder = QDir::currentPath();
        // The current directory belongs to the whole process, so the old one is kept for TearDown.
        // report() looks for its file below this folder.
        QDir::setCurrent(work.path());
        // Runs in other test processes make and remove their scratch folders in the shared one.
        previousTemp = qgetenv("TMPDIR");
        ASSERT_TRUE(QDir(work.path()).mkdir("tmp"));
        // The folder for scratch files is made first, because TMPDIR has to name one that exists.
        // It starts empty, so anything found in it after a run was left there by the run.
        qputenv("TMPDIR", work.filePath("tmp").toUtf8());
        workspace->installed["org.xfce.mousepad"] = "/usr/share/applications/mousepad.desktop";
        // Stands in for the launcher. The hook runs before the window exists, so an exception from
        // it looks like a launch that failed. The title is built from the first document of the
        // request, as the tool accepts only a window that names its test document.
        workspace->onOpen = [this](const Platform::Sim::SimWorkspace::OpenRequest& request) {
            if (opening)
                opening();
            const QString title = "*" + request.documents.value(0) + " - Mousepad";
            Target& editor = open(editorPid, "org.xfce.mousepad", title);
            addBox(editor, 100);
            return true;
        };
        // Several items with several types make a partial restore visible: putting back only the
        // first item, or only plain text, would not compare equal.
        for (const char* text : {"first", "second"}) {
            ClipboardItem item;
            item.setData(ClipboardType::string, text);
            item.setData("public.html", QByteArray("<b>") + text + "</b>");
            usersClipboard << item;
        }
        board->items = usersClipboard;
        // The file is closed, and its content written out, when corpus goes out of scope at the
        // end of SetUp, before a run reads it.
        QFile corpus(work.filePath("corpus.json"));
        ASSERT_TRUE(corpus.open(QIODevice::WriteOnly));
        corpus.write(R"({"cases": [
            {"say": "see you at noon", "app": "messaging"},
            {"say": "tell me a joke", "app": "aiChat"},
            {"say": "the report is ready", "app": "documents"},
            {"say": "thanks for the flowers", "app": "email"}]})");
    }
    void TearDown() override {
        QDir::setCurrent(previousFolder);
        // qgetenv gives a null array for a variable that wasn't set, which differs from one set to
        // nothing. In the first case it has to be removed again, not set to an empty value.
        if (previousTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTemp);
        EndToEndToolTest::TearDown();
    }

    Dictation dictation() {
        Dictation made;
        made.record = [](QString, QString) -> Task<std::optional<std::vector<float>>> {
            co_return std::vector<float>(1600, 0.1f);
        };
        made.dictate = [this](std::vector<float>, AppCategory, InsertionContext,
                              const Preferences&) -> Task<DictationPipeline::Result> {
            // Counted before the hook runs, so the hook sees 1 during the first dictation, and the
            // index into typed is one less.
            ++dictations;
            if (dictating)
                dictating();
            // The thinking time comes after the hook, so a signal raised there is already pending
            // while the run waits for the text.
            co_await sleepFor(thinkSeconds);
            // Past the end of typed the default is used. The text must not be empty, since its
            // first letter is made a capital: "see you at noon" becomes "See you at noon."
            const QString said = typed.value(dictations - 1, "see you at noon");
            QString final = said;
            final[0] = final[0].toUpper();
            co_return DictationPipeline::Result{said, std::nullopt, final + ".", std::nullopt,
                                                std::nullopt};
        };
        return made;
    }

    // passed stays empty if the run didn't end or ended with an error, so comparing it with false
    // also proves that the run came to a regular end.
    struct Ran {
        std::optional<bool> passed;
        QString output;
    };
    Ran runWith(std::optional<QStringList> only, int count) {
        // The capture has to be ended on every path, so the output is fetched before the outcome
        // is looked at.
        testing::internal::CaptureStdout();
        auto outcome =
            finish(run(work.filePath("corpus.json"), std::move(only), count, dictation()), 300);
        Ran ran;
        ran.output = QString::fromStdString(testing::internal::GetCapturedStdout());
        if (outcome && outcome->succeeded())
            ran.passed = outcome->take();
        return ran;
    }
    // "(none)" stands for a report that can't be opened, which the tests use to show that none was
    // written.
    QString report() const {
        QFile file(work.filePath("build.noindex/e2e-report.md"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : "(none)";
    }
    // The keys posted with Ctrl, in order, as their codes.
    std::vector<int> controlKeys() const {
        // Key-up events and presses without Ctrl are left out, so each shortcut appears once.
        std::vector<int> found;
        for (const KeyEvent& event : keys->posted)
            if (event.type == EventType::keyDown && (event.flags & EventFlag::control))
                found.push_back(event.keyCode);
        return found;
    }

    QTemporaryDir work;
    QString previousFolder;
    QByteArray previousTemp;
    QList<ClipboardItem> usersClipboard;
    // These match the two sentences that the editor gets from the corpus for a count of 2: the
    // aiChat one between them is passed over.
    QStringList typed{"see you at noon", "the report is ready"};
    int dictations = 0;
    double thinkSeconds = 0;
    std::function<void()> dictating;
    std::function<void()> opening;
};

TEST_F(EndToEndRunTest, AMousepadRunPrintsReportsClosesAndPutsTheClipboardBack) {
    // claude is a known application but isn't installed here. It adds one failure to the two
    // sentences that pass, and that alone makes the whole run fail.
    const Ran ran = runWith(QStringList{"textedit", "claude"}, 2);
    EXPECT_EQ(ran.passed, false) << "an application that is not installed fails the run";
    const QStringList lines = ran.output.split('\n');
    EXPECT_TRUE(lines[0].startsWith("End-to-end test in Mousepad, 2 sentences each. Not "
                                    "installed or unknown: claude. "))
        << ran.output.toStdString();
    EXPECT_TRUE(ran.output.contains(
        "   FAIL: claude isn't installed (or isn't a known app), so it wasn't tested\n\n== "
        "Mousepad\nok   Mousepad #1 (documents, formal style)\n"))
        << ran.output.toStdString();
    EXPECT_TRUE(ran.output.contains("ok   Mousepad #2 (documents, formal style)\n"));
    EXPECT_TRUE(ran.output.contains(
        "\n2 passed, 1 failed\nReport: " + work.filePath("build.noindex/e2e-report.md") +
        "\nE2E FAILED\n"))
        << ran.output.toStdString();
    const QString written = report();
    EXPECT_TRUE(written.startsWith("# Tavrin end-to-end test, ")) << written.toStdString();
    EXPECT_TRUE(written.contains("\n\n- FAIL: claude isn't installed (or isn't a known app), so it "
                                 "wasn't tested\n## Mousepad\n\nok   Mousepad #1"))
        << written.toStdString();
    EXPECT_TRUE(written.endsWith("\n\n2 passed, 1 failed\n")) << written.toStdString();
    // The test document was saved empty and closed; the user's clipboard is back whole.
    EXPECT_EQ(controlKeys(), (std::vector<int>{KeyCode::v, KeyCode::v, KeyCode::s, KeyCode::w}));
    // Compared whole, with both items and both types of each.
    EXPECT_EQ(board->items, usersClipboard);
    EXPECT_EQ(leftText(), std::nullopt);
    // tempPath follows TMPDIR, so this looks into the run's own folder and shows that the scratch
    // files are gone, the test document's folder included.
    EXPECT_EQ(QDir(QDir::tempPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

// One way for a run to go wrong: what is arranged beforehand, and what must then be seen on the
// console, in the report and on the clipboard.
struct RunOutcome {
    const char* name;
    std::function<void(EndToEndRunTest&)> arrange;
    // In this order on the console.
    QStringList console;
    QString inReport;
    bool clipboardBack;
};

class EndToEndRunOutcomes : public EndToEndRunTest,
                            public ::testing::WithParamInterface<RunOutcome> {};

TEST_P(EndToEndRunOutcomes, CountReportAndEndTheRun) {
    const RunOutcome& c = GetParam();
    // Sets the hooks or the refusal on this fixture, which has to happen before the run begins.
    c.arrange(*this);
    const Ran ran = runWith(QStringList{"textedit"}, 2);
    EXPECT_EQ(ran.passed, false);
    // Each text is searched from where the one before was found, which checks the order. A missing
    // text gives -1 and fails the check, and max keeps the old place so that the remaining texts
    // are still looked for.
    qsizetype from = 0;
    for (const QString& expected : c.console) {
        const qsizetype at = ran.output.indexOf(expected, from);
        EXPECT_GE(at, from) << expected.toStdString() << "\n" << ran.output.toStdString();
        from = std::max(from, at);
    }
    EXPECT_TRUE(report().contains(c.inReport)) << report().toStdString();
    EXPECT_EQ(board->items == usersClipboard, c.clipboardBack);
}

// The counts tell a failure from a stop. An exception costs one failure and the run carries on:
// the second sentence still passes after the first dictation throws. A stop ends the run, so two
// sentences asked for give "0 passed, 1 failed". Only the paste that never lands leaves the
// clipboard unrestored, because the late paste would otherwise put the user's own content into the
// application.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndToEndRunOutcomes,
    ::testing::Values(
        RunOutcome{
            "openerThrows",
            [](EndToEndRunTest& t) {
                // Thrown before a window appears, so neither sentence is tried and the application
                // counts as a single failure.
                t.opening = [] {
                    throw std::runtime_error("launcher crashed");
                };
            },
            {"   FAIL: couldn't test it: launcher crashed", "0 passed, 1 failed", "E2E FAILED"},
            "## Mousepad\n\nFAIL: couldn't test it: launcher crashed\n\n",
            true},
        RunOutcome{
            "pipelineThrows",
            [](EndToEndRunTest& t) {
                t.dictating = [&t] {
                    // Only the first dictation throws; the second has to go through to show that
                    // the run recovered.
                    if (t.dictations == 1)
                        throw std::runtime_error("recognition failed");
                };
            },
            {"   FAIL: recognition failed", "ok   Mousepad #2", "1 passed, 1 failed", "E2E FAILED"},
            "FAIL: recognition failed\n\nok   Mousepad #2",
            true},
        RunOutcome{"userTypesMidSentence",
                   [](EndToEndRunTest& t) {
                       t.dictating = [&t] {
                           // Input in the middle of a dictation belongs to no key of the test, so
                           // the guard puts it down to the user.
                           t.idle->input();
                       };
                   },
                   {"   STOPPED: the keyboard or mouse was used, so the test stopped to be safe",
                    "0 passed, 1 failed", "E2E FAILED"},
                   "Stopped: the keyboard or mouse was used, so the test stopped to be safe\n\n",
                   true},
        RunOutcome{"pasteNeverLands",
                   [](EndToEndRunTest& t) { t.refusesPaste = true; },
                   {"FAIL Mousepad #1",
                    "   STOPPED: the paste hadn't landed after 5 s, so the test stopped Test text "
                    "was left in Mousepad: delete it before you press Return there.",
                    "0 passed, 1 failed", "E2E FAILED",
                    "Your clipboard was not put back (it holds test text), so a late paste "
                    "can't put it in a chat."},
                   "Stopped: the paste hadn't landed after 5 s, so the test stopped Test text was "
                   "left in Mousepad: delete it before you press Return there.\n\n",
                   false}),
    [](const ::testing::TestParamInfo<RunOutcome>& info) { return std::string(info.param.name); });

// Without a language model the run says there is no clean-up step, and its blocks say what
// the polish did in words true here.
TEST_F(EndToEndRunTest, WithoutALanguageModelTheRunSaysSoInItsOwnWords) {
    // The model is installed globally, so it is taken out again right after the run and before the
    // checks.
    install<Platform::Linux::UnavailableLanguageModel>(Platform::setLanguageModel);
    const Ran ran = runWith(QStringList{"textedit"}, 1);
    Platform::setLanguageModel(nullptr);
    EXPECT_TRUE(ran.output.startsWith(
        "Note: no on-device language model here, so there is no cleanup step.\n"))
        << ran.output.toStdString();
    EXPECT_TRUE(ran.output.contains("\n     Polish:  (no cleanup)\n")) << ran.output.toStdString();
    // The wording has to hold in both places, as the blocks go to the console and to the report.
    for (const QString& text : {ran.output, report()})
        EXPECT_FALSE(text.contains("Apple")) << text.toStdString();
}

TEST_F(EndToEndRunTest, NothingRunButNothingFailedIsNoPass) {
    // With a count of 0 the document is still opened, saved and closed, but no sentence is tried.
    // Zero failures alone must not pass, or a run that tested nothing would look like a success.
    const Ran ran = runWith(QStringList{"textedit"}, 0);
    EXPECT_EQ(ran.passed, false);
    EXPECT_TRUE(ran.output.contains("\n0 passed, 0 failed\n")) << ran.output.toStdString();
    EXPECT_EQ(controlKeys(), (std::vector<int>{KeyCode::s, KeyCode::w}));
}

// The opening line says what is tested in words that fit one sentence, and says when no
// application is there to test.
TEST_F(EndToEndRunTest, TheOpeningLineFitsWhatIsTested) {
    EXPECT_TRUE(runWith(QStringList{"textedit"}, 1)
                    .output.startsWith("End-to-end test in Mousepad, 1 sentence each. "));
    // SetUp installs only the editor, so asking for claude alone leaves nothing to test, and the
    // line has to say so and not name an empty list.
    const Ran none = runWith(QStringList{"claude"}, 1);
    EXPECT_TRUE(none.output.startsWith(
        "End-to-end test: no application to test. Not installed or unknown: claude. "))
        << none.output.toStdString();
}

// The run's built-in settings live in memory: no settings suite is left beside the user's.
TEST_F(EndToEndRunTest, TheRunLeavesNoSettingsSuite) {
    // Only what the run leaves behind matters here, so its verdict and output are ignored.
    runWith(QStringList{"textedit"}, 1);
    EXPECT_TRUE(Platform::settingsStore("tavrin.e2e")->keys().isEmpty());
}

TEST_F(EndToEndRunTest, RefusalsChangeNothing) {
    const QString known = "; the known ones are textedit, chatgpt, claude\n";
    // Each row gives a name, the count, the applications, the corpus file and how the output must
    // begin. An absent list means that no choice was made, while an empty one is a choice of
    // nothing and is refused. The wording follows the number of unknown names: "isn't a known app"
    // for one, "aren't known apps" for two.
    const std::vector<std::tuple<const char*, int, std::optional<QStringList>, QString, QString>>
        cases{
            {"negative count", -1, std::nullopt, "corpus.json", "E2E: --count must be 0 or more\n"},
            {"unknown app", 3, QStringList{"textedit", "bogus"}, "corpus.json",
             "E2E: --apps names bogus, which isn't a known app" + known},
            {"unknown apps", 3, QStringList{"word", "bogus"}, "corpus.json",
             "E2E: --apps names word, bogus, which aren't known apps" + known},
            {"no app", 3, QStringList{}, "corpus.json", "E2E: --apps names no app" + known},
            {"no corpus", 3, std::nullopt, "missing.json",
             "E2E: couldn't read " + work.filePath("missing.json")},
            {"no accessibility bus", 3, std::nullopt, "corpus.json",
             "E2E: needs the accessibility bus (AT-SPI). Run it in a desktop session with "
             "at-spi2-core, then run it again.\n"},
        };
    for (const auto& [name, count, only, corpus, line] : cases) {
        // Set in every round, so that only the last row runs without the accessibility bus.
        ax->trusted = std::string_view(name) != "no accessibility bus";
        testing::internal::CaptureStdout();
        // Calls run directly, because runWith is tied to the one good corpus.
        auto outcome = finish(run(work.filePath(corpus), only, count, dictation()));
        const QString output = QString::fromStdString(testing::internal::GetCapturedStdout());
        ASSERT_TRUE(outcome) << name;
        // A refusal is an ordinary result of false, not an error. The checks below show that it
        // comes before the clipboard, the launcher or the report is touched.
        EXPECT_FALSE(outcome->take()) << name;
        EXPECT_TRUE(output.startsWith(line)) << name << ": " << output.toStdString();
        EXPECT_EQ(board->items, usersClipboard) << name;
        EXPECT_TRUE(workspace->opened.empty()) << name;
        EXPECT_EQ(report(), "(none)") << name;
    }
}

// The signal arrives before anything was pasted, so the user's clipboard can come back. The run
// ends with neither counts nor a report, and even the keys that save and close the document aren't
// sent.
TEST_F(EndToEndRunTest, ASignalWhileThinkingStopsPutsTheClipboardBackAndWritesNoReport) {
    thinkSeconds = 1;
    dictating = [] {
        // Delivered before raise returns. The run must have its own handler in place by now, as
        // the default action of SIGINT would end the test process.
        std::raise(SIGINT);
    };
    const Ran ran = runWith(QStringList{"textedit"}, 2);
    EXPECT_EQ(ran.passed, false);
    EXPECT_TRUE(ran.output.endsWith("== Mousepad\n\nStopped.\n")) << ran.output.toStdString();
    EXPECT_EQ(dictations, 1);
    EXPECT_EQ(controlKeys(), std::vector<int>{}) << "nothing pasted or pressed after the signal";
    EXPECT_EQ(board->items, usersClipboard);
    EXPECT_EQ(report(), "(none)");
}

// Once the paste has been sent it may still land late, so the clipboard keeps the test text, and
// the last lines name the application to tidy. Only the Ctrl+V is posted: nothing is cleared,
// saved or closed by shortcut after the signal.
TEST_F(EndToEndRunTest, ASignalAfterThePasteKeepsTheClipboardAndSaysWhere) {
    pasted = [] {
        std::raise(SIGINT);
    };
    const Ran ran = runWith(QStringList{"textedit"}, 2);
    EXPECT_EQ(ran.passed, false);
    EXPECT_TRUE(ran.output.endsWith(
        "== Mousepad\nYour clipboard was not put back (it holds test text), so a late paste "
        "can't put it in a chat.\n\nStopped. Test text was left in Mousepad: delete it before "
        "you press Return there.\n"))
        << ran.output.toStdString();
    EXPECT_EQ(controlKeys(), std::vector<int>{KeyCode::v});
    EXPECT_NE(board->items, usersClipboard);
    EXPECT_EQ(report(), "(none)");
}

} // namespace
