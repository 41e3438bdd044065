/*
 * Measures the speech model files the distribution installed and holds those of the transcriber
 * and of the keyword spotter to their pinned values.
 */
#include "Speech/Linux/LinuxSpeechModels.h"
#include "Speech/Linux/ModelManifest.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using Speech::ModelKind;
using Speech::Linux::LinuxSpeechModels;

namespace {

TEST(PinnedModelFilesTest, AreTheDistributionsFiles) {
    const auto sources = LinuxSpeechModels::defaultSources();
    // Without the distribution's folder there is nothing to measure, so the test is skipped
    // instead of failing.
    if (!QFileInfo::exists(sources.distributionFolder))
        GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    for (const auto kind : {ModelKind::transcriber, ModelKind::keywordSpotter})
        EXPECT_EQ(Speech::Linux::ModelManifest::measure(kind, sources.distributionFolder),
                  Speech::Linux::ModelManifest::pinned(kind))
            << Speech::modelFolderName(kind).toStdString();
}

} // namespace
