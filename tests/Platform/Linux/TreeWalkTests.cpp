#include "Platform/Linux/TreeWalk.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace Platform::Linux;

constexpr int failure = -25200;

// An application's tree as a test builds it: each call costs the node's answer time on the
// tree's clock and is counted; an object may report more children than it was given, the others
// being plain leaves made as they are asked for.
struct FakeTree {
    double clock = 0;
    long calls = 0;
    // Past this many calls the walk is taken to run on without end: every call then fails.
    static constexpr long callLimit = 100000;

    Deadline deadline(double seconds) {
        return Deadline([this] { return clock; }, seconds);
    }
    bool spend(double seconds) {
        clock += seconds;
        return ++calls <= callLimit;
    }
};

class FakeNode : public WalkNode {
public:
    FakeNode(FakeTree& tree, const char* name) : tree(tree), name(name) {}

    int childCount(long& count) override {
        ++countsAsked;
        if (!tree.spend(answerSeconds))
            return failure;
        count = reported.value_or(long(children.size()));
        return 0;
    }
    int childAt(long index, WalkNodeRef& child) override {
        ++childrenAsked;
        if (!tree.spend(answerSeconds))
            return failure;
        if (index < long(children.size()))
            child = children[index];
        else
            child = std::make_shared<FakeNode>(tree, "leaf");
        return 0;
    }
    WalkStates states() override {
        tree.spend(answerSeconds);
        return shown;
    }
    bool takesText() override { return text; }
    bool isMenu() override { return menu; }

    FakeTree& tree;
    const char* name;
    std::vector<std::shared_ptr<FakeNode>> children;
    std::optional<long> reported;
    WalkStates shown;
    bool text = false;
    bool menu = false;
    double answerSeconds = 0;
    long countsAsked = 0;
    long childrenAsked = 0;
};

std::shared_ptr<FakeNode> node(FakeTree& tree, const char* name,
                               std::vector<std::shared_ptr<FakeNode>> children = {}) {
    auto made = std::make_shared<FakeNode>(tree, name);
    made->children = std::move(children);
    return made;
}

const char* nameOf(const WalkNodeRef& found) {
    return found ? static_cast<FakeNode&>(*found).name : "nothing";
}

// However many children an object reports, a read takes the first few hundred of them.
TEST(TreeWalk, AnObjectsChildrenAreReadUpToTheCap) {
    const std::pair<long, long> cases[] = {
        {0, 0},
        {3, 3},
        {mostChildren, mostChildren},
        {mostChildren + 1, mostChildren},
        {INT_MAX, mostChildren},
    };
    for (const auto& [reported, read] : cases) {
        FakeTree tree;
        auto sheet = node(tree, "sheet");
        sheet->reported = reported;
        const ChildList children = childrenOf(*sheet, tree.deadline(10));
        EXPECT_EQ(children.error, 0) << reported;
        EXPECT_EQ(long(children.list.size()), read) << reported;
        EXPECT_EQ(sheet->childrenAsked, read) << reported;
    }
}

// A slow application's children are asked for only while there is time: the deadline is read
// before each child, not once per object.
TEST(TreeWalk, TheDeadlineIsReadBeforeEachChild) {
    FakeTree tree;
    auto slow = node(tree, "list");
    slow->reported = INT_MAX;
    slow->answerSeconds = 0.125;
    // The count at 0.125 s, then children at 0.25, 0.375 and 0.5 s: the time is up.
    const ChildList children = childrenOf(*slow, tree.deadline(0.5));
    EXPECT_EQ(children.list.size(), 3u);
    EXPECT_EQ(tree.clock, 0.5);

    // A walk through a tree of slow objects ends with its deadline too.
    FakeTree walked;
    std::vector<std::shared_ptr<FakeNode>> rows;
    for (int row = 0; row < 50; ++row) {
        auto cells = node(walked, "row");
        cells->reported = INT_MAX;
        cells->answerSeconds = 0.125;
        rows.push_back(cells);
    }
    auto window = node(walked, "window", rows);
    EXPECT_EQ(focusedBelow(*window, walked.deadline(2)), nullptr);
    EXPECT_LE(walked.clock, 2.25);
}

// A sheet that manages its cells is never walked, however many it reports; a countless list that
// does not say so is walked only as far as the cap, and the field after either is still found.
TEST(TreeWalk, AWalkGoesPastCountlessObjectsToTheField) {
    for (const bool manages : {true, false}) {
        SCOPED_TRACE(manages ? "manages its descendants" : "says nothing");
        FakeTree tree;
        auto sheet = node(tree, "sheet");
        sheet->reported = INT_MAX;
        sheet->shown.managesDescendants = manages;
        auto field = node(tree, "field");
        field->shown.focused = true;
        field->text = true;
        auto window = node(tree, "window", {sheet, field});
        EXPECT_STREQ(nameOf(focusedBelow(*window, tree.deadline(10))), "field");
        EXPECT_EQ(sheet->childrenAsked, manages ? 0 : mostChildren);
        EXPECT_EQ(sheet->countsAsked, manages ? 0 : 1);
    }
}

// A walk that starts at a sheet that manages its cells (the object the focus events named) asks
// for none of them.
TEST(TreeWalk, AWalkFromASheetThatManagesItsCellsAsksForNone) {
    FakeTree tree;
    auto sheet = node(tree, "sheet");
    sheet->reported = INT_MAX;
    sheet->shown.managesDescendants = true;
    EXPECT_STREQ(nameOf(focusedBelow(*sheet, tree.deadline(10))), "nothing");
    EXPECT_EQ(sheet->childrenAsked, 0);
    EXPECT_EQ(sheet->countsAsked, 0);
}

// Nothing below a menu that is not on screen is walked: an editor's closed menus, hundreds of
// items deep, cost the walk to its field one call each at most. A container not marked on screen
// is walked all the same (GTK 4 leaves those of its shown field unmarked).
TEST(TreeWalk, AWalkAsksNothingBelowAClosedMenu) {
    FakeTree tree;
    auto items = node(tree, "Edit menu");
    items->reported = 300;
    items->menu = true;
    auto menuBar = node(tree, "menu bar", {node(tree, "Edit", {items})});
    menuBar->shown.showing = true;
    auto field = node(tree, "field");
    field->shown.focused = true;
    field->text = true;
    auto window = node(tree, "window", {menuBar, node(tree, "unmarked box", {field})});
    EXPECT_STREQ(nameOf(focusedBelow(*window, tree.deadline(10))), "field");
    EXPECT_EQ(items->countsAsked, 0);
    EXPECT_EQ(items->childrenAsked, 0);
}

// Qt marks the containers that pass the keyboard on as focused too (a filler, a page tab), ahead
// of the editor in walk order: the focused object that takes text is the one with the keyboard.
TEST(TreeWalk, TheFocusedObjectThatTakesTextHasTheKeyboard) {
    struct Case {
        const char* name;
        bool fillerFocused;
        bool tabFocused;
        bool editorFocused;
        bool editorTakesText;
        const char* found;
    };
    const Case cases[] = {
        {"a Qt editor", true, true, true, true, "editor"},
        {"an editor alone", false, false, true, true, "editor"},
        {"no focused text", true, true, true, false, "filler"},
        {"a focused tab", false, true, false, true, "tab"},
        {"nothing focused", false, false, false, true, "nothing"},
    };
    for (const Case& c : cases) {
        FakeTree tree;
        auto filler = node(tree, "filler");
        auto tab = node(tree, "tab");
        auto editor = node(tree, "editor");
        filler->shown.focused = c.fillerFocused;
        tab->shown.focused = c.tabFocused;
        editor->shown.focused = c.editorFocused;
        editor->text = c.editorTakesText;
        auto tabs = node(tree, "tabs", {tab});
        auto page = node(tree, "page", {node(tree, "toolbar"), editor});
        filler->children = {tabs, page};
        auto window = node(tree, "window", {node(tree, "menu bar"), filler});
        EXPECT_STREQ(nameOf(focusedBelow(*window, tree.deadline(10))), c.found) << c.name;
    }
}

// LibreOffice leaves a menu that a Paste item was pressed in marked focused, ahead of the sheet
// in walk order, its title read as text: the sheet has the keyboard all the same.
TEST(TreeWalk, AMenuLeftMarkedFocusedHasNoKeyboard) {
    FakeTree tree;
    auto edit = node(tree, "Edit menu");
    edit->shown.focused = true;
    edit->text = true;
    edit->menu = true;
    auto sheet = node(tree, "sheet");
    sheet->shown.focused = true;
    auto window = node(tree, "window", {node(tree, "menu bar", {edit}), sheet});
    EXPECT_STREQ(nameOf(focusedBelow(*window, tree.deadline(10))), "sheet");
    sheet->shown.focused = false;
    EXPECT_STREQ(nameOf(focusedBelow(*window, tree.deadline(10))), "nothing");
}

} // namespace
