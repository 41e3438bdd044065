/*
 * Stores each value through assign(), which emits `changed()` even when the new value equals the
 * old one. Observers run inside the setter call, before it returns. Microphone samples take the
 * same path, through pushLevel() and setLevel().
 */
#include "Model/AppState.h"

#include <cmath>

void AppState::setPhase(Phase value) {
    assign(phaseValue, value);
}
void AppState::setLevel(double value) {
    assign(levelValue, value);
}
void AppState::setLatched(bool value) {
    assign(latchedValue, value);
}
void AppState::setLastText(const QString& value) {
    assign(lastTextValue, value);
}
void AppState::setLastApp(const std::optional<QString>& value) {
    assign(lastAppValue, value);
}
void AppState::setErrorMessage(const std::optional<QString>& value) {
    assign(errorMessageValue, value);
}
void AppState::setPausedFor(const std::optional<QString>& value) {
    assign(pausedForValue, value);
}
void AppState::setCelebrating(const std::optional<Milestone>& value) {
    assign(celebratingValue, value);
}
void AppState::setNotice(const std::optional<PillNotice>& value) {
    assign(noticeValue, value);
}
void AppState::setHotkeyListening(bool value) {
    assign(hotkeyListeningValue, value);
}
void AppState::setPasteKeys(const QString& value) {
    assign(pasteKeysValue, value);
}
void AppState::setCopiedReason(CopiedReason value) {
    assign(copiedReasonValue, value);
}

void AppState::pushLevel(float raw) {
    // NaN fails `raw >= 0`, so it counts as silence.
    const double target = raw >= 0 ? std::min(double(raw), 1.0) : 0.0;
    // Each sample closes 70% of the gap when rising and 25% when falling. From 0, two samples of 1
    // give 0.7 and 0.91; a silent one then gives 0.6825.
    const double rate = levelValue < target ? 0.7 : 0.25;
    setLevel(levelValue + rate * (target - levelValue));
}
