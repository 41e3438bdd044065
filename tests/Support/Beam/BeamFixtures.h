#pragma once

#include "Beam/BeamResources.h"
#include "Beam/BeamSpec.h"
#include "Runtime/Resources.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

// The shipped beam document and variations of it, for the beam tests.
namespace BeamFixtures {

inline QJsonObject shipped() {
    QFile file(*BeamResources::url("beam-spec", "json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// `node` with the member at `path` ("a.b.2.c": keys and array indices) set to `value`, or
// removed when there is none.
inline QJsonValue with(const QJsonValue& node, QStringList path,
                       const std::optional<QJsonValue>& value) {
    if (path.isEmpty())
        return *value;
    const QString key = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int index = key.toInt();
        if (path.isEmpty() && !value)
            array.removeAt(index);
        else
            array[index] = with(array[index], path, value);
        return array;
    }
    QJsonObject object = node.toObject();
    if (path.isEmpty() && !value)
        object.remove(key);
    else
        object[key] = with(object[key], path, value);
    return object;
}

inline QJsonObject with(const QJsonObject& document, const QString& path,
                        const std::optional<QJsonValue>& value) {
    return with(QJsonValue(document), path.split(u'.'), value).toObject();
}

inline QByteArray bytes(const QJsonObject& document) {
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

inline std::shared_ptr<const BeamSpec> decoded(const QJsonObject& document) {
    return BeamSpec::decode(bytes(document)).spec;
}

// The application's resources in a folder of their own for as long as it lives; the document,
// when given, as its "beam-spec.json".
class Resources {
public:
    explicit Resources(const std::optional<QByteArray>& document) {
        if (document) {
            QFile file(folder.path() + "/beam-spec.json");
            file.open(QIODevice::WriteOnly);
            file.write(*document);
        }
        Runtime::Resources::setResourcesFolder(folder.path());
    }
    ~Resources() { Runtime::Resources::setResourcesFolder({}); }
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

private:
    QTemporaryDir folder;
};

} // namespace BeamFixtures
