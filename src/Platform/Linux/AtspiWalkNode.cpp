/*
 * Lets the generic tree walks read another application's objects by turning each question of a
 * walk into a library call under the running job's time limit. The free functions at the end wrap
 * a root in a node on the stack, hand the walk the job's deadline and unwrap the nodes it finds
 * into plain library objects. Children become nodes in childAt, which is why a node met in a walk
 * can be cast back to this class.
 */
#include "Platform/Linux/AtspiWalkNode.h"

#include "Platform/Linux/AtspiBudget.h"

namespace Platform::Linux {

using AtspiRefs::Object;

AtspiWalkNode::AtspiWalkNode(Object accessible) : accessible(std::move(accessible)) {}

int AtspiWalkNode::childCount(long& count) {
    AtspiBudget::applyCallTimeout();
    const double started = AtspiBudget::now();
    GError* error = nullptr;
    const int reported = atspi_accessible_get_child_count(accessible.get(), &error);
    if (error)
        return AtspiRefs::errorCode(error);
    // The library can answer a negative count without setting an error. The start time goes along
    // so that the budget code can work out the failure's code; count stays as the caller left it.
    if (reported < 0)
        return AtspiBudget::silentFailure(started);
    count = reported;
    return 0;
}

int AtspiWalkNode::childAt(long index, WalkNodeRef& child) {
    AtspiBudget::applyCallTimeout();
    GError* error = nullptr;
    Object found =
        AtspiRefs::adopt(atspi_accessible_get_child_at_index(accessible.get(), int(index), &error));
    if (error)
        return AtspiRefs::errorCode(error);
    // With neither an error nor an object, child is left untouched and the answer is still 0, so a
    // caller has to check child as well.
    if (found)
        child = std::make_shared<AtspiWalkNode>(std::move(found));
    return 0;
}

// A state set the application did not give reads as defunct.
WalkStates AtspiWalkNode::states() {
    AtspiBudget::applyCallTimeout();
    const double started = AtspiBudget::now();
    AtspiStateSet* read = atspi_accessible_get_state_set(accessible.get());
    // Kept for held(), which the lines below and later callers use. A failed read clears it, so
    // held() answers false rather than from an older set.
    lastStates = read ? std::shared_ptr<AtspiStateSet>(read, g_object_unref) : nullptr;
    const WalkStates states{.focused = held(ATSPI_STATE_FOCUSED),
                            .showing = held(ATSPI_STATE_SHOWING),
                            .defunct = !read || held(ATSPI_STATE_DEFUNCT),
                            .managesDescendants = held(ATSPI_STATE_MANAGES_DESCENDANTS)};
    // Only the noting of the failure matters here; its code is dropped, since a walk learns of it
    // through defunct.
    if (states.defunct)
        AtspiBudget::silentFailure(started);
    return states;
}

bool AtspiWalkNode::held(AtspiStateType state) const {
    return lastStates && atspi_state_set_contains(lastStates.get(), state);
}

bool AtspiWalkNode::takesText() {
    AtspiBudget::applyCallTimeout();
    // The library hands over a reference even though only its presence is asked for; adopting it
    // lets it go at the end of the statement.
    return AtspiRefs::adoptInterface(atspi_accessible_get_text_iface(accessible.get())) != nullptr;
}

bool AtspiWalkNode::isMenu() {
    AtspiBudget::applyCallTimeout();
    // Qualified because the member of the same name hides the free function.
    return Linux::isMenu(accessible.get());
}

bool isMenu(AtspiAccessible* accessible) {
    switch (atspi_accessible_get_role(accessible, nullptr)) {
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_MENU_BAR:
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_POPUP_MENU:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM:
        return true;
    default:
        return false;
    }
}

Object AtspiWalkNode::objectOf(const WalkNodeRef& node) {
    // The cast is unchecked: it holds for nodes made by this class and for no other kind of
    // WalkNode.
    return node ? static_cast<AtspiWalkNode&>(*node).accessible : nullptr;
}

AtspiChildren childrenOf(const Object& accessible) {
    AtspiWalkNode node(accessible);
    ChildList read = Linux::childrenOf(node, AtspiBudget::deadline());
    // An error is passed on together with the children in the list, so look at both.
    AtspiChildren children{read.error, {}};
    for (const WalkNodeRef& child : read.list)
        children.list.push_back(AtspiWalkNode::objectOf(child));
    return children;
}

Object findBelow(const Object& root,
                 const std::function<bool(AtspiWalkNode&, const WalkStates&)>& accept) {
    AtspiWalkNode node(root);
    return AtspiWalkNode::objectOf(Linux::findBelow(
        node, AtspiBudget::deadline(), [&](const WalkNodeRef& found, const WalkStates& states) {
            return accept(static_cast<AtspiWalkNode&>(*found), states);
        }));
}

Object focusedBelow(const Object& root) {
    AtspiWalkNode node(root);
    return AtspiWalkNode::objectOf(Linux::focusedBelow(node, AtspiBudget::deadline()));
}

} // namespace Platform::Linux
