#include "Speech/Linux/LinuxSpeechModels.h"
#include "Speech/Linux/ModelManifest.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using Platform::ModelKind;
using Platform::Linux::LinuxSpeechModels;

namespace {

TEST(PinnedModelFilesTest, AreTheDistributionsFiles) {
    const auto sources = LinuxSpeechModels::defaultSources();
    if (!QFileInfo::exists(sources.distributionFolder))
        GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    for (const auto kind : {ModelKind::transcriber, ModelKind::keywordSpotter})
        EXPECT_EQ(Platform::Linux::ModelManifest::measure(kind, sources.distributionFolder),
                  Platform::Linux::ModelManifest::pinned(kind))
            << Platform::modelFolderName(kind).toStdString();
}

} // namespace
