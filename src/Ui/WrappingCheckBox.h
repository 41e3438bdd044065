#pragma once

#include <QCheckBox>

// A check box whose words wrap to the width it is given, never running past it, and whose ring
// stands out from the window on every palette. A click anywhere on it toggles it.
class WrappingCheckBox : public QCheckBox {
public:
    explicit WrappingCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // The box's side and the room between it and the words.
    QSize indicator() const;
    int gap() const;
    // The words' place in a check box `width` wide, before it is given a height.
    int textWidth(int width) const;
    int unwrapped(const QString& words) const;
    QRect wordsIn(const QRect& box) const;
};
