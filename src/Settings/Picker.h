#pragma once

#include <QComboBox>

// The pop-up picker of the settings panes. It takes the mouse wheel only once it has the
// keyboard focus: a wheel turned over it while reading down a pane scrolls the pane. A choice
// too long for it ends with "…" and shows whole in a tooltip.
class Picker : public QComboBox {
public:
    // An item may say more in the list than the picker shows once it is chosen: its title
    // there, under this role.
    static constexpr int chosenTitleRole = Qt::UserRole + 1;

    explicit Picker(QWidget* parent = nullptr);

    // The current choice's title as drawn now.
    QString shownText() const;
    // As narrow as at the size the panes are laid out for: a larger desktop font ends the choice
    // with "…" sooner instead of widening the page.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect textArea() const;
    QString chosenTitle() const;
};
