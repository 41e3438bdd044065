#pragma once

#include <QLabel>
#include <vector>

// A number whose digits each stand in a cell as wide as the font's widest digit, so a count that
// changes keeps its width and its digits do not shift.
class NumberLabel : public QLabel {
    Q_OBJECT
public:
    explicit NumberLabel(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where each character of the text starts, from the label's left edge.
    std::vector<double> characterStarts() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double digitCell() const;
    // How wide `character` stands: a digit's cell, or its own advance.
    double advance(QChar character) const;
};
