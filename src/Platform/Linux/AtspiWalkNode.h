#pragma once

#include "Platform/Linux/AtspiRefs.h"
#include "Platform/Linux/TreeWalk.h"

#include <vector>

namespace Platform::Linux {

// An object of another application read through the accessibility library, for the bounded
// walks: each call within the running job's time (AtspiBudget). On the library's thread only.
class AtspiWalkNode : public WalkNode {
public:
    explicit AtspiWalkNode(AtspiRefs::Object accessible);

    int childCount(long& count) override;
    int childAt(long index, WalkNodeRef& child) override;
    WalkStates states() override;
    bool takesText() override;
    bool isMenu() override;

    // Whether the states last read hold `state`.
    bool held(AtspiStateType state) const;
    const AtspiRefs::Object& object() const { return accessible; }
    static AtspiRefs::Object objectOf(const WalkNodeRef& node);

private:
    AtspiRefs::Object accessible;
    std::shared_ptr<AtspiStateSet> lastStates;
};

// Whether an object is a menu or one of its items.
bool isMenu(AtspiAccessible* accessible);

// An object's children as library objects, read as TreeWalk reads them within the running job's
// deadline.
struct AtspiChildren {
    int error = 0;
    std::vector<AtspiRefs::Object> list;
};
AtspiChildren childrenOf(const AtspiRefs::Object& accessible);

// The first object below `root` that `accept` takes, walked as TreeWalk walks, within the running
// job's deadline.
AtspiRefs::Object findBelow(const AtspiRefs::Object& root,
                            const std::function<bool(AtspiWalkNode&, const WalkStates&)>& accept);

// The object below `root` that has the keyboard, by its focused state (TreeWalk's focusedBelow).
AtspiRefs::Object focusedBelow(const AtspiRefs::Object& root);

} // namespace Platform::Linux
