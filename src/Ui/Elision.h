#pragma once

#include <QString>

class QEvent;
class QFontMetrics;
class QWidget;

// Text too long for its place ends with "…" and shows whole in a tooltip.
namespace Elision {

// The text as it fits `width`: whole, or cut short with "…".
QString fitted(const QString& text, const QFontMetrics& metrics, int width);

// Answers `event` when it asks for a tooltip and the text shown is cut: the whole text shows.
// False for any other event, or a text shown whole, which the widget then handles itself.
bool showWhole(QEvent* event, QWidget* widget, const QString& whole, const QString& shown);

} // namespace Elision
