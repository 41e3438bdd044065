/*
 * Checks that resetting the look writes the defaults and that the default look is recognised by
 * what the pill shows, not by raw settings. The fixture keeps preferences and usage in separate
 * in-memory stores, and `isDefault` combines them into a look on every call. Tests change
 * preferences, call `LookReset::write`, and compare the result with untouched preferences or with
 * the keys signalled on the way.
 */
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Settings/LookReset.h"

#include <QObject>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// Copies the look settings into one comparable value. A setting left out of this tuple would
// escape the reset comparisons below.
auto lookSettings(const Preferences& prefs) {
    return std::make_tuple(prefs.faceStyle(), prefs.glassesStyle(), prefs.faceColored(),
                           prefs.faceShape(), prefs.pillFinish(), prefs.marshmallow(),
                           prefs.pillColor(), prefs.glassTint(), prefs.thinkingStyle(),
                           prefs.pillEffects(), prefs.pillSize(), prefs.colorfulDots(),
                           prefs.hudShowsText());
}

class LookResetTest : public ::testing::Test {
public:
    // Must stay declared before `prefs`, which is initialised from it. Keeping the pointer also
    // lets a test open second preferences on the same store.
    std::shared_ptr<Platform::Sim::MemorySettingsStore> store =
        std::make_shared<Platform::Sim::MemorySettingsStore>();
    Preferences prefs{store};
    Usage usage{std::make_shared<Platform::Sim::MemorySettingsStore>()};

    bool isDefault() { return LookReset::isDefault(prefs, usage.look(prefs)); }
};

TEST_F(LookResetTest, AFreshInstallWearsTheDefaultLookAndAResetBringsItBack) {
    EXPECT_TRUE(isDefault());
    // Its own empty store makes this the baseline of defaults, untouched by the changes to
    // `prefs`.
    const Preferences fresh(std::make_shared<Platform::Sim::MemorySettingsStore>());
    prefs.setFaceShape(FaceShape::pill);
    prefs.setPillEffects({PillEffect::comet});
    prefs.setThinkingStyle(ThinkingStyle::orbits);
    prefs.setHudShowsText(true);
    prefs.setGlassTint(0.8);
    EXPECT_FALSE(isDefault());

    LookReset::write(prefs);
    EXPECT_EQ(lookSettings(prefs), lookSettings(fresh));
    EXPECT_TRUE(isDefault());
    // Reading through new preferences shows that the reset reached the store and not just the
    // object that was reset.
    const Preferences reread(store);
    EXPECT_EQ(lookSettings(reread), lookSettings(fresh));
}

TEST_F(LookResetTest, WritesEverySettingInItsOrder) {
    QStringList written;
    // Connected before the write, and called directly as each signal is emitted, so the list is
    // complete when `write` returns.
    QObject::connect(&prefs, &Preferences::changed,
                     [&](const QString& key) { written.append(key); });
    // Nothing was changed beforehand, so this also requires a signal for settings that already
    // hold their default value.
    LookReset::write(prefs);
    const QStringList order = {"faceStyle",     "glassesStyle", "faceColored", "faceShape",
                               "pillFinish",    "marshmallow",  "pillColor",   "glassTint",
                               "thinkingStyle", "pillEffects",  "pillSize",    "colorfulDots",
                               "hudShowsText"};
    EXPECT_EQ(written, order);
}

TEST_F(LookResetTest, OnlyWhatThePillShowsCountsAgainstTheDefault) {
    struct Case {
        const char* name;
        std::function<void(Preferences&)> change;
        bool isDefault;
    };
    // The first four rows change a stored setting yet still count as the default look; the other
    // six alter what is shown. The locked colour depends on the fixture's empty usage store.
    const std::vector<Case> cases = {
        {"glass tint", [](Preferences& p) { p.setGlassTint(0.9); }, true},
        {"flavour", [](Preferences& p) { p.setMarshmallow(MarshmallowFlavor::mint); }, true},
        {"colour off", [](Preferences& p) { p.setPillColor(PillColor::off); }, true},
        {"locked colour worn as glass", [](Preferences& p) { p.setPillColor(PillColor::galaxy); },
         true},
        {"no face", [](Preferences& p) { p.setPillEffects({}); }, false},
        {"pill shape", [](Preferences& p) { p.setFaceShape(FaceShape::pill); }, false},
        {"size", [](Preferences& p) { p.setPillSize(PillSize::large); }, false},
        {"grey dots", [](Preferences& p) { p.setColorfulDots(false); }, false},
        {"status text", [](Preferences& p) { p.setHudShowsText(true); }, false},
        {"coloured face", [](Preferences& p) { p.setFaceColored(true); }, false},
    };
    for (const Case& c : cases) {
        // Without a reset for each case, an earlier change such as the missing face would make the
        // later `false` rows pass by itself.
        LookReset::write(prefs);
        c.change(prefs);
        EXPECT_EQ(isDefault(), c.isDefault) << c.name;
    }
}

// The expected values are spelled out rather than read from preferences, so a changed default
// shows up here.
TEST(LookResetLook, TheResetTryOnWearsTheFreshInstallsShapeAndFace) {
    const PillLook look = LookReset::defaultLook();
    EXPECT_EQ(look.faceShape, FaceShape::tavrin);
    EXPECT_EQ(look.effects, PillEffects{PillEffect::face});
    EXPECT_TRUE(look.cheeks);
    EXPECT_FALSE(look.finish.has_value());
    // The look carries no finish of its own, yet its material still resolves to glass.
    EXPECT_EQ(look.material(), PillFinish::glass);
}

} // namespace
