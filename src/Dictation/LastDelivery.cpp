#include "Dictation/LastDelivery.h"

#include "Dictation/Paster.h"
#include "Platform/Accessibility.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyboardLayout.h"
#include "Platform/Workspace.h"

#include <utility>

namespace KeyCode = Platform::KeyCode;

LastDelivery::LastDelivery(Services services) : services(services) {
    listening();
}

LastDelivery::~LastDelivery() {
    if (tap)
        services.keys.removeTap(*tap);
}

// The keys are heard as soon as the system lets them be, so that what the user types into a
// window before Tavrin's first text there counts too.
bool LastDelivery::listening() {
    auto& keys = services.keys;
    if (!tap && (services.accessibility.isProcessTrusted() || keys.preflightListenEventAccess()))
        tap = keys.createTap(Platform::eventMaskBit(Platform::EventType::keyDown),
                             [this](const Platform::KeyEvent& event) { heard(event); });
    return tap.has_value();
}

std::uint64_t LastDelivery::pasting(const DictationTarget& target) {
    paste.reset();
    if (!target.windowNumber)
        return 0;
    const Field* field = fieldOf(target);
    paste = Paste{++pastes, *target.windowNumber, field ? std::optional(*field) : std::nullopt};
    return paste->mark;
}

void LastDelivery::landed(const DictationTarget& target, const QString& text,
                          std::optional<std::uint64_t> mark) {
    if (!target.windowNumber) {
        forget();
        return;
    }
    const bool keysHeard = listening();
    std::optional<Paste> sent;
    if (mark && paste && paste->mark == *mark && paste->window == *target.windowNumber)
        sent = std::exchange(paste, std::nullopt);
    const Field* field = !sent ? fieldOf(target) : sent->field ? &*sent->field : nullptr;
    const bool following = field && (field->before || !field->typed.isEmpty());
    const QString written =
        following ? field->before.value_or(QString()) + field->typed + text : text;
    if (front && front->window == *target.windowNumber)
        front.reset();
    delivered = Field{*target.windowNumber, target.pid};
    // Without the keys, the user may have typed anything since.
    if (keysHeard)
        delivered->before = InsertionContext::after(written).recent;
    else
        delivered->movedFromText = true;
    // The user may have gone on typing before the paste was known to have landed.
    if (sent && sent->overflowed)
        moved(*delivered);
    else if (sent)
        for (const Platform::KeyEvent& event : sent->since)
            typed(*delivered, event);
}

void LastDelivery::forget() {
    delivered.reset();
    front.reset();
    paste.reset();
}

// Keys typed into a window count for it; Esc types nothing into a field, and while a dictation
// listens it is Tavrin's own.
void LastDelivery::heard(const Platform::KeyEvent& event) {
    if (event.sourceUserData == Paster::ownEventTag || event.keyCode == KeyCode::escape ||
        (isOwnKey && isOwnKey(event)))
        return;
    const auto window = services.workspace.frontmostWindowNumber();
    if (!window)
        return;
    if (!(delivered && delivered->window == *window) && !(front && front->window == *window))
        front = Field{*window};
    typed(delivered && delivered->window == *window ? *delivered : *front, event);
    if (paste && paste->window == *window) {
        // A context's worth of keys and more.
        constexpr std::size_t kept = 400;
        if (paste->since.size() < kept)
            paste->since.push_back(event);
        else
            paste->overflowed = true;
    }
}

void LastDelivery::typed(Field& field, const Platform::KeyEvent& event) const {
    if (event.keyCode == KeyCode::returnKey || event.keyCode == KeyCode::keypadEnter) {
        field.before = QString();
        field.typed.clear();
    } else {
        typedCharacters(field, event);
    }
}

void LastDelivery::moved(Field& field) {
    if (field.before || !field.typed.isEmpty())
        field.movedFromText = true;
    field.before.reset();
    field.typed.clear();
}

// A key that types its character with Shift at most, or Backspace, keeps what stands before the
// caret known; any other key (an arrow, a shortcut, a dead key) may have moved the caret or
// changed the text in a way the keys do not tell, and only what is typed after it is known.
void LastDelivery::typedCharacters(Field& field, const Platform::KeyEvent& event) const {
    using namespace Platform::EventFlag;
    if (event.flags & (control | option | command | secondaryFn))
        return moved(field);
    if (event.keyCode == KeyCode::deleteBack) {
        QString* end = !field.typed.isEmpty() ? &field.typed
                       : field.before         ? &*field.before
                                              : nullptr;
        // Past a line's start it joins the line before, whose text the keys do not tell.
        if (end && end->isEmpty())
            moved(field);
        else if (end)
            end->chop(end->size() > 1 && end->back().isLowSurrogate() ? 2 : 1);
        return;
    }
    const bool shifted = event.flags & shift;
    const QString shown = event.keyCode == KeyCode::space
                              ? QStringLiteral(" ")
                              : services.layout.displayCharacters(event.keyCode);
    if (shown.size() != 1 || !shown[0].isPrint() || (shifted && !shown[0].isLetter()))
        return moved(field);
    field.typed += shifted ? shown.toUpper() : shown;
}

// A window's number is its own for as long as it lasts; its process is checked where both are
// known, as a window that names no process is known by its client's only while it is shown.
const LastDelivery::Field* LastDelivery::fieldOf(const DictationTarget& target) const {
    if (!target.windowNumber)
        return nullptr;
    const bool sameProcess =
        !delivered || !delivered->pid || !target.pid || delivered->pid == target.pid;
    if (delivered && delivered->window == *target.windowNumber && sameProcess)
        return &*delivered;
    if (front && front->window == *target.windowNumber)
        return &*front;
    return nullptr;
}

InsertionContext LastDelivery::standIn(const DictationTarget& target) const {
    const Field* field = fieldOf(target);
    if (!field)
        return {};
    if (field->before)
        return InsertionContext::after(*field->before + field->typed);
    // Blanks typed after text the keys do not tell leave its case to the style.
    if (!field->typed.trimmed().isEmpty())
        return InsertionContext::after(field->typed);
    if (field->typed.isEmpty() && field->movedFromText)
        return {std::nullopt, false, {}, true};
    return {};
}

LastDelivery::Field* LastDelivery::fieldOf(const DictationTarget& target) {
    return const_cast<Field*>(std::as_const(*this).fieldOf(target));
}

namespace {

// Whether the read ends with the last of what the keys typed.
bool shows(const InsertionContext& read, const QString& typed) {
    return read.recent.endsWith(InsertionContext::after(typed).recent);
}

} // namespace

InsertionContext LastDelivery::fitted(const DictationTarget& target,
                                      const InsertionContext& read) const {
    if (!read.known)
        return standIn(target);
    const Field* field = fieldOf(target);
    if (!field || field->typed.isEmpty())
        return read;
    return shows(read, field->typed) ? read : standIn(target);
}

// Text known to stand before the typed keys (Tavrin's own) is what a read that misses them
// contradicts: one of another object, or made before they reached the field.
bool LastDelivery::missesTyped(const DictationTarget& target, const InsertionContext& read) const {
    const Field* field = fieldOf(target);
    return read.known && field && !field->typed.isEmpty() &&
           !(field->before && !field->before->isEmpty()) && !shows(read, field->typed);
}

InsertionContext LastDelivery::readAgain(const DictationTarget& target,
                                         const InsertionContext& read) {
    if (!missesTyped(target, read))
        return fitted(target, read);
    fieldOf(target)->typed.clear();
    return read;
}
