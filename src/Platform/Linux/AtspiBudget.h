#pragma once

#include "Platform/Linux/TreeWalk.h"

// The time a job on the accessibility library's thread may spend talking to other applications:
// each call at most the asking element's messaging time-out, and the whole job, however many
// calls it makes, within a budget of its own. On the library's thread only (AtspiThread).
namespace Platform::Linux::AtspiBudget {

// The least a job is given, however short its calls' time-out: a composite answer (the focused
// field of an application) takes a few calls.
inline constexpr double leastBudget = 0.25;

// The budget of a job whose calls have `callTimeout` seconds each.
double budgetFor(float callTimeout);

// Holds the budget of the job running while it lives; a job run inside another keeps the outer
// deadline when it is the sooner.
class Scope {
public:
    explicit Scope(float callTimeout);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // Whether a call made in this scope got no answer within its full time-out: the
    // application's doing, not the deadline's.
    bool timedOut() const { return late; }

private:
    Scope* outer;
    float callTimeout;
    Deadline deadline;
    double callGiven = 0;
    bool callCut = false;
    bool late = false;
    friend const Deadline& deadline();
    friend float callTimeout();
    friend void applyCallTimeout();
    friend void noteTimedOut();
    friend bool timedOut();
    friend int silentFailure(double startedAt);
};

// The running job's deadline, and the time-out each of its calls is given at most.
const Deadline& deadline();
float callTimeout();

// Sets the library's time-out for the next call: the call's time-out, or the time the job has
// left when that is less.
void applyCallTimeout();

// Notes that the last call got no answer in time.
void noteTimedOut();

// The error of a call begun at `startedAt` that failed without saying why, as the library's
// property reads do when no answer came: a time-out, noted, when it lasted its whole time-out.
int silentFailure(double startedAt);

// Whether a call of the running job got no answer within its full time-out.
bool timedOut();

// Seconds on the monotonic clock.
double now();

} // namespace Platform::Linux::AtspiBudget
