/*
 * Reads temperatures and trip points from sysfs and reports the worst state over all zones. The
 * first observer starts a timer that reads them again, and observers are called only when the
 * state differs from the last one seen; removing the last observer stops the timer.
 */
#include "Platform/Linux/SysfsThermal.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace Platform::Linux {

namespace {

std::optional<long long> readNumber(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const long long value = file.readAll().trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QByteArray readWord(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

Thermal::State tripState(const QByteArray& type) {
    if (type == "critical")
        return Thermal::State::critical;
    if (type == "passive" || type == "hot")
        return Thermal::State::serious;
    return Thermal::State::nominal;
}

// The worst trip point a zone's temperature has reached.
Thermal::State zoneState(const QDir& zone) {
    const auto temperature = readNumber(zone.filePath("temp"));
    if (!temperature)
        return Thermal::State::nominal;
    Thermal::State worst = Thermal::State::nominal;
    for (const QString& typeFile : zone.entryList({"trip_point_*_type"}, QDir::Files)) {
        // From trip_point_0_type this keeps trip_point_0_, to which temp is added for the file
        // with the threshold.
        const QString stem = typeFile.chopped(int(std::char_traits<char>::length("type")));
        const auto trip = readNumber(zone.filePath(stem + "temp"));
        // Thresholds of 0 or below are passed over, as any ordinary temperature would reach them.
        // At 96000, a passive trip at 95000 counts and a critical one at 105000 does not.
        if (trip && *trip > 0 && *temperature >= *trip)
            worst = std::max(worst, tripState(readWord(zone.filePath(typeFile))));
    }
    return worst;
}

} // namespace

SysfsThermal::~SysfsThermal() {
    if (timer)
        Runtime::scheduler().cancel(*timer);
}

Thermal::State SysfsThermal::thermalState() {
    const QDir folder(root);
    State worst = State::nominal;
    for (const QString& zone : folder.entryList({"thermal_zone*"}, QDir::Dirs | QDir::System))
        worst = std::max(worst, zoneState(QDir(folder.filePath(zone))));
    return worst;
}

int SysfsThermal::addObserver(Observer observer) {
    if (observers.empty()) {
        // Sets what the first poll compares with, so a state left over from an earlier watch
        // causes no call.
        last = thermalState();
        timer = Runtime::scheduler().after(pollInterval, [this] { poll(); });
    }
    observers[nextId] = std::move(observer);
    return nextId++;
}

void SysfsThermal::removeObserver(int id) {
    observers.erase(id);
    if (observers.empty() && timer) {
        Runtime::scheduler().cancel(*timer);
        timer.reset();
    }
}

void SysfsThermal::poll() {
    // Set again before the observers run, so that one removing the last observer cancels this new
    // timer.
    timer = Runtime::scheduler().after(pollInterval, [this] { poll(); });
    const State now = thermalState();
    if (now == last)
        return;
    last = now;
    // Observers may add or remove observers while being called; the copy keeps the loop valid.
    const auto current = observers;
    for (const auto& [id, observer] : current)
        observer();
}

} // namespace Platform::Linux
