#include "Modes/ModelDownloadTest.h"

#include "Speech/SpeechModels.h"

#include <QFileInfo>
#include <cstdio>

namespace ModelDownloadTest {

namespace {
void printLine(const QString& line) {
    // Reports come on the store's threads: one write per line keeps lines whole.
    std::fputs((line + "\n").toUtf8().constData(), stdout);
    std::fflush(stdout);
}
} // namespace

Task<int> run(QString folder) {
    using Speech::ModelKind;
    auto& models = Speech::speechModels();
    QString modelFolder;
    try {
        modelFolder = co_await models.download(
            ModelKind::transducer, QFileInfo(folder).absoluteFilePath(), false,
            [](Speech::SpeechModels::Progress progress) {
                printLine(QString::asprintf("progress %.3f ", progress.fractionCompleted) +
                          Speech::phaseDescription(progress.phase));
            },
            {});
    } catch (...) {
        printLine("MODELDOWNLOADTEST FAILED: " +
                  Speech::localizedDescription(std::current_exception()));
        co_return 1;
    }
    if (!models.modelsExist(ModelKind::transducer, modelFolder)) {
        printLine("MODELDOWNLOADTEST FAILED: models missing at " + modelFolder);
        co_return 1;
    }
    printLine("MODELDOWNLOADTEST OK: " + modelFolder);
    co_return 0;
}

} // namespace ModelDownloadTest
