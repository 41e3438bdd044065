/*
 * Turns a JSON file into a scripted model, or into a text that says why it could not. read parses
 * the file and hands its top object and a fresh model to readTopLevel, whose helpers fill the
 * model as they go and throw a Problem at the first thing they reject. read catches the throw, so
 * a half-filled model dies there and the caller gets either a complete model or a message.
 * installFromEnvironment runs this for the path in the environment variable and hands a good model
 * to the process.
 */
#include "App/LanguageModelScript.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace LanguageModelScript {

namespace {

using Reply = Model::Reply;

// What is wrong with the file, thrown from deep in the reading and caught once.
struct Problem {
    QString text;
};

QString quoted(const QString& key) {
    return '"' + key + '"';
}

// The caller's prefix opens the message, for example "replies[2]: "; the top level passes an empty
// one.
void onlyKnownKeys(const QJsonObject& object, const QStringList& known, const QString& where) {
    for (const QString& key : object.keys())
        if (!known.contains(key))
            throw Problem{where + "unknown key " + quoted(key)};
}

QString string(const QJsonObject& object, const QString& key, const QString& where) {
    // An absent key gives an undefined value, which is how a missing key is told from one of the
    // wrong type.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        throw Problem{where + quoted(key) +
                      (value.isUndefined() ? " is missing" : " must be text")};
    return value.toString();
}

double delay(const QJsonObject& object, const QString& where) {
    const QJsonValue value = object.value("delay");
    // Only an absent key means no delay; an explicit null is not undefined and is rejected below.
    if (value.isUndefined())
        return 0;
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0)
        throw Problem{where + "\"delay\" must be a number of seconds, 0 or more"};
    return value.toDouble();
}

Reply outcome(const QJsonObject& object, const QString& where) {
    // Counts the keys present, whatever their values: "answer" beside "never": false makes two and
    // is rejected.
    const int outcomes = int(object.contains("answer")) + int(object.contains("error")) +
                         int(object.contains("never"));
    if (outcomes != 1)
        throw Problem{where + "needs exactly one of \"answer\", \"error\" or \"never\""};
    // Read before the outcome is chosen, so a bad delay is rejected even beside "never", which
    // then makes no use of the number.
    const double seconds = delay(object, where);
    if (object.contains("answer"))
        return Reply::answer(string(object, "answer", where), seconds);
    if (object.contains("error"))
        return Reply::error(string(object, "error", where), seconds);
    // Compared with the boolean itself, so false, 1 and "true" are all rejected.
    if (object.value("never") != QJsonValue(true))
        throw Problem{where + "\"never\" must be true"};
    return Reply::never();
}

QJsonObject objectAt(const QJsonValue& value, const QString& name) {
    if (!value.isObject())
        throw Problem{name + " must be an object"};
    return value.toObject();
}

void readReplies(const QJsonValue& value, Model& model) {
    if (!value.isArray())
        throw Problem{value.isUndefined() ? "\"replies\" is missing"
                                          : "\"replies\" must be a list"};
    const QJsonArray replies = value.toArray();
    // Replies are scripted in file order, and messages count them from 0.
    for (qsizetype index = 0; index < replies.size(); ++index) {
        const QString name = QString("replies[%1]").arg(index);
        const QString where = name + ": ";
        const QJsonObject reply = objectAt(replies[index], name);
        onlyKnownKeys(reply, {"prompt", "instructions", "delay", "answer", "error", "never"},
                      where);
        const QString prompt = string(reply, "prompt", where);
        // Stays empty when the key is absent, which the model can tell from instructions given as
        // an empty text.
        std::optional<QString> instructions;
        if (reply.contains("instructions"))
            instructions = string(reply, "instructions", where);
        model.script(prompt, outcome(reply, where), instructions);
    }
}

void readTopLevel(const QJsonObject& top, Model& model) {
    onlyKnownKeys(top, {"available", "replies", "default"}, {});
    if (top.contains("available")) {
        if (!top.value("available").isBool())
            throw Problem{"\"available\" must be true or false"};
        // True changes nothing: the model keeps the status it was made with.
        if (!top.value("available").toBool())
            model.setStatus({Platform::LanguageModel::Availability::unavailable,
                             Platform::LanguageModel::UnavailableReason::other});
    }
    // Read even when the model is unavailable, so "replies" is required in both cases; an absent
    // key arrives as undefined and is reported as missing.
    readReplies(top.value("replies"), model);
    if (top.contains("default")) {
        const QJsonObject fallback = objectAt(top.value("default"), "\"default\"");
        onlyKnownKeys(fallback, {"delay", "answer", "error", "never"}, "default: ");
        model.setDefaultReply(outcome(fallback, "default: "));
    }
}

} // namespace

std::variant<std::unique_ptr<Model>, QString> read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "can't read it (" + file.errorString() + ")";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return QString("bad JSON at offset %1 (%2)").arg(error.offset).arg(error.errorString());
    if (!document.isObject())
        return QString("the file must hold one object");
    auto model = std::make_unique<Model>();
    try {
        readTopLevel(document.object(), *model);
    } catch (const Problem& problem) {
        return problem.text;
    }
    return model;
}

std::optional<QString> installFromEnvironment() {
    if (qEnvironmentVariableIsEmpty(variable))
        return std::nullopt;
    const QString path = qEnvironmentVariable(variable);
    // A failure returns before setLanguageModel is called, so the process keeps the model it had.
    auto loaded = read(path);
    if (auto* problem = std::get_if<QString>(&loaded))
        return QString(variable) + ": " + path + ": " + *problem;
    Platform::setLanguageModel(std::move(std::get<std::unique_ptr<Model>>(loaded)));
    return std::nullopt;
}

} // namespace LanguageModelScript
