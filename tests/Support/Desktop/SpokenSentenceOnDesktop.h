#pragma once

#include "DesktopSupport.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"
#include "XTestClient.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A desktop test that dictates a sentence flite speaks into an editor: the real Linux services on
// a real clock, the recording in `clip`, a keyboard and mouse, and the editor closed at the end.
class SpokenSentenceOnDesktop : public ::testing::Test {
protected:
    static inline const QString sentence = "Please call me when you get home.";

    void SetUp() override {
        if (!DesktopSupport::onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
            GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
        Runtime::setBackend(Runtime::Backend::linux);
        Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
        DesktopSupport::switchOnAssistiveTechnologies();
        clip = work.filePath("sentence.wav");
        ASSERT_EQ(QProcess::execute("flite", {"-voice", "kal16", "-t", sentence, "-o", clip}), 0);
    }
    void TearDown() override {
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished(3000);
        }
        Runtime::setScheduler(nullptr);
        Runtime::setBackend(Runtime::Backend::sim);
    }

    QTemporaryDir work;
    QString clip;
    XTestClient keyboard;
    QProcess editor;
};
