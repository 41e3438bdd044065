#include "Platform/Linux/XKeyboardLayout.h"

#include "Platform/Linux/MacKeyCodes.h"

#include <QList>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <array>

namespace Platform::Linux {

namespace {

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

struct Typed {
    QString text;
    KeySym sym = NoSymbol;
};

// Xlib's own text for a key press. The local input method writes UTF-8 whatever the process's
// locale, for every keysym set (Cyrillic, Greek, Latin-2... are no Unicode keysyms), and it
// picks the level and the wrapped group of the key as a real press would.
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

    bool ready() const { return context != nullptr; }

    Typed press(unsigned keycode, unsigned state) const {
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
        Typed typed;
        if (status == XLookupChars || status == XLookupBoth)
            typed.text = QString::fromUtf8(bytes.data(), length);
        if (status == XLookupKeySym || status == XLookupBoth)
            typed.sym = sym;
        return typed;
    }

private:
    Display* display;
    XIM method = nullptr;
    Window window = 0;
    XIC context = nullptr;
};

QString charactersOf(Display* display, unsigned keycode) {
    const KeyTextLookup lookup(display);
    if (!lookup.ready())
        return {};
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    const unsigned plain = XkbBuildCoreState(0, state.group);
    Typed typed = lookup.press(keycode, plain);
    // The keypad's first level is navigation (KP_Home); its digits sit behind Num Lock.
    if (!isPrintable(typed.text) && IsKeypadKey(typed.sym))
        typed = lookup.press(keycode, plain | XkbKeysymToModifiers(display, XK_Num_Lock));
    return isPrintable(typed.text) ? typed.text : deadKeyText(typed.sym);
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
