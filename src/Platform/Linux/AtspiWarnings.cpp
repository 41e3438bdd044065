#include "Platform/Linux/AtspiWarnings.h"

#include "Platform/Log.h"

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

// Whether `message` is news: not heard before in this process. Kept for the life of the process,
// for the library's thread may warn while static objects are destroyed.
bool firstHearing(const char* message) {
    static auto* lock = new std::mutex;
    static auto* heard = new std::set<std::string>();
    const std::lock_guard guard(*lock);
    if (heard->size() >= mostKept)
        return false;
    return heard->insert(message ? message : "").second;
}

void toLog(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    if (firstHearing(message))
        Log::info("accessibility: " + QString::fromUtf8(message ? message : ""));
}

} // namespace

void routeToLog() {
    static std::once_flag routed;
    std::call_once(routed, [] {
        g_log_set_handler(
            domain, GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
            toLog, nullptr);
    });
}

} // namespace Platform::Linux::AtspiWarnings
