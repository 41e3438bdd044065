#include "Platform/Linux/AtspiWarnings.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QString>
#include <glib.h>
#include <mutex>
#include <set>
#include <string>

namespace Platform::Linux::AtspiWarnings {

namespace {

// The log domain of the library's bus layer, which prints as "dbind-WARNING".
constexpr const char* domain = "dbind";
// A library that made up a new text at every try would still not fill the memory.
constexpr std::size_t mostKept = 64;

// What the library has said so far, and whether the log still takes it. Kept for the life of the
// process, for the library's thread may warn while static objects are destroyed.
struct Heard {
    std::mutex lock;
    std::set<std::string> messages;
    // Once the application object is gone, the log and the services it asks for go too.
    bool logOpen = true;
};

Heard& heard() {
    static auto* instance = new Heard;
    return *instance;
}

void toLog(const gchar* logDomain, GLogLevelFlags level, const gchar* message, gpointer data) {
    Heard& so = heard();
    const std::lock_guard guard(so.lock);
    if (so.messages.size() >= mostKept || !so.messages.insert(message ? message : "").second)
        return;
    // Under the lock, so that the log is not closed while this line is on its way into it.
    if (so.logOpen)
        Log::info("accessibility: " + QString::fromUtf8(message ? message : ""));
    else
        g_log_default_handler(logDomain, level, message, data);
}

// A warning after the application object has gone is said where the library would say it.
void closeLog() {
    Heard& so = heard();
    const std::lock_guard guard(so.lock);
    so.logOpen = false;
}

} // namespace

void routeToLog() {
    static std::once_flag routed;
    std::call_once(routed, [] {
        g_log_set_handler(
            domain, GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
            toLog, nullptr);
        qAddPostRoutine(closeLog);
    });
}

} // namespace Platform::Linux::AtspiWarnings
