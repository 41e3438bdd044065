/*
 * Reads the release notes from a JSON file and works out, from the version stored at an earlier
 * launch, whether this one follows an update. Notes pass from location() through readNotes() to
 * decode(), whose helpers throw Malformed at the first misfit; decode() turns that into an empty
 * list, and all() keeps the outcome. Updates holds its state in memory and stores only the
 * last-run and updated-to versions. noteLaunch() replaces the last-run version as it goes, so a
 * repeated call compares the running version with itself.
 */
#include "Model/Updates.h"

#include "Platform/Application.h"
#include "Platform/Log.h"
#include "Runtime/Resources.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString lastRunKey = QStringLiteral("lastRunVersion");
const QString updatedToKey = QStringLiteral("updatedTo");
const QString onboardedKey = QStringLiteral("hasOnboarded");
const QString unknownPrevious = QStringLiteral("an earlier version");

// A key that does not fit its type stops the whole decoding.
struct Malformed {};

// A missing key yields an undefined value, which is no string and so throws too; an empty string
// passes.
QString required(const QJsonObject& object, const QString& key) {
    const auto value = object.value(key);
    if (!value.isString())
        throw Malformed{};
    return value.toString();
}

// Absent and null both mean "not given".
std::optional<QString> optional(const QJsonObject& object, const QString& key) {
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw Malformed{};
    return value.toString();
}

QJsonObject asObject(const QJsonValue& value) {
    if (!value.isObject())
        throw Malformed{};
    return value.toObject();
}

QJsonArray asArray(const QJsonValue& value) {
    if (!value.isArray())
        throw Malformed{};
    return value.toArray();
}

ReleaseNote::Section decodeSection(const QJsonObject& object) {
    ReleaseNote::Section section{required(object, "title"), {}};
    for (const auto& element : asArray(object.value("items"))) {
        const auto item = asObject(element);
        section.items.push_back({optional(item, "title"), required(item, "text")});
    }
    return section;
}

ReleaseNote decodeNote(const QJsonObject& object) {
    // The values fill the struct by position, so they must follow the field order in the header:
    // swapping two strings would still compile.
    ReleaseNote note{required(object, "version"), required(object, "date"),
                     required(object, "notes"),   optional(object, "title"),
                     optional(object, "image"),   std::nullopt};
    const auto sections = object.value("sections");
    if (sections.isUndefined() || sections.isNull())
        return note;
    // An empty "sections" array thus becomes a present but empty list, distinct from an absent
    // one.
    note.sections.emplace();
    for (const auto& element : asArray(sections))
        note.sections->push_back(decodeSection(asObject(element)));
    return note;
}

std::vector<ReleaseNote> readNotes() {
    const auto path = ReleaseNote::location();
    if (!path)
        return {};
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ReleaseNote::decode(file.readAll());
}

} // namespace

QString ReleaseNote::Item::id() const {
    return title.value_or(QString()) + "|" + text;
}

QString ReleaseNote::headline() const {
    return title.value_or("Tavrin " + version);
}

std::vector<ReleaseNote> ReleaseNote::decode(const QByteArray& json) {
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    // If the third element lacks its "date", the two already decoded here are dropped with it.
    std::vector<ReleaseNote> notes;
    try {
        for (const auto& element : document.array())
            notes.push_back(decodeNote(asObject(element)));
    } catch (const Malformed&) {
        return {};
    }
    return notes;
}

std::optional<QString> ReleaseNote::location() {
    if (auto path = Runtime::Resources::resourcePath("ReleaseNotes", "json", ""))
        return path;
    const QString relative = QStringLiteral("Resources/ReleaseNotes.json");
    if (QFileInfo(relative).isFile())
        return relative;
    return std::nullopt;
}

const std::vector<ReleaseNote>& ReleaseNote::all() {
    // An empty outcome is kept as well: a file that appears later is not read until the next
    // start.
    static const std::vector<ReleaseNote> notes = readNotes();
    return notes;
}

// `store` is declared before `justUpdatedVersion` and so is set first; the last initializer must
// read through it, as `defaults` has been moved from.
Updates::Updates(std::shared_ptr<Platform::SettingsStore> defaults, QObject* parent)
    : QObject(parent), store(std::move(defaults)), justUpdatedVersion(store->string(updatedToKey)) {
}

Updates& Updates::shared() {
    static Updates* instance = new Updates(Platform::standardDefaults());
    return *instance;
}

QString Updates::current() {
    return Platform::application().infoValue("CFBundleShortVersionString").value_or("dev");
}

std::optional<QString> Updates::noteLaunch() {
    const QString running = current();
    std::optional<QString> previous = store->string(lastRunKey);
    // Someone who has onboarded but has no last-run version still counts as updated; without
    // either key it is a first launch and nothing is reported.
    if (!previous && store->boolean(onboardedKey))
        previous = unknownPrevious;
    // Written after the old value is read, and for "dev" too, so going from "dev" to "1.2" reports
    // an update.
    store->set(lastRunKey, running);
    if (availableVersion == running)
        setAvailable(std::nullopt);
    if (!previous || *previous == running || running == "dev")
        return std::nullopt;
    setJustUpdated(running);
    // From "0.9" to "1.0" this is true, from "1.0" to "1.1" false; an unknown previous version
    // counts as a 0.x one.
    renamed =
        !running.startsWith("0.") && (*previous == unknownPrevious || previous->startsWith("0."));
    store->set(updatedToKey, running);
    Log::info("updated from " + *previous + " to " + running);
    return running;
}

void Updates::setAvailable(const std::optional<QString>& version) {
    if (availableVersion == version)
        return;
    availableVersion = version;
    emit availableChanged();
}

// Changes memory only: the stored "updatedTo" keeps its value, and the constructor reads that at
// the next start.
void Updates::setJustUpdated(const std::optional<QString>& version) {
    if (justUpdatedVersion == version)
        return;
    justUpdatedVersion = version;
    emit justUpdatedChanged();
}
