#pragma once

#include <QString>

// One rung of the reward ladder: the word count that reaches it and what the pill celebrates.
struct Milestone {
    int words = 0;
    QString title;

    bool operator==(const Milestone&) const = default;
};
