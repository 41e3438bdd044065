#pragma once

#include <QFocusFrame>

class LookButton;

// The ring round the look control that has the keys once they have moved through the window: a
// gap outside the control's card, in the text colour. A chosen card's frame lies on its own edge
// in the look's colours, so a focused card never looks like the chosen one, and a card both
// chosen and focused shows both. A focus frame lies over its neighbours where they crowd the
// card, and is no item of its own to a screen reader.
class LookFocusRing : public QFocusFrame {
public:
    static constexpr double gap = 2;
    static constexpr double width = 2;

    // Follows the keys among the look controls inside `area`.
    explicit LookFocusRing(QWidget* area);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void follow(QWidget* focused);

    QWidget* area;
};
