#include "AccessibleTree.h"
#include "DesktopSupport.h"
#include "LocalModelServer.h"
#include "Platform/Workspace.h"
#include "RunningApp.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"
#include "Speech/Linux/ModelHubFetch.h"
#include "Speech/SpeechModels.h"
#include "XTestClient.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace DesktopSupport;
using AccessibleTree::named;
using Speech::Linux::ModelHubFetch;

// The tiny transducer model hears "hello world" whatever it is given; pocketsphinx hears the
// sentence.
const QString sentence = "Please call me when you get home.";
const QString heardByPocketsphinx = "call me when you get";
const QString heardByTransducer = "hello world";

// Puts the model in `folder` on the hub at the pinned revision, as the hub lays it out.
void publish(LocalModelServer& hub, const QString& folder) {
    const QString files = "/" + ModelHubFetch::repository + "/resolve/" + ModelHubFetch::revision;
    QJsonArray listed;
    for (const QString& path : Speech::modelFiles(Speech::ModelKind::transducer)) {
        QFile file(folder + "/" + path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray body = file.readAll();
        listed.append(hubListingEntry(path, body));
        hub.put(files + "/" + path, body);
    }
    hub.put("/api/models/" + ModelHubFetch::repository + "/tree/" + ModelHubFetch::revision,
            QJsonDocument(listed).toJson());
}

// The transducer model arrives while the app dictates on pocketsphinx: the first download finds
// no model on the hub; once it is there, the settings' Try Again fetches it, and the next
// dictation is the transducer's, with no restart.
TEST(ModelSwitchOnDesktop, TheDictationAfterTheDownloadIsTheTransducers) {
    if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
    Runtime::setBackend(Runtime::Backend::linux);
    Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
    switchOnAssistiveTechnologies();
    QTemporaryDir work;
    const QString model = work.filePath("model");
    ASSERT_EQ(QProcess::execute("/usr/bin/python3",
                                {TAVRIN_SOURCE_DIR "/scripts/make-transducer-model", model}),
              0);
    const QString clip = work.filePath("sentence.wav");
    ASSERT_EQ(QProcess::execute("flite", {"-voice", "kal16", "-t", sentence, "-o", clip}), 0);

    LocalModelServer hub;
    RunningApp tavrin;
    tavrin.setEnvironment("TAVRIN_MODEL_HUB", hub.base().toString());
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil(
        [&] { return tavrin.logHas("model: download failed") && tavrin.hasModel(); }, 60000))
        << tavrin.story();
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    QProcess editor;
    const pid_t editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
    ASSERT_NE(editorPid, 0) << "mousepad never came to the front";
    ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
    ASSERT_TRUE(
        waitUntil([&] { return AccessibleTree::showsText(editorPid, heardByPocketsphinx); }, 40000))
        << tavrin.story();
    EXPECT_TRUE(tavrin.logHas("speech: pocketsphinx (en-us) loaded"));

    publish(hub, model);
    EXPECT_EQ(tavrin.runAgain().status, 0); // the running app's settings open
    const auto shown = [&](const QString& name, const QString& role) {
        return named(AccessibleTree::showing(tavrin.pid()), name, role);
    };
    const auto click = [&](const AccessibleTree::Shown& item) {
        keyboard.click(item.frame.center().x(), item.frame.center().y());
    };
    std::optional<AccessibleTree::Shown> item;
    ASSERT_TRUE(waitUntil([&] { return (item = shown("General", "list item")).has_value(); }))
        << "the settings window has no General tab" << tavrin.story();
    click(*item);
    // A user scrolls the pane until the speech model's section is in sight.
    const QPoint overPane(item->frame.right() + 250, item->frame.center().y());
    const auto tryAgain = [&] {
        return shown("Try Again", "push button");
    };
    ASSERT_TRUE(waitUntil([&] { return (item = tryAgain()).has_value(); }))
        << "the General pane shows no Try Again" << tavrin.story();
    keyboard.scroll(overPane.x(), overPane.y(), -30);
    const auto inSight = [&](const AccessibleTree::Shown& button) {
        const auto window = shown("Tavrin", {});
        return window && window->frame.adjusted(0, 40, 0, -20).contains(button.frame.center());
    };
    for (int step = 0; step < 30 && !(item && inSight(*item)); ++step) {
        const QRect before = item ? item->frame : QRect();
        keyboard.scroll(overPane.x(), overPane.y(), 2);
        // The next turn of the wheel once the pane has moved under this one.
        paceUntil([&] { return (item = tryAgain()) && item->frame != before; }, 2000);
    }
    ASSERT_TRUE(item && inSight(*item)) << "the General pane shows no Try Again" << tavrin.story();
    QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath("model-switch-retry.png"));
    click(*item);
    ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("model: downloaded"); }, 30000))
        << tavrin.story();

    // The user closes the settings (Alt+F4) and is back in the editor.
    constexpr unsigned leftAlt = 64, f4 = 70;
    keyboard.key(leftAlt, true);
    keyboard.tap(f4);
    keyboard.key(leftAlt, false);
    ASSERT_TRUE(waitUntil([&] {
        const auto front = Platform::workspace().frontmostApplication();
        return front && front->processIdentifier == editorPid;
    })) << "mousepad never came back to the front";
    ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
    EXPECT_TRUE(
        waitUntil([&] { return AccessibleTree::showsText(editorPid, heardByTransducer); }, 40000))
        << tavrin.story();
    EXPECT_TRUE(tavrin.logHas("speech: the transducer (parakeet-tdt-0.6b-v2) loaded"))
        << tavrin.story();
    EXPECT_EQ(tavrin.process().state(), QProcess::Running) << "the app restarted or ended";
    editor.kill();
    editor.waitForFinished(3000);
    Runtime::setScheduler(nullptr);
    Runtime::setBackend(Runtime::Backend::sim);
}

} // namespace
