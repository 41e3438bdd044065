#include "Platform/Log.h"

#include "Platform/Application.h"
#include "Runtime/Paths.h"
#include "Runtime/PrivateFiles.h"
#include "Runtime/Regex.h"
#include "Runtime/Scheduler.h"
#include "Runtime/SerialQueue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <optional>
#include <syslog.h>
#include <unistd.h>

namespace Variant {

bool isTest() {
    static const bool test = Platform::application().bundleIdentifier().endsWith(".test");
    return test;
}

} // namespace Variant

namespace Log {

namespace {

SerialQueue& queue() {
    static SerialQueue instance;
    return instance;
}

std::atomic<bool> fileKept = true;

} // namespace

QString locate(const QString& folder, bool testBuild) {
    if (testBuild)
        return folder + "/Tavrin-Test.log";
    const QString path = folder + "/Tavrin.log";
    const QString former = folder + "/Corvane.log";
    if (!QFile::exists(path) && QFile::exists(former))
        QFile::rename(former, path);
    return path;
}

namespace {

// The platform's unified log: the terminal when there is one, else syslog.
void sendToSystemLog(const QString& message) {
    static const bool terminal = isatty(STDERR_FILENO);
    const QByteArray text = message.toUtf8();
    if (terminal) {
        fprintf(stderr, "tavrin: %s\n", text.constData());
        return;
    }
    static const bool opened = (openlog("tavrin", LOG_PID, LOG_USER), true);
    (void)opened;
    syslog(LOG_INFO, "app: %s", text.constData());
}

} // namespace

QString url() {
    if (!fileKept)
        return {};
    static const QString path = locate(Runtime::Paths::stateFolder(), Variant::isTest());
    return path;
}

void writeNoFile() {
    fileKept = false;
}

QString oneLine(const QString& message) {
    static const Regex lineBreak(
        uR"([ \t\n\x0B\f\r]*[\n\r\v\f\x{85}\x{2028}\x{2029}][ \t\n\x0B\f\r]*)");
    if (!lineBreak.contains(message))
        return message;
    QStringList pieces = lineBreak.split(message);
    pieces.removeIf([](const QString& piece) { return piece.isEmpty(); });
    return pieces.join(QStringLiteral(" \u23CE "));
}

QByteArray line(const QDateTime& time, const QString& message) {
    return (time.toUTC().toString(Qt::ISODate) + " " + oneLine(message) + "\n").toUtf8();
}

namespace {

// Appends the whole line or nothing, so a full disk leaves no torn line behind.
std::optional<QString> appendWhole(QFile& file, const QByteArray& bytes) {
    const bool fresh = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return file.errorString();
    if (fresh)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const qint64 before = file.size();
    if (file.write(bytes) == bytes.size())
        return std::nullopt;
    const QString error = file.errorString();
    file.resize(before);
    return error;
}

} // namespace

void append(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (info.exists() && info.size() > sizeLimit)
        QFile::remove(path);
    if (!info.exists())
        Runtime::PrivateFiles::makeFolder(info.absolutePath());
    QFile file(path);
    const auto error = appendWhole(file, bytes);
    // The log cannot carry news of its own failure; the system log has it once per stretch of
    // failures, and every line tries the file again.
    static std::atomic<bool> failing = false;
    if (error && !failing.exchange(true))
        sendToSystemLog("couldn't write the log " + path + " (" + *error + ")");
    else if (!error)
        failing = false;
}

void info(const QString& message) {
    sendToSystemLog(oneLine(message));
    const QString path = url();
    if (path.isEmpty())
        return;
    const QByteArray bytes = line(Runtime::scheduler().date(), message);
    queue().async([path, bytes] { append(path, bytes); });
}

void flush() {
    queue().drain();
}

} // namespace Log
