#include "Platform/Linux/AtspiBudget.h"

#include "Platform/Accessibility.h"

#include <algorithm>
#include <atspi/atspi.h>
#include <chrono>
#include <cmath>

namespace Platform::Linux::AtspiBudget {

namespace {

// The platform's default messaging time-out, for calls made outside any job.
constexpr float defaultTimeout = 6.0f;

// A call given this much less than its time-out was cut short by the job's deadline.
constexpr double cutTolerance = 0.01;

Scope* running = nullptr;

const Deadline& unbudgeted() {
    static const Deadline* never = new Deadline(now, 1e9);
    return *never;
}

} // namespace

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double budgetFor(float callTimeout) {
    return std::max(double(callTimeout), leastBudget);
}

Scope::Scope(float callTimeout)
    : outer(running), callTimeout(callTimeout), deadline(now, budgetFor(callTimeout)) {
    if (outer && outer->deadline.left() < deadline.left())
        deadline = outer->deadline;
    running = this;
    applyCallTimeout();
}

Scope::~Scope() {
    running = outer;
    if (running)
        applyCallTimeout();
}

const Deadline& deadline() {
    return running ? running->deadline : unbudgeted();
}

float callTimeout() {
    return running ? running->callTimeout : defaultTimeout;
}

void noteTimedOut() {
    if (running && !running->callCut)
        running->late = true;
}

int silentFailure(double startedAt) {
    const double given = running ? running->callGiven : defaultTimeout;
    if (now() - startedAt + cutTolerance < given)
        return AccessibilityError::failure;
    noteTimedOut();
    return AccessibilityError::cannotComplete;
}

bool timedOut() {
    return running && running->late;
}

void applyCallTimeout() {
    double seconds = defaultTimeout;
    if (running) {
        const double left = running->deadline.left();
        running->callCut = left + cutTolerance < running->callTimeout;
        seconds = std::min(double(running->callTimeout), left);
        running->callGiven = seconds;
    }
    const int milliseconds = std::max(1, int(std::lround(seconds * 1000)));
    // An application the library met less than a second ago may take a second to answer: it may
    // still be setting up its tree.
    atspi_set_timeout(milliseconds, std::max(milliseconds, 1000));
}

} // namespace Platform::Linux::AtspiBudget
