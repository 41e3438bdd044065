#pragma once

#include <QString>
#include <memory>

struct _XDisplay;

// Another X client that posts keys through XTest, by keycode, as a test tool or a remote
// desktop would.
class XTestClient {
public:
    XTestClient();
    ~XTestClient();
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    bool connected() const { return display != nullptr; }
    void key(unsigned keycode, bool press);
    // A press and its release.
    void tap(unsigned keycode);
    // Types Latin-1 text as a person would on the layout in use, with Shift where a character
    // needs it. The layout is the one in use when this client connected.
    void type(const QString& text);
    // The key of the layout in use that types `keysym` (0 where none does), as above.
    unsigned keycodeOf(unsigned long keysym) const;
    // The keyboard's group in use now (0 for the first layout of the map).
    int group() const;
    // Moves the pointer to a point of the screen.
    void move(int x, int y);
    // A left click at a point of the screen, the pointer moved there first.
    void click(int x, int y);
    // Presses or releases the left button where the pointer is.
    void button(bool press);
    // Turns the wheel `notches` steps down (up when negative) with the pointer at a point.
    void scroll(int x, int y, int notches);
    // Takes the key with these X modifiers for this client alone, as a hot key of its own.
    void grab(unsigned keycode, unsigned modifiers);

private:
    _XDisplay* display;
};
