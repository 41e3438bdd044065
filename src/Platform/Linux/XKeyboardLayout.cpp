#include "Platform/Linux/XKeyboardLayout.h"

#include "Platform/Linux/VirtualKeyCodes.h"

#include <QList>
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

// Return, Tab, Delete and the like type control characters, which no key cap shows.
bool isPrintable(const QString& text) {
    if (text.isEmpty())
        return false;
    const auto category = QChar::category(text.toUcs4().front());
    return category < QChar::Other_Control || category > QChar::Other_NotAssigned;
}

// The printable text of a keysym; Latin-1 and Unicode keysyms, the keypad and dead keys.
QString keysymText(KeySym sym) {
    if ((sym > 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF))
        return QString(QChar(char16_t(sym)));
    if (sym >= 0x01000100 && sym <= 0x0110FFFF) {
        const char32_t code = char32_t(sym - 0x01000000);
        const QString text = QString::fromUcs4(&code, 1);
        return isPrintable(text) ? text : QString();
    }
    if (IsKeypadKey(sym))
        return keypadText(sym);
    return deadKeyText(sym);
}

// The older keysym sets (Latin-2 to 9, Cyrillic, Greek, Hebrew, Arabic, Thai, Kana...) lie
// between Latin-1 and the function keys and are no Unicode code points.
bool isLegacyText(KeySym sym) {
    return sym > 0xFF && sym < 0xFE00;
}

// Xlib's own text for a key press. The local input method writes UTF-8 whatever the process's
// locale, for the older keysym sets too. Opening it reads the locale's compose table, so it is
// only asked for keys that need it.
class KeyTextLookup {
public:
    explicit KeyTextLookup(Display* display) : display(display) {
        method = XOpenIM(display, nullptr, nullptr, nullptr);
        if (!method)
            return;
        window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent,
                               InputOnly, CopyFromParent, 0, nullptr);
        context = XCreateIC(method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                            XNClientWindow, window, nullptr);
    }
    ~KeyTextLookup() {
        if (context)
            XDestroyIC(context);
        if (window)
            XDestroyWindow(display, window);
        if (method)
            XCloseIM(method);
    }
    KeyTextLookup(const KeyTextLookup&) = delete;
    KeyTextLookup& operator=(const KeyTextLookup&) = delete;

    QString text(unsigned keycode, unsigned state) const {
        if (!context)
            return {};
        XKeyEvent event{};
        event.type = KeyPress;
        event.display = display;
        event.window = window;
        event.root = DefaultRootWindow(display);
        event.keycode = keycode;
        event.state = state;
        std::array<char, 32> bytes{};
        KeySym sym = NoSymbol;
        Status status = XLookupNone;
        const int length =
            Xutf8LookupString(context, &event, bytes.data(), int(bytes.size()), &sym, &status);
        if (status != XLookupChars && status != XLookupBoth)
            return {};
        const QString typed = QString::fromUtf8(bytes.data(), length);
        return isPrintable(typed) ? typed : QString();
    }

private:
    Display* display;
    XIM method = nullptr;
    Window window = 0;
    XIC context = nullptr;
};

// What a press of the key gives with the modifiers and group of `state`, after the key's own
// group wrapping and levels.
KeySym keysymFor(Display* display, unsigned keycode, unsigned state) {
    KeySym sym = NoSymbol;
    unsigned consumed = 0;
    XkbLookupKeySym(display, KeyCode(keycode), state, &consumed, &sym);
    return sym;
}

QString charactersOf(Display* display, unsigned keycode) {
    XkbStateRec current{};
    XkbGetState(display, XkbUseCoreKbd, &current);
    unsigned state = XkbBuildCoreState(0, current.group);
    KeySym sym = keysymFor(display, keycode, state);
    // The keypad's first level is navigation (KP_Home); its digits sit behind Num Lock.
    if (IsKeypadKey(sym) && keypadText(sym).isEmpty()) {
        state |= XkbKeysymToModifiers(display, XK_Num_Lock);
        sym = keysymFor(display, keycode, state);
    }
    if (isLegacyText(sym))
        return KeyTextLookup(display).text(keycode, state);
    return keysymText(sym);
}

} // namespace

XKeyboardLayout::XKeyboardLayout(QByteArray displayName) : displayName(std::move(displayName)) {}

QString XKeyboardLayout::displayCharacters(std::uint16_t keyCode) {
    Display* display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display)
        return {};
    QString text;
    if (const auto keycode = xKeycodeFor(keyCode))
        text = charactersOf(display, *keycode);
    XCloseDisplay(display);
    return text;
}

} // namespace Platform::Linux
