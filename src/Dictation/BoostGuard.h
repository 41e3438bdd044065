#pragma once

#include <QString>

// Decides whether vocabulary boosting may swap what recognition heard for a boost term.
namespace BoostGuard {

// True when `heard` holds a word the spell checker does not know (3 characters or more), or
// when its letters stay close enough to those of `replacement`; everyday words are not turned
// into something that does not resemble them.
bool allows(const QString& heard, const QString& replacement);

} // namespace BoostGuard
