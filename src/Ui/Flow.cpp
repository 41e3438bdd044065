/*
 * Lays items out in lines that wrap like words. One routine breaks the sizes into rows, and both
 * measuring and placing go through it, so the height reported for a width matches the lines later
 * drawn at that width. Hidden items are left out before any sizes are taken.
 */
#include "Ui/Flow.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

Flow::Flow(double spacing, double lineSpacing, QWidget* parent)
    : QLayout(parent), gap(spacing), lineGap(lineSpacing) {
    // Lines are measured and placed over the whole rectangle with no allowance for margins.
    setContentsMargins(0, 0, 0, 0);
}

Flow::~Flow() {
    // The layout owns its items; takeAt gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

namespace {

// The items in lines of the given lengths, in order.
std::vector<Flow::Row> inLines(const std::vector<QSizeF>& sizes, const std::vector<int>& lengths,
                               double spacing) {
    std::vector<Flow::Row> rows;
    int next = 0;
    for (const int length : lengths) {
        Flow::Row& row = rows.emplace_back();
        for (int index = next; index < next + length; ++index) {
            const QSizeF size = sizes[std::size_t(index)];
            // Spacing goes only between items: widths 10 and 20 with spacing 5 make a row of 35.
            row.width += row.items.empty() ? size.width() : spacing + size.width();
            row.height = std::max(row.height, size.height());
            row.items.push_back(index);
        }
        next += length;
    }
    return rows;
}

} // namespace

std::vector<Flow::Row> Flow::arrange(const std::vector<QSizeF>& sizes, double width, double spacing,
                                     const Lines& lines) {
    // Starts with one empty line, so even no items give one row. Widths 40, 40, 40 with spacing 10
    // in 90 break into 2 and 1: the second item fills the line exactly, the third no longer fits.
    std::vector<int> lengths(1, 0);
    double used = 0;
    for (const QSizeF& size : sizes) {
        // An item that leaves the line exactly full stays on it; an empty line takes anything.
        if (lengths.back() > 0 && width < used + spacing + size.width()) {
            lengths.push_back(0);
            used = 0;
        }
        used += lengths.back() == 0 ? size.width() : spacing + size.width();
        ++lengths.back();
    }
    if (lines.evenAtMost > 0 && !sizes.empty()) {
        const int count = int(sizes.size());
        const int perLine = std::max(1, std::min(lines.evenAtMost, lengths.front()));
        // Rounds up, then shares the items out with the longer lines first: 7 items at 3 per line
        // need 3 lines, of 3, 2 and 2.
        const int lineCount = (count + perLine - 1) / perLine;
        lengths.assign(std::size_t(lineCount), count / lineCount);
        for (int line = 0; line < count % lineCount; ++line)
            ++lengths[std::size_t(line)];
    }
    return inLines(sizes, lengths, spacing);
}

QSizeF Flow::fittingSize(const std::vector<QSizeF>& sizes, double width, double spacing,
                         double lineSpacing, const Lines& lines) {
    const std::vector<Row> rows = arrange(sizes, width, spacing, lines);
    double widest = 0;
    double height = 0;
    for (const Row& row : rows) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    // There is at least one row, so the unsigned count less one cannot wrap around.
    height += lineSpacing * static_cast<double>(rows.size() - 1);
    // An item wider than the line would otherwise report more than the width on offer; an infinite
    // width sets no cap.
    if (std::isfinite(width))
        widest = std::min(widest, width);
    return {widest, height};
}

std::vector<QPointF> Flow::place(const std::vector<QSizeF>& sizes, const QRectF& bounds,
                                 double spacing, double lineSpacing, const Lines& lines) {
    std::vector<QPointF> corners(sizes.size());
    double y = bounds.top();
    for (const Row& row : arrange(sizes, bounds.width(), spacing, lines)) {
        double x = bounds.left();
        if (lines.alignment & Qt::AlignRight)
            x = bounds.right() - row.width;
        else if (lines.alignment & Qt::AlignHCenter)
            x = bounds.left() + (bounds.width() - row.width) / 2;
        for (int index : row.items) {
            // Centred in the height of its row: an item 20 high in a row of 30 sits 5 down.
            corners[index] = QPointF(x, y + (row.height - sizes[index].height()) / 2);
            x += sizes[index].width() + spacing;
        }
        y += row.height + lineSpacing;
    }
    return corners;
}

void Flow::addItem(QLayoutItem* item) {
    entries.append(item);
}

int Flow::count() const {
    return static_cast<int>(entries.size());
}

QLayoutItem* Flow::itemAt(int index) const {
    // Gives null past the end, which is how Qt's walk over a layout's items knows to stop.
    return entries.value(index);
}

QLayoutItem* Flow::takeAt(int index) {
    if (index < 0 || index >= entries.size())
        return nullptr;
    return entries.takeAt(index);
}

QList<QLayoutItem*> Flow::shownItems() const {
    // Hidden widgets take no place in the lines.
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : entries)
        if (!item->isEmpty())
            shown.append(item);
    return shown;
}

std::vector<QSizeF> Flow::idealSizes() const {
    std::vector<QSizeF> sizes;
    for (QLayoutItem* item : shownItems())
        sizes.emplace_back(item->sizeHint());
    return sizes;
}

std::vector<QSizeF> Flow::sizesWithin(double width) const {
    std::vector<QSizeF> sizes;
    for (QLayoutItem* item : shownItems()) {
        QSizeF size = item->sizeHint();
        // Only an item that is too wide and can trade width for height is narrowed, and never
        // below its minimum: a hint of 300 in 200 becomes 200 wide with the height it needs there,
        // or 250 if that is its minimum.
        if (size.width() > width && item->hasHeightForWidth()) {
            const int across = std::max(int(width), item->minimumSize().width());
            size = QSizeF(across, item->heightForWidth(across));
        }
        sizes.push_back(size);
    }
    return sizes;
}

QSize Flow::sizeHint() const {
    // With no limit on width nothing wraps, so this is a single line unless an even split is asked
    // for.
    const QSizeF size =
        fittingSize(idealSizes(), std::numeric_limits<double>::infinity(), gap, lineGap, lines);
    return QSize(static_cast<int>(std::ceil(size.width())),
                 static_cast<int>(std::ceil(size.height())));
}

QSize Flow::minimumSize() const {
    QSize widest(0, 0);
    // The width of the widest single item, since each can have a line to itself. One that can wrap
    // counts by its minimum, others by their full hint. The height stays 0, as it depends on the
    // width given.
    for (QLayoutItem* item : shownItems())
        widest = widest.expandedTo(QSize(
            item->hasHeightForWidth() ? item->minimumSize().width() : item->sizeHint().width(), 0));
    return widest;
}

bool Flow::hasHeightForWidth() const {
    return true;
}

int Flow::heightForWidth(int width) const {
    // Uses the same narrowed sizes as setGeometry, and rounds up so that the last line is not
    // clipped.
    return static_cast<int>(
        std::ceil(fittingSize(sizesWithin(width), width, gap, lineGap, lines).height()));
}

Qt::Orientations Flow::expandingDirections() const {
    return {};
}

void Flow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // The sizes come from the same filtered list in the same order, so one index serves items,
    // sizes and corners alike.
    const QList<QLayoutItem*> shown = shownItems();
    const std::vector<QSizeF> sizes = sizesWithin(rect.width());
    const std::vector<QPointF> corners = place(sizes, QRectF(rect), gap, lineGap, lines);
    for (int index = 0; index < static_cast<int>(shown.size()); ++index)
        shown[index]->setGeometry(QRectF(corners[index], sizes[index]).toRect());
}
