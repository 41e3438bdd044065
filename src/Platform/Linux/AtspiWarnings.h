#pragma once

// What the accessibility library has to say about its bus. It warns on standard error at every
// try to reach a bus it cannot, which comes again every few seconds for as long as that lasts;
// here each of its warnings goes to the log, once.
namespace Platform::Linux::AtspiWarnings {

// Takes the library's warnings from here on, on whatever thread they come; calls after the first
// change nothing.
void routeToLog();

} // namespace Platform::Linux::AtspiWarnings
