/*
 * Searches another application's tree for an object, above all the one with the keyboard, within
 * limits on time, children and visits. focusedBelow runs findBelow with a test for focus, and
 * findBelow gets each object's children from childrenOf. Errors do not end a search: the children
 * read before one are still walked.
 */
#include "Platform/Linux/TreeWalk.h"

#include <algorithm>
#include <ranges>

namespace Platform::Linux {

Deadline::Deadline(Clock clock, double seconds)
    : clock(std::move(clock)), end(this->clock() + seconds) {}

bool Deadline::passed() const {
    return clock() >= end;
}

double Deadline::left() const {
    return std::max(0.0, end - clock());
}

ChildList childrenOf(WalkNode& node, const Deadline& deadline) {
    // Running out of time is no error: the list is just empty or shorter.
    if (deadline.passed())
        return {};
    long count = 0;
    if (const int error = node.childCount(count))
        return {error, {}};
    ChildList children;
    for (long index = 0; index < std::min(count, mostChildren) && !deadline.passed(); ++index) {
        WalkNodeRef child;
        if (const int error = node.childAt(index, child))
            return {error, std::move(children.list)};
        if (child)
            children.list.push_back(std::move(child));
    }
    return children;
}

WalkNodeRef findBelow(WalkNode& root, const Deadline& deadline,
                      const std::function<bool(const WalkNodeRef&, const WalkStates&)>& accept) {
    std::vector<WalkNodeRef> stack;
    // Pushed in reverse so that the first child is popped first: with children A and B, A and
    // everything below it come before B.
    if (!root.states().managesDescendants)
        for (auto& child : childrenOf(root, deadline).list | std::views::reverse)
            stack.push_back(child);
    for (int visited = 0; !stack.empty() && visited < mostVisited && !deadline.passed();
         ++visited) {
        WalkNodeRef current = stack.back();
        stack.pop_back();
        const WalkStates states = current->states();
        // Asked before the skip below, so an object whose children are not walked can itself be
        // found.
        if (accept(current, states))
            return current;
        if (states.managesDescendants || (!states.showing && current->isMenu()))
            continue;
        for (auto& child : childrenOf(*current, deadline).list | std::views::reverse)
            stack.push_back(child);
    }
    return nullptr;
}

WalkNodeRef focusedBelow(WalkNode& root, const Deadline& deadline) {
    WalkNodeRef firstFocused;
    WalkNodeRef withText =
        findBelow(root, deadline, [&](const WalkNodeRef& node, const WalkStates& states) {
            if (!states.focused || node->isMenu())
                return false;
            if (node->takesText())
                return true;
            // Remembered while the search goes on for one that takes text.
            if (!firstFocused)
                firstFocused = node;
            return false;
        });
    return withText ? withText : firstFocused;
}

} // namespace Platform::Linux
