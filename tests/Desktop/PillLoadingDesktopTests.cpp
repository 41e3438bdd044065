#include "DesktopSupport.h"
#include "Dictation/ModelDownload.h"
#include "Dictation/PillModelFeed.h"
#include "DrawnPill.h"
#include "LocalModelServer.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Pill/PillController.h"
#include "Pill/PillPanelPainter.h"
#include "Pill/PillView.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Linux/QtScreens.h"
#include "Platform/Linux/XOverlayPanel.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Workspace.h"
#include "Runtime/RealScheduler.h"
#include "ScreenCapture.h"
#include "Speech/Linux/LinuxSpeechModels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Platform;
using namespace DesktopSupport;
using Speech::Linux::ModelHubFetch;

// The transducer's files on the hub, each dripped a few bytes at a time so that the download
// takes a few seconds.
void publishSlowly(LocalModelServer& hub) {
    const QString files = "/" + ModelHubFetch::repository + "/resolve/" + ModelHubFetch::revision;
    QJsonArray listed;
    for (const QString& path : Speech::modelFiles(Speech::ModelKind::transducer)) {
        const QByteArray body(400, path.at(0).toLatin1());
        listed.append(hubListingEntry(path, body));
        hub.put(files + "/" + path, body, LocalModelServer::Serving::dripped);
    }
    hub.put("/api/models/" + ModelHubFetch::repository + "/tree/" + ModelHubFetch::revision,
            QJsonDocument(listed).toJson());
}

QRect rectFrom(const QString& text) {
    const auto parts = text.split(',');
    return parts.size() == 4
               ? QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt())
               : QRect();
}

// A dictation waits in the loading phase while the speech model comes from a hub on this
// machine: the pill on screen says how far the download has got, then that the model is being
// set up, then wakes the model once it is there; bare and under a compositing manager.
class PillLoadingOnDesktop : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
        setWorkspace(std::make_unique<Linux::EwmhWorkspace>());
        setScreens(std::make_unique<Linux::QtScreens>());
        setOverlays(std::make_unique<Linux::XOverlays>());
        auto sources = Speech::Linux::LinuxSpeechModels::defaultSources();
        sources.hub = hub.base();
        sources.repository = hub.base("/repository");
        Speech::setSpeechModels(std::make_unique<Speech::Linux::LinuxSpeechModels>(sources));
        if (GetParam()) {
            ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
        }
    }
    void TearDown() override {
        if (compositor.state() != QProcess::NotRunning) {
            compositor.kill();
            compositor.waitForFinished(3000);
        }
        if (!onTestDesktop())
            return;
        Speech::speechModels().stopFetches(10);
        Speech::setSpeechModels(nullptr);
        setOverlays(nullptr);
        setScreens(nullptr);
        setWorkspace(nullptr);
        Runtime::setScheduler(nullptr);
        qputenv("XDG_DATA_HOME", dataHome);
    }

    QTemporaryDir home;
    QByteArray dataHome;
    LocalModelServer hub;
    QProcess compositor;
};

TEST_P(PillLoadingOnDesktop, ThePillTellsTheDownloadThenTheSetUp) {
    publishSlowly(hub);
    const QString name = GetParam() ? "composited" : "bare";
    Preferences prefs(std::make_shared<Sim::MemorySettingsStore>());
    prefs.setHudShowsText(true);
    Usage usage(std::make_shared<Sim::MemorySettingsStore>());
    AppState state;
    state.setPhase(AppState::Phase::loading);
    PillController hud(state, prefs, makePillFramePainter(), usage);
    ModelDownload download;
    PillModelFeed::follow(hud, download);
    hud.show();
    const QRect panel = rectFrom(hud.captureRect());

    // The words the pill draws now, and how wide the pill is on screen.
    const auto seen = [&](const QString& moment) {
        // Time for the pill's fade and its width's spring to come to rest. Nothing but the
        // screen shows that, and captures taken until two agree catch a spring before it ends.
        pause(700);
        const QImage shot = ScreenCapture::screenImage(panel);
        shot.save(artifactPath("pill-loading-" + moment + "-" + name + ".png"));
        const QString words = PillView(hud.view().input(), hud.view().look()).label();
        return std::pair{DrawnPill::in(shot, shot.rect()).bounds, words};
    };
    const auto [waking, wakingWords] = seen("waking");
    ASSERT_GT(waking.width(), 40) << "no pill on screen";

    download.ensure();
    ASSERT_TRUE(waitUntil([&] {
        return download.state().kind == ModelDownload::State::Case::downloading &&
               download.state().fraction > 0.2;
    })) << "the download never got going";
    // Another process checks the same model folder for as long as the lock is held: the model
    // stays in its set-up until then.
    QLockFile otherProcess(Speech::defaultModelFolder(Speech::ModelKind::transducer) + ".lock");
    ASSERT_TRUE(otherProcess.lock());
    const auto [downloading, downloadingWords] = seen("downloading");
    ASSERT_TRUE(waitUntil(
        [&] { return download.state().kind == ModelDownload::State::Case::preparing; }, 20000))
        << "the download never finished";
    const auto [preparing, preparingWords] = seen("preparing");
    otherProcess.unlock();
    ASSERT_TRUE(waitUntil(
        [&] { return download.state().kind == ModelDownload::State::Case::ready; }, 20000));

    EXPECT_EQ(wakingWords, "Waking up the model…");
    EXPECT_TRUE(downloadingWords.startsWith("Getting the speech model… "))
        << downloadingWords.toStdString();
    EXPECT_EQ(preparingWords, "Setting up the speech model…");
    // Longer words make a wider pill on screen.
    EXPECT_GT(downloading.width(), waking.width() + 20) << downloadingWords.toStdString();
    EXPECT_GT(preparing.width(), waking.width() + 20);
    const auto [ready, readyWords] = seen("ready");
    EXPECT_EQ(readyWords, "Waking up the model…");
    EXPECT_LT(std::abs(ready.width() - waking.width()), 4);
}

INSTANTIATE_TEST_SUITE_P(BareAndComposited, PillLoadingOnDesktop, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Composited" : "Bare"; });

} // namespace
