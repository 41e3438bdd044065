#include "Dictation/LastDelivery.h"

#include "Dictation/Paster.h"
#include "Platform/KeyCodes.h"
#include "Platform/Workspace.h"

namespace KeyCode = Platform::KeyCode;

LastDelivery::~LastDelivery() {
    if (tap)
        Platform::keyEvents().removeTap(*tap);
}

bool LastDelivery::listening() {
    if (!tap)
        tap = Platform::keyEvents().createTap(
            Platform::eventMaskBit(Platform::EventType::keyDown),
            [this](const Platform::KeyEvent& event) { heard(event); });
    return tap.has_value();
}

void LastDelivery::landed(const DictationTarget& target, const QString& text) {
    if (!target.windowNumber) {
        forget();
        return;
    }
    const bool following =
        window == target.windowNumber && pid == target.pid && since == Since::nothing;
    tail = InsertionContext::after(following ? tail + text : text).recent;
    pid = target.pid;
    window = target.windowNumber;
    // Without the keys, the user may have typed anything since.
    since = listening() ? Since::nothing : Since::typing;
}

void LastDelivery::forget() {
    window.reset();
    pid.reset();
    tail.clear();
    since = Since::nothing;
}

// Keys typed into another window leave this one's text alone; Esc types nothing into a field,
// and while a dictation listens it is Tavrin's own.
void LastDelivery::heard(const Platform::KeyEvent& event) {
    if (!window || event.sourceUserData == Paster::ownEventTag ||
        event.keyCode == KeyCode::escape || (isOwnKey && isOwnKey(event)) ||
        Platform::workspace().frontmostWindowNumber() != window)
        return;
    since = event.keyCode == KeyCode::returnKey || event.keyCode == KeyCode::keypadEnter
                ? Since::lineBreak
                : Since::typing;
}

InsertionContext LastDelivery::standIn(const DictationTarget& target) const {
    if (!window || target.windowNumber != window || target.pid != pid)
        return {};
    switch (since) {
    case Since::nothing:
        return InsertionContext::after(tail);
    case Since::typing:
        return {std::nullopt, false, {}, true};
    case Since::lineBreak:
        break;
    }
    return {};
}
