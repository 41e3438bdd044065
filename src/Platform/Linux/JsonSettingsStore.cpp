#include "Platform/Linux/JsonSettingsStore.h"

#include "Platform/Log.h"
#include "Runtime/Paths.h"
#include "Runtime/PrivateFiles.h"
#include "Runtime/RegularFile.h"
#include "Runtime/SetAside.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Platform::Linux {

namespace {

const QString dataTag = QStringLiteral("$data");
const QString dateTag = QStringLiteral("$date");

std::optional<QDateTime> taggedDate(const QJsonObject& object) {
    if (object.size() != 1 || !object.value(dateTag).isString())
        return std::nullopt;
    const auto date = QDateTime::fromString(object.value(dateTag).toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QJsonValue toJson(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return QJsonObject{{dataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return QJsonObject{{dateTag, value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const auto& element : value.toList())
            array.append(toJson(element));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const auto map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), toJson(it.value()));
        return object;
    }
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    default:
        return QJsonValue::fromVariant(value);
    }
}

QVariant fromJson(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (std::trunc(number) == number && std::fabs(number) < 9.0e15)
            return QVariant::fromValue(static_cast<qint64>(number));
        return number;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const auto& element : value.toArray())
            list << fromJson(element);
        return list;
    }
    case QJsonValue::Object: {
        const auto object = value.toObject();
        if (object.size() == 1 && object.value(dataTag).isString())
            return QByteArray::fromBase64(object.value(dataTag).toString().toLatin1());
        if (const auto date = taggedDate(object))
            return *date;
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJson(it.value()));
        return map;
    }
    default:
        return {};
    }
}

using Runtime::present;
using Runtime::setAside;

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

bool inGroup(gid_t group) {
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(std::size_t(std::max(count, 0)));
    const int got = groups.empty() ? 0 : ::getgroups(int(groups.size()), groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(got, 0), group) !=
           groups.begin() + std::max(got, 0);
}

// Why the file's permissions keep its reader out, judged by its mode alone as for any user: a
// file its owner closed is not read even by a process that could override the mode, so the file
// chosen never depends on who runs the program. Nothing when the mode lets this user read it.
std::optional<QString> closedByMode(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    const mode_t readBit = info.st_uid == ::geteuid() ? S_IRUSR
                           : inGroup(info.st_gid)     ? S_IRGRP
                                                      : S_IROTH;
    if ((info.st_mode & readBit) != 0)
        return std::nullopt;
    return "its permissions (" + QString::number(info.st_mode & 0777, 8).rightJustified(3, '0') +
           ") keep this user from reading it";
}

// What a settings file holds: its values, or why they cannot be read.
struct Reading {
    std::optional<QVariantMap> values;
    QString problem;
    // False when the file could not even be opened (or is not there).
    bool opened = true;
};

Reading readSettings(const QString& path) {
    if (auto closed = closedByMode(path))
        return {std::nullopt, *closed, false};
    const auto read = Runtime::readRegularFile(path, JsonSettingsStore::sizeLimit);
    if (read.refusal == Runtime::FileContents::Refusal::notOpened)
        return {std::nullopt, read.problem, false};
    if (!read.bytes)
        return {std::nullopt, read.problem};
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(*read.bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return {std::nullopt, "it is no JSON: " + error.errorString() + " at byte " +
                                  QString::number(error.offset)};
    if (!document.isObject())
        return {std::nullopt, QStringLiteral("it holds no JSON object")};
    return {fromJson(document.object()).toMap(), {}};
}

// Moves the former file to the new name; the path to use, which stays the former one while the
// move fails.
QString takeOver(const QString& former, const QString& path) {
    QFile file(former);
    if (!file.rename(path)) {
        Log::info("settings: couldn't move " + former + " to " + path + " (" + file.errorString() +
                  "); using it where it is");
        return former;
    }
    Log::info("settings: moved " + former + " to " + fileName(path));
    return path;
}

// Both files are there (an older version ran after this one, or a copy was put back): the newer
// is used under the new name and the other kept beside it, so that nothing is lost.
QString keepNewer(const QString& former, const QString& path) {
    const bool formerIsNewer = QFileInfo(former).lastModified() > QFileInfo(path).lastModified();
    const QString older = formerIsNewer ? path : former;
    const auto aside = setAside(older, "older");
    if (!aside) {
        Log::info("settings: both " + former + " and " + fileName(path) +
                  " are there and the older couldn't be moved aside; using " +
                  fileName(formerIsNewer ? former : path));
        return formerIsNewer ? former : path;
    }
    Log::info("settings: both " + former + " and " + fileName(path) + " were there; kept the " +
              "newer, the older is now " + fileName(*aside));
    return formerIsNewer ? takeOver(former, path) : path;
}

// Both files are there and only one of them can be read: that one is used, whichever is newer,
// and the other is kept aside under its reason. Nothing when both or neither can be read.
std::optional<QString> keepReadable(const QString& former, const QString& path, bool mayMove) {
    const Reading formerReading = readSettings(former);
    const Reading pathReading = readSettings(path);
    if (formerReading.values.has_value() == pathReading.values.has_value())
        return std::nullopt;
    const bool formerIsGood = formerReading.values.has_value();
    const QString& bad = formerIsGood ? path : former;
    const QString& good = formerIsGood ? former : path;
    const QString unreadable = "settings: " + bad + " cannot be read (" +
                               (formerIsGood ? pathReading : formerReading).problem + ")";
    if (!mayMove) {
        Log::info(unreadable + "; this run uses " + good + " and leaves both as they are");
        return good;
    }
    const auto aside = setAside(bad, "unreadable");
    if (!aside) {
        Log::info(unreadable + " and couldn't be moved aside; using " + good);
        return good;
    }
    Log::info(unreadable + "; it is kept as " + fileName(*aside) + " and the settings are read " +
              "from " + fileName(good));
    return formerIsGood ? takeOver(former, path) : path;
}

QString standardPath(const QString& former, const QString& path, bool mayMove) {
    if (!present(former))
        return path;
    const bool both = present(path);
    if (both)
        if (auto readable = keepReadable(former, path, mayMove))
            return *readable;
    if (!mayMove) {
        const bool formerIsNewer =
            !both || QFileInfo(former).lastModified() > QFileInfo(path).lastModified();
        return formerIsNewer ? former : path;
    }
    return both ? keepNewer(former, path) : takeOver(former, path);
}

} // namespace

JsonSettingsStore::JsonSettingsStore(QString path, Keeping keeping)
    : path(std::move(path)), keeping(keeping) {
    load();
}

QString JsonSettingsStore::pathFor(const QString& suiteName) {
    return Runtime::Paths::settingsFolder() + "/" + suiteName + ".json";
}

std::shared_ptr<JsonSettingsStore> JsonSettingsStore::openStandard(const QString& formerSuiteName,
                                                                   Keeping keeping) {
    const QString path =
        standardPath(pathFor(formerSuiteName), Runtime::Paths::settingsFolder() + "/settings.json",
                     keeping == Keeping::inFile);
    return std::make_shared<JsonSettingsStore>(path, keeping);
}

void JsonSettingsStore::load() {
    auto reading = readSettings(path);
    if (reading.values) {
        values = std::move(*reading.values);
        return;
    }
    // None yet: the first change makes it.
    if (!reading.opened && !present(path))
        return;
    setAsideUnreadable(reading.problem);
}

// Keeps the unreadable file for the user; while it still stands in the way, no write may
// replace it.
void JsonSettingsStore::setAsideUnreadable(const QString& problem) {
    const QString unreadable = "settings: " + path + " cannot be read (" + problem + ")";
    if (keeping == Keeping::inMemory) {
        Log::info(unreadable + "; this run uses the defaults and leaves the file as it is");
        return;
    }
    const auto aside = setAside(path, "unreadable");
    writable = aside.has_value();
    if (aside)
        Log::info(unreadable + "; it is kept as " + fileName(*aside) +
                  " and the settings start from the defaults");
    else
        Log::info(unreadable + " and couldn't be moved aside; changes are kept in memory only");
}

bool JsonSettingsStore::save() {
    if (!writable || keeping == Keeping::inMemory)
        return false;
    const auto error =
        write(QJsonDocument(toJson(values).toObject()).toJson(QJsonDocument::Indented));
    // One line for a stretch of failures: a full disk fails every change until space is freed,
    // and each change tries again with everything held in memory.
    if (error && !failure)
        Log::info("settings: couldn't save " + path + " (" + *error +
                  "); the file as it was is kept");
    if (!error && failure)
        Log::info("settings: saved " + path + " again; it holds every change");
    const bool turned = error != failure;
    failure = error;
    return turned;
}

void JsonSettingsStore::tell(bool turned, std::unique_lock<std::mutex>& held) {
    if (!turned || !observer)
        return;
    const auto told = observer;
    held.unlock();
    told();
}

// The file is replaced only by a copy written whole; otherwise the one on disk stays as it was.
std::optional<QString> JsonSettingsStore::write(const QByteArray& bytes) const {
    if (!Runtime::PrivateFiles::makeFolder(QFileInfo(path).absolutePath()))
        return QString("couldn't make its folder");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Without commit() the temporary copy is dropped.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

QVariant JsonSettingsStore::object(const QString& key) const {
    std::lock_guard guard(lock);
    return values.value(key);
}

void JsonSettingsStore::set(const QString& key, const QVariant& value) {
    std::unique_lock guard(lock);
    values.insert(key, fromJson(toJson(value)));
    tell(save(), guard);
}

void JsonSettingsStore::remove(const QString& key) {
    std::unique_lock guard(lock);
    if (values.remove(key) > 0)
        tell(save(), guard);
}

std::optional<QString> JsonSettingsStore::unsaved() const {
    std::lock_guard guard(lock);
    return failure;
}

bool JsonSettingsStore::saveAgain() {
    std::unique_lock guard(lock);
    if (!failure)
        return true;
    const bool turned = save();
    const bool saved = !failure;
    tell(turned, guard);
    return saved;
}

void JsonSettingsStore::watchSaving(std::function<void()> watcher) {
    std::lock_guard guard(lock);
    observer = std::move(watcher);
}

QStringList JsonSettingsStore::keys() const {
    std::lock_guard guard(lock);
    return values.keys();
}

bool JsonSettingsStore::isWritable() const {
    std::lock_guard guard(lock);
    const QString folder = QFileInfo(path).absolutePath();
    return writable && Runtime::PrivateFiles::makeFolder(folder) && QFileInfo(folder).isWritable();
}

void JsonSettingsStore::removeAll() {
    std::unique_lock guard(lock);
    values.clear();
    if (!writable || keeping == Keeping::inMemory)
        return;
    // With the file gone there is nothing left unsaved.
    const bool removed = QFile::remove(path) || !present(path);
    tell(removed && std::exchange(failure, std::nullopt).has_value(), guard);
}

} // namespace Platform::Linux
