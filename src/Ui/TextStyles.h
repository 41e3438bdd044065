#pragma once

#include <QFont>

class QWidget;

// The platform's text styles for the feedback windows, at fixed pixel sizes so that a window
// has the same size on every screen: body 13, callout 12, title-3 15, title-2 17, caption 10,
// caption-2 11.
namespace TextStyles {

QFont sized(int pixels, QFont::Weight weight = QFont::Normal);
// Text in the secondary colour.
void secondary(QWidget* widget);

} // namespace TextStyles
