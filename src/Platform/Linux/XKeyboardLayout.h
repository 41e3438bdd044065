#pragma once

#include "Platform/KeyboardLayout.h"
#include "Runtime/Visibility.h"

#include <QByteArray>

namespace Platform::Linux {

// The X server's keyboard map in its current group. Without a display there is no layout, and
// no key has characters.
class TAVRIN_EXPORT XKeyboardLayout : public KeyboardLayout {
public:
    // An empty display name means $DISPLAY.
    explicit XKeyboardLayout(QByteArray displayName = {});

    QString displayCharacters(std::uint16_t keyCode) override;

private:
    QByteArray displayName;
};

} // namespace Platform::Linux
