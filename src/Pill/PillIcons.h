#pragma once

#include "Pill/PillInput.h"

#include <QColor>
#include <QRectF>

class QPainter;

// Our own drawings of the phase icons, filled in one colour and fitted into `rect`; the slots
// draw nothing.
void drawPillIcon(QPainter& painter, PillIcon icon, const QRectF& rect, const QColor& color);
