#include "AccessibleTree.h"
#include "DesktopSupport.h"
#include "ModelProcesses.h"
#include "Platform/AudioFile.h"
#include "RunningApp.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"
#include "SpokenSentenceOnDesktop.h"
#include "XTestClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLockFile>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace DesktopSupport;

// What pocketsphinx hears of the sentence flite speaks.
const QString heard = "call me when you get";

QString modelsFolder(const RunningApp& app) {
    return app.home() + "/.local/share/tavrin/models";
}

// Changes bytes in the middle of a file and keeps its size, as a disk fault would; with
// `timeKept`, its modification time is put back too, as `touch -r`, `cp -p` or a backup restored
// in place leave it.
void changeInPlace(const QString& path, bool timeKept = false) {
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    const qint64 middle = file.size() / 2;
    file.seek(middle);
    QByteArray bytes = file.read(64);
    for (auto& byte : bytes)
        byte = char(~byte);
    file.seek(middle);
    file.write(bytes);
    file.close();
    const timespec times[2]{{0, UTIME_OMIT}, before.st_mtim};
    if (timeKept) {
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
}

QByteArray sha256Of(const QString& path) {
    QFile file(path);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && digest.addData(&file) ? digest.result() : QByteArray();
}

// The tiny transducer, made hostile by the maker's `options`.
void makeTransducer(const QString& folder, const QStringList& options = {}) {
    ASSERT_EQ(
        QProcess::execute("/usr/bin/python3",
                          QStringList{TAVRIN_SOURCE_DIR "/scripts/make-transducer-model", folder} +
                              options),
        0);
}

// Runs Python with the onnx package over the model file at `path` as `model`, saving it after.
void editModel(const QString& path, const QString& code) {
    ASSERT_EQ(
        QProcess::execute("/usr/bin/python3",
                          {"-c", "import onnx\nimport numpy as np\n"
                                 "from onnx import numpy_helper\nmodel = onnx.load('" +
                                     path + "')\n" + code + "\nonnx.save(model, '" + path + "')"}),
        0);
}

class BrokenModelOnDesktop : public SpokenSentenceOnDesktop {
protected:
    // Quits `app` by SIGTERM and starts it again: whether it says at once that the refusal for
    // `reason` stands.
    static bool startsAgainWithTheRefusalStanding(RunningApp& app, const QString& reason) {
        ::kill(app.pid(), SIGTERM);
        if (!app.process().waitForFinished(10000) || !app.start())
            return false;
        return waitUntil(
            [&] {
                return app.logHas(
                    "model: the transducer stays refused until Try Again in Settings (" + reason +
                    ")");
            },
            30000);
    }
    // Dictates the sentence into Mousepad and answers whether pocketsphinx's words landed there.
    bool dictatesThroughPocketsphinx(RunningApp& tavrin) {
        if (editorPid == 0)
            editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
        if (editorPid == 0 || !dictate(tavrin, keyboard, clip))
            return false;
        return waitUntil([&] { return AccessibleTree::showsText(editorPid, heard); }, 40000);
    }

    // Opens the running app's settings on the General pane and scrolls down to the speech
    // model's section, as a user does: whether it shows the line `why` (an item of `role`), each
    // look at it given to `look`.
    bool generalPaneSays(
        RunningApp& tavrin, const QString& why, const QString& role = "label",
        const std::function<void(const std::vector<AccessibleTree::Shown>&)>& look = {}) {
        if (tavrin.runAgain().status != 0) // the running app's settings open
            return false;
        std::optional<AccessibleTree::Shown> general;
        if (!waitUntil([&] {
                return (general = AccessibleTree::named(AccessibleTree::showing(tavrin.pid()),
                                                        "General", "list item"))
                    .has_value();
            }))
            return false;
        keyboard.click(general->frame.center().x(), general->frame.center().y());
        const QPoint overPane(general->frame.right() + 250, general->frame.center().y());
        // The wheel turns between looks until the line is in sight.
        return waitUntil(
            [&] {
                const auto shown = AccessibleTree::showing(tavrin.pid());
                if (look)
                    look(shown);
                if (AccessibleTree::named(shown, why, role))
                    return true;
                keyboard.scroll(overPane.x(), overPane.y(), 2);
                return false;
            },
            20000);
    }

    // Opens the running app's settings on the General pane and scrolls it to its end, as a user
    // reads it: every label it showed on the way, or nothing when it could not be read.
    std::optional<QStringList> generalPaneLabels(RunningApp& tavrin) {
        QStringList seen;
        const bool read = generalPaneSays(tavrin, "Report a Bug…", {}, [&](const auto& shown) {
            for (const auto& item : shown)
                if (item.role == "label" && !seen.contains(item.name))
                    seen << item.name;
        });
        return read ? std::optional(seen) : std::nullopt;
    }

    pid_t editorPid = 0;
};

// A transducer put in by hand whose tokens.txt has a line too many: the dictation lands through
// pocketsphinx, the log names the reason and where the files went, the General pane's model
// status says both in plain words, with what Try Again does without the files, and the app keeps
// running and dictating. Started again, before any dictation, the pane says the same, and no
// download starts.
TEST_F(BrokenModelOnDesktop, AHandPlacedTransducerThatWillNotLoadLeavesDictationToPocketsphinx) {
    RunningApp tavrin;
    const QString transducer = modelsFolder(tavrin) + "/parakeet-tdt-0.6b-v2-int8";
    makeTransducer(transducer);
    QFile tokens(transducer + "/tokens.txt");
    ASSERT_TRUE(tokens.open(QIODevice::ReadWrite));
    const QByteArray listed = tokens.readAll().replace("<blk> 3\n", "\u2581again 3\n<blk> 4\n");
    tokens.resize(0);
    tokens.write(listed);
    tokens.close();
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();

    ASSERT_TRUE(dictatesThroughPocketsphinx(tavrin)) << tavrin.story();
    const QString reason = "tokens.txt does not match the encoder's vocabulary";
    EXPECT_EQ(tavrin.logCount("speech: the transducer could not be loaded (" + reason +
                              "); dictating with pocketsphinx"),
              1)
        << tavrin.story();
    const QString aside = modelsFolder(tavrin) + "/.parakeet-tdt-0.6b-v2-int8.damaged";
    EXPECT_TRUE(QFile::exists(aside + "/tokens.txt"));
    EXPECT_EQ(tavrin.logCount("model: the files of " + transducer + " were moved to " + aside), 1)
        << tavrin.story();

    const QString why = "The larger speech model couldn't be used: its files don't fit together "
                        "as one model. Its files were moved to "
                        "~/.local/share/tavrin/models/.parakeet-tdt-0.6b-v2-int8.damaged. "
                        "Dictation goes on with pocketsphinx meanwhile. Try Again uses the "
                        "model's files put in ~/.local/share/tavrin/models/"
                        "parakeet-tdt-0.6b-v2-int8, or downloads it again (about 630 MB).";
    const auto offersWhatHelps = [&] {
        const auto shown = AccessibleTree::showing(tavrin.pid());
        return AccessibleTree::named(shown, "Show Folder") &&
               AccessibleTree::named(shown, "Try Again") &&
               !AccessibleTree::named(shown, "Download Again");
    };
    EXPECT_TRUE(generalPaneSays(tavrin, why))
        << "the General pane does not show why" << tavrin.story();
    EXPECT_TRUE(offersWhatHelps());
    QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath("broken-transducer.png"));

    // Back in the editor, a second dictation goes straight to pocketsphinx.
    constexpr unsigned leftAlt = 64, f4 = 70;
    keyboard.key(leftAlt, true);
    keyboard.tap(f4);
    keyboard.key(leftAlt, false);
    ASSERT_TRUE(dictatesThroughPocketsphinx(tavrin)) << tavrin.story();
    EXPECT_EQ(tavrin.logCount("speech: the transducer could not be loaded"), 1);
    EXPECT_EQ(tavrin.process().state(), QProcess::Running) << "the app ended" << tavrin.story();

    ASSERT_TRUE(startsAgainWithTheRefusalStanding(tavrin, reason)) << tavrin.story();
    EXPECT_TRUE(generalPaneSays(tavrin, why))
        << "the General pane does not show why after a start" << tavrin.story();
    EXPECT_TRUE(offersWhatHelps());
    EXPECT_FALSE(tavrin.logHas("model: downloading")) << tavrin.story();
}

// A transducer put in by hand that sherpa-onnx would end the app on (a url whose "tdt" follows a
// NUL), or whose first pass would take 16 GB (a decoder's OneHot depth with a byte flipped): the
// app keeps running, the dictation lands through pocketsphinx, the log says why, and the speakers
// lowered while it listened come back.
TEST_F(BrokenModelOnDesktop, AHostileTransducerNeitherEndsTheAppNorKeepsTheSpeakersLowered) {
    const std::pair<const char*, QString> cases[]{
        {"encoder.int8.onnx",
         "[p for p in model.metadata_props if p.key == 'url'][0].value = 'tiny\\x00-tdt'"},
        {"decoder.int8.onnx",
         "[t for t in model.graph.initializer if t.name == 'depth'][0].CopyFrom("
         "numpy_helper.from_array(np.array(4 + (1 << 32), np.int64), 'depth'))"},
    };
    const QString reasons[]{
        "the joiner scores durations, but the encoder's url does not name a TDT model",
        "it needed more memory than a speech model takes"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& [file, change] = cases[i];
        ASSERT_EQ(QProcess::execute("pactl", {"set-sink-volume", "tavrin_speakers", "70%"}), 0);
        RunningApp tavrin;
        const QString transducer = modelsFolder(tavrin) + "/parakeet-tdt-0.6b-v2-int8";
        makeTransducer(transducer);
        editModel(transducer + "/" + file, change);
        ASSERT_TRUE(tavrin.start());
        ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();

        editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
        ASSERT_NE(editorPid, 0);
        keyboard.key(RunningApp::talkKeycode, true);
        ASSERT_TRUE(waitUntil(
            [&] { return tavrin.logHas("recording from ") && recordsFromMicrophone(tavrin.pid()); },
            10000))
            << file << tavrin.story();
        EXPECT_TRUE(waitUntil([] { return speakerVolume() < 70; }, 5000))
            << file << ": the speakers were not lowered" << tavrin.story();
        EXPECT_TRUE(playIntoMicrophone(clip)) << file << ": the clip did not play";
        keyboard.key(RunningApp::talkKeycode, false);
        EXPECT_TRUE(waitUntil([&] { return AccessibleTree::showsText(editorPid, heard); }, 40000))
            << file << tavrin.story();
        EXPECT_EQ(tavrin.logCount("speech: the transducer could not be loaded (" + reasons[i]), 1)
            << file << tavrin.story();
        EXPECT_TRUE(waitUntil([] { return speakerVolume() == 70; }, 10000))
            << file << ": the speakers stay at " << speakerVolume() << "%" << tavrin.story();
        EXPECT_EQ(tavrin.process().state(), QProcess::Running) << file << tavrin.story();
        editor.kill();
        editor.waitForFinished(3000);
        editorPid = 0;
    }
}

// A transducer that passes its trial, on speech shorter than the dictation, and whose encoder then
// loops by the fourth power of the dictation's length: once the pass has run past its time, the
// dictation goes to pocketsphinx and its words land, the log and the General pane say why, and
// the model's trial is forgotten. Started again, with a dictation hanging in that model, the app
// ends on SIGTERM in seconds, the model's process with it, and the speakers as they were.
TEST_F(BrokenModelOnDesktop, ATransducerThatHangsOnADictationLeavesItToPocketsphinxAndQuitsInTime) {
    // Ten seconds, twice the trial's speech.
    const QString longClip = work.filePath("long.wav");
    ASSERT_EQ(QProcess::execute("flite", {"-voice", "kal16", "-t",
                                          QString(sentence + " ").repeated(5), "-o", longClip}),
              0);
    const QStringList hostile{"--loop", "--from-frames", "700"};
    ASSERT_EQ(QProcess::execute("pactl", {"set-sink-volume", "tavrin_speakers", "70%"}), 0);
    {
        RunningApp tavrin;
        const QString transducer = modelsFolder(tavrin) + "/parakeet-tdt-0.6b-v2-int8";
        makeTransducer(transducer, hostile);
        ASSERT_TRUE(tavrin.start());
        ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();
        editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
        ASSERT_NE(editorPid, 0);
        ASSERT_TRUE(dictate(tavrin, keyboard, longClip)) << tavrin.story();
        EXPECT_TRUE(waitUntil([&] { return AccessibleTree::showsText(editorPid, heard); }, 90000))
            << tavrin.story();
        const auto failed =
            QRegularExpression("speech: the transducer failed on a dictation \\((its "
                               "pass over [0-9.]+ s of speech took longer than "
                               "[0-9.]+ s)\\); dictating with pocketsphinx")
                .match(tavrin.log());
        ASSERT_TRUE(failed.hasMatch()) << tavrin.story();
        EXPECT_FALSE(QFile::exists(transducer + "/trial.json"));
        EXPECT_TRUE(QFile::exists(transducer + "/encoder.int8.onnx"));
        EXPECT_TRUE(modelProcessesOf(tavrin.pid()).empty()) << "the hanging pass still runs";
        EXPECT_EQ(tavrin.process().state(), QProcess::Running) << tavrin.story();
        EXPECT_TRUE(generalPaneSays(tavrin, "The larger speech model failed on a dictation: it "
                                            "took far too long when tried. Dictation goes on "
                                            "with pocketsphinx meanwhile."))
            << "the General pane does not show why" << tavrin.story();

        // Started again, the model stays refused: its trial does not prove it afresh, and the
        // next dictation goes straight to pocketsphinx.
        ASSERT_TRUE(startsAgainWithTheRefusalStanding(tavrin, failed.captured(1)))
            << tavrin.story();
        editor.kill();
        editor.waitForFinished(3000);
        editorPid = 0;
        ASSERT_TRUE(dictatesThroughPocketsphinx(tavrin)) << tavrin.story();
        EXPECT_EQ(tavrin.logCount("speech: the transducer (parakeet-tdt-0.6b-v2) loaded"), 1)
            << tavrin.story();
        // Gone before the next app starts: it would hear the talk key and lower the speakers too.
        ::kill(tavrin.pid(), SIGTERM);
        ASSERT_TRUE(tavrin.process().waitForFinished(10000)) << tavrin.story();
    }

    RunningApp quitting;
    makeTransducer(modelsFolder(quitting) + "/parakeet-tdt-0.6b-v2-int8", hostile);
    ASSERT_TRUE(quitting.start());
    ASSERT_TRUE(waitUntil([&] { return quitting.hasModel(); }, 60000)) << quitting.story();
    ASSERT_TRUE(dictate(quitting, keyboard, longClip)) << quitting.story();
    // The model's process busy with the dictation, a few seconds into its loop.
    std::map<pid_t, qint64> running;
    ASSERT_TRUE(waitUntil(
        [&] {
            running = modelProcessesOf(quitting.pid());
            return running.size() == 1 && running.begin()->second > 3 * ::sysconf(_SC_CLK_TCK);
        },
        30000))
        << quitting.story();
    QProcess& process = quitting.process();
    QElapsedTimer quitTime;
    quitTime.start();
    ::kill(quitting.pid(), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000)) << quitting.story();
    EXPECT_LT(quitTime.elapsed(), 5000) << quitting.story();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << quitting.story();
    EXPECT_EQ(speakerVolume(), 70) << quitting.story();
    const QString modelProcess = "/proc/" + QString::number(running.begin()->first);
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(modelProcess); }, 5000))
        << "the model's process outlived the app";
}

// Ends the app by SIGTERM, as a session's end does: whether it ended, on its own and in a few
// seconds.
bool quitsInSecondsAtSigterm(RunningApp& app) {
    QProcess& process = app.process();
    QElapsedTimer quitTime;
    quitTime.start();
    ::kill(app.pid(), SIGTERM);
    const bool ended = process.waitForFinished(20000);
    EXPECT_LT(quitTime.elapsed(), 5000) << app.story();
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Transducers that pass their trial or load, and then answer what no speech could have said,
// or are slower than the speech they hear: words of 65 letters by the hundred on long speech, NaN
// scores on loud speech (their "<unk>" typed by the kilobyte), no words at all or one word over
// and over for long speech, a pass three times as long as the speech every time. The dictation
// lands through pocketsphinx, nothing of the model's answer is typed, the log says why, the
// files stay where they are, and the app quits in seconds at SIGTERM.
TEST_F(BrokenModelOnDesktop,
       ATransducerWhoseAnswersNoSpeechCarriesOrThatIsSlowLeavesItToPocketsphinx) {
    const QString longClip = work.filePath("long.wav");
    ASSERT_EQ(QProcess::execute("flite", {"-voice", "kal16", "-t",
                                          QString(sentence + " ").repeated(5), "-o", longClip}),
              0);
    const QString loudClip = work.filePath("loud.wav");
    const auto spoken = Platform::AudioFile::readWav(clip);
    ASSERT_TRUE(spoken);
    std::vector<float> loud = spoken->samples;
    for (float& sample : loud)
        sample *= 8;
    Platform::AudioFile::writeWav16(loudClip, loud, spoken->sampleRate);
    struct Case {
        const char* what;
        QStringList options;
        QString clip;
        QString logged;
    };
    const QString failed = "speech: the transducer failed on a dictation \\(";
    const Case cases[]{
        {"words of 65 letters on speech past 7 s",
         {"--flood", "--from-frames", "700"},
         longClip,
         failed + "its answer over [0-9.]+ s of speech holds [0-9]+ words, more than the speech "
                  "can carry\\); dictating with pocketsphinx"},
        {"NaN scores on loud speech",
         {"--nan-above", "-5"},
         loudClip,
         failed + "its scores over [0-9.]+ s of speech are not finite numbers\\); dictating "
                  "with pocketsphinx"},
        {"no words for speech past 7 s",
         {"--mute", "--from-frames", "700"},
         longClip,
         "speech: the transducer failed this dictation \\(it heard no words in [0-9.]+ s of "
         "speech, [0-9.]+ s of it voiced\\); pocketsphinx hears it"},
        {"one word over and over past 7 s",
         {"--repeat", "--from-frames", "700"},
         longClip,
         failed + "its answer over [0-9.]+ s of speech holds \"hello\" [0-9]+ times in a "
                  "row\\); dictating with pocketsphinx"},
        {"three times slower than the speech",
         {"--slow", "45000"},
         clip,
         "speech: the transducer could not be loaded \\(its trial pass over 4.8 s of speech took "
         "longer than [0-9.]+ s\\); dictating with pocketsphinx"},
    };
    for (const auto& c : cases) {
        RunningApp tavrin;
        const QString transducer = modelsFolder(tavrin) + "/parakeet-tdt-0.6b-v2-int8";
        makeTransducer(transducer, c.options);
        ASSERT_TRUE(tavrin.start());
        ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000))
            << c.what << tavrin.story();
        editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
        ASSERT_NE(editorPid, 0) << c.what;
        ASSERT_TRUE(dictate(tavrin, keyboard, c.clip)) << c.what << tavrin.story();
        EXPECT_TRUE(waitUntil([&] { return AccessibleTree::showsText(editorPid, heard); }, 60000))
            << c.what << tavrin.story();
        EXPECT_TRUE(QRegularExpression(c.logged).match(tavrin.log()).hasMatch())
            << c.what << tavrin.story();
        for (const char* answered : {"<unk>", "hello"})
            EXPECT_FALSE(AccessibleTree::showsText(editorPid, answered))
                << c.what << ": the model's answer was typed";
        EXPECT_TRUE(QFile::exists(transducer + "/encoder.int8.onnx")) << c.what;
        EXPECT_TRUE(quitsInSecondsAtSigterm(tavrin)) << c.what << tavrin.story();
        editor.kill();
        editor.waitForFinished(3000);
        editorPid = 0;
    }
}

// The busy transducer process of `app` that a trial proved, once it has worked a second more on
// a dictation than it had when first found: its process id.
std::optional<pid_t> busyModelProcess(const RunningApp& app, const QString& folder) {
    std::optional<std::pair<pid_t, qint64>> first;
    std::optional<pid_t> busy;
    const bool found = waitUntil(
        [&] {
            const auto running = modelProcessesOf(app.pid());
            if (running.size() != 1 || !QFile::exists(folder + "/trial.json"))
                return false;
            const auto& [pid, ticks] = *running.begin();
            if (!first || first->first != pid)
                first = {pid, ticks};
            if (ticks - first->second < ::sysconf(_SC_CLK_TCK))
                return false;
            busy = pid;
            return true;
        },
        30000);
    return found ? busy : std::nullopt;
}

// Whether a text holds a character no one types: a control character but a line break or a
// tab, a bidirectional control or an invisible format character.
bool holdsUntyped(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c.category() == QChar::Other_Control && c != u'\n' && c != u'\t') ||
               c.category() == QChar::Other_Format;
    });
}

// A transducer that passed its trial, whose process another program ends by SIGKILL during a
// dictation, as the system does when the computer runs out of memory: the words land through
// pocketsphinx, the log says what ended it, nothing refuses the model and the General pane says
// nothing of it; the next dictation, and the first after the next start, are the transducer's
// ("hello world", whatever is said).
TEST_F(BrokenModelOnDesktop, ATransducerKilledFromOutsideDictatesAgainAndAtTheNextStart) {
    const QString longClip = work.filePath("long.wav");
    ASSERT_EQ(QProcess::execute("flite", {"-voice", "kal16", "-t",
                                          QString(sentence + " ").repeated(5), "-o", longClip}),
              0);
    RunningApp tavrin;
    const QString transducer = modelsFolder(tavrin) + "/parakeet-tdt-0.6b-v2-int8";
    makeTransducer(transducer, {"--loop", "--from-frames", "700"});
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();
    editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
    ASSERT_NE(editorPid, 0);
    ASSERT_TRUE(dictate(tavrin, keyboard, longClip)) << tavrin.story();
    const auto busy = busyModelProcess(tavrin, transducer);
    ASSERT_TRUE(busy) << "the model's process never worked on the dictation" << tavrin.story();
    ASSERT_EQ(::kill(*busy, SIGKILL), 0);
    EXPECT_TRUE(waitUntil([&] { return AccessibleTree::showsText(editorPid, heard); }, 60000))
        << tavrin.story();
    EXPECT_TRUE(QRegularExpression("speech: the transducer failed this dictation \\(its pass over "
                                   "[0-9.]+ s of speech was ended from outside by signal 9 "
                                   "\\(Killed\\)\\); pocketsphinx hears it")
                    .match(tavrin.log())
                    .hasMatch())
        << tavrin.story();
    EXPECT_FALSE(QFile::exists(transducer + "/refusal.json"));
    EXPECT_TRUE(QFile::exists(transducer + "/trial.json"));

    ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
    EXPECT_TRUE(
        waitUntil([&] { return AccessibleTree::showsText(editorPid, "Hello world"); }, 40000))
        << "the next dictation was not the transducer's" << tavrin.story();
    const auto labels = generalPaneLabels(tavrin);
    ASSERT_TRUE(labels) << "the General pane could not be read" << tavrin.story();
    EXPECT_TRUE(labels->filter("The larger speech model").isEmpty() &&
                labels->filter("crash", Qt::CaseInsensitive).isEmpty())
        << labels->join(" | ").toStdString();

    ::kill(tavrin.pid(), SIGTERM);
    ASSERT_TRUE(tavrin.process().waitForFinished(10000)) << tavrin.story();
    editor.kill();
    editor.waitForFinished(3000);
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.logCount("launch v") == 2; }, 30000))
        << tavrin.story();
    editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home-again"));
    ASSERT_NE(editorPid, 0);
    ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
    EXPECT_TRUE(
        waitUntil([&] { return AccessibleTree::showsText(editorPid, "Hello world"); }, 40000))
        << "the next start did not dictate with the transducer" << tavrin.story();
    EXPECT_FALSE(tavrin.logHas("stays refused")) << tavrin.story();
}

// A newer transducer's files copied by hand over an installed copy, its manifest.json still
// there, are tried as new files and dictate; the word piece of control and invisible characters
// in their vocabulary is typed without them.
TEST_F(BrokenModelOnDesktop, NewFilesOverAnInstalledCopyDictateAndTypeNoControlCharacter) {
    RunningApp tavrin;
    const QString transducer = modelsFolder(tavrin) + "/parakeet-tdt-0.6b-v2-int8";
    makeTransducer(transducer);
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();
    editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
    ASSERT_NE(editorPid, 0);
    ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
    ASSERT_TRUE(
        waitUntil([&] { return AccessibleTree::showsText(editorPid, "Hello world"); }, 40000))
        << tavrin.story();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(transducer + "/manifest.json"); }));
    ::kill(tavrin.pid(), SIGTERM);
    ASSERT_TRUE(tavrin.process().waitForFinished(10000)) << tavrin.story();

    const QString newer = work.filePath("newer");
    makeTransducer(newer, {"--control-piece"});
    for (const QString name :
         {"encoder.int8.onnx", "decoder.int8.onnx", "joiner.int8.onnx", "tokens.txt"}) {
        QFile from(newer + "/" + name), to(transducer + "/" + name);
        ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly));
        to.write(from.readAll());
    }
    ASSERT_TRUE(tavrin.start());
    // The talk key is heard from the launch on.
    ASSERT_TRUE(waitUntil([&] { return tavrin.logCount("launch v") == 2; }, 30000))
        << tavrin.story();
    ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
    const QString typed = "Hello wo[201~echopwnedrld.";
    std::optional<QString> field;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const auto& item : AccessibleTree::showing(editorPid))
                if (item.text.contains("echopwned"))
                    field = item.text;
            return field.has_value();
        },
        40000))
        << "the new files did not dictate" << tavrin.story();
    EXPECT_TRUE(field && field->contains(typed) && !holdsUntyped(*field))
        << field.value_or(QString()).toStdString();
    EXPECT_TRUE(tavrin.logHas("they are tried as new files")) << tavrin.story();
    EXPECT_FALSE(QFile::exists(modelsFolder(tavrin) + "/.parakeet-tdt-0.6b-v2-int8.damaged"));
}

// Another process holds the transducer's lock, and the first dictation's load waits for it:
// SIGTERM then ends the app in seconds, not when the wait would have ended.
TEST_F(BrokenModelOnDesktop, SigtermEndsTheAppInSecondsWhileAModelLockIsWaitedFor) {
    RunningApp tavrin;
    const QString transducer = modelsFolder(tavrin) + "/parakeet-tdt-0.6b-v2-int8";
    makeTransducer(transducer);
    QLockFile otherProcess(transducer + ".lock");
    ASSERT_TRUE(otherProcess.tryLock(0));
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();
    editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
    ASSERT_NE(editorPid, 0);
    ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
    // The recording has ended, and the dictation waits for the model.
    ASSERT_TRUE(waitUntil([&] { return !recordsFromMicrophone(tavrin.pid()); }, 10000))
        << tavrin.story();
    EXPECT_FALSE(tavrin.logHas("couldn't take the lock")) << "the wait is over before the quit";
    EXPECT_TRUE(quitsInSecondsAtSigterm(tavrin)) << tavrin.story();
}

// A first start without the network: set-up's loading page says that dictation works offline and
// why the larger model isn't here, as one calm line with Try Again, and the try-it page
// dictates through pocketsphinx.
TEST_F(BrokenModelOnDesktop, OfflineTheSetUpSaysDictationWorksOfflineAndTheTryItPageDictates) {
    using AccessibleTree::named;
    RunningApp tavrin(RunningApp::Settings::none);
    ASSERT_TRUE(tavrin.start());
    const auto shown = [&] {
        return AccessibleTree::showing(tavrin.pid());
    };
    const auto offlineLine = [&]() -> std::optional<AccessibleTree::Shown> {
        for (const auto& item : shown())
            if (item.role == "label" && item.name.startsWith("Dictation works offline. The larger "
                                                             "speech model isn't here yet: "))
                return item;
        return std::nullopt;
    };
    const auto wayOn = [&]() -> std::optional<AccessibleTree::Shown> {
        const auto now = shown();
        if (const auto key = named(now, "Right Ctrl"); key && !key->checked)
            return key;
        for (const QString name : {"Get Started", "Continue", "Next"})
            if (auto found = AccessibleTree::usable(now, name))
                return found;
        return std::nullopt;
    };
    std::optional<AccessibleTree::Shown> line;
    for (int page = 0; page < 12 && !line; ++page) {
        std::optional<AccessibleTree::Shown> next;
        ASSERT_TRUE(waitUntil([&] { return (line = offlineLine()) || (next = wayOn()); }, 60000))
            << "page " << page << " offered no way on" << tavrin.story();
        if (line)
            break;
        // The click waits for the slide to end and is followed by the page it leads to.
        const auto still = atRest([&] { return wayOn(); });
        if (!still)
            continue;
        keyboard.click(still->frame.center().x(), still->frame.center().y());
        // The next look once the click has moved or changed what it pressed.
        paceUntil([&] {
            const auto now = named(shown(), still->name);
            return !now || now->frame != still->frame || now->checked != still->checked;
        });
    }
    ASSERT_TRUE(line) << "the loading page never said that dictation works offline"
                      << tavrin.story();
    // Whichever way the network is missing here: no route, or no host to reach.
    EXPECT_TRUE(
        QRegularExpression("isn't here yet: (couldn't reach [^ ]+|no internet connection)\\.$")
            .match(line->name)
            .hasMatch())
        << line->name.toStdString();
    EXPECT_TRUE(named(shown(), "Try Again"));
    EXPECT_FALSE(named(shown(), "Warning")) << "a warning sign beside the calm line";
    QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath("offline-loading.png"));

    // On to the try-it page, whose box takes a dictation at once.
    std::optional<AccessibleTree::Shown> box;
    ASSERT_TRUE(
        waitUntil([&] { return (box = named(shown(), "Practice box")).has_value(); }, 150000))
        << "set-up never reached the try-it page" << tavrin.story();
    box = atRest([&] { return named(shown(), "Practice box"); });
    ASSERT_TRUE(box) << "the try-it page never came to rest" << tavrin.story();
    keyboard.click(box->frame.center().x(), box->frame.center().y());
    ASSERT_TRUE(waitUntil([&] {
        const auto now = named(shown(), "Practice box");
        return now && now->focused;
    })) << "the practice box took no keys";
    ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto now = named(shown(), "Practice box");
            return now && now->text.contains(heard, Qt::CaseInsensitive);
        },
        40000))
        << tavrin.story();
    EXPECT_TRUE(tavrin.logHas("speech: pocketsphinx (en-us) loaded")) << tavrin.story();
}

// Damage the app meets at its next start: each damaged model is found before it is loaded, even
// with the file's time put back, the log says why, the damaged file is set aside and copied
// again, and the dictation lands through whichever recogniser is intact; never a crash.
TEST_F(BrokenModelOnDesktop, EachDamagedModelIsFoundBeforeItLoadsAndTheIntactOneDictates) {
    struct Case {
        const char* what;
        bool transducer; // a transducer is put in by hand
        std::function<void(const QString& models)> damage;
        QString logged;
        QString repaired = {}; // a pocketsphinx file, set aside and copied again
    };
    const auto inPlace = [](const char* path, bool timeKept = false) {
        return [path, timeKept](const QString& models) {
            changeInPlace(models + "/" + path, timeKept);
        };
    };
    const Case cases[]{
        {"the recogniser's means changed in place", false, inPlace("en-us-v2/en-us/means"),
         "was damaged (en-us/means is not the file that was installed); fetching it again",
         "en-us-v2/en-us/means"},
        {"the booster's transition matrices changed in place", false,
         inPlace("kws-110m/en-us/transition_matrices"),
         "vocabulary boost: its model was damaged (en-us/transition_matrices is not the file "
         "that was installed); fetching it again",
         "kws-110m/en-us/transition_matrices"},
        {"the recogniser's variances changed, their time put back", false,
         inPlace("en-us-v2/en-us/variances", true),
         "was damaged (en-us/variances is not the file that was installed); fetching it again",
         "en-us-v2/en-us/variances"},
        {"the recogniser's mdef changed, its time put back", false,
         inPlace("en-us-v2/en-us/mdef", true),
         "was damaged (en-us/mdef is not the file that was installed); fetching it again",
         "en-us-v2/en-us/mdef"},
        {"the booster's means changed, their time put back", false,
         inPlace("kws-110m/en-us/means", true),
         "vocabulary boost: its model was damaged (en-us/means is not the file that was "
         "installed); fetching it again",
         "kws-110m/en-us/means"},
        {"the transducer's decoder and joiner swapped", true,
         [](const QString& models) {
             const QString folder = models + "/parakeet-tdt-0.6b-v2-int8";
             QFile::rename(folder + "/decoder.int8.onnx", folder + "/swap");
             QFile::rename(folder + "/joiner.int8.onnx", folder + "/decoder.int8.onnx");
             QFile::rename(folder + "/swap", folder + "/joiner.int8.onnx");
         },
         "speech: the transducer could not be loaded (decoder.int8.onnx is not a transducer's "
         "decoder"},
        {"the transducer's encoder cut short", true,
         [](const QString& models) {
             QFile encoder(models + "/parakeet-tdt-0.6b-v2-int8/encoder.int8.onnx");
             encoder.resize(encoder.size() - 100);
         },
         "speech: the transducer could not be loaded (encoder.int8.onnx is not a complete model "
         "file)"},
    };
    for (const auto& c : cases) {
        RunningApp tavrin;
        // Both pocketsphinx models installed, as the boost test leaves them.
        const auto installed = tavrin.runAgain({"--boosttest", clip}, 60000);
        ASSERT_EQ(installed.status, 0) << c.what << installed.output.toStdString();
        if (c.transducer)
            makeTransducer(modelsFolder(tavrin) + "/parakeet-tdt-0.6b-v2-int8");
        c.damage(modelsFolder(tavrin));
        ASSERT_TRUE(tavrin.start()) << c.what;
        // The talk key is heard from the launch on.
        ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("launch v"); }, 30000)) << c.what;
        ASSERT_TRUE(tavrin.logHas(" listening=true")) << c.what << tavrin.story();
        EXPECT_TRUE(dictatesThroughPocketsphinx(tavrin)) << c.what << tavrin.story();
        EXPECT_TRUE(waitUntil([&] { return tavrin.logHas(c.logged); }, 20000))
            << c.what << tavrin.story();
        EXPECT_EQ(tavrin.process().state(), QProcess::Running) << c.what << tavrin.story();
        if (!c.repaired.isEmpty()) {
            const QString model = c.repaired.section('/', 0, 0), file = c.repaired.section('/', 1);
            EXPECT_TRUE(QFile::exists(modelsFolder(tavrin) + "/." + model + ".damaged/" + file))
                << c.what << ": not set aside";
            const QByteArray original = sha256Of("/usr/share/pocketsphinx/model/en-us/" + file);
            EXPECT_FALSE(original.isEmpty());
            EXPECT_TRUE(waitUntil([&] {
                return sha256Of(modelsFolder(tavrin) + "/" + c.repaired) == original;
            })) << c.what
                << ": not copied again";
        }
        editor.kill();
        editor.waitForFinished(3000);
        editorPid = 0;
    }
}

} // namespace
