/*
 * Runs a model download as a coroutine and turns its outcome into an exit status: 0 when the files
 * are found afterwards, 1 when the download throws or they are missing.
 */
#include "Modes/ModelDownloadTest.h"

#include "Runtime/ConsoleLines.h"
#include "Speech/SpeechModels.h"

#include <QFileInfo>

namespace ModelDownloadTest {

using Runtime::printLine;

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
    // Returning without an exception is not enough: the store is asked about the folder it gave
    // back, not the one passed in.
    if (!models.modelsExist(ModelKind::transducer, modelFolder)) {
        printLine("MODELDOWNLOADTEST FAILED: models missing at " + modelFolder);
        co_return 1;
    }
    printLine("MODELDOWNLOADTEST OK: " + modelFolder);
    co_return 0;
}

} // namespace ModelDownloadTest
