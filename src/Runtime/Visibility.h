#pragma once

// Marks what a library built with hidden visibility offers to the libraries and programs that
// link it: a backend shows the classes and functions its chooser calls, a chooser its installers
// and the calls the top makes. Tests link a copy of its objects instead, and see it all.
#define TAVRIN_EXPORT __attribute__((visibility("default")))
