/*
 * Turns stored values into the types callers ask for, and hands out one shared store per suite
 * name. The typed readers all go through the virtual object(), so they behave alike on every
 * backend, and a value of an unsuitable type gives the fallback or nothing. The registry opens a
 * suite through the backend calls on first request and keeps it until it is dropped. Its mutex
 * guards the map and the in-memory flag, not the stores' contents.
 */
#include "Platform/SettingsStore.h"

#include "Platform/Application.h"
#include "Platform/BackendCalls.h"
#include "Runtime/Regex.h"

#include <map>
#include <mutex>

namespace Platform {

// Any number but zero is true, so 0.5 and 2 both are. Text must be one of six words in any case:
// "YES" is true, but "2" gives the fallback.
bool SettingsStore::boolean(const QString& key, bool fallback) const {
    const auto value = object(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toDouble() != 0;
    case QMetaType::QString: {
        const auto text = value.toString().toLower();
        if (text == "true" || text == "yes" || text == "1")
            return true;
        if (text == "false" || text == "no" || text == "0")
            return false;
        return fallback;
    }
    default:
        return fallback;
    }
}

double SettingsStore::number(const QString& key, double fallback) const {
    const auto value = object(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        // Parses in the C locale whatever the user's: "1.5" gives 1.5, while "1,5" gives the
        // fallback.
        const double parsed = value.toString().toDouble(&ok);
        return ok ? parsed : fallback;
    }
    default:
        return fallback;
    }
}

qint64 SettingsStore::integer(const QString& key, qint64 fallback) const {
    const auto value = object(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        // Written as a negation so that NaN, which fails both comparisons, takes the fallback as
        // well. The bounds lie just inside the range of qint64 (about 9.22e18), beyond which the
        // cast is undefined. Inside them the fraction is cut off: 2.9 gives 2 and -2.9 gives -2.
        if (!(number > -9.2e18 && number < 9.2e18))
            return fallback;
        return static_cast<qint64>(number);
    }
    case QMetaType::QString: {
        bool ok = false;
        // Accepts whole numbers only: the text "2.9" gives the fallback, although a stored double
        // 2.9 gives 2.
        const qint64 parsed = value.toString().toLongLong(&ok);
        return ok ? parsed : fallback;
    }
    default:
        return fallback;
    }
}

std::optional<QString> SettingsStore::string(const QString& key) const {
    const auto value = object(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

std::optional<QByteArray> SettingsStore::data(const QString& key) const {
    const auto value = object(key);
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return std::nullopt;
}

std::optional<QDateTime> SettingsStore::date(const QString& key) const {
    const auto value = object(key);
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime();
    return std::nullopt;
}

std::optional<QStringList> SettingsStore::stringList(const QString& key) const {
    const auto value = object(key);
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return std::nullopt;
    QStringList strings;
    for (const auto& element : value.toList()) {
        // One element that is not text rejects the whole list, so callers never get a shortened
        // one. An empty list passes and stays distinct from an absent one.
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        strings << element.toString();
    }
    return strings;
}

namespace {

struct Registry {
    std::mutex lock;
    std::map<QString, std::shared_ptr<SettingsStore>> suites;
    bool standardInMemory = false;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

bool isSuiteName(const QString& name) {
    // \z, as $ would let a line break end the name.
    static const Regex allowed(uR"(^[A-Za-z0-9][A-Za-z0-9._-]*\z)");
    // The pattern lets in no slash and no leading dot; two dots in a row are refused anywhere, so
    // "a.b" passes and "a..b" does not.
    return allowed.contains(name) && !name.contains("..");
}

} // namespace

std::shared_ptr<SettingsStore> settingsStore(const QString& name) {
    if (!isSuiteName(name))
        return nullptr;
    const bool standard = name == application().bundleIdentifier();
    auto& suites = registry();
    std::lock_guard guard(suites.lock);
    // Makes an empty entry for a new name; if opening gives no store, the entry stays empty and
    // the next call tries again.
    auto& suite = suites.suites[name];
    if (!suite)
        suite =
            backendCalls().openSettingsSuite(name, standard, standard && suites.standardInMemory);
    return suite;
}

std::shared_ptr<SettingsStore> standardDefaults() {
    return settingsStore(application().bundleIdentifier());
}

void keepStandardDefaultsInMemory() {
    const QString name = application().bundleIdentifier();
    auto& suites = registry();
    std::lock_guard guard(suites.lock);
    suites.standardInMemory = true;
    // Drops the store already opened, so the next request opens it anew with the flag set.
    // Pointers handed out earlier keep the old store, so call this before anyone takes one.
    suites.suites.erase(name);
}

void resetDefaultsRegistry() {
    auto& suites = registry();
    std::lock_guard guard(suites.lock);
    suites.suites.clear();
    suites.standardInMemory = false;
}

} // namespace Platform
