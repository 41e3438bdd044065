#pragma once

class QString;

namespace Platform {

// What the speech interfaces take from the backend in use beyond a single service, defined in
// Services.cpp with the rest.

// The hidden command-line mode in which this program's own binary loads a transducer apart from
// the app that asked for it.
QString trialLoadFlag();
// The child's side of that trial: loads the transducer in `folder` and decodes a moment of silence;
// answers the exit status.
int trialLoad(const QString& folder);

} // namespace Platform
