#pragma once

// Makes the offscreen GUI application the drawing and panel benchmarks want, once for the whole
// run: a process may hold one application only, and several benchmarks ask for it.
void needApplication();
