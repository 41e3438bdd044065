#pragma once

#include <QFont>
#include <QSize>

class QWidget;

// The platform's text styles at the pixel sizes the windows are laid out for: body 13, callout
// 12, title-3 15, title-2 17, caption 10, caption-2 11. Where a person chose a desktop font
// larger than the body size, every style grows with it, so no text stays small beside it.
namespace TextStyles {

// How much larger than the body size the desktop's font is; 1 where it is no larger.
double scale();
// The system font at `pixels` of the layout, grown by `scale()`.
QFont sized(double pixels, QFont::Weight weight = QFont::Normal);
// A size laid out for the body size, grown by `scale()` as the text in it grows.
QSize grown(const QSize& designed);
// Text in the secondary colour.
void secondary(QWidget* widget);

} // namespace TextStyles
