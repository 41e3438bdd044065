#include "Settings/Picker.h"

#include "Settings/Elision.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

Picker::Picker(QWidget* parent) : QComboBox(parent) {
    // Not Qt's wheel focus: a wheel turned over the picker must not make it take the next one.
    setFocusPolicy(Qt::StrongFocus);
}

QRect Picker::textArea() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the label a pixel in from each side of the edit field.
    return style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
        .adjusted(1, 0, -1, 0);
}

QString Picker::chosenTitle() const {
    const QVariant title = itemData(currentIndex(), chosenTitleRole);
    return title.isValid() ? title.toString() : currentText();
}

QString Picker::shownText() const {
    return Elision::fitted(chosenTitle(), fontMetrics(), textArea().width());
}

void Picker::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void Picker::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        // Passed on to the pane, which scrolls.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

bool Picker::event(QEvent* event) {
    return Elision::showWhole(event, this, chosenTitle(), shownText()) || QComboBox::event(event);
}
