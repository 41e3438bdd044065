#include "Ui/Flow.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

Flow::Flow(double spacing, double lineSpacing, QWidget* parent)
    : QLayout(parent), gap(spacing), lineGap(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

Flow::~Flow() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

std::vector<Flow::Row> Flow::arrange(const std::vector<QSizeF>& sizes, double width,
                                     double spacing) {
    std::vector<Row> rows(1);
    for (int index = 0; index < static_cast<int>(sizes.size()); ++index) {
        const QSizeF size = sizes[index];
        // An item that leaves the line exactly full stays on it; an empty line takes anything.
        if (!rows.back().items.empty() && width < rows.back().width + spacing + size.width())
            rows.emplace_back();
        Row& row = rows.back();
        row.width += row.items.empty() ? size.width() : spacing + size.width();
        row.height = std::max(row.height, size.height());
        row.items.push_back(index);
    }
    return rows;
}

QSizeF Flow::fittingSize(const std::vector<QSizeF>& sizes, double width, double spacing,
                         double lineSpacing) {
    const std::vector<Row> rows = arrange(sizes, width, spacing);
    double widest = 0;
    double height = 0;
    for (const Row& row : rows) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    height += lineSpacing * static_cast<double>(rows.size() - 1);
    if (std::isfinite(width))
        widest = std::min(widest, width);
    return {widest, height};
}

std::vector<QPointF> Flow::place(const std::vector<QSizeF>& sizes, const QRectF& bounds,
                                 double spacing, double lineSpacing) {
    std::vector<QPointF> corners(sizes.size());
    double y = bounds.top();
    for (const Row& row : arrange(sizes, bounds.width(), spacing)) {
        double x = bounds.left();
        for (int index : row.items) {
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
        if (size.width() > width && item->hasHeightForWidth()) {
            const int across = std::max(int(width), item->minimumSize().width());
            size = QSizeF(across, item->heightForWidth(across));
        }
        sizes.push_back(size);
    }
    return sizes;
}

QSize Flow::sizeHint() const {
    const QSizeF size =
        fittingSize(idealSizes(), std::numeric_limits<double>::infinity(), gap, lineGap);
    return QSize(static_cast<int>(std::ceil(size.width())),
                 static_cast<int>(std::ceil(size.height())));
}

QSize Flow::minimumSize() const {
    QSize widest(0, 0);
    for (QLayoutItem* item : shownItems())
        widest = widest.expandedTo(QSize(
            item->hasHeightForWidth() ? item->minimumSize().width() : item->sizeHint().width(), 0));
    return widest;
}

bool Flow::hasHeightForWidth() const {
    return true;
}

int Flow::heightForWidth(int width) const {
    return static_cast<int>(
        std::ceil(fittingSize(sizesWithin(width), width, gap, lineGap).height()));
}

Qt::Orientations Flow::expandingDirections() const {
    return {};
}

void Flow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QList<QLayoutItem*> shown = shownItems();
    const std::vector<QSizeF> sizes = sizesWithin(rect.width());
    const std::vector<QPointF> corners = place(sizes, QRectF(rect), gap, lineGap);
    for (int index = 0; index < static_cast<int>(shown.size()); ++index)
        shown[index]->setGeometry(QRectF(corners[index], sizes[index]).toRect());
}
