#pragma once

#include <QString>

class QWidget;

namespace Platform::Linux {

// What a live region's change is on the accessibility bus: words a screen reader speaks as they
// come, whatever has the keys ("object:announcement", which Qt's own bridge cannot send yet).
// Sent for `widget` over the connection Qt's bridge keeps to the bus, so that it comes from the
// application and the object a screen reader already knows; nothing where that connection is
// not there, as when no assistive technology is on.
namespace AtspiAnnouncement {

void announce(QWidget& widget, const QString& words);

} // namespace AtspiAnnouncement

} // namespace Platform::Linux
