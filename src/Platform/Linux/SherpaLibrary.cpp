/*
 * Loads the sherpa-onnx shared library once and looks up its functions by name. The first call of
 * address opens the library through opened; later calls share that one result, a failure included,
 * so a library put in place afterwards is not seen until the process restarts. A failed load or a
 * missing function reaches the caller as an Error.
 */
#include "Platform/Linux/SherpaLibrary.h"

#include "Platform/SpeechRecognition.h"

#include <dlfcn.h>
#include <mutex>

namespace Platform::Linux::SherpaLibrary {

namespace {

using Error = SpeechRecognition::Error;

struct Opened {
    void* handle = nullptr;
    QString failure;
};

Opened open() {
    // With TAVRIN_NPM_DIR set to /opt/npm this is
    // /opt/npm/sherpa-onnx-linux-x64/libsherpa-onnx-c-api.so.
    const QString path = packagesFolder() + "/sherpa-onnx-linux-x64/libsherpa-onnx-c-api.so";
    // The library stays loaded for the life of the process.
    void* handle = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {nullptr, "cannot load sherpa-onnx: " + QString::fromUtf8(dlerror())};
    auto* versionOf = reinterpret_cast<const char* (*)()>(dlsym(handle, "SherpaOnnxGetVersionStr"));
    if (!versionOf)
        return {nullptr, "sherpa-onnx lacks SherpaOnnxGetVersionStr"};
    const QString found = QString::fromUtf8(versionOf());
    // Only the exact version is accepted, since callers declare the library's structs by hand.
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
    return chosen.isEmpty() ? QString(TAVRIN_SOURCE_DIR "/third_party/npm") : chosen;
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

} // namespace Platform::Linux::SherpaLibrary
