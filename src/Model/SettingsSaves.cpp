#include "Model/SettingsSaves.h"

#include "Platform/Log.h"

#include <algorithm>
#include <utility>

SettingsSaves::SettingsSaves(std::shared_ptr<Platform::SettingsStore> watched, QObject* parent)
    : QObject(parent), store(std::move(watched)) {
    // A write may fail on any thread: what it says is looked at on this one.
    store->watchSaving([weak = std::weak_ptr<bool>(alive), this] {
        Runtime::scheduler().post([weak, this] {
            if (weak.lock())
                look();
        });
    });
    look();
}

SettingsSaves::~SettingsSaves() {
    store->watchSaving({});
    stopRetrying();
}

SettingsSaves& SettingsSaves::shared() {
    static auto* saves = new SettingsSaves(Platform::standardDefaults());
    return *saves;
}

QString SettingsSaves::problemFor(const QString& reason) {
    QString words = reason.trimmed();
    // "No space left on device" reads on inside the sentence; a name in capitals stays.
    if (words.size() > 1 && words[0].isUpper() && words[1].isLower())
        words[0] = words[0].toLower();
    return "Your settings couldn't be saved (" + words +
           "). They stay in effect while Tavrin runs, and it saves them as soon as it can.";
}

void SettingsSaves::saveBeforeQuit() {
    if (!store->unsaved())
        return;
    stopRetrying();
    if (store->saveAgain())
        return;
    Log::info("settings: still couldn't be saved at quit (" + store->unsaved().value_or(QString()) +
              "); the changes made since the last save are lost");
}

void SettingsSaves::look() {
    const auto reason = store->unsaved();
    const QString now = reason ? problemFor(*reason) : QString();
    if (!reason) {
        stopRetrying();
        wait = firstRetrySeconds;
    } else if (!retryTimer) {
        retryTimer = Runtime::scheduler().after(wait, [this] { retry(); });
    }
    if (now == shown)
        return;
    shown = now;
    emit changed();
}

void SettingsSaves::retry() {
    retryTimer.reset();
    store->saveAgain();
    // A disk that stays full is tried less and less often, never less than once a minute.
    wait = std::min(wait * 2, longestRetrySeconds);
    look();
}

void SettingsSaves::stopRetrying() {
    if (retryTimer)
        Runtime::scheduler().cancel(*std::exchange(retryTimer, std::nullopt));
}
