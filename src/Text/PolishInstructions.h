#pragma once

#include <QString>

namespace Polisher {

// What the language model is told before a plain clean-up request and before a prompt-style
// request. Lines are separated by single line feeds.
extern const QString cleanupInstructions;
extern const QString promptInstructions;

} // namespace Polisher
