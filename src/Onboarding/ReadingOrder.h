#pragma once

#include <QWidget>
#include <vector>

// The controls of a set-up window as a person reads them, which is the order Tab takes.
namespace ReadingOrder {

// The controls under `root` that Tab stops at, shown and enabled: row by row from the top, and
// left to right within a row. Two controls share a row when the middle of the lower one lies
// within the height of the first of the row.
std::vector<QWidget*> controls(const QWidget& root);

} // namespace ReadingOrder
