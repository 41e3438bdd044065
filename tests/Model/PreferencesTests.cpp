/*
 * Checks how Preferences loads, migrates, stores and announces settings, first over an in-memory
 * store and then over JSON files on disk. Most cases put values into a store, construct a
 * Preferences over it, and then look at three things: what the getters return, which keys
 * construction wrote, and which lines reached the log. Construction is where migration happens, so
 * stored values have to be in place before it, and a further Preferences over the same store
 * stands for a later launch. The static tidy and seedBuiltInWords functions are tested directly on
 * word lists. The custom palette and the toasted switch are globals that outlive a Preferences, so
 * the first fixture resets them after its tests.
 */
#include "FileModes.h"
#include "Install.h"
#include "LogLines.h"
#include "Model/Notifications.h"
#include "Model/Preferences.h"
#include "Platform/Application.h"
#include "Platform/KeyCodes.h"
#include "Platform/Linux/JsonSettingsStore.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimKeyEvents.h"
#include "QtPrinters.h"
#include "Runtime/Paths.h"
#include "Runtime/PrivateFiles.h"
#include "VocabWords.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/mount.h>

namespace {

namespace KeyCode = Platform::KeyCode;

using Platform::Sim::MemorySettingsStore;

// A structured setting as earlier versions stored it: its JSON text as data.
QByteArray json(const char* text) {
    // The QByteArray type is what marks the earlier form. The same kind of text held in a QString
    // is not decoded, as the end of JsonThatFailsToDecodeCountsAsAbsent shows.
    return QByteArray(text);
}

// A structured setting as it is stored now: the plain JSON value.
QVariant plain(const char* text) {
    // Text that does not parse gives an invalid QVariant without any complaint here, so a literal
    // passed in has to be a well-formed JSON object or array.
    return QJsonDocument::fromJson(text).toVariant();
}

// Goes through the hotkey's own JSON, so a test can both store a key in the present form and
// compare the store with it. A value stored this way needs no migration at creation.
QVariant plainHotkey(const Hotkey& hotkey) {
    return QJsonDocument::fromJson(hotkey.toJson()).toVariant();
}

QVariant vocabularyData(const QJsonArray& entries) {
    return entries.toVariantList();
}

// Turns the stored list back into JSON so that entries can be compared whole or by field. A value
// that cannot become a list gives an empty array, which a size check then reports.
QJsonArray storedArray(const Platform::SettingsStore& suite, const QString& key) {
    return QJsonArray::fromVariantList(suite.object(key).toList());
}

class PreferencesTest : public ::testing::Test {
protected:
    // Creating a Preferences fills PillPalette::custom from the custom colours, and some cases
    // switch toastedShips on. Neither belongs to the suite, so without this reset they would carry
    // over into the next test.
    void TearDown() override {
        PillPalette::custom.clear();
        MarshmallowFlavors::toastedShips = false;
    }

    // A suite that an earlier launch has already set up, so creation writes only the seeded
    // words and whatever a case's stored values make it migrate.
    void storeSettledLaunch() {
        suite->set("hasOnboarded", true);
        // With tavrin listed as seeded, creation leaves the empty vocabulary empty. The
        // seededWords key itself is still written again at creation, which is why the tests either
        // expect it or strip it from the written keys.
        suite->set("seededWords", QStringList{"tavrin"});
        suite->set("vocabulary", vocabularyData({}));
    }

    // Uses whatever store suite points to at the moment. Calling it twice without replacing the
    // suite gives a first and a second launch, since the store outlives the returned object.
    std::unique_ptr<Preferences> create() { return std::make_unique<Preferences>(suite); }

    // The store keeps a running log of written keys, and the part added while work runs is the
    // result, in the order of writing. A key written before is logged again when rewritten, so
    // seededWords shows up for a second launch too. No write gives an empty list.
    QStringList writesDuring(const std::function<void()>& work) {
        const auto before = suite->writtenKeys().size();
        work();
        return suite->writtenKeys().mid(before);
    }

    // A test may replace this with a new store halfway through to start from nothing, as the
    // migration table does for each of its cases.
    std::shared_ptr<MemorySettingsStore> suite = std::make_shared<MemorySettingsStore>();
};

using Vocabulary = Preferences::Vocabulary;
using Categories = std::vector<AppCategory>;

// The order counts: an entry that lacks some of these forms gets the missing ones appended in this
// order.
const QString builtInForms = "tav rin, tav reen, tavin, tavran, tavren, tovrin";

QStringList writtenForms(const Vocabulary& entries) {
    QStringList forms;
    for (const auto& e : entries)
        forms << e.written;
    return forms;
}

} // namespace

// The suite is empty, so the values read here are the defaults of a fresh install. The second half
// checks that creation stores six keys and leaves the other defaults unwritten.
TEST_F(PreferencesTest, FirstLaunchTakesEveryDefault) {
    std::unique_ptr<Preferences> prefs;
    const auto written = writesDuring([&] { prefs = create(); });

    // Fn is the default unless the installed key events list it among their unseen keys, which the
    // next test arranges.
    EXPECT_EQ(prefs->hotkey(), (Hotkey{Hotkey::Kind::modifier, KeyCode::fn, 0}));
    ASSERT_EQ(prefs->vocabulary().size(), 1u);
    EXPECT_EQ(prefs->vocabulary()[0].written, "Tavrin");
    EXPECT_EQ(prefs->vocabulary()[0].spokenForms().size(), 6);
    EXPECT_EQ(prefs->styles(), Preferences::defaultStyles());
    EXPECT_TRUE(prefs->appOverrides().empty());
    // Of these switches, showInDock is the one whose default depends on the launch: an empty suite
    // turns it on and writes it down, while a settled suite without a stored choice reads it as
    // off.
    for (bool on :
         {prefs->removeFillers(), prefs->voiceCommands(), prefs->restoreClipboard(),
          prefs->preferBuiltInMic(), prefs->playSounds(), prefs->showInDock(),
          prefs->learnFromScreen(), prefs->learnFromFixes(), prefs->duckSpeakers(),
          prefs->escToCancel(), prefs->smartLists(), prefs->corrections(), prefs->codeCasing(),
          prefs->aiPolish(), prefs->colorfulDots(), prefs->pauseForGames(), prefs->pauseWhenHot()})
        EXPECT_TRUE(on);
    EXPECT_FALSE(prefs->hasOnboarded());
    EXPECT_FALSE(prefs->hudShowsText());
    EXPECT_FALSE(prefs->faceColored());
    EXPECT_EQ(prefs->microphoneUID(), "");
    EXPECT_TRUE(prefs->seenTips().isEmpty());
    EXPECT_EQ(prefs->pillSize(), PillSize::medium);
    EXPECT_EQ(prefs->pillColor(), PillColor::glass);
    EXPECT_EQ(prefs->pillFinish(), PillFinish::glass);
    EXPECT_EQ(prefs->marshmallow(), MarshmallowFlavor::white);
    EXPECT_DOUBLE_EQ(prefs->glassTint(), 0.35);
    EXPECT_EQ(prefs->thinkingStyle(), ThinkingStyle::web);
    EXPECT_EQ(prefs->pillEffects(), PillEffects{PillEffect::face});
    EXPECT_EQ(prefs->faceStyle(), FaceStyle::classic);
    EXPECT_EQ(prefs->glassesStyle(), GlassesStyle::visor);
    EXPECT_EQ(prefs->faceShape(), FaceShape::tavrin);
    EXPECT_EQ(prefs->tavrinBuild(), MarshmallowBuild::smooth);
    EXPECT_EQ(prefs->customColors(), (QStringList{"#FF4F8B", "#7B5CFF", "#29C7FF"}));
    // The three default colours are parsed into the shared palette at creation, although
    // customColors itself is not written.
    EXPECT_EQ(PillPalette::custom.size(), 3u);
    EXPECT_TRUE(prefs->pauseApps().isEmpty());

    // Sorted, so that the check covers which keys were written and not in which order creation
    // wrote them.
    QStringList keys = written;
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"pillEffects", "pillFinish", "seededWords", "showInDock",
                                 "thinkingStyle", "vocabulary"}));
    EXPECT_EQ(suite->stringList("seededWords"), QStringList{"tavrin"});
    EXPECT_EQ(suite->object("showInDock"), QVariant(true));
    EXPECT_EQ(suite->string("pillFinish"), "glass");
    EXPECT_EQ(suite->string("thinkingStyle"), "web");
    EXPECT_EQ(suite->stringList("pillEffects"), QStringList{"face"});
    EXPECT_EQ(storedArray(*suite, "vocabulary").at(0)["written"].toString(), "Tavrin");
}

// X never delivers Fn, so a newcomer there starts with a key the keyboard has; the choice stays
// unwritten so that it follows the keyboard, and a stored key always wins.
TEST_F(PreferencesTest, TalkKeyDefaultIsRightControlWhereFnCannotBeHeard) {
    auto* keys = install<Platform::Sim::SimKeyEvents>(Platform::setKeyEvents);
    // Creation looks at this list when no key is stored, so changing it through the pointer alters
    // the default that the next create() picks.
    keys->unseenKeys = {KeyCode::fn};
    const auto written = writesDuring([&] {
        EXPECT_EQ(create()->hotkey(), (Hotkey{Hotkey::Kind::modifier, KeyCode::rightControl, 0}));
    });
    EXPECT_FALSE(written.contains("hotkey"));
    EXPECT_FALSE(suite->has("hotkey"));

    // Hotkey{} is Fn held alone, the very key listed as unseen at this point. It is still
    // returned, because a stored key is not checked against what the keyboard can deliver.
    suite->set("hotkey", Hotkey{}.toJson());
    EXPECT_EQ(create()->hotkey(), Hotkey{});
    keys->unseenKeys.clear();
    // With the stored key gone and the unseen list empty, the default is Fn again: it is worked
    // out at each creation and not remembered from the launch that chose right Ctrl.
    suite->remove("hotkey");
    EXPECT_EQ(create()->hotkey(), Hotkey{});
    // Takes the simulated key events out again, so that the default key in later tests does not
    // depend on them.
    Platform::setKeyEvents(nullptr);
}

TEST_F(PreferencesTest, SecondLaunchWritesOnlyTheSeededWordsAndWearsTheSameFreeLook) {
    // The returned object is dropped at once; what matters is what it left in the suite, which the
    // next creation reads.
    create();
    std::unique_ptr<Preferences> again;
    const auto written = writesDuring([&] { again = create(); });
    EXPECT_EQ(written, QStringList{"seededWords"});
    EXPECT_EQ(suite->stringList("seededWords"), QStringList{"tavrin"});
    EXPECT_EQ(again->vocabulary().size(), 1u);
    // The first launch wrote some look keys, so this one is no longer a fresh install; it must
    // still wear the fresh install's look, not the older defaults.
    EXPECT_EQ(again->thinkingStyle(), ThinkingStyle::web);
    EXPECT_EQ(again->pillEffects(), PillEffects{PillEffect::face});
    EXPECT_EQ(again->pillFinish(), PillFinish::glass);
    EXPECT_EQ(again->pillColor(), PillColor::glass);
}

// Each case lays a few stored values over a settled launch, creates a Preferences, and checks both
// what it reads and what it wrote. A value that merely falls back to a default must not be
// rewritten; one that is migrated must be.
TEST_F(PreferencesTest, CreationMigratesStoredValuesAndWritesBackOnlyWhatItChanged) {
    struct Case {
        const char* name;
        QVariantMap stored;
        std::function<void(const Preferences&)> check;
        // The exact set of keys creation may write besides seededWords, with their new values. An
        // empty map means that the stored values stay as they are, even where the getter returns
        // something else.
        QVariantMap writtenBack;
    };
    // A stored pillColor, pillFinish or faceShape makes the install count as an older one, and the
    // look defaults are then not written. A thinkingStyle, pillEffects or glassesStyle alone does
    // not: those cases get the missing ones of pillFinish, thinkingStyle and pillEffects written.
    // Many rows include pillColor glass for this reason, to keep their writtenBack empty.
    const std::vector<Case> cases{
        {"retired colour",
         {{"pillColor", "rainbow"}},
         [](const auto& p) {
             EXPECT_EQ(p.pillColor(), PillColor::blush);
             EXPECT_EQ(p.pillFinish(), PillFinish::solid);
         },
         {{"pillColor", "blush"}}},
        {"custom colour is retired to glass",
         {{"pillColor", "custom"}},
         [](const auto& p) { EXPECT_EQ(p.pillColor(), PillColor::glass); },
         {{"pillColor", "glass"}}},
        {"offered colour",
         {{"pillColor", "glass"}},
         [](const auto& p) {
             // When an older install has no stored finish, the finish follows the colour: glass
             // gives the glass finish, while mint, and rainbow once it has become blush, give
             // solid.
             EXPECT_EQ(p.pillColor(), PillColor::glass);
             EXPECT_EQ(p.pillFinish(), PillFinish::glass);
         },
         {}},
        {"unknown colour reads as glass",
         {{"pillColor", "chartreuse"}},
         [](const auto& p) { EXPECT_EQ(p.pillColor(), PillColor::glass); },
         {}},
        {"colour without finish of an older install is solid",
         {{"pillColor", "mint"}},
         [](const auto& p) { EXPECT_EQ(p.pillFinish(), PillFinish::solid); },
         {}},
        {"marshmallow on a capsule",
         {{"pillFinish", "marshmallow"}, {"faceShape", "pill"}},
         [](const auto& p) {
             // The marshmallow finish does not go with the pill shape, so it is replaced and the
             // replacement stored. The next case stores no shape, gets the default tavrin shape,
             // and keeps its finish.
             EXPECT_EQ(p.pillFinish(), PillFinish::glass);
             EXPECT_EQ(p.faceShape(), FaceShape::pill);
         },
         {{"pillFinish", "glass"}}},
        {"marshmallow on the tavrin shape",
         {{"pillFinish", "marshmallow"}},
         [](const auto& p) { EXPECT_EQ(p.pillFinish(), PillFinish::marshmallow); },
         {}},
        {"older install thinks in ribbons",
         {{"pillFinish", "solid"}},
         [](const auto& p) { EXPECT_EQ(p.thinkingStyle(), ThinkingStyle::ribbon); },
         {}},
        {"stored thinking style",
         {{"thinkingStyle", "orbits"}},
         [](const auto& p) { EXPECT_EQ(p.thinkingStyle(), ThinkingStyle::orbits); },
         {{"pillFinish", "glass"}, {"pillEffects", QStringList{"face"}}}},
        {"fresh install keeps stored effects",
         {{"pillEffects", QStringList{"comet"}}},
         [](const auto& p) { EXPECT_EQ(p.pillEffects(), PillEffects{PillEffect::comet}); },
         {{"pillFinish", "glass"}, {"thinkingStyle", "web"}}},
        {"unknown effects are dropped one by one",
         {{"faceShape", "circle"}, {"pillEffects", QStringList{"face", "sparkles", "comet"}}},
         [](const auto& p) {
             // The unknown name costs only itself: face and comet on either side of it are kept.
             // The stored list still holds sparkles, as nothing is written back.
             EXPECT_EQ(p.pillEffects(), (PillEffects{PillEffect::face, PillEffect::comet}));
         },
         {}},
        {"former glasses name",
         {{"glassesStyle", "wayfarer"}},
         [](const auto& p) { EXPECT_EQ(p.glassesStyle(), GlassesStyle::retro); },
         {{"pillFinish", "glass"}, {"thinkingStyle", "web"}, {"pillEffects", QStringList{"face"}}}},
        {"flavours that are not cooking read as white",
         {{"pillColor", "glass"}, {"marshmallow", "toasted"}},
         [](const auto& p) { EXPECT_EQ(p.marshmallow(), MarshmallowFlavor::white); },
         {}},
        {"showInDock after set-up without a stored choice",
         {{"pillColor", "glass"}},
         [](const auto& p) { EXPECT_FALSE(p.showInDock()); },
         {}},
        {"switches of the wrong kind read as on",
         {{"pillColor", "glass"},
          {"playSounds", "NO"},
          {"duckSpeakers", 0},
          {"removeFillers", false},
          {"hudShowsText", "YES"}},
         [](const auto& p) {
             // A value that is no boolean reads as on and not as the default. The text NO and the
             // number 0 both leave their switches on, and hudShowsText, which is off by default,
             // is turned on by the text YES. The real false stored for removeFillers is honoured.
             EXPECT_TRUE(p.playSounds());
             EXPECT_TRUE(p.duckSpeakers());
             EXPECT_FALSE(p.removeFillers());
             EXPECT_TRUE(p.hudShowsText());
         },
         {}},
        {"numbers, strings and raw values",
         {{"pillColor", "glass"},
          {"glassTint", 0.8},
          {"microphoneUID", "usb-1"},
          {"pillSize", "huge"},
          {"faceStyle", "robot"},
          {"tavrinBuild", "chunky"},
          {"seenTips", QStringList{"b", "a"}}},
         [](const auto& p) {
             // The known raw value robot is taken, while huge and chunky match no value and fall
             // back to medium and smooth. The tips are stored as a list but read as a set, so
             // their order is lost.
             EXPECT_DOUBLE_EQ(p.glassTint(), 0.8);
             EXPECT_EQ(p.microphoneUID(), "usb-1");
             EXPECT_EQ(p.pillSize(), PillSize::medium);
             EXPECT_EQ(p.faceStyle(), FaceStyle::robot);
             EXPECT_EQ(p.tavrinBuild(), MarshmallowBuild::smooth);
             EXPECT_EQ(p.seenTips(), (QSet<QString>{"a", "b"}));
         },
         {}},
        {"a tint that is no number",
         {{"pillColor", "glass"}, {"glassTint", "0.8"}},
         [](const auto& p) { EXPECT_DOUBLE_EQ(p.glassTint(), 0.35); },
         {}},
        {"custom colours stay as stored",
         {{"pillColor", "glass"}, {"customColors", QStringList{"#000000", "no colour"}}},
         [](const auto& p) {
             // The setting returns the strings untouched, while the palette takes those that parse
             // as colours: #000000 becomes RGB 0, 0, 0 and the other string is skipped. The list
             // and the palette can therefore differ in length.
             EXPECT_EQ(p.customColors(), (QStringList{"#000000", "no colour"}));
             EXPECT_EQ(PillPalette::custom, (std::vector{RGB{0, 0, 0}}));
         },
         {}}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store per case, because creation writes keys that would change how the next case
        // is judged, such as pillFinish making it an older install.
        suite = std::make_shared<MemorySettingsStore>();
        storeSettledLaunch();
        // Set after the settled keys, so a case could also override one of those.
        for (auto value = c.stored.begin(); value != c.stored.end(); ++value)
            suite->set(value.key(), value.value());
        std::unique_ptr<Preferences> prefs;
        QStringList written = writesDuring([&] { prefs = create(); });
        // This key is written at each creation and says nothing about the migration under test.
        written.removeAll("seededWords");
        written.sort();
        // QVariantMap keeps its keys in ascending order, so sorting the written keys is enough to
        // compare the two lists.
        EXPECT_EQ(written, c.writtenBack.keys());
        // Both sides are compared as string lists, so that one check serves text and lists alike:
        // the text glass becomes a list of one, and the effects list stays as it is.
        for (auto value = c.writtenBack.begin(); value != c.writtenBack.end(); ++value)
            EXPECT_EQ(suite->object(value.key()).toStringList(), value.value().toStringList())
                << value.key().toStdString();
        c.check(*prefs);
    }
}

TEST_F(PreferencesTest, ToastedFlavourLoadsOnlyWhileItShips) {
    storeSettledLaunch();
    suite->set("marshmallow", "toasted");
    // The switch is read while the stored flavour is loaded, so it has to be set before create().
    // TearDown turns it off again.
    MarshmallowFlavors::toastedShips = true;
    EXPECT_EQ(create()->marshmallow(), MarshmallowFlavor::toasted);
    // Shipping the toasted flavour does not let other names through: mint still reads as white.
    suite->set("marshmallow", "mint");
    EXPECT_EQ(create()->marshmallow(), MarshmallowFlavor::white);
}

// A stored key that the recorder would refuse would take Return or a letter from every
// application: it is passed over for the default with a line in the log, and the file keeps it
// until the user picks another.
TEST_F(PreferencesTest, AStoredTalkKeyIsHeldToTheRecordersRules) {
    storeSettledLaunch();
    using Kind = Hotkey::Kind;
    struct Case {
        const char* label;
        Hotkey stored;
        // Selects both expectations: a kept key is returned with no log line, and a refused one
        // gives the default with exactly one line.
        bool kept;
    };
    // Taken together, the rows show that a combination needs a modifier besides Shift: Shift with
    // A is refused while Ctrl+Shift+Space is kept. Ctrl+V and Alt+Tab are refused in spite of
    // their modifiers. A key held alone has to be a modifier key with a zero mask, so right Ctrl
    // passes by itself but not with Hotkey::control set, and Caps Lock is refused even so.
    const Case cases[] = {
        {"Return alone", {Kind::combo, KeyCode::returnKey, 0}, false},
        {"a letter alone", {Kind::combo, KeyCode::a, 0}, false},
        {"Shift with a letter", {Kind::combo, KeyCode::a, Hotkey::shift}, false},
        {"Ctrl+V, the paste", {Kind::combo, KeyCode::v, Hotkey::control}, false},
        {"Alt+Tab", {Kind::combo, KeyCode::tab, Hotkey::option}, false},
        {"Esc with Ctrl", {Kind::combo, KeyCode::escape, Hotkey::control}, false},
        {"left Shift as a combination's key",
         {Kind::combo, KeyCode::leftShift, Hotkey::control},
         false},
        {"Fn as a combination's modifier", {Kind::combo, KeyCode::d, 0x800000}, false},
        {"Ctrl with a bit no key sets",
         {Kind::combo, KeyCode::d, Hotkey::control | 0x10000},
         false},
        {"Caps Lock held alone", {Kind::modifier, KeyCode::capsLock, 0}, false},
        {"a letter held alone", {Kind::modifier, KeyCode::a, 0}, false},
        {"right Ctrl with modifiers",
         {Kind::modifier, KeyCode::rightControl, Hotkey::control},
         false},
        {"Ctrl+Alt+D", {Kind::combo, KeyCode::d, Hotkey::control | Hotkey::option}, true},
        {"Ctrl+Shift+Space", {Kind::combo, KeyCode::space, Hotkey::control | Hotkey::shift}, true},
        {"Super+F5", {Kind::combo, KeyCode::f5, Hotkey::command}, true},
        {"right Ctrl", {Kind::modifier, KeyCode::rightControl, 0}, true},
        {"left Shift held alone", {Kind::modifier, KeyCode::leftShift, 0}, true},
        {"Fn", {Kind::modifier, KeyCode::fn, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Stored in the present form, because a key stored as data would be rewritten by the
        // migration and the checks for an untouched value below would fail.
        suite->set("hotkey", plainHotkey(c.stored));
        const qint64 mark = logMark();
        const auto written = writesDuring([&] {
            EXPECT_EQ(create()->hotkey(), c.kept ? c.stored : Preferences::defaultHotkey());
        });
        // The check is for this one key because the first round may also write the look defaults,
        // which the settled suite does not contain.
        EXPECT_FALSE(written.contains("hotkey"));
        EXPECT_EQ(suite->object("hotkey"), plainHotkey(c.stored));
        const QStringList lines = loggedSince(mark);
        EXPECT_EQ(lines.filter("settings: the stored talk key").size(), c.kept ? 0 : 1)
            << lines.join('\n').toStdString();
    }
}

// Each setting that falls back says why in the log.
TEST_F(PreferencesTest, JsonThatFailsToDecodeCountsAsAbsent) {
    storeSettledLaunch();
    // A stored finish marks an older install, so creation writes no look defaults and the list of
    // written keys below comes down to seededWords.
    suite->set("pillFinish", "glass");
    // The modifiers field is missing, and a hotkey without it is not completed with zero but
    // rejected.
    suite->set("hotkey", plain(R"({"kind":"combo","keyCode":40})"));
    // Styles are stored as a flat list that alternates category and style. Three items leave code
    // without a style, and the whole list is refused, including the complete pair before it.
    suite->set("styles", plain(R"(["email","casual","code"])"));
    // One unknown category spoils the whole map, so the valid entry for the mail application is
    // not used either. The number in the list of applications below has the same effect.
    suite->set("appOverrides", plain(R"({"com.example.mail":"email","com.example.x":"fax"})"));
    suite->set("pauseApps", plain(R"(["com.example.game", 7])"));
    const qint64 mark = logMark();
    const auto written = writesDuring([&] {
        const auto prefs = create();
        EXPECT_EQ(prefs->hotkey(), Hotkey{});
        EXPECT_EQ(prefs->styles(), Preferences::defaultStyles());
        EXPECT_TRUE(prefs->appOverrides().empty());
        EXPECT_TRUE(prefs->pauseApps().isEmpty());
    });
    EXPECT_EQ(written, QStringList{"seededWords"});
    EXPECT_EQ(suite->object("hotkey"), plain(R"({"kind":"combo","keyCode":40})"))
        << "the undecodable value stays until the setting is next written";
    const QStringList lines = loggedSince(mark);
    // The pattern is anchored and the list compared whole, so a missing line, an extra one or a
    // change of order fails. The hotkey appears with keyCode before kind because QJsonObject sorts
    // its keys, whatever order the stored text had.
    EXPECT_EQ(lines.filter(QRegularExpression("^settings: the stored ")),
              (QStringList{"settings: the stored talk key {\"keyCode\":40,\"kind\":\"combo\"} "
                           "is no talk key this version reads; using " +
                               Hotkey{}.display(),
                           "settings: the stored styles cannot be read; using the default",
                           "settings: the stored appOverrides cannot be read; using the default",
                           "settings: the stored pauseApps cannot be read; using the default"}))
        << lines.join('\n').toStdString();

    // This text would be a complete hotkey if it were bytes or a plain object; its QString type
    // alone makes it unreadable. The styles on the next line have the right type but name an
    // unknown style.
    suite->set("hotkey", QString(R"({"kind":"combo","keyCode":40,"modifiers":0})"));
    suite->set("styles", json(R"(["email","nonchalant"])"));
    const auto prefs = create();
    EXPECT_EQ(prefs->hotkey(), Hotkey{}) << "JSON text in a string is not read";
    EXPECT_EQ(prefs->styles(), Preferences::defaultStyles());
}

// A stored talk key this version cannot read falls back to the default with a line saying
// which key was stored.
TEST_F(PreferencesTest, AnUnreadableTalkKeyFallsBackWithALogLine) {
    // Each stored value comes with the text the log should show for it. Objects are shown with
    // sorted keys, so keyCode comes first although kind was written first, and a value that is
    // neither object nor list gets a fixed phrase instead. The rows cover numbers out of range, an
    // unknown kind, a list, plain text and bytes that do not parse.
    const std::pair<QVariant, const char*> cases[] = {
        {plain(R"({"kind":"modifier","keyCode":70000,"modifiers":0})"),
         R"({"keyCode":70000,"kind":"modifier","modifiers":0})"},
        {plain(R"({"kind":"modifier","keyCode":62,"modifiers":-1})"),
         R"({"keyCode":62,"kind":"modifier","modifiers":-1})"},
        {plain(R"({"kind":"key","keyCode":62,"modifiers":0})"),
         R"({"keyCode":62,"kind":"key","modifiers":0})"},
        {plain(R"([62])"), "[62]"},
        {QString("right control"), "(no JSON list or object)"},
        {json("{ not json"), "(no JSON list or object)"},
    };
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(shown);
        suite->set("hotkey", stored);
        // Taken just before creation, so the line found below belongs to this round and not to an
        // earlier row.
        const qint64 mark = logMark();
        EXPECT_EQ(create()->hotkey(), Preferences::defaultHotkey());
        EXPECT_EQ(loggedSince(mark).filter("settings: the stored talk key"),
                  QStringList{"settings: the stored talk key " + QString(shown) +
                              " is no talk key this version reads; using " +
                              Preferences::defaultHotkey().display()});
    }
}

// The plain JSON values, and the JSON text earlier versions stored as data, which creation
// stores as the plain values it holds.
TEST_F(PreferencesTest, ContainerSettingsDecodeFromTheirJsonForms) {
    const std::map<QString, const char*> stored{
        {"hotkey", R"({"modifiers":1179648,"keyCode":49,"kind":"combo"})"},
        {"styles", R"(["email","casual","code","formal"])"},
        {"appOverrides", R"({"com.example.mail":"email"})"},
        {"pauseApps", R"(["com.example.game"])"},
        {"vocabulary", R"([{"id":"6c1b4a3e-2f7d-4f4e-9a7e-0d9c4c1e2b11","written":"Kubernetes",)"
                       R"("spoken":"kates"}])"}};
    // Both rounds expect the same getters and the same final store. They differ in the writes:
    // plain values are left alone, and data is rewritten as plain values.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "data" : "plain");
        // Empties the store so that the second round does not start from the plain values of the
        // first.
        suite->removeAll();
        storeSettledLaunch();
        suite->set("pillFinish", "glass");
        for (const auto& [key, text] : stored)
            suite->set(key, earlier ? QVariant(json(text)) : plain(text));
        const auto written = writesDuring([&] {
            const auto prefs = create();
            // Key code 49 is KeyCode::space, and the decimal 1179648 in the stored text is
            // 0x120000.
            EXPECT_EQ(prefs->hotkey(), (Hotkey{Hotkey::Kind::combo, KeyCode::space, 0x120000}));
            EXPECT_EQ(prefs->styles(),
                      (Preferences::Styles{{AppCategory::email, WritingStyle::casual},
                                           {AppCategory::code, WritingStyle::formal}}));
            // The stored list has no style for terminal, so the built-in table answers for it.
            EXPECT_EQ(prefs->style(AppCategory::terminal), WritingStyle::veryCasual);
            EXPECT_EQ(prefs->appOverrides(),
                      (Preferences::AppOverrides{{"com.example.mail", AppCategory::email}}));
            EXPECT_EQ(prefs->pauseApps(), QStringList{"com.example.game"});
            ASSERT_EQ(prefs->vocabulary().size(), 1u);
            EXPECT_EQ(prefs->vocabulary()[0].written, "Kubernetes");
        });
        // Sorted by hand to match the sorted written keys. In the data round the five decoded
        // settings join seededWords; pillFinish was already plain and is not written again.
        QStringList expected{"seededWords"};
        if (earlier)
            expected = QStringList{"appOverrides", "hotkey", "pauseApps",
                                   "seededWords",  "styles", "vocabulary"};
        QStringList keys = written;
        keys.sort();
        EXPECT_EQ(keys, expected);
        for (const auto& [key, text] : stored)
            EXPECT_EQ(suite->object(key), plain(text)) << key.toStdString();
    }
}

// Entries are judged one at a time, unlike styles or appOverrides, where one bad item rejects the
// whole value. Those that cannot be read are carried along and stored again with the next write.
TEST_F(PreferencesTest, OneUnreadableVocabularyEntryNeitherHidesNorLosesTheOthers) {
    storeSettledLaunch();
    suite->set("pillFinish", "glass");
    const auto first = word("Kubernetes", "kates");
    const auto second = word("PyPI", "pie pea eye");
    // Without its spoken field the entry cannot be read; an empty spoken text would have been
    // fine.
    QJsonObject unreadable = word("Tavrin", "").toJson();
    unreadable.remove("spoken");
    QJsonObject future = word("Figma", "fig ma").toJson();
    // The category design is unknown here. The entry is held back as a whole and not loaded
    // without its limit, which would have offered the word everywhere.
    future.insert("apps", QJsonArray{"design"});
    suite->set("vocabulary", vocabularyData({first.toJson(), unreadable, second.toJson(), future}));

    std::unique_ptr<Preferences> prefs;
    // Leaving two entries out of the list does not make creation rewrite the vocabulary, so the
    // stored array keeps its original order for now.
    EXPECT_EQ(writesDuring([&] { prefs = create(); }), QStringList{"seededWords"});
    EXPECT_EQ(prefs->vocabulary(), (Preferences::Vocabulary{first, second}));

    const auto learned = word("Zed", "zedd");
    auto list = prefs->vocabulary();
    list.insert(list.begin(), learned);
    prefs->setVocabulary(list);
    // The readable list comes first in the order it was assigned, and the held-back entries follow
    // in their original order. Before the write the unreadable entry stood between first and
    // second.
    EXPECT_EQ(storedArray(*suite, "vocabulary"),
              (QJsonArray{learned.toJson(), first.toJson(), second.toJson(), unreadable, future}));
    EXPECT_EQ(create()->vocabulary(), (Preferences::Vocabulary{learned, first, second}));
}

TEST_F(PreferencesTest, AVocabularyThatIsNoListIsSetAsideBeforeTheListIsWritten) {
    // The suite has no seededWords, so this launch seeds the built-in word and writes the
    // vocabulary at once. The unreadable bytes would be overwritten by that write if they were not
    // copied to another key first.
    suite->set("vocabulary", json("{\"written\": truncated"));
    const qint64 mark = logMark();
    const auto prefs = create();
    EXPECT_EQ(loggedSince(mark).filter("settings: the stored vocabulary is no list").size(), 1);
    ASSERT_EQ(prefs->vocabulary().size(), 1u) << "the built-in word is still seeded";
    // The copy is a list with the original bytes as its one item, untouched, so they can still be
    // recovered by hand.
    EXPECT_EQ(suite->object("vocabularyUnreadable").toList(),
              QVariantList{json("{\"written\": truncated")});
    EXPECT_EQ(storedArray(*suite, "vocabulary").size(), 1);

    prefs->setVocabulary({});
    EXPECT_EQ(suite->object("vocabularyUnreadable").toList().size(), 1)
        << "set aside once, not again on every write";
}

// One Preferences goes through the whole table, so earlier assignments stay in force. That matters
// for faceShape: the finish is solid by then, which suits each shape, so the assignment writes and
// announces a single key.
TEST_F(PreferencesTest, EveryAssignmentWritesThroughAndAnnouncesItsKey) {
    storeSettledLaunch();
    const auto prefs = create();
    QStringList announced;
    QObject::connect(prefs.get(), &Preferences::changed,
                     [&](const QString& key) { announced << key; });

    struct Case {
        const char* key;
        std::function<void(Preferences&)> assign;
        // What the suite should hold after the assignment, in the form in which it is stored and
        // not in the getter's type.
        QVariant stored;
    };
    const auto kubernetes = word("Kubernetes", "kates");
    const std::vector<Case> cases{
        {"hotkey",
         [](auto& p) {
             p.setHotkey({Hotkey::Kind::combo, KeyCode::space, Hotkey::command});
         },
         plainHotkey({Hotkey::Kind::combo, KeyCode::space, Hotkey::command})},
        {"vocabulary", [&](auto& p) { p.setVocabulary({kubernetes}); },
         vocabularyData({kubernetes.toJson()})},
        {"styles",
         [](auto& p) {
             p.setStyles({{AppCategory::code, WritingStyle::verbatim}});
         },
         plain(R"(["code","verbatim"])")},
        {"appOverrides",
         [](auto& p) {
             p.setAppOverrides({{"com.example.term", AppCategory::terminal}});
         },
         plain(R"({"com.example.term":"terminal"})")},
        {"removeFillers", [](auto& p) { p.setRemoveFillers(false); }, false},
        {"voiceCommands", [](auto& p) { p.setVoiceCommands(false); }, false},
        {"restoreClipboard", [](auto& p) { p.setRestoreClipboard(false); }, false},
        {"microphoneUID", [](auto& p) { p.setMicrophoneUID("usb-2"); }, "usb-2"},
        {"preferBuiltInMic", [](auto& p) { p.setPreferBuiltInMic(false); }, false},
        {"playSounds", [](auto& p) { p.setPlaySounds(false); }, false},
        {"showInDock", [](auto& p) { p.setShowInDock(true); }, true},
        {"learnFromScreen", [](auto& p) { p.setLearnFromScreen(false); }, false},
        {"learnFromFixes", [](auto& p) { p.setLearnFromFixes(false); }, false},
        {"duckSpeakers", [](auto& p) { p.setDuckSpeakers(false); }, false},
        {"escToCancel", [](auto& p) { p.setEscToCancel(false); }, false},
        {"hasOnboarded", [](auto& p) { p.setHasOnboarded(false); }, false},
        {"seenTips",
         [](auto& p) {
             p.setSeenTips({"zeta", "alpha", "mu"});
         },
         QStringList{"alpha", "mu", "zeta"}},
        {"smartLists", [](auto& p) { p.setSmartLists(false); }, false},
        {"corrections", [](auto& p) { p.setCorrections(false); }, false},
        {"codeCasing", [](auto& p) { p.setCodeCasing(false); }, false},
        {"aiPolish", [](auto& p) { p.setAiPolish(false); }, false},
        {"hudShowsText", [](auto& p) { p.setHudShowsText(true); }, true},
        {"pillSize", [](auto& p) { p.setPillSize(PillSize::large); }, "large"},
        {"pillColor", [](auto& p) { p.setPillColor(PillColor::galaxy); }, "galaxy"},
        {"pillFinish", [](auto& p) { p.setPillFinish(PillFinish::solid); }, "solid"},
        {"marshmallow", [](auto& p) { p.setMarshmallow(MarshmallowFlavor::toasted); }, "toasted"},
        {"glassTint", [](auto& p) { p.setGlassTint(0.6); }, 0.6},
        {"thinkingStyle", [](auto& p) { p.setThinkingStyle(ThinkingStyle::wave); }, "wave"},
        {"pillEffects",
         [](auto& p) {
             // A set has no order of its own, so its names are stored sorted: pixels, comet and
             // core become comet, core, pixels. The same goes for the seen tips above.
             p.setPillEffects({PillEffect::pixels, PillEffect::comet, PillEffect::core});
         },
         QStringList{"comet", "core", "pixels"}},
        {"faceStyle", [](auto& p) { p.setFaceStyle(FaceStyle::cat); }, "cat"},
        {"faceColored", [](auto& p) { p.setFaceColored(true); }, true},
        {"glassesStyle", [](auto& p) { p.setGlassesStyle(GlassesStyle::retro); }, "retro"},
        {"faceShape", [](auto& p) { p.setFaceShape(FaceShape::circle); }, "circle"},
        {"tavrinBuild", [](auto& p) { p.setTavrinBuild(MarshmallowBuild::smooth); }, "smooth"},
        {"customColors",
         [](auto& p) {
             // The second string is no colour. It is stored all the same, but the palette check
             // after the loop counts one colour.
             p.setCustomColors({"#29C7FF", "x"});
         },
         QStringList{"#29C7FF", "x"}},
        {"colorfulDots", [](auto& p) { p.setColorfulDots(false); }, false},
        {"pauseForGames", [](auto& p) { p.setPauseForGames(false); }, false},
        {"pauseWhenHot", [](auto& p) { p.setPauseWhenHot(false); }, false},
        {"pauseApps", [](auto& p) { p.setPauseApps({"com.example.game"}); },
         plain(R"(["com.example.game"])")}};
    // A row added to or taken from the table has to change this number as well, which keeps a
    // dropped setting from going unnoticed.
    ASSERT_EQ(cases.size(), 39u);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        announced.clear();
        const auto written = writesDuring([&] { c.assign(*prefs); });
        EXPECT_EQ(written, QStringList{c.key});
        EXPECT_EQ(announced, QStringList{c.key});
        const QVariant stored = suite->object(c.key);
        // Lists are compared as string lists, so it makes no difference whether the store returns
        // a string list or a list of variants. Other values are compared as they are.
        if (c.stored.typeId() == QMetaType::QStringList)
            EXPECT_EQ(stored.toStringList(), c.stored.toStringList());
        else
            EXPECT_EQ(stored, c.stored);
    }
    EXPECT_EQ(PillPalette::custom.size(), 1u);

    // A new launch over the same suite proves that the stored forms can be read back. The flavour
    // is not among these checks: toasted, as stored above, loads as white while toastedShips is
    // false.
    const auto reread = create();
    EXPECT_EQ(reread->hotkey(), prefs->hotkey());
    EXPECT_EQ(reread->vocabulary(), prefs->vocabulary());
    EXPECT_EQ(reread->styles(), prefs->styles());
    EXPECT_EQ(reread->appOverrides(), prefs->appOverrides());
    EXPECT_EQ(reread->seenTips(), prefs->seenTips());
    EXPECT_EQ(reread->pillEffects(), prefs->pillEffects());
    EXPECT_EQ(reread->pauseApps(), prefs->pauseApps());
    EXPECT_DOUBLE_EQ(reread->glassTint(), 0.6);
}

TEST_F(PreferencesTest, AssigningTheSameValueStillWritesAnnouncesAndPostsTheDockChange) {
    storeSettledLaunch();
    const auto prefs = create();
    int announced = 0, dockChanges = 0;
    QObject::connect(prefs.get(), &Preferences::changed, [&] { ++announced; });
    // Declared after prefs and the counters, so it is destroyed before the objects that the
    // observer's lambda refers to.
    QObject context;
    Notifications::observe(Notifications::activationPolicyChanged, &context,
                           [&](const QVariant& object) {
                               // The notification carries no value. An observer has to ask the
                               // preferences, so the new value must be in place before the post.
                               EXPECT_FALSE(object.isValid());
                               EXPECT_FALSE(prefs->showInDock()) << "posted after the change";
                               ++dockChanges;
                           });

    EXPECT_EQ(writesDuring([&] { prefs->setShowInDock(prefs->showInDock()); }),
              QStringList{"showInDock"});
    EXPECT_EQ(writesDuring([&] { prefs->setPillSize(prefs->pillSize()); }),
              QStringList{"pillSize"});
    // One announcement per assignment although neither value changed; of the two, only showInDock
    // also posts the dock change.
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(dockChanges, 1);
    prefs->setPlaySounds(false);
    EXPECT_EQ(dockChanges, 1);
}

// The rule that marshmallow does not go with the pill shape holds in both directions: when the
// shape changes under the finish, and when the finish is assigned to the shape.
TEST_F(PreferencesTest, MarshmallowFinishFollowsTheShape) {
    storeSettledLaunch();
    const auto prefs = create();
    prefs->setPillFinish(PillFinish::marshmallow);
    EXPECT_EQ(prefs->pillFinish(), PillFinish::marshmallow);

    // Assigning one property writes two keys here, because the finish has to change with the
    // shape. Code that reacts to changes must not expect a single key.
    const auto written = writesDuring([&] { prefs->setFaceShape(FaceShape::pill); });
    EXPECT_EQ(prefs->pillFinish(), PillFinish::glass);
    EXPECT_TRUE(written.contains("faceShape"));
    EXPECT_TRUE(written.contains("pillFinish"));
    EXPECT_EQ(suite->string("faceShape"), "pill");
    EXPECT_EQ(suite->string("pillFinish"), "glass");

    // The refused finish is replaced with glass on the way in, so neither the getter nor the store
    // ends up with marshmallow.
    prefs->setPillFinish(PillFinish::marshmallow);
    EXPECT_EQ(prefs->pillFinish(), PillFinish::glass);
    EXPECT_EQ(suite->string("pillFinish"), "glass");

    prefs->setPillFinish(PillFinish::solid);
    prefs->setFaceShape(FaceShape::circle);
    EXPECT_EQ(prefs->pillFinish(), PillFinish::solid) << "solid suits every shape";
}

TEST_F(PreferencesTest, StoresOverDifferentSuitesShareNothing) {
    // Reset before and after, so that the two named stores are not shared with other tests in the
    // process.
    Platform::resetDefaultsRegistry();
    const auto suiteA = Platform::settingsStore("tavrin.test.prefs-a");
    const auto suiteB = Platform::settingsStore("tavrin.test.prefs-b");
    ASSERT_TRUE(suiteA && suiteB);
    // Both exist at the same time, so a value kept in common between them would show up in b
    // straight after the assignments to a.
    Preferences a(suiteA), b(suiteB);
    a.setMicrophoneUID("usb-a");
    a.setPillColor(PillColor::mint);
    EXPECT_EQ(b.microphoneUID(), "");
    EXPECT_EQ(b.pillColor(), PillColor::glass);
    EXPECT_FALSE(suiteB->has("microphoneUID"));
    // A third object over the same name sees the value, which shows that the name and not the
    // object decides what is shared.
    EXPECT_EQ(Preferences(Platform::settingsStore("tavrin.test.prefs-a")).microphoneUID(), "usb-a");
    Platform::resetDefaultsRegistry();
}

TEST_F(PreferencesTest, EverySettingSurvivesTheSettingsFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath("tavrin.test.json");
    const auto kubernetes = word("Kubernetes", "kates");
    {
        // The inner scope destroys the first preferences and their store before the second store
        // opens the path, so what is read below has come through the file.
        Preferences prefs(std::make_shared<Platform::Linux::JsonSettingsStore>(path));
        prefs.setHotkey({Hotkey::Kind::combo, KeyCode::k, Hotkey::command | Hotkey::option});
        prefs.setVocabulary({kubernetes});
        prefs.setStyles({{AppCategory::email, WritingStyle::casual}});
        prefs.setAppOverrides({{"com.example.term", AppCategory::terminal}});
        prefs.setGlassTint(1.0);
        prefs.setSeenTips({"b", "a"});
        prefs.setPillEffects({PillEffect::comet, PillEffect::core});
        prefs.setFaceShape(FaceShape::pill);
        prefs.setPillColor(PillColor::galaxy);
        prefs.setCustomColors({"#112233", "#445566"});
        prefs.setPauseApps({"com.example.game"});
        prefs.setHasOnboarded(true);
    }
    Preferences reread(std::make_shared<Platform::Linux::JsonSettingsStore>(path));
    EXPECT_EQ(reread.hotkey(),
              (Hotkey{Hotkey::Kind::combo, KeyCode::k, Hotkey::command | Hotkey::option}));
    EXPECT_EQ(reread.vocabulary(), Preferences::Vocabulary{kubernetes});
    EXPECT_EQ(reread.styles(), (Preferences::Styles{{AppCategory::email, WritingStyle::casual}}));
    EXPECT_EQ(reread.appOverrides(),
              (Preferences::AppOverrides{{"com.example.term", AppCategory::terminal}}));
    EXPECT_DOUBLE_EQ(reread.glassTint(), 1.0);
    EXPECT_EQ(reread.seenTips(), (QSet<QString>{"a", "b"}));
    EXPECT_EQ(reread.pillEffects(), (PillEffects{PillEffect::comet, PillEffect::core}));
    EXPECT_EQ(reread.faceShape(), FaceShape::pill);
    EXPECT_EQ(reread.pillColor(), PillColor::galaxy);
    EXPECT_EQ(reread.pillFinish(), PillFinish::glass) << "written by the first, fresh launch";
    EXPECT_EQ(reread.customColors(), (QStringList{"#112233", "#445566"}));
    EXPECT_EQ(reread.pauseApps(), QStringList{"com.example.game"});
    EXPECT_TRUE(reread.hasOnboarded());
    // hasOnboarded is true by now, and a settled launch without a stored choice would read this
    // switch as off. True can therefore only come from the stored value.
    EXPECT_TRUE(reread.showInDock()) << "written on the first launch";
}

TEST(TidyTest, CleansWrittenAndSpokenForms) {
    // Trailing tildes and blanks go, and of several lines the first with text is the written form.
    // A spoken form equal to the written one apart from case is dropped: github under GitHub.
    // Quotes and an exclamation mark around a form go, but the hyphen inside git-hub stays.
    // Repeats within one entry are kept, as the two zoey show.
    const std::vector<std::tuple<QString, QString, QString, QString>> cases{
        // written in, spoken in, written out, spoken out
        {"Tavrin~", "tav rin~, tavin ~ ", "Tavrin", "tav rin, tavin"},
        {"\n\n  Kubernetes \nsecond line", "kates", "Kubernetes", "kates"},
        {"GitHub", "github, git hub, \"git-hub!\"", "GitHub", "git hub, git-hub"},
        {"PyPI", " ,, pie pea eye,,", "PyPI", "pie pea eye"},
        {"Zoë", "zoey, zoey", "Zoë", "zoey, zoey"}};
    for (const auto& [written, spoken, expectedWritten, expectedSpoken] : cases) {
        const auto tidied = Preferences::tidy({word(written, spoken)});
        ASSERT_EQ(tidied.size(), 1u) << written.toStdString();
        EXPECT_EQ(tidied[0].written, expectedWritten);
        EXPECT_EQ(tidied[0].spoken, expectedSpoken) << written.toStdString();
    }
}

// Punctuation around a form can hide blanks, tildes and more punctuation behind it: the
// first tidy takes them all, so that a second one finds nothing left to change.
TEST(TidyTest, OneTidyGivesWhatTwoGive) {
    // Stripping repeats until nothing more comes off: in "a ~ ." the full stop goes, then the
    // blank, then the tilde and the last blank. A leading tilde is not stripped and shields what
    // follows it, so "~ (x) ~" loses its end but keeps "~ (x". A form made of nothing else, "( .
    // )", becomes empty and leaves an entry without spoken forms.
    const std::vector<std::pair<QString, QString>> cases{
        // spoken in, spoken out
        {"( b", "b"},
        {"b )", "b"},
        {"\"hello ~\"", "hello"},
        {"a ~ .", "a"},
        {"\u00A1 hola !", "hola"},
        {"~ (x) ~", "~ (x"},
        {"[ \u3000\"quoted\" ]", "quoted"},
        {"-- dash --, (( two words ))", "dash, two words"},
        {"( . )", ""}};
    for (const auto& [spoken, expected] : cases) {
        const auto once = Preferences::tidy({word("Word", spoken)});
        ASSERT_EQ(once.size(), 1u) << spoken.toStdString();
        EXPECT_EQ(once[0].spoken, expected) << spoken.toStdString();
        // Compares whole entries, so a second pass may not touch the id or the other fields
        // either.
        EXPECT_EQ(Preferences::tidy(once), once) << spoken.toStdString();
    }
}

TEST(TidyTest, DropsEntriesWithNothingWritten) {
    // Each written form is empty once blanks, line breaks and tildes are gone. The spoken forms do
    // not save an entry.
    EXPECT_TRUE(
        Preferences::tidy({word(" ~ ~~\t", "a"), word("", "b"), word("\n\n", "c")}).empty());
    EXPECT_TRUE(Preferences::tidy({}).empty());
}

// iOS and IOS count as the same word because case is ignored. The merged entry keeps the id,
// spelling, learned mark and categories of the first, and only the spoken forms of the second are
// added to it.
TEST(TidyTest, MergesEntriesWrittenAlikeIntoTheFirst) {
    const auto first = word("iOS", "eye oh ess, ios", true, Categories{AppCategory::code});
    const auto second = word("IOS", "I O S, eye-oh-ess, EYE OH ESS, i o s");
    const auto tidied = Preferences::tidy({first, word("Other", "x"), second});
    ASSERT_EQ(tidied.size(), 2u);
    EXPECT_EQ(tidied[0].id, first.id);
    EXPECT_EQ(tidied[0].written, "iOS");
    EXPECT_EQ(tidied[0].learned, true);
    EXPECT_EQ(tidied[0].apps, first.apps);
    // Forms of the merged entry are compared with the first entry's own forms only.
    EXPECT_EQ(tidied[0].spoken, "eye oh ess, I O S, eye-oh-ess, i o s");
    EXPECT_EQ(tidied[1].written, "Other");
}

// An entry without spoken forms is valid and is kept, and so is a limit to certain categories.
TEST(TidyTest, LeavesACleanListAsItIs) {
    const Vocabulary clean{word("Tavrin", "tav rin, tavin"), word("K8s", ""),
                           word("kubectl", "cube control", {}, Categories{AppCategory::terminal})};
    EXPECT_EQ(Preferences::tidy(clean), clean);
}

TEST(SeedTest, AddsTheBuiltInWordOnceAtTheFront) {
    // The empty second argument says that nothing has been seeded yet. The function returns the
    // new list together with the updated set of seeded words, and the caller has to store both.
    const auto [vocabulary, seeded] = Preferences::seedBuiltInWords({word("K8s", "kates")}, {});
    ASSERT_EQ(vocabulary.size(), 2u);
    EXPECT_EQ(vocabulary[0].written, "Tavrin");
    EXPECT_EQ(vocabulary[0].spoken, builtInForms);
    EXPECT_FALSE(vocabulary[0].learned);
    // No categories at all means that the word applies everywhere.
    EXPECT_FALSE(vocabulary[0].apps);
    EXPECT_FALSE(vocabulary[0].id.isNull());
    EXPECT_EQ(seeded, QSet<QString>{"tavrin"});
}

TEST(SeedTest, CompletesAnExistingEntryWithTheMissingForms) {
    // The entry is recognised as the built-in word although it starts with a small letter, so no
    // second one is added.
    const auto own = word("tavrin", "TAVIN, tav rin, tavern", {}, Categories{AppCategory::email});
    const auto [vocabulary, seeded] = Preferences::seedBuiltInWords({word("K8s", ""), own}, {});
    ASSERT_EQ(vocabulary.size(), 2u);
    EXPECT_EQ(vocabulary[1].id, own.id);
    EXPECT_EQ(vocabulary[1].written, "tavrin");
    // The user's forms stay in front with their own case and order. TAVIN covers tavin because
    // case is ignored, which leaves tav reen, tavran, tavren and tovrin to append.
    EXPECT_EQ(vocabulary[1].spoken, "TAVIN, tav rin, tavern, tav reen, tavran, tavren, tovrin");
    EXPECT_EQ(vocabulary[1].apps, own.apps);
    EXPECT_TRUE(seeded.contains("tavrin"));
}

TEST(SeedTest, OverrulesNoUserOnceSeeded) {
    // The list lacks the built-in word although it is marked as seeded, as after the user has
    // deleted it. It must not come back.
    const Vocabulary mine{word("K8s", "kates")};
    const auto [vocabulary, seeded] =
        Preferences::seedBuiltInWords(mine, QSet<QString>{"tavrin", "other"});
    EXPECT_EQ(vocabulary, mine);
    EXPECT_EQ(seeded, (QSet<QString>{"tavrin", "other"}));

    // Nothing is marked as seeded here, but the entry has all six forms already, so the list comes
    // back unchanged with the extra form in place.
    const auto complete = word("Tavrin", builtInForms + ", extra");
    EXPECT_EQ(Preferences::seedBuiltInWords({complete}, {}).vocabulary, Vocabulary{complete});
}

class WritingChoicesTest : public ::testing::Test {
protected:
    std::shared_ptr<Platform::Sim::MemorySettingsStore> suite =
        std::make_shared<Platform::Sim::MemorySettingsStore>();
    // Has to stay below suite: members are initialised in the order of declaration, and this one
    // is built from the store.
    Preferences prefs{suite};
};

TEST_F(WritingChoicesTest, StyleFallsBackToTheBuiltInTablePerCategory) {
    // Lists each category. The lookups below use at(), which throws for a category missing from
    // the map, so a new category has to be added here too.
    const std::map<AppCategory, WritingStyle> builtIn{
        {AppCategory::messaging, WritingStyle::casual},
        {AppCategory::email, WritingStyle::formal},
        {AppCategory::documents, WritingStyle::formal},
        {AppCategory::code, WritingStyle::casual},
        {AppCategory::terminal, WritingStyle::veryCasual},
        {AppCategory::aiChat, WritingStyle::prompt},
        {AppCategory::other, WritingStyle::formal}};
    EXPECT_EQ(Preferences::defaultStyles(), builtIn);
    // An empty map means that no choice has been made, so each category gets its built-in style.
    prefs.setStyles({});
    for (auto category : allAppCategories)
        EXPECT_EQ(prefs.style(category), builtIn.at(category)) << rawValue(category);

    // Assigning replaces the whole map, and the categories it does not mention fall back to the
    // table.
    prefs.setStyles({{AppCategory::terminal, WritingStyle::formal}});
    for (auto category : allAppCategories)
        EXPECT_EQ(prefs.style(category),
                  category == AppCategory::terminal ? WritingStyle::formal : builtIn.at(category));
}

TEST_F(WritingChoicesTest, TextOptionsTakeTheEntriesInScopeAndTheSwitches) {
    using C = AppCategory;
    // The first two entries have no categories and an empty set of categories. Both are in scope
    // everywhere.
    prefs.setVocabulary({word("everywhere", ""), word("empty", "", {}, Categories{}),
                         word("code", "", {}, Categories{C::code}),
                         word("terminal", "", {}, Categories{C::terminal}),
                         word("chat", "", {}, Categories{C::aiChat}),
                         word("mail", "", {}, Categories{C::email, C::messaging})});
    // Scope is not symmetrical: aiChat also takes the words for code and terminal, but code and
    // terminal take neither each other's words nor those for aiChat. The order of the vocabulary
    // is kept.
    const std::map<C, QStringList> expected{
        {C::messaging, {"everywhere", "empty", "mail"}},
        {C::email, {"everywhere", "empty", "mail"}},
        {C::documents, {"everywhere", "empty"}},
        {C::code, {"everywhere", "empty", "code"}},
        {C::terminal, {"everywhere", "empty", "terminal"}},
        {C::aiChat, {"everywhere", "empty", "code", "terminal", "chat"}},
        {C::other, {"everywhere", "empty"}}};
    for (auto category : allAppCategories) {
        const auto options = prefs.textOptions(category);
        EXPECT_EQ(writtenForms(options.vocabulary), expected.at(category)) << rawValue(category);
        EXPECT_EQ(options.category, category);
        EXPECT_EQ(options.style, prefs.style(category));
    }

    prefs.setRemoveFillers(false);
    prefs.setSmartLists(false);
    prefs.setCodeCasing(false);
    // Fetched after the switches changed. Options are a copy made at the time of the call, so the
    // checks further down ask for new ones after two more switches are turned off.
    const auto options = prefs.textOptions(C::email);
    EXPECT_FALSE(options.removeFillers);
    EXPECT_TRUE(options.voiceCommands);
    EXPECT_FALSE(options.smartLists);
    EXPECT_TRUE(options.corrections);
    EXPECT_FALSE(options.codeCasing);
    prefs.setVoiceCommands(false);
    prefs.setCorrections(false);
    EXPECT_FALSE(prefs.textOptions(C::email).voiceCommands);
    EXPECT_FALSE(prefs.textOptions(C::email).corrections);
}

namespace {

using Platform::Linux::JsonSettingsStore;

using Keeping = JsonSettingsStore::Keeping;

// The file name earlier versions gave the application's own settings.
const QString formerName = Platform::bundleIdentifierBase;

// A file that cannot be opened gives the same empty result as an empty file, so where the
// difference matters a test has to check the file list as well.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because the gtest ASSERT macros need that. A failed ASSERT leaves this helper but
// not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The bytes have to reach the file before its time is set. Written out later, at close, they
    // would move the modification time to the present, and the tests that compare ages depend on
    // it.
    file.flush();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// The marker object in which a JSON file holds bytes: one key, $data, with the bytes in base64.
QJsonObject data(const QByteArray& json) {
    return {{"$data", QString::fromLatin1(json.toBase64())}};
}

// Settings as the version before this one wrote them: structured values as base64 data.
QByteArray formerSettings() {
    // usageWords is not checked through the preferences. It stands here to show that moving the
    // file carries along keys other than those converted.
    const QJsonObject settings{
        {"hotkey", data(R"({"kind":"combo","keyCode":2,"modifiers":786432})")},
        {"vocabulary", data(R"([{"id":"6c1b4a3e-2f7d-4f4e-9a7e-0d9c4c1e2b11",)"
                            R"("written":"Kubernetes","spoken":"kates"}])")},
        {"styles", data(R"(["email","casual"])")},
        {"appOverrides", data(R"({"org.example.mail":"email"})")},
        {"pauseApps", data(R"(["org.example.game"])")},
        {"seededWords", QJsonArray{"tavrin"}},
        {"hasOnboarded", true},
        {"pillFinish", "glass"},
        {"usageWords", 1234},
    };
    return QJsonDocument(settings).toJson();
}

void expectFormerSettings(const Preferences& prefs) {
    // Key code 2 is KeyCode::d, and the stored mask 786432 equals Hotkey::control and
    // Hotkey::option together.
    EXPECT_EQ(prefs.hotkey(), (Hotkey{Hotkey::Kind::combo, Platform::KeyCode::d,
                                      Hotkey::control | Hotkey::option}));
    ASSERT_EQ(prefs.vocabulary().size(), 1u);
    EXPECT_EQ(prefs.vocabulary()[0].written, "Kubernetes");
    EXPECT_EQ(prefs.style(AppCategory::email), WritingStyle::casual);
    EXPECT_EQ(prefs.appOverrides(),
              (Preferences::AppOverrides{{"org.example.mail", AppCategory::email}}));
    EXPECT_EQ(prefs.pauseApps(), QStringList{"org.example.game"});
    EXPECT_TRUE(prefs.hasOnboarded());
}

class SettingsFile : public testing::Test {
protected:
    // Removes whatever the settings folder holds, so the tests have to run with a folder that
    // contains nothing worth keeping. Tests with a table also call it by hand to begin each case
    // with an empty folder.
    void SetUp() override {
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
    void TearDown() override { QDir(folder).removeRecursively(); }

    // One start of the application: its settings opened and read into a store.
    void start(Keeping keeping = Keeping::inFile) {
        // The preferences and the store end with this function, so what a test finds in the folder
        // afterwards is the result of a finished run. The check inside passes only if the file
        // holding formerSettings() was the one used.
        Preferences prefs(JsonSettingsStore::openStandard(formerName, keeping));
        expectFormerSettings(prefs);
    }
    QStringList files() const {
        // Hidden and system entries are listed too, so a leftover temporary file or a dangling
        // link would be noticed. Sorting by name lets the tests compare against a fixed order.
        return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    }

    const QString folder = Runtime::Paths::settingsFolder();
    const QString former = folder + "/" + formerName + ".json";
    const QString path = folder + "/settings.json";
    // Two days back, and later is one day back. Both lie in the past, so a file written during the
    // test is newer than either.
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addDays(-2);
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(-1);
};

// The first start moves the former file and stores its values plainly, readable by hand; the
// settings read back are the same, and a second start changes nothing.
TEST_F(SettingsFile, TheFormerFileBecomesSettingsJsonWithPlainValues) {
    writeFile(former, formerSettings(), earlier);
    const qint64 mark = logMark();
    start();
    EXPECT_EQ(files(), QStringList{"settings.json"});
    EXPECT_EQ(fileMode(path), 0600);
    // Compares the whole list of settings lines: the move is reported once and converting the
    // values adds no line of its own.
    EXPECT_EQ(loggedSince(mark).filter("settings:"),
              QStringList{"settings: moved " + former + " to settings.json"});
    const QByteArray moved = contents(path);
    EXPECT_FALSE(moved.contains("$data")) << moved.toStdString();
    const QJsonObject stored = QJsonDocument::fromJson(moved).object();
    EXPECT_EQ(stored["hotkey"].toObject()["keyCode"].toInt(), Platform::KeyCode::d);
    EXPECT_EQ(stored["vocabulary"].toArray().at(0).toObject()["written"].toString(), "Kubernetes");
    EXPECT_EQ(stored["styles"].toArray(), (QJsonArray{"email", "casual"}));
    EXPECT_EQ(stored["appOverrides"].toObject()["org.example.mail"].toString(), "email");
    EXPECT_EQ(stored["pauseApps"].toArray(), QJsonArray{"org.example.game"});
    // Carried over unchanged, though none of the checks in expectFormerSettings touch it.
    EXPECT_EQ(stored["usageWords"].toInt(), 1234);

    const qint64 again = logMark();
    start();
    // Byte for byte the same, even though creation writes seededWords again: it stores the value
    // that is already there.
    EXPECT_EQ(contents(path), moved);
    EXPECT_EQ(files(), QStringList{"settings.json"});
    EXPECT_TRUE(loggedSince(again).filter("settings:").isEmpty())
        << loggedSince(again).join('\n').toStdString();
}

// Both files there: the newer is used under the new name and the older kept beside it under a
// name of its own, whichever of the two it is; then nothing moves again.
TEST_F(SettingsFile, WithBothFilesTheNewerIsUsedAndTheOlderKept) {
    const QByteArray other = R"({"hasOnboarded": false, "usageWords": 7})";
    for (const bool formerIsNewer : {true, false}) {
        SCOPED_TRACE(formerIsNewer ? "the former file is newer" : "settings.json is newer");
        // Clears out the files of the previous round, which would otherwise add to the two that
        // are counted below.
        SetUp();
        writeFile(former, formerSettings(), formerIsNewer ? later : earlier);
        writeFile(path, other, formerIsNewer ? earlier : QDateTime::currentDateTimeUtc());
        const QString olderName = formerIsNewer ? "settings.json" : formerName + ".json";
        // start() expects the former settings, so it fits only the round in which the former file
        // wins.
        if (formerIsNewer) {
            const qint64 mark = logMark();
            start();
            EXPECT_EQ(loggedSince(mark).filter("settings:").size(), 2)
                << loggedSince(mark).join('\n').toStdString();
        } else {
            // The newer settings.json holds other settings; only the file is looked at here.
            JsonSettingsStore::openStandard(formerName, Keeping::inFile);
        }
        const QStringList kept = files();
        ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
        ASSERT_TRUE(kept.contains("settings.json"));
        // The two names are sorted, and the file kept aside may come before or after settings.json
        // depending on which one it was. This picks whichever of the two is not settings.json.
        const QString older = kept[kept.indexOf("settings.json") == 0 ? 1 : 0];
        EXPECT_TRUE(older.startsWith(olderName + ".older-")) << older.toStdString();
        EXPECT_EQ(contents(folder + "/" + older), formerIsNewer ? other : formerSettings());
        // hasOnboarded is true in the former settings and false in the other file, so this one
        // value tells which of them now bears the new name.
        EXPECT_EQ(JsonSettingsStore(path).boolean("hasOnboarded"), formerIsNewer);

        // A further opening finds settings.json alone under a name it looks for, so it must not
        // set anything aside again.
        JsonSettingsStore::openStandard(formerName, Keeping::inFile);
        EXPECT_EQ(files(), kept);
    }
}

// Both files there and one of them cannot be read: the one that can is used whichever is newer,
// and the other is kept aside under its reason, by the application; a mode reads the good one
// and moves nothing.
TEST_F(SettingsFile, WithBothFilesTheReadableOneIsUsedWhicheverIsNewer) {
    // Cut off in the middle of a value, so it does not parse as JSON.
    const QByteArray broken = R"({"hasOnboarded": tr)";
    struct Case {
        bool formerReadable;
        bool formerIsNewer;
        Keeping keeping;
    };
    // Four cases cover both files and both ages for the application. The two for a mode are those
    // in which the broken file is the newer one, where going by age alone would pick the wrong
    // file.
    for (const Case& test :
         {Case{false, true, Keeping::inFile}, Case{false, false, Keeping::inFile},
          Case{true, true, Keeping::inFile}, Case{true, false, Keeping::inFile},
          Case{false, true, Keeping::inMemory}, Case{true, false, Keeping::inMemory}}) {
        SCOPED_TRACE(std::string(test.formerReadable ? "settings.json" : "the former file") +
                     " cannot be read, the former file is " +
                     (test.formerIsNewer ? "newer" : "older") +
                     (test.keeping == Keeping::inFile ? "" : ", kept in memory"));
        SetUp();
        writeFile(former, test.formerReadable ? formerSettings() : broken,
                  test.formerIsNewer ? later : earlier);
        writeFile(path, test.formerReadable ? broken : formerSettings(),
                  test.formerIsNewer ? earlier : later);
        const QString bad = test.formerReadable ? path : former;
        const qint64 mark = logMark();
        // The readable file holds the former settings in each case, whichever name it has, so the
        // checks inside fail if the broken one is chosen.
        start(test.keeping);
        const QStringList lines = loggedSince(mark).filter(" cannot be read (it is no JSON: ");
        ASSERT_EQ(lines.size(), 1) << loggedSince(mark).join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith("settings: " + bad + " cannot be read ("))
            << lines[0].toStdString();
        if (test.keeping == Keeping::inMemory) {
            // Both files stay under their own names: kept in memory, the store may neither rename
            // the broken file nor write to the good one.
            EXPECT_EQ(files(), (QStringList{formerName + ".json", "settings.json"}));
            EXPECT_EQ(contents(bad), broken);
            continue;
        }
        const QStringList kept = files();
        ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
        const QString aside = kept[kept.indexOf("settings.json") == 0 ? 1 : 0];
        EXPECT_TRUE(aside.startsWith(QFileInfo(bad).fileName() + ".unreadable-"))
            << aside.toStdString();
        EXPECT_EQ(contents(folder + "/" + aside), broken);
        // The second start finds a single readable settings.json and leaves the file set aside
        // alone.
        start();
        EXPECT_EQ(files(), kept);
    }
}

// A file whose mode closes it to its user is not read, whoever runs the program (root could
// read it). Which file is used is decided alike by the application, whose start then closes the
// user's files to others, and by a mode, which changes nothing: the one that can be read,
// whichever is newer. Closing files to others never opens the closed one again.
TEST_F(SettingsFile, AFileItsModeClosesIsPassedOverByTheAppAndByAMode) {
    struct Case {
        bool formerClosed;
        bool closedIsNewer;
        Keeping keeping;
    };
    // Two choices of file, two of age and two of keeping make eight cases.
    std::vector<Case> cases;
    for (const bool formerClosed : {true, false})
        for (const bool closedIsNewer : {true, false})
            for (const Keeping keeping : {Keeping::inFile, Keeping::inMemory})
                cases.push_back({formerClosed, closedIsNewer, keeping});
    for (const Case& test : cases) {
        const bool app = test.keeping == Keeping::inFile;
        SCOPED_TRACE(std::string(test.formerClosed ? "the former file" : "settings.json") +
                     " at mode 000, " + (test.closedIsNewer ? "newer" : "older") +
                     (app ? ", the application" : ", a mode"));
        SetUp();
        const QString closed = test.formerClosed ? former : path;
        const QString good = test.formerClosed ? path : former;
        writeFile(good, formerSettings(), test.closedIsNewer ? earlier : later);
        // Valid JSON on purpose: if it were read in spite of its mode, it would load without an
        // error and fail the check that expects hasOnboarded to be true.
        writeFile(closed, R"({"hasOnboarded": false})", test.closedIsNewer ? later : earlier);
        // Done after writing, because writeFile gives its files to the owner for reading and
        // writing. The empty set of permissions is mode 000.
        ASSERT_TRUE(QFile::setPermissions(closed, {}));
        const QStringList before = files();
        const qint64 mark = logMark();
        start(test.keeping);
        const QStringList lines =
            loggedSince(mark).filter("settings: " + closed +
                                     " cannot be read (its permissions (000) keep this user from "
                                     "reading it)");
        EXPECT_EQ(lines.size(), 1) << loggedSince(mark).join('\n').toStdString();
        if (!app) {
            EXPECT_EQ(files(), before);
            EXPECT_EQ(fileMode(closed), 0);
            continue;
        }
        // The step that closes files to others runs after the start. The mode of the file set
        // aside is checked after it, since setting owner permissions on that file would make it
        // readable again.
        Runtime::PrivateFiles::mend();
        const QStringList kept = files();
        ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
        const QString aside = kept[kept.indexOf("settings.json") == 0 ? 1 : 0];
        EXPECT_TRUE(aside.startsWith(QFileInfo(closed).fileName() + ".unreadable-"))
            << aside.toStdString();
        // Setting the file aside changes its name but not its mode.
        EXPECT_EQ(fileMode(folder + "/" + aside), 0);
        // The next start, after the first one closed the files to others, reads the same.
        start();
        EXPECT_EQ(files(), kept);
    }
}

// The settings file alone, closed by its mode: the application keeps it aside rather than
// replacing it with its first change, and a mode leaves it where it is.
TEST_F(SettingsFile, ASettingsFileItsModeClosesIsKeptNotReplaced) {
    writeFile(path, formerSettings(), earlier);
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    // The change stays in memory, so no file is written and the closed one keeps both its name and
    // its mode.
    JsonSettingsStore(path, Keeping::inMemory).set("hasOnboarded", false);
    EXPECT_EQ(files(), QStringList{"settings.json"});
    EXPECT_EQ(fileMode(path), 0);

    // Here the change is written to a new settings.json, so the closed file has to leave that name
    // first.
    JsonSettingsStore(path).set("hasOnboarded", false);
    const QStringList kept = files();
    // The name settings.json sorts before the longer one that begins with it, so the file set
    // aside is the second.
    ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
    EXPECT_TRUE(kept[1].startsWith("settings.json.unreadable-")) << kept[1].toStdString();
    EXPECT_EQ(fileMode(folder + "/" + kept[1]), 0);
    // At mode 000 the test could not read the file itself. Its bytes are checked to show that it
    // was renamed and not rewritten.
    ASSERT_TRUE(QFile::setPermissions(folder + "/" + kept[1], QFileDevice::ReadOwner));
    EXPECT_EQ(contents(folder + "/" + kept[1]), formerSettings());
}

// A command-line mode reads the file the application would use and moves nothing.
TEST_F(SettingsFile, KeptInMemoryTheFormerFileIsReadWhereItIs) {
    writeFile(former, formerSettings(), later);
    writeFile(path, R"({"hasOnboarded": false})", earlier);
    start(Keeping::inMemory);
    EXPECT_EQ(contents(former), formerSettings());
    EXPECT_EQ(files(), (QStringList{formerName + ".json", "settings.json"}));
    QFile::remove(path);
    start(Keeping::inMemory);
    EXPECT_EQ(files(), QStringList{formerName + ".json"});
}

// A file the settings cannot be read from is set aside with a line in the log saying why, and
// a mode that cannot read it says so too, leaving it where it is.
TEST_F(SettingsFile, AnUnreadableFileIsLoggedWhereverItIsMet) {
    // A link to a file that can be read but holds no JSON, so the reason logged is the content and
    // not a missing permission. It also shows that a link is treated like a file.
    ASSERT_TRUE(QFile::link("/etc/passwd", path));
    qint64 mark = logMark();
    EXPECT_TRUE(JsonSettingsStore(path, Keeping::inMemory).keys().isEmpty());
    const QStringList read = loggedSince(mark).filter("settings:");
    ASSERT_EQ(read.size(), 1) << loggedSince(mark).join('\n').toStdString();
    EXPECT_TRUE(read[0].startsWith("settings: " + path + " cannot be read (it is no JSON: "));
    EXPECT_TRUE(read[0].endsWith("); this run uses the defaults and leaves the file as it is"))
        << read[0].toStdString();
    // The first store only reads, so the link must still be there for the second one to meet.
    EXPECT_TRUE(QFileInfo(path).isSymLink());

    mark = logMark();
    EXPECT_TRUE(JsonSettingsStore(path).keys().isEmpty());
    const QStringList lines = loggedSince(mark).filter("settings:");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("settings: " + path + " cannot be read (it is no JSON: "))
        << lines[0].toStdString();
    // The number after the name differs from run to run, so the end of the line is matched by a
    // pattern, with the dots of the file name escaped.
    EXPECT_TRUE(QRegularExpression("; it is kept as settings\\.json\\.unreadable-[0-9]+ and the "
                                   "settings start from the defaults$")
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    // exists() follows links and is false for a dangling one, so the link itself is asked about as
    // well. Nothing has been set, so no new settings.json is written in its place.
    EXPECT_FALSE(QFileInfo::exists(path) || QFileInfo(path).isSymLink());
}

} // namespace

namespace {

// On a filesystem of its own made read-only, where no user can move the former file (tests/Scripts/
// full-disk mounts it): the settings are used where they are, and the log says why.
TEST(SettingsFileOnFullDisk, AFormerFileThatCannotBeMovedIsUsedWhereItIs) {
    // The variable names the mount point. Without it the test is skipped, since remounting needs
    // privileges and a filesystem that may be made read-only.
    const QString disk = qEnvironmentVariable("TAVRIN_FULL_DISK");
    if (disk.isEmpty())
        GTEST_SKIP() << "runs through tests/Scripts/full-disk";
    const QByteArray home = qgetenv("XDG_CONFIG_HOME");
    // The settings folder is derived from this variable, so it has to be set before
    // settingsFolder() is called. The former value is put back further down.
    qputenv("XDG_CONFIG_HOME", disk.toUtf8());
    const QString folder = Runtime::Paths::settingsFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString former = folder + "/" + formerName + ".json";
    writeFile(former, formerSettings(), QDateTime::currentDateTimeUtc());
    // The file has to be in place before this, as nothing can be written afterwards. A read-only
    // mount stops root too, whereas the folder's permissions would not.
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(disk).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                      nullptr),
              0);
    const qint64 mark = logMark();
    {
        // The scope ends the preferences and their store while the disk is still read-only, so
        // neither can write to it once it is writable again.
        Preferences prefs(JsonSettingsStore::openStandard(formerName, Keeping::inFile));
        expectFormerSettings(prefs);
    }
    ::mount(nullptr, QFile::encodeName(disk).constData(), nullptr, MS_REMOUNT, nullptr);
    qputenv("XDG_CONFIG_HOME", home);
    const QStringList lines = loggedSince(mark).filter("settings: couldn't move");
    ASSERT_EQ(lines.size(), 1) << loggedSince(mark).join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("settings: couldn't move " + former + " to " + folder +
                                    "/settings.json ("));
    EXPECT_TRUE(lines[0].endsWith("); using it where it is")) << lines[0].toStdString();
    // Creation would normally store the converted values. On a read-only disk they can be used but
    // not saved, so the file still has its base64 form.
    EXPECT_EQ(contents(former), formerSettings());
    EXPECT_FALSE(QFile::exists(folder + "/settings.json"));
    // Possible again because the disk was remounted writable above.
    QFile::remove(former);
}

} // namespace
