/*
 * Takes over Qt's message handler for the life of a PlatformLoad. hold queues ordinary messages in
 * one process-wide list, and the destructor restores the earlier handler and replays the list in
 * order. A fatal message ends the process instead, after failureLine has made one line of the
 * queued texts and the last one.
 */
#include "App/PlatformLoad.h"

#include "Modes/ModeOptions.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/Regex.h"

#include <cstdlib>
#include <utility>

namespace {

// Qt's handler is a plain function with no object to reach, so the messages live in a static list.
std::vector<PlatformLoad::Held>& held() {
    static std::vector<PlatformLoad::Held> messages;
    return messages;
}

void hold(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        // The context only points at its category, so the text is copied to outlast this call.
        held().push_back({type, QByteArray(context.category ? context.category : ""), message});
        return;
    }
    QStringList given;
    for (const auto& kept : held())
        given << kept.message;
    Runtime::printErrorLine(PlatformLoad::failureLine(given, message));
    // Qt would abort next: nothing is running yet that an ordinary exit would have to end.
    std::_Exit(1);
}

QString firstCapture(const Regex& pattern, const QString& text) {
    const auto found = pattern.match(text);
    return found ? found->captured(1).trimmed() : QString();
}

} // namespace

PlatformLoad::PlatformLoad() : previous(qInstallMessageHandler(hold)) {}

PlatformLoad::~PlatformLoad() {
    // Restored before the replay, so messages raised from here on no longer join the list.
    qInstallMessageHandler(previous);
    for (const auto& kept : std::exchange(held(), {})) {
        const QMessageLogContext context(nullptr, 0, nullptr, kept.category.constData());
        if (previous)
            previous(kept.type, context, kept.message);
        else
            Runtime::printErrorLine(qFormatLogMessage(kept.type, context, kept.message));
    }
}

QString PlatformLoad::failureLine(const QStringList& given, const QString& last) {
    static const Regex named(uR"x(platform plugin "([^"]*)")x");
    // The capture must end on something other than a full stop: "are: offscreen, xcb." gives
    // "offscreen, xcb".
    static const Regex available(uR"x(Available platform plugins are: ([^\n]*[^.\n]))x");
    QString name;
    QStringList reasons;
    for (const QString& message : given) {
        const QString found = firstCapture(named, message);
        // A message that names a plugin supplies the name and is not repeated as a reason; a later
        // name replaces an earlier one.
        if (!found.isEmpty())
            name = found;
        else
            reasons << message.simplified();
    }
    QString line = "Tavrin: Qt's platform " +
                   (name.isEmpty() ? QString("?") : ModeOptions::shown(name)) +
                   " could not be loaded";
    if (!reasons.isEmpty())
        line += " (" + reasons.join("; ") + ")";
    if (const QString choices = firstCapture(available, last); !choices.isEmpty())
        line += "; the platforms here are " + choices;
    return line + ".";
}
