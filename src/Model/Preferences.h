#pragma once

#include "Model/Hotkey.h"
#include "Model/PillStyle.h"
#include "Platform/SettingsStore.h"
#include "Text/AppCategory.h"
#include "Text/TextOptions.h"
#include "Text/VocabEntry.h"
#include "Text/WritingStyle.h"

#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

// The user's settings: a typed, defaulted, migrated view of one settings store. Creation
// reads the suite once; after that the values here are the truth and every assignment writes
// through at once and then emits `changed` with the setting's key (its property name).
// Main thread only.
class Preferences : public QObject {
    Q_OBJECT

public:
    using Styles = std::map<AppCategory, WritingStyle>;
    using AppOverrides = std::map<QString, AppCategory>;
    using Vocabulary = std::vector<VocabEntry>;

    explicit Preferences(std::shared_ptr<Platform::SettingsStore> defaults,
                         QObject* parent = nullptr);

    // The store over the standard suite, made on first use and kept for the process's life.
    static Preferences& shared();

    static const Styles& defaultStyles();
    // The style of a kind the user has given none: the table's, unless that style needs the
    // on-device language model and this system has none, which gives Formal.
    static WritingStyle defaultStyle(AppCategory category);
    static Vocabulary tidy(const Vocabulary& entries);
    struct Seeding {
        Vocabulary vocabulary;
        QSet<QString> seeded;
    };
    static Seeding seedBuiltInWords(Vocabulary entries, QSet<QString> alreadySeeded);

    WritingStyle style(AppCategory category) const;
    TextOptions textOptions(AppCategory category) const;

    const Hotkey& hotkey() const { return values.hotkey; }
    // The talk key when none is stored: Fn where the keyboard's Fn can be heard, else right
    // Control, which every PC keyboard has.
    static Hotkey defaultHotkey();
    const Vocabulary& vocabulary() const { return values.vocabulary; }
    const Styles& styles() const { return values.styles; }
    // The kinds the user has given a style, with those styles; none before the first choice.
    Styles chosenStyles() const { return values.stylesChosen ? values.styles : Styles{}; }
    const AppOverrides& appOverrides() const { return values.appOverrides; }
    bool removeFillers() const { return values.removeFillers; }
    bool voiceCommands() const { return values.voiceCommands; }
    bool restoreClipboard() const { return values.restoreClipboard; }
    const QString& microphoneUID() const { return values.microphoneUID; }
    bool preferBuiltInMic() const { return values.preferBuiltInMic; }
    bool playSounds() const { return values.playSounds; }
    bool showInDock() const { return values.showInDock; }
    bool learnFromScreen() const { return values.learnFromScreen; }
    bool learnFromFixes() const { return values.learnFromFixes; }
    bool duckSpeakers() const { return values.duckSpeakers; }
    bool escToCancel() const { return values.escToCancel; }
    bool hasOnboarded() const { return values.hasOnboarded; }
    const QSet<QString>& seenTips() const { return values.seenTips; }
    bool smartLists() const { return values.smartLists; }
    bool corrections() const { return values.corrections; }
    bool codeCasing() const { return values.codeCasing; }
    bool aiPolish() const { return values.aiPolish; }
    bool hudShowsText() const { return values.hudShowsText; }
    PillSize pillSize() const { return values.pillSize; }
    PillColor pillColor() const { return values.pillColor; }
    PillFinish pillFinish() const { return values.pillFinish; }
    MarshmallowFlavor marshmallow() const { return values.marshmallow; }
    double glassTint() const { return values.glassTint; }
    ThinkingStyle thinkingStyle() const { return values.thinkingStyle; }
    const PillEffects& pillEffects() const { return values.pillEffects; }
    FaceStyle faceStyle() const { return values.faceStyle; }
    bool faceColored() const { return values.faceColored; }
    GlassesStyle glassesStyle() const { return values.glassesStyle; }
    FaceShape faceShape() const { return values.faceShape; }
    MarshmallowBuild tavrinBuild() const { return values.tavrinBuild; }
    const QStringList& customColors() const { return values.customColors; }
    bool colorfulDots() const { return values.colorfulDots; }
    bool pauseForGames() const { return values.pauseForGames; }
    bool pauseWhenHot() const { return values.pauseWhenHot; }
    const QStringList& pauseApps() const { return values.pauseApps; }

    void setHotkey(const Hotkey& hotkey);
    void setVocabulary(const Vocabulary& vocabulary);
    void setStyles(const Styles& styles);
    void setAppOverrides(const AppOverrides& overrides);
    void setRemoveFillers(bool on);
    void setVoiceCommands(bool on);
    void setRestoreClipboard(bool on);
    void setMicrophoneUID(const QString& uid);
    void setPreferBuiltInMic(bool on);
    void setPlaySounds(bool on);
    void setShowInDock(bool on);
    void setLearnFromScreen(bool on);
    void setLearnFromFixes(bool on);
    void setDuckSpeakers(bool on);
    void setEscToCancel(bool on);
    void setHasOnboarded(bool on);
    void setSeenTips(const QSet<QString>& tips);
    void setSmartLists(bool on);
    void setCorrections(bool on);
    void setCodeCasing(bool on);
    void setAiPolish(bool on);
    void setHudShowsText(bool on);
    void setPillSize(PillSize size);
    void setPillColor(PillColor color);
    // A finish the current shape does not allow becomes the allowed one.
    void setPillFinish(PillFinish finish);
    void setMarshmallow(MarshmallowFlavor flavor);
    void setGlassTint(double tint);
    void setThinkingStyle(ThinkingStyle style);
    void setPillEffects(const PillEffects& effects);
    void setFaceStyle(FaceStyle style);
    void setFaceColored(bool on);
    void setGlassesStyle(GlassesStyle style);
    // Also moves the finish off marshmallow when the new shape does not allow it.
    void setFaceShape(FaceShape shape);
    void setTavrinBuild(MarshmallowBuild build);
    void setCustomColors(const QStringList& colors);
    void setColorfulDots(bool on);
    void setPauseForGames(bool on);
    void setPauseWhenHot(bool on);
    void setPauseApps(const QStringList& bundleIDs);

signals:
    // After an assignment, whether or not it changed the value.
    void changed(const QString& key);

private:
    struct Values {
        Hotkey hotkey;
        Vocabulary vocabulary;
        Styles styles;
        // `styles` was stored or set, rather than the table taken while nothing was stored.
        bool stylesChosen = false;
        AppOverrides appOverrides;
        bool removeFillers = true;
        bool voiceCommands = true;
        bool restoreClipboard = true;
        QString microphoneUID;
        bool preferBuiltInMic = true;
        bool playSounds = true;
        bool showInDock = true;
        bool learnFromScreen = true;
        bool learnFromFixes = true;
        bool duckSpeakers = true;
        bool escToCancel = true;
        bool hasOnboarded = false;
        QSet<QString> seenTips;
        bool smartLists = true;
        bool corrections = true;
        bool codeCasing = true;
        bool aiPolish = true;
        bool hudShowsText = false;
        PillSize pillSize = PillSize::medium;
        PillColor pillColor = PillColor::glass;
        PillFinish pillFinish = PillFinish::glass;
        MarshmallowFlavor marshmallow = MarshmallowFlavor::white;
        double glassTint = 0.35;
        ThinkingStyle thinkingStyle = ThinkingStyle::web;
        PillEffects pillEffects;
        FaceStyle faceStyle = FaceStyle::classic;
        bool faceColored = false;
        GlassesStyle glassesStyle = GlassesStyle::visor;
        FaceShape faceShape = FaceShape::tavrin;
        MarshmallowBuild tavrinBuild = MarshmallowBuild::smooth;
        QStringList customColors;
        bool colorfulDots = true;
        bool pauseForGames = true;
        bool pauseWhenHot = true;
        QStringList pauseApps;
    };

    void storeStructuredValuesPlainly();
    void loadHotkey();
    void loadVocabulary();
    void loadSimpleValues();
    void loadShowInDock();
    void loadLook();
    void loadCustomColors();

    void assignSwitch(bool& field, bool on, const QString& key);
    void writeRaw(const QString& key, std::string_view raw);
    void writeVocabulary();

    std::shared_ptr<Platform::SettingsStore> defaults;
    Values values;
    // Stored vocabulary entries this version cannot read; written back with the list so that
    // no assignment destroys them.
    QJsonArray unreadableEntries;
    // A stored vocabulary that is no list at all, moved aside before the list is first written.
    QVariant unreadableVocabulary;
};
