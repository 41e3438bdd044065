#include "Speech/Linux/SherpaLibrary.h"

#include "Speech/SpeechRecognition.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>
#include <mutex>

namespace Speech::Linux::SherpaLibrary {

namespace {

using Error = SpeechRecognition::Error;

struct Opened {
    void* handle = nullptr;
    QString failure;
};

Opened open() {
    const QString path = packagesFolder() + "/sherpa-onnx-linux-x64/libsherpa-onnx-c-api.so";
    // The library stays loaded for the life of the process.
    void* handle = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {nullptr, "cannot load sherpa-onnx: " + QString::fromUtf8(dlerror())};
    auto* versionOf = reinterpret_cast<const char* (*)()>(dlsym(handle, "SherpaOnnxGetVersionStr"));
    if (!versionOf)
        return {nullptr, "sherpa-onnx lacks SherpaOnnxGetVersionStr"};
    const QString found = QString::fromUtf8(versionOf());
    if (found != version)
        return {nullptr, "sherpa-onnx " + found + " found, " + version + " expected"};
    return {handle, {}};
}

const Opened& opened() {
    static std::once_flag once;
    static Opened library;
    std::call_once(once, [] { library = open(); });
    return library;
}

} // namespace

QString packagesFolder() {
    const QString chosen = qEnvironmentVariable("TAVRIN_NPM_DIR");
    if (!chosen.isEmpty())
        return chosen;
    // Found from the executable, never from a path built into it, so that an installed copy
    // reads nothing of the tree it was built in.
    const QString programFolder = QFileInfo(QFileInfo("/proc/self/exe").canonicalFilePath()).path();
    const QString installed = QDir::cleanPath(programFolder + "/../lib/tavrin");
    if (QFileInfo(installed).isDir())
        return installed;
    const QString buildTree = programFolder + "/third_party/npm";
    // With neither, the load failure names where an installed copy keeps them.
    return QFileInfo(buildTree).isDir() ? buildTree : installed;
}

void* address(const char* name) {
    const Opened& library = opened();
    if (!library.handle)
        throw Error(library.failure);
    void* found = dlsym(library.handle, name);
    if (!found)
        throw Error(QString("sherpa-onnx lacks ") + name);
    return found;
}

} // namespace Speech::Linux::SherpaLibrary
