/*
 * Converts vocabulary entries to and from JSON, splits their spoken forms and decides which kinds
 * of application they apply to. Reading is all or nothing: one malformed field rejects the whole
 * entry. What is written out can be read back unchanged, since the identifier is emitted in the
 * one layout the reader accepts.
 */
#include "Text/VocabEntry.h"

#include "Text/Trimming.h"

#include <QJsonArray>
#include <algorithm>

namespace {

std::optional<QUuid> uuidFrom(const QJsonValue& value) {
    const QString text = value.toString();
    // QUuid also parses the braced layout of 38 characters; the length test admits only the bare
    // hyphenated one.
    if (!value.isString() || text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // A failed parse yields the null id, so that id is accepted only when the text spells it out.
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

// Absent and null both mean no value; anything else must decode.
bool isMissing(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

std::optional<std::vector<AppCategory>> categoriesFrom(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    std::vector<AppCategory> categories;
    for (const auto& element : value.toArray()) {
        const auto category = appCategoryFromRaw(element.toString().toStdString());
        if (!element.isString() || !category)
            return std::nullopt;
        categories.push_back(*category);
    }
    return categories;
}

} // namespace

QStringList VocabEntry::spokenForms() const {
    QStringList forms;
    for (const auto& piece : spoken.split(u',', Qt::SkipEmptyParts)) {
        // Splitting drops only zero-length pieces, so "a, ,b" still yields a blank one, which is
        // empty after trimming.
        auto form = Trimming::trimUnicodeBlanks(piece);
        if (!form.isEmpty())
            forms << form;
    }
    return forms;
}

QJsonObject VocabEntry::toJson() const {
    QJsonObject object{
        {"id", id.toString(QUuid::WithoutBraces).toUpper()},
        {"written", written},
        {"spoken", spoken},
    };
    if (learned)
        object.insert("learned", *learned);
    // An empty list is written as an empty array, which keeps it distinct from an absent one when
    // read back.
    if (apps) {
        QJsonArray categories;
        for (auto category : *apps)
            categories.append(QString::fromLatin1(rawValue(category)));
        object.insert("apps", categories);
    }
    return object;
}

std::optional<VocabEntry> VocabEntry::fromJson(const QJsonValue& json) {
    // A value that is no object gives an empty one here, so the lookups find nothing and the check
    // below rejects it.
    const auto object = json.toObject();
    const auto id = uuidFrom(object.value("id"));
    const auto written = object.value("written");
    const auto spoken = object.value("spoken");
    if (!json.isObject() || !id || !written.isString() || !spoken.isString())
        return std::nullopt;
    VocabEntry entry{*id, written.toString(), spoken.toString(), std::nullopt, std::nullopt};
    if (const auto learned = object.value("learned"); !isMissing(learned)) {
        if (!learned.isBool())
            return std::nullopt;
        entry.learned = learned.toBool();
    }
    if (const auto apps = object.value("apps"); !isMissing(apps)) {
        entry.apps = categoriesFrom(apps);
        if (!entry.apps)
            return std::nullopt;
    }
    return entry;
}

bool VocabEntry::appliesTo(AppCategory category) const {
    // The widening below runs one way: an entry for code also applies to aiChat, but one for
    // aiChat alone does not apply to code.
    if (!apps || apps->empty())
        return true;
    const auto holds = [&](AppCategory c) {
        return std::find(apps->begin(), apps->end(), c) != apps->end();
    };
    // A chat with an assistant is often about code, so code and terminal words apply there too.
    return holds(category) || (category == AppCategory::aiChat &&
                               (holds(AppCategory::code) || holds(AppCategory::terminal)));
}
