#pragma once

namespace Speech::Linux {

// Pocketsphinx logs through one process-wide stream, which each decoder given a log file would
// reopen: decoders made on several threads at once would close it under one another. The log is
// turned off once, before the first decoder.
void silencePocketsphinxLog();

} // namespace Speech::Linux
