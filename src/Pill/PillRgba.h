#pragma once

#include "Model/PillStyle.h"

#include <QColor>

// The colours the pill paints with: a colour at an opacity held to 0...1.

// Each channel held to 0...1 as well.
QColor rgba(const RGB& color, double alpha);
// The channels as they are: one beyond 0...1 gives a colour beyond sRGB (Qt's extended RGB).
QColor rgbaKeepingChannels(const RGB& color, double alpha);
