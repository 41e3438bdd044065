#pragma once

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace Platform {

// Global screen coordinates as the product reasons in them: origin at the bottom-left corner
// of the primary screen, y growing upward.
struct Point {
    double x = 0;
    double y = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Point centre() const { return {midX(), midY()}; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    // Half-open on the far edges, like the platform's point-in-rectangle test.
    bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
    // The mouse-in-rectangle test of an unflipped view: the bottom edge belongs to the screen
    // below, the top edge to this one.
    bool containsMouse(Point p) const {
        return p.x >= x && p.x < maxX() && p.y > y && p.y <= maxY();
    }
    bool intersects(const Rect& other) const {
        return !isEmpty() && !other.isEmpty() && x < other.maxX() && other.x < maxX() &&
               y < other.maxY() && other.y < maxY();
    }
    bool operator==(const Rect&) const = default;
};

struct Screen {
    int id = 0;
    Rect frame;
    Rect visibleFrame; // without menu bars, docks and panels
    bool operator==(const Screen&) const = default;
};

class Screens {
public:
    virtual ~Screens() = default;
    // In the system's order; the first is the primary screen.
    virtual std::vector<Screen> screens() const = 0;
    // The screen that holds the focused window; may be none.
    virtual std::optional<Screen> mainScreen() const = 0;
    virtual Point mouseLocation() const = 0;
};

Screens& screens();
void setScreens(std::unique_ptr<Screens> replacement);

// A top-level window as window placement moves and shows it.
class Window {
public:
    virtual ~Window() = default;
    virtual Rect frame() const = 0;
    virtual void setFrameOrigin(Point origin) = 0;
    virtual void setAlpha(double alpha) = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    virtual void orderBack() = 0;
    virtual void orderFrontRegardless() = 0;
    virtual void makeKey() = 0;
};

// The platform window of a Qt top-level widget.
std::unique_ptr<Window> windowFor(QWidget* widget);

} // namespace Platform
