#pragma once

#include "Text/ProtectedSpans.h"

#include <QString>

// Spoken casing commands ("camel case user name") and, in code, words joined by a spoken
// "dot" or "underscore". Each result is protected from the later stages.
namespace TextProcessor {

QString applyCodeCasing(const QString& text, bool codeContext, ProtectedSpans& protectedSpans);

} // namespace TextProcessor
