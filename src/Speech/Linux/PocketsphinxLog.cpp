/*
 * Gives pocketsphinx a null log stream.
 */
#include "Speech/Linux/PocketsphinxLog.h"

#include <err.h>
#include <mutex>

namespace Speech::Linux {

void silencePocketsphinxLog() {
    static std::once_flag once;
    // Concurrent callers wait here until the log is off.
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

} // namespace Speech::Linux
