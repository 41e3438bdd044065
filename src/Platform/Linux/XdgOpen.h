#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace Platform::Linux {

// Hands `url` to xdg-open, which picks the user's default application for it. `done` hears on
// the main thread, once xdg-open has ended, why nothing opened it (xdg-open missing, no
// application for it, the application failing), or nothing when it was opened.
void xdgOpen(const QUrl& url, std::function<void(std::optional<QString>)> done);

} // namespace Platform::Linux
