#include "Dictation/LastDelivery.h"

#include "Dictation/Paster.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyboardLayout.h"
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
        window == target.windowNumber && pid == target.pid && since == Since::characters;
    tail = InsertionContext::after(following ? tail + typed + text : text).recent;
    typed.clear();
    pid = target.pid;
    window = target.windowNumber;
    // Without the keys, the user may have typed anything since.
    since = listening() ? Since::characters : Since::typing;
}

void LastDelivery::forget() {
    window.reset();
    pid.reset();
    tail.clear();
    typed.clear();
    since = Since::characters;
}

// Keys typed into another window leave this one's text alone; Esc types nothing into a field,
// and while a dictation listens it is Tavrin's own.
void LastDelivery::heard(const Platform::KeyEvent& event) {
    if (!window || event.sourceUserData == Paster::ownEventTag ||
        event.keyCode == KeyCode::escape || (isOwnKey && isOwnKey(event)) ||
        Platform::workspace().frontmostWindowNumber() != window)
        return;
    if (event.keyCode == KeyCode::returnKey || event.keyCode == KeyCode::keypadEnter)
        since = Since::lineBreak;
    else if (since == Since::characters)
        typedCharacters(event);
    else
        since = Since::typing;
}

// A key that types its character with Shift at most, or Backspace, keeps what stands before the
// caret known; any other key (an arrow, a shortcut, a dead key) may have moved the caret or
// changed the text in a way the keys do not tell.
void LastDelivery::typedCharacters(const Platform::KeyEvent& event) {
    using namespace Platform::EventFlag;
    const bool shifted = event.flags & shift;
    if (event.flags & (control | option | command | secondaryFn)) {
        since = Since::typing;
        return;
    }
    if (event.keyCode == KeyCode::deleteBack) {
        QString& end = typed.isEmpty() ? tail : typed;
        if (end.isEmpty())
            since = Since::typing;
        else
            end.chop(end.size() > 1 && end.back().isLowSurrogate() ? 2 : 1);
        return;
    }
    const QString shown = event.keyCode == KeyCode::space
                              ? QStringLiteral(" ")
                              : Platform::keyboardLayout().displayCharacters(event.keyCode);
    if (shown.size() != 1 || !shown[0].isPrint() || (shifted && !shown[0].isLetter())) {
        since = Since::typing;
        return;
    }
    typed += shifted ? shown.toUpper() : shown;
}

InsertionContext LastDelivery::standIn(const DictationTarget& target) const {
    if (!window || target.windowNumber != window || target.pid != pid)
        return {};
    switch (since) {
    case Since::characters:
        return InsertionContext::after(tail + typed);
    case Since::typing:
        return {std::nullopt, false, {}, true};
    case Since::lineBreak:
        break;
    }
    return {};
}

InsertionContext LastDelivery::fitted(const DictationTarget& target,
                                      const InsertionContext& read) const {
    if (!read.known)
        return standIn(target);
    const bool ours = window && target.windowNumber == window && target.pid == pid;
    if (!ours || since != Since::characters || typed.isEmpty())
        return read;
    const QString typedLast = InsertionContext::after(typed).recent;
    return read.recent.endsWith(typedLast) ? read : standIn(target);
}
