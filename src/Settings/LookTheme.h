#pragma once

#include "Model/PillStyle.h"

#include <QColor>
#include <QList>

// The colours the Look tab's controls are tinted with: the worn colour's first stops, or the
// system accent while no colour is worn.
QList<QColor> lookTheme(const PillLook& worn, const QColor& accent);
