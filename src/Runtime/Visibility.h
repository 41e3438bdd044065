#pragma once

// Marks what a library built with hidden visibility offers to the libraries and programs that
// link it: the choosers of backends show only their installers and the calls the top makes.
#define TAVRIN_EXPORT __attribute__((visibility("default")))
