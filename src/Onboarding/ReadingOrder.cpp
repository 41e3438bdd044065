/*
 * Collects the widgets that can take Tab, sorts them by their top edge, then cuts that list into
 * rows and sorts each row by its left edge. Positions are taken relative to the root, so controls
 * nested at different depths compare correctly.
 */
#include "Onboarding/ReadingOrder.h"

#include <algorithm>

namespace ReadingOrder {

namespace {

// Visibility is judged relative to the root, so this also works before the window is on screen. A
// widget with a focus proxy hands its focus on and is left out.
bool takesTab(const QWidget& widget, const QWidget& root) {
    return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget.isEnabled() &&
           widget.isVisibleTo(&root) && !widget.focusProxy();
}

QRect placeIn(const QWidget& widget, const QWidget& root) {
    return {widget.mapTo(&root, QPoint(0, 0)), widget.size()};
}

} // namespace

std::vector<QWidget*> controls(const QWidget& root) {
    struct Placed {
        QWidget* widget;
        QRect place;
    };
    std::vector<Placed> found;
    for (auto* widget : root.findChildren<QWidget*>())
        if (takesTab(*widget, root))
            found.push_back({widget, placeIn(*widget, root)});
    std::stable_sort(found.begin(), found.end(), [](const Placed& a, const Placed& b) {
        return a.place.top() < b.place.top();
    });
    std::vector<QWidget*> ordered;
    for (std::size_t start = 0; start < found.size();) {
        const QRect first = found[start].place;
        std::size_t end = start + 1;
        // The comparison is with the row's first control, not the previous one, so a staircase of
        // controls can't chain into one row. After a first control covering 0 to 29, one covering
        // 10 to 39 has its middle at 24 and joins.
        while (end < found.size() && found[end].place.center().y() <= first.bottom())
            ++end;
        std::stable_sort(
            found.begin() + std::ptrdiff_t(start), found.begin() + std::ptrdiff_t(end),
            [](const Placed& a, const Placed& b) { return a.place.left() < b.place.left(); });
        for (std::size_t i = start; i < end; ++i)
            ordered.push_back(found[i].widget);
        start = end;
    }
    return ordered;
}

} // namespace ReadingOrder
