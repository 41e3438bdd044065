#pragma once

#include <functional>
#include <memory>
#include <vector>

// Walks of another application's accessible tree, bounded however the application answers: its
// objects may report any number of children (a spreadsheet reports 2147483647) and each answer
// may be slow. Linux only; the objects are AT-SPI's, or a test's.
namespace Platform::Linux {

// A point in time on a clock of seconds that the walk reads before each call.
class Deadline {
public:
    using Clock = std::function<double()>;
    Deadline(Clock clock, double seconds);
    bool passed() const;
    double left() const;

private:
    Clock clock;
    double end;
};

// What a walk reads of an object's states, in one call.
struct WalkStates {
    bool focused = false;
    bool showing = false;
    bool defunct = false;
    // The object's children are made as they are asked for and may be countless (a sheet's
    // cells, a long list's rows): they are reached by focus, never by walking.
    bool managesDescendants = false;
};

// One object of another application's tree; each read is a call to that application that can
// fail (an error code, as AccessibilityError numbers them) or take its time.
class WalkNode {
public:
    virtual ~WalkNode() = default;
    // The number of children the object reports.
    virtual int childCount(long& count) = 0;
    // Its child at `index`; an empty place leaves `child` empty.
    virtual int childAt(long index, std::shared_ptr<WalkNode>& child) = 0;
    virtual WalkStates states() = 0;
    // Whether the object holds text the keyboard edits or the caret moves in.
    virtual bool takesText() = 0;
    // Whether the object is a menu or one of its items, which has the keyboard only while it is
    // open.
    virtual bool isMenu() { return false; }
};

using WalkNodeRef = std::shared_ptr<WalkNode>;

// The most children read of one object, and the most objects one walk visits.
inline constexpr long mostChildren = 500;
inline constexpr int mostVisited = 2000;

struct ChildList {
    int error = 0;
    std::vector<WalkNodeRef> list;
};

// An object's children, asked one by one while the deadline has not passed, the first
// `mostChildren` of them at most; a failed call ends the list with its error.
ChildList childrenOf(WalkNode& node, const Deadline& deadline);

// The first object below `root`, in pre-order, that `accept` takes, given its states; nothing
// once `mostVisited` objects were visited or the deadline passed. The children of an object
// that manages its descendants, `root` too, are not walked, nor those of a menu below `root`
// that is not on screen: a closed menu's items, hundreds in an editor, show nothing and have no
// keyboard. Other objects are walked whether on screen or not, since GTK 4 leaves containers of
// the field it shows unmarked.
WalkNodeRef findBelow(WalkNode& root, const Deadline& deadline,
                      const std::function<bool(const WalkNodeRef&, const WalkStates&)>& accept);

// The object below `root` that has the keyboard, found by its focused state: toolkits also mark
// the containers that hand the keyboard on as focused, often before the field in walk order, so
// the first focused object that takes text wins, else the first focused one. A menu that a
// delivery's Paste item opened stays marked focused after it closed (LibreOffice): menus are
// passed over.
WalkNodeRef focusedBelow(WalkNode& root, const Deadline& deadline);

} // namespace Platform::Linux
