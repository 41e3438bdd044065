#pragma once

#include <QLayout>
#include <QList>
#include <QSizeF>
#include <vector>

// How a Flow lays its lines: where each stands across the width (left, centred, or at the right
// edge as a row of buttons does), and, for items of one size, at most how many go on a line,
// spread over the lines as evenly as they can be (five as three over two, four as two over two);
// 0 fills each line before the next.
struct FlowLines {
    Qt::Alignment alignment = Qt::AlignLeft;
    int evenAtMost = 0;
};

// Sets items side by side at their ideal sizes and wraps them onto further lines when the
// width runs out. Lines start at the left edge unless told otherwise and are never stretched;
// each item is centred vertically on its line.
class Flow : public QLayout {
public:
    struct Row {
        std::vector<int> items;
        double width = 0;
        double height = 0;
    };

    using Lines = FlowLines;

    Flow(double spacing, double lineSpacing, QWidget* parent = nullptr);
    ~Flow() override;

    // The lines for items of the given ideal sizes within `width`; always at least one line.
    static std::vector<Row> arrange(const std::vector<QSizeF>& sizes, double width, double spacing,
                                    const Lines& lines = {});
    // The size the lines take within `width` (unbounded when infinite).
    static QSizeF fittingSize(const std::vector<QSizeF>& sizes, double width, double spacing,
                              double lineSpacing, const Lines& lines = {});
    // The top-left corner of every item laid out inside `bounds`, in item order.
    static std::vector<QPointF> place(const std::vector<QSizeF>& sizes, const QRectF& bounds,
                                      double spacing, double lineSpacing, const Lines& lines = {});

    void setLines(const Lines& laid) { lines = laid; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> shownItems() const;
    std::vector<QSizeF> idealSizes() const;
    // The items' sizes on lines `width` wide: their ideal sizes, but an item wider than a line
    // whose words wrap takes the line's width and the height its words need there.
    std::vector<QSizeF> sizesWithin(double width) const;

    double gap;
    double lineGap;
    Lines lines;
    QList<QLayoutItem*> entries;
};
