#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// A row of segments of which one is chosen at a time, such as what the Look tab's stage plays and
// what lies behind it. A screen reader reads it as a row of tabs called `name`, the chosen one
// selected: choosing a segment changes what the stage shows, as a tab changes a page.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedPicker(const QString& name, QWidget* parent = nullptr);

    // Adds `segment` after the others; its place is its index.
    void add(QAbstractButton* segment);
    // Marks the segment at `index` chosen, without `picked`.
    void choose(int index);
    QAbstractButton* segment(int index) const;

signals:
    // A person chose the segment at `index`.
    void picked(int index);

private:
    QButtonGroup* group;
};
