#include "Platform/Linux/XKeyboardLayout.h"

#include "Platform/Linux/MacKeyCodes.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <array>

namespace Platform::Linux {

namespace {

QString keypadText(KeySym sym) {
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return QString(QChar(u'0' + int(sym - XK_KP_0)));
    static constexpr std::array<char16_t, 6> operators{u'*', u'+', u',', u'-', u'.', u'/'};
    if (sym >= XK_KP_Multiply && sym <= XK_KP_Divide)
        return QString(QChar(operators[sym - XK_KP_Multiply]));
    if (sym == XK_KP_Equal)
        return QStringLiteral("=");
    return {};
}

// A dead key shows its accent, as the key cap does.
QString deadKeyText(KeySym sym) {
    static constexpr std::array<char16_t, 13> accents{
        u'`',      u'\u00B4', u'^',      u'~',      u'\u00AF', u'\u02D8', u'\u02D9',
        u'\u00A8', u'\u02DA', u'\u02DD', u'\u02C7', u'\u00B8', u'\u02DB'};
    if (sym >= XK_dead_grave && sym <= XK_dead_ogonek)
        return QString(QChar(accents[sym - XK_dead_grave]));
    return {};
}

// The printable text of a keysym; Latin-1 and Unicode keysyms, the keypad and dead keys.
QString keysymText(KeySym sym) {
    if ((sym > 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF))
        return QString(QChar(char16_t(sym)));
    if (sym >= 0x01000100 && sym <= 0x0110FFFF) {
        const char32_t code = char32_t(sym - 0x01000000);
        const auto category = QChar::category(code);
        if (category >= QChar::Other_Control && category <= QChar::Other_NotAssigned)
            return {};
        return QString::fromUcs4(&code, 1);
    }
    if (IsKeypadKey(sym))
        return keypadText(sym);
    return deadKeyText(sym);
}

QString charactersOf(Display* display, unsigned keycode) {
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    const auto code = KeyCode(keycode);
    const KeySym plain = XkbKeycodeToKeysym(display, code, state.group, 0);
    QString text = keysymText(plain);
    // The keypad's first level is navigation (KP_Home); its digits sit on the second.
    if (text.isEmpty() && IsKeypadKey(plain))
        text = keysymText(XkbKeycodeToKeysym(display, code, state.group, 1));
    return text;
}

} // namespace

XKeyboardLayout::XKeyboardLayout(QByteArray displayName) : displayName(std::move(displayName)) {}

QString XKeyboardLayout::displayCharacters(std::uint16_t keyCode) {
    Display* display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display)
        return usLayoutCharacters(keyCode);
    QString text;
    if (const auto keycode = xKeycodeFor(keyCode))
        text = charactersOf(display, *keycode);
    XCloseDisplay(display);
    return text;
}

} // namespace Platform::Linux
