#pragma once

// Command-line modes that live beside the entry point.
namespace Modes {

// Whether the guard that catches a spoken question turned into a numbered list decides its
// reference cases right ("--promptguardtest"); answers the exit status.
int promptGuardTest();

} // namespace Modes
