#pragma once

#include "Runtime/Task.h"

#include <QString>

// "--modeldownloadtest FOLDER": downloads the transducer model into the folder through the model
// store, printing every progress report, then checks that the model's files are there.
namespace ModelDownloadTest {

Task<int> run(QString folder);

} // namespace ModelDownloadTest
