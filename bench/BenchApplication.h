#pragma once

// Makes the GUI application the benchmarks want, once for the whole run (a process may hold one
// application only, and several benchmarks ask for it): offscreen, or on the test desktop's
// display when the run is there.
void needApplication();
