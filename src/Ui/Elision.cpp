/*
 * Shortens text to a width and answers tooltip requests for it, keeping no state.
 */
#include "Ui/Elision.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace Elision {

QString fitted(const QString& text, const QFontMetrics& metrics, int width) {
    // A widget squeezed below its margins can give a negative width, which counts as none.
    return metrics.elidedText(text, Qt::ElideRight, std::max(width, 0));
}

bool showWhole(QEvent* event, QWidget* widget, const QString& whole, const QString& shown) {
    if (event->type() != QEvent::ToolTip || shown == whole)
        return false;
    // The cast holds because the type was tested above: tooltip events are help events.
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), whole, widget);
    return true;
}

} // namespace Elision
