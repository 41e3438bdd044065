#include "Ui/TextStyles.h"

#include <QPalette>
#include <QWidget>

namespace TextStyles {

QFont sized(int pixels, QFont::Weight weight) {
    QFont chosen;
    chosen.setPixelSize(pixels);
    chosen.setWeight(weight);
    return chosen;
}

void secondary(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

} // namespace TextStyles
