#pragma once

#include "Platform/KeyboardLayout.h"

#include <QByteArray>

namespace Platform::Linux {

// The X server's keyboard map in its current group. Without a display the U.S. names stand in.
class XKeyboardLayout : public KeyboardLayout {
public:
    // An empty display name means $DISPLAY.
    explicit XKeyboardLayout(QByteArray displayName = {});

    QString displayCharacters(std::uint16_t keyCode) override;

private:
    QByteArray displayName;
};

} // namespace Platform::Linux
