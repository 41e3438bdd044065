#pragma once

#include "Model/Milestone.h"
#include "Platform/SettingsStore.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class Preferences;

// The one record of how much the user dictates: the word total, the day streak and the time
// saved, and the rewards they earn. Only counts are stored, never the words. Main thread only.
class Usage : public QObject {
    Q_OBJECT

public:
    explicit Usage(std::shared_ptr<Platform::SettingsStore> defaults, QObject* parent = nullptr);

    // The application's counter over the standard suite, made on first use. In the test build it
    // shows every rung reached and none new; that raise stays in memory until the next record.
    static Usage& shared();

    int words() const { return wordTotal; }
    int streak() const { return dayStreak; }
    int seenWords() const { return seenTotal; }
    const QString& lastDay() const { return lastCountedDay; }
    int minutesSaved() const;

    // Counts and stores one delivered dictation; the highest rung it crossed, if any.
    std::optional<Milestone> record(const QString& text);
    static int wordCount(const QString& text);
    // "yyyy-mm-dd" of `date` in the time zone the system has at the moment of the call.
    static QString dayKey(const QDateTime& date);

    static const std::set<PillColor>& freeSkins();
    static const std::set<PillEffect>& freeEffects();
    static const std::set<FaceStyle>& freeFaces();

    // Look ids ("skin.galaxy", ...) the user keeps whatever the ladder says.
    const QSet<QString>& kept() const;

    bool isUnlocked(PillFinish finish) const;
    bool isUnlocked(PillColor color) const;
    bool isUnlocked(ThinkingStyle thinking) const;
    bool isUnlocked(PillEffect effect) const;
    bool isUnlocked(FaceStyle face) const;

    // The rung that unlocks an option, reached or not.
    std::optional<Milestone> milestone(PillFinish finish) const;
    std::optional<Milestone> milestone(PillColor color) const;
    std::optional<Milestone> milestone(FaceStyle face) const;
    std::optional<Milestone> milestone(ThinkingStyle thinking) const;

    std::optional<Milestone> next() const;
    std::vector<Milestone> unlocked() const;
    bool isNew(const Milestone& milestone) const;
    bool hasNew() const;
    void markSeen();
    bool has(Milestone::Perk perk) const;

    // What the pill really wears for the stored choices: locked parts give way to the free
    // defaults and effects are cut to what the shape and the perks allow. The stored choices
    // stay as they are. Runs the kept-looks migrations first.
    PillLook look(const Preferences& prefs);
    // Keeps the look parts users already wore when the ladder was introduced or changed.
    void keepWhatsInUse(const Preferences& prefs);

signals:
    void changed();

private:
    void touchStreak();
    void reachEveryRung();
    void keepWhatsInUseV2(const Preferences& prefs);
    void storeKept(QSet<QString> looks);
    PillEffects wornEffects(const Preferences& prefs) const;
    template <class Look>
    bool unlockedBy(std::optional<Look> Milestone::*field, Look value, const char* prefix) const;

    std::shared_ptr<Platform::SettingsStore> defaults;
    int wordTotal = 0;
    int dayStreak = 0;
    int seenTotal = 0;
    QString lastCountedDay;
    mutable std::optional<QSet<QString>> keptLooks;
};
