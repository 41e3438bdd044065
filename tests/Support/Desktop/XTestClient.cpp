/*
 * Posts made-up key, button, wheel and pointer events over one X display connection, opened by the
 * constructor and closed by the destructor. Typing looks each character up in the keyboard map and
 * goes through tap() and key(). Key events end in XSync, which waits until the server has handled
 * them; pointer events end in XFlush, which only sends them off.
 */
#include "XTestClient.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cstdlib>

// A null name takes the display from the DISPLAY variable. A failed open leaves null, which
// connected() reports; the posting methods need a live connection.
XTestClient::XTestClient() : display(XOpenDisplay(nullptr)) {}

XTestClient::~XTestClient() {
    if (display)
        XCloseDisplay(display);
}

// Each key is in the server's hands before this returns: a key another client posts next (the
// talk key) comes after it, as it would from one keyboard.
void XTestClient::key(unsigned keycode, bool press) {
    XTestFakeKeyEvent(display, keycode, press ? True : False, CurrentTime);
    XSync(display, False);
}

void XTestClient::tap(unsigned keycode) {
    key(keycode, true);
    key(keycode, false);
}

void XTestClient::type(const QString& text) {
    const unsigned shift = XKeysymToKeycode(display, XK_Shift_L);
    for (const QChar character : text) {
        // A Latin-1 character's keysym is its code.
        const KeySym symbol = character.unicode();
        const unsigned keycode = XKeysymToKeycode(display, symbol);
        // A character that no key types is left out, and the rest of the text still follows.
        if (keycode == 0)
            continue;
        // Group 0, level 0 is what the key types without Shift. For 'A' the key gives 'a' there,
        // so Shift is held round the tap; for 'a' the two match and it is not.
        const bool shifted = XkbKeycodeToKeysym(display, KeyCode(keycode), 0, 0) != symbol;
        if (shifted)
            key(shift, true);
        tap(keycode);
        if (shifted)
            key(shift, false);
    }
}

unsigned XTestClient::keycodeOf(unsigned long keysym) const {
    return XKeysymToKeycode(display, keysym);
}

int XTestClient::group() const {
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    return state.group;
}

void XTestClient::move(int x, int y) {
    // Screen -1 means the screen the pointer is already on.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
}

void XTestClient::click(int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

void XTestClient::button(bool press) {
    XTestFakeButtonEvent(display, 1, press ? True : False, CurrentTime);
    XFlush(display);
}

void XTestClient::scroll(int x, int y, int notches) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    // X reports the wheel as buttons 4 (up) and 5 (down), one press and release a notch: -3 clicks
    // button 4 three times, and 0 only moves the pointer.
    const unsigned button = notches < 0 ? 4 : 5;
    for (int step = 0; step < std::abs(notches); ++step) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    XFlush(display);
}

void XTestClient::grab(unsigned keycode, unsigned modifiers) {
    XGrabKey(display, int(keycode), modifiers, DefaultRootWindow(display), False, GrabModeAsync,
             GrabModeAsync);
    // Waits until the server has handled the grab, so a key posted after this returns meets it.
    XSync(display, False);
}
