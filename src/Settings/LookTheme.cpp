/*
 * Tints with the accent and a 75% opaque copy while no colour is worn, otherwise with up to three
 * gradient stops.
 */
#include "Settings/LookTheme.h"

QList<QColor> lookTheme(const PillLook& worn, const QColor& accent) {
    if (worn.color == PillColor::glass || worn.color == PillColor::off) {
        QColor faded = accent;
        faded.setAlphaF(0.75f);
        return {accent, faded};
    }
    const QList<QColor> stops = PillPalette::gradient(worn.color);
    return stops.size() < 4 ? stops : stops.first(3);
}
