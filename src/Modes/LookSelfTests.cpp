/*
 * Checks how the pill's saved look choices turn into the look that is drawn, in two runs: one
 * about finishes and one about colors, rewards and effects. finishTest() and colorTest() each open
 * and wipe their own settings suite, switch the toasted flavour on for the duration and run a test
 * object that collects its results in one report. Some cases build a PillLook by hand and ask it
 * directly; others write raw values into the suite, open Preferences to see them loaded and
 * repaired, and let Usage produce the final look. Cases share the suite, so they wipe it or set
 * what they depend on first, and a few helpers rely on what their caller left there.
 */
#include "Modes/LookSelfTests.h"

#include "Model/Milestone.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Modes/FaceSelfTests.h"
#include "Modes/ModeReport.h"
#include "Pill/MarshmallowBody.h"
#include "Pill/MarshmallowImages.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace SelfTests {

namespace {

using Suite = std::shared_ptr<Platform::SettingsStore>;

// The raw name is also the string kept in the settings, so it serves both for messages and for
// comparing with saved values.
QString name(auto value) {
    return QString::fromLatin1(rawValue(value));
}

// The look both tests start from; each case changes only what it names.
PillLook referenceLook(std::optional<PillFinish> finish) {
    // An empty finish is a valid start too; the effect cases use it because they ask about nothing
    // but effects.
    PillLook look;
    look.cheeks = true;
    look.finish = finish;
    return look;
}

// Builds a new Usage from the suite on each call, so the look reflects the words and rewards
// stored at that moment and not those of an earlier case.
PillLook drawn(const Suite& suite, const Preferences& prefs) {
    Usage usage(suite);
    return usage.look(prefs);
}

// Makes sure the toasted flavour is switched back off however the test ends.
struct ToastedForTheRun {
    // The switch is a static shared by the whole program. Code that loads or draws a toasted
    // marshmallow depends on it, so this object has to exist before a test's first case.
    ToastedForTheRun() { MarshmallowFlavors::toastedShips = true; }
    ~ToastedForTheRun() { MarshmallowFlavors::toastedShips = false; }
};

QString listed(const std::array<int, 3>& channels) {
    return QString("[%1, %2, %3]").arg(channels[0]).arg(channels[1]).arg(channels[2]);
}

// ---- Finish test

class FinishTest {
public:
    // The parameter hides the member of the same name, so the move takes from the parameter. The
    // caller may keep its own pointer, since the suite is shared.
    explicit FinishTest(Suite suite) : suite(std::move(suite)) {}

    // toastedOff() comes last because it turns the toasted switch off and leaves it off, while the
    // cases before it count on it being on.
    bool run() {
        finishPerShape();
        flavourDrawn();
        flatColours();
        lightBodies();
        loading();
        changing();
        newPerson();
        toastedOff();
        suite->removeAll();
        // finish() gives an exit status, where 0 means that nothing failed; the caller wants true
        // for success.
        return report.finish() == 0;
    }

private:
    Suite suite;
    // One report lives as long as the test object, so the cases add to a common result and run()
    // prints a single summary.
    ModeReport report{"FINISHTEST"};

    void finishPerShape() {
        using enum PillFinish;
        for (const auto shape : allCases<FaceShape>()) {
            const bool tavrin = shape == FaceShape::tavrin;
            // The marshmallow finish exists on the `tavrin` shape alone; elsewhere it resolves to
            // glass, not to solid or to nothing.
            report.check(resolved(marshmallow, shape) == (tavrin ? marshmallow : glass),
                         "marshmallow on " + name(shape) + ": " +
                             (tavrin ? "kept" : "falls back to glass"));
            // The question whether a finish may be picked has to agree with what resolved() does,
            // or a settings window could offer a choice that is then replaced.
            report.check(isAllowed(marshmallow, shape) == tavrin, "marshmallow allowed on " +
                                                                      name(shape) + " is " +
                                                                      (tavrin ? "true" : "false"));
            report.check(resolved(glass, shape) == glass && resolved(solid, shape) == solid,
                         "glass and solid are fine on " + name(shape));
        }
    }

    void flavourDrawn() {
        for (const auto flavour : {MarshmallowFlavor::white, MarshmallowFlavor::toasted})
            for (const auto shape : allCases<FaceShape>()) {
                PillLook look = referenceLook(PillFinish::marshmallow);
                look.marshmallow = flavour;
                look.faceShape = shape;
                const QString eaten = name(flavour);
                // `classic` is the answer for "not a marshmallow", so on the other shapes it is
                // expected whichever flavour was chosen.
                if (shape == FaceShape::tavrin)
                    report.check(look.flavor() == flavour, "look: tavrin + marshmallow " + eaten +
                                                               " is a " + eaten + " marshmallow");
                else
                    report.check(look.flavor() == MarshmallowFlavor::classic,
                                 "look: " + name(shape) + " + marshmallow " + eaten +
                                     " is plain glass");
            }
    }

    // The shape defaults to `tavrin`, where a solid finish can become a flat marshmallow; the pill
    // and circle are passed in to show that it doesn't there.
    static PillLook solidIn(PillColor color, FaceShape shape = FaceShape::tavrin) {
        PillLook look = referenceLook(PillFinish::solid);
        look.color = color;
        look.faceShape = shape;
        return look;
    }

    void flatColours() {
        // `classic` means that no marshmallow is drawn, so a look that does have the finish may
        // not answer with it and falls back to white.
        PillLook classic = referenceLook(PillFinish::marshmallow);
        classic.marshmallow = MarshmallowFlavor::classic;
        report.check(classic.flavor() == MarshmallowFlavor::white,
                     "classic is never a marshmallow flavor");
        report.check(referenceLook(PillFinish::solid).flavor() == MarshmallowFlavor::classic,
                     "tavrin + solid is not the Marshmallow finish");
        report.check(solidIn(PillColor::off).flatSolid() == MarshmallowFlavor::white,
                     "tavrin + solid + no color: a flat white marshmallow");
        // Three routes to one pastel must meet: the flavour with the same raw name, the color
        // parsed from its hex text, and the flat flavour a solid look picks for that pill color.
        // For mint that is "CBEBBC" on each side.
        for (const auto pastel : allCases<Pastel>()) {
            const auto flavour = lookFromRaw<MarshmallowFlavor>(rawValue(pastel));
            const auto exact = RGB::fromHex(hex(pastel));
            const auto flat = solidIn(color(pastel)).flatSolid();
            // Two empty optionals compare equal, so `flat` is tested by itself first; `exact` is
            // tested before it is read. The colors are compared as they are, without rounding to
            // bytes.
            report.check(flat && flat == flavour && exact &&
                             MarshmallowFlavors::flatRGB(*flat) == *exact,
                         "tavrin + solid + " + title(pastel) + ": a flat " + title(pastel) +
                             " marshmallow in exactly that pastel");
        }
        // Galaxy has a surface of its own, so it must give no flat flavour at all, not even white.
        report.check(!solidIn(PillColor::galaxy).flatSolid(),
                     "tavrin + solid + galaxy: stays the galaxy surface");
        for (const auto color : allCases<PillColor>()) {
            // Pastels and Galaxy have had their own checks above. What remains, "no color"
            // included, must be flat white.
            if (tavrinFlavor(color) || color == PillColor::galaxy)
                continue;
            report.check(solidIn(color).flatSolid() == MarshmallowFlavor::white,
                         "tavrin + solid + " + name(color) + ": flat white (not a pastel)");
        }
        // In bytes this cream is about 252, 245, 238, so it is slightly warm and not pure white.
        report.check(MarshmallowFlavors::flatRGB(MarshmallowFlavor::white) ==
                         RGB{0.988, 0.961, 0.933},
                     "flat white is the app icon's cream");
    }

    // A light body calls for a dark face, while on the other bodies the face can be in color. The
    // answer depends on finish, color and shape together, so the cases below vary these in turn.
    void lightBodies() {
        PillLook marshmallow = referenceLook(PillFinish::marshmallow);
        marshmallow.color = PillColor::mint;
        report.check(solidIn(PillColor::mint).lightBody(),
                     "tavrin + solid + mint: a light body, dark face");
        report.check(solidIn(PillColor::off).lightBody(),
                     "tavrin + solid + no color: a light body");
        report.check(marshmallow.lightBody(), "tavrin + marshmallow: a light body");
        report.check(!solidIn(PillColor::galaxy).lightBody(),
                     "tavrin + galaxy: not light, the face can be in color");
        // The finish and color are the same as in the first mint case, so the shape alone accounts
        // for the different answer.
        report.check(!solidIn(PillColor::mint, FaceShape::pill).lightBody(),
                     "the pill shape: not light, the face can be in color");
        for (const auto pastel : allCases<Pastel>()) {
            // Goes from pastel to pill color to flavour and back; ending at another pastel would
            // mean that two tables disagree.
            const auto flavour = tavrinFlavor(color(pastel));
            report.check(flavour && MarshmallowFlavors::pastel(*flavour) == pastel,
                         title(pastel) + " has a matching marshmallow flavor");
        }
        const std::pair<int, int> sizes[] = {{40, 42}, {60, 50}, {30, 36}};
        for (const auto& [width, height] : sizes) {
            const MarshmallowGeometry body{double(width), double(height)};
            // The smaller value is the higher line, so the lid stays clear of the face when its
            // line is less than the face's top. The sizes include a wide body and a small one, as
            // the proportions could break at either.
            report.check(
                body.lidLine() < body.faceTop(),
                QString("smooth %1x%2: the lid line sits above the face").arg(width).arg(height));
        }
        // Mint is flat on `tavrin`, so with the same color the empty answer here comes from the
        // shape.
        for (const auto shape : {FaceShape::pill, FaceShape::circle})
            report.check(!solidIn(PillColor::mint, shape).flatSolid(),
                         name(shape) + " + solid stays the dark pill");
        // Flat drawing belongs to the solid finish; the same mint color under another finish must
        // not bring it about.
        for (const auto finish : {PillFinish::glass, PillFinish::marshmallow}) {
            PillLook look = referenceLook(finish);
            look.color = PillColor::mint;
            report.check(!look.flatSolid(), "tavrin + " + name(finish) + " is not flat");
        }
        report.check(referenceLook(PillFinish::glass).material() == PillFinish::glass,
                     "tavrin + glass stays glass");
    }

    // Reads the suite directly, past Preferences, and so shows what was really written. A missing
    // key gives an empty string, which fails a comparison with a name instead of stopping the run.
    QString stored(const QString& key) const { return suite->string(key).value_or(QString()); }

    void loading() {
        // The values are written raw because the setters would refuse this pair: a marshmallow
        // finish on a circle. The other keys are there to show that the repair changes the finish
        // and nothing else.
        suite->removeAll();
        suite->set("faceShape", "circle");
        suite->set("pillFinish", "marshmallow");
        suite->set("marshmallow", "toasted");
        suite->set("pillColor", "galaxy");
        suite->set("glassTint", 0.8);
        suite->set("pillSize", "large");
        suite->set("faceColored", true);
        // A name that no effect has; the saved list must still hold it after loading, so opening
        // the settings doesn't delete what this program can't read.
        const QStringList unknownEffect{"sparkleStorm"};
        suite->set("pillEffects", unknownEffect);
        {
            Preferences prefs(suite);
            // Both the loaded value and the saved string are compared. A repair made in memory
            // alone would satisfy the first half and fail the second.
            report.check(prefs.pillFinish() == PillFinish::glass && stored("pillFinish") == "glass",
                         "load: marshmallow saved on a circle becomes glass, and the repair is "
                         "saved");
            report.check(prefs.faceShape() == FaceShape::circle && stored("faceShape") == "circle",
                         "load: the shape is kept");
            report.check(prefs.pillColor() == PillColor::galaxy && prefs.glassTint() == 0.8 &&
                             prefs.pillSize() == PillSize::large && prefs.faceColored(),
                         "load: color, tint, size and face color are kept");
            // The flavour has its own key, apart from the finish, so losing the finish must not
            // lose the choice between plain and toasted.
            report.check(prefs.marshmallow() == MarshmallowFlavor::toasted &&
                             stored("marshmallow") == "toasted",
                         "load: the chosen marshmallow is kept for later");
            report.check(suite->stringList("pillEffects") == unknownEffect,
                         "load: other saved values are untouched");
            const PillLook look = drawn(suite, prefs);
            // The repair has to reach the drawn look as well: glass as material, and `classic`
            // because no marshmallow is left.
            report.check(look.material() == PillFinish::glass &&
                             look.flavor() == MarshmallowFlavor::classic,
                         "the look the app draws follows the repaired finish");
        }
        loadingOnTavrin();
    }

    void loadingOnTavrin() {
        // The suite is wiped between these cases, since a key left behind would count as saved and
        // hide what a missing key does.
        suite->removeAll();
        suite->set("faceShape", "tavrin");
        suite->set("pillFinish", "marshmallow");
        suite->set("marshmallow", "toasted");
        {
            Preferences prefs(suite);
            report.check(prefs.pillFinish() == PillFinish::marshmallow &&
                             prefs.faceShape() == FaceShape::tavrin,
                         "load: marshmallow on tavrin is left alone");
            report.check(drawn(suite, prefs).flavor() == MarshmallowFlavor::toasted,
                         "the look the app draws is a toasted marshmallow");
        }
        suite->removeAll();
        // No shape is saved here. The finish must be judged against the default shape, `tavrin`,
        // and so must not be repaired away.
        suite->set("pillFinish", "marshmallow");
        {
            Preferences prefs(suite);
            report.check(prefs.pillFinish() == PillFinish::marshmallow &&
                             prefs.faceShape() == FaceShape::tavrin,
                         "load: marshmallow with no saved shape stays (the default shape is "
                         "Tavrin)");
        }
        suite->removeAll();
        suite->set("pillFinish", "marshmallow");
        suite->set("faceShape", "pill");
        report.check(Preferences(suite).pillFinish() == PillFinish::glass,
                     "load: marshmallow saved on a pill becomes glass");
        suite->removeAll();
        suite->set("marshmallow", "classic");
        // `classic` is a real flavour name but not a choice a user can save, so it loads as white,
        // just as an unknown name does.
        report.check(Preferences(suite).marshmallow() == MarshmallowFlavor::white,
                     "load: a flavor that isn't white or toasted becomes white");
        // No wipe is needed, because this overwrites the one key the case depends on.
        suite->set("marshmallow", "burnt");
        report.check(Preferences(suite).marshmallow() == MarshmallowFlavor::white,
                     "load: burnt (not in 1.0) becomes white");
    }

    void changing() {
        Preferences prefs(suite);
        // The earlier cases left values behind, so the starting look is set in full. The shape is
        // set before the finish, because a marshmallow finish is turned down while the shape is
        // another one.
        prefs.setPillColor(PillColor::galaxy);
        prefs.setGlassTint(0.6);
        prefs.setFaceShape(FaceShape::tavrin);
        prefs.setPillFinish(PillFinish::marshmallow);
        prefs.setMarshmallow(MarshmallowFlavor::toasted);
        // Asks Preferences again on each call, so it tells the finish after the latest change.
        const auto finishIs = [&](PillFinish finish) {
            return prefs.pillFinish() == finish;
        };
        report.check(finishIs(PillFinish::marshmallow),
                     "settings: marshmallow can be picked on tavrin");
        prefs.setFaceShape(FaceShape::pill);
        report.check(finishIs(PillFinish::glass) && stored("pillFinish") == "glass",
                     "settings: leaving tavrin for the pill makes the finish glass");
        // Changing the shape may touch the finish alone; these three choices have to survive for a
        // return to `tavrin`.
        report.check(prefs.pillColor() == PillColor::galaxy && prefs.glassTint() == 0.6 &&
                         prefs.marshmallow() == MarshmallowFlavor::toasted,
                     "settings: color, tint and the chosen marshmallow stay");
        // The setter corrects the value instead of storing it, so callers can't count on reading
        // back the finish they passed.
        prefs.setPillFinish(PillFinish::marshmallow);
        report.check(finishIs(PillFinish::glass),
                     "settings: marshmallow can't be set while the shape is the pill");
        prefs.setFaceShape(FaceShape::circle);
        prefs.setPillFinish(PillFinish::marshmallow);
        report.check(finishIs(PillFinish::glass) && stored("pillFinish") == "glass",
                     "settings: nor on the circle");
        // The switch to glass was a real change of the setting, not a temporary mask, so the shape
        // alone cannot bring the marshmallow back; the user has to pick it again.
        prefs.setFaceShape(FaceShape::tavrin);
        report.check(finishIs(PillFinish::glass),
                     "settings: coming back to tavrin doesn't bring the marshmallow back by "
                     "itself");
        // The flavour was set once, before the shape changes. Finding it still toasted shows that
        // picking the finish again doesn't reset it.
        prefs.setPillFinish(PillFinish::marshmallow);
        report.check(finishIs(PillFinish::marshmallow) &&
                         prefs.marshmallow() == MarshmallowFlavor::toasted,
                     "settings: picking it again works, still toasted");
        // Glass is valid on each shape, so this move must not rewrite the finish.
        prefs.setPillFinish(PillFinish::glass);
        prefs.setFaceShape(FaceShape::circle);
        report.check(finishIs(PillFinish::glass),
                     "settings: leaving tavrin keeps a glass finish as it was");
    }

    void newPerson() {
        suite->removeAll();
        suite->set("keptLooks", QStringList{});
        suite->set("faceShape", "tavrin");
        Preferences prefs(suite);
        prefs.setPillFinish(PillFinish::marshmallow);
        // The same Usage answers before and after the change of shape, so it has to follow the
        // current Preferences and not the first look it gave.
        Usage usage(suite);
        report.check(usage.look(prefs).material() == PillFinish::marshmallow,
                     "new person: marshmallow on tavrin is free and drawn");
        prefs.setFaceShape(FaceShape::circle);
        const PillFinish kept = prefs.pillFinish();
        const PillLook look = usage.look(prefs);
        // The saved finish, the unlocked finish and the drawn finish must be one and the same;
        // otherwise the settings would show something other than what is on screen.
        report.check(usage.isUnlocked(kept) && look.material() == kept &&
                         look.flavor() == MarshmallowFlavor::classic,
                     "new person: after leaving tavrin the saved finish (" + name(kept) +
                         ") is unlocked and is what is drawn");
    }

    void toastedOff() {
        // The switch goes off before Preferences is opened, because loading depends on it: with it
        // on, loadingOnTavrin() gets the same saved word back as toasted.
        MarshmallowFlavors::toastedShips = false;
        report.check(MarshmallowFlavors::cooking() == std::vector{MarshmallowFlavor::white},
                     "1.0: Toasted is not offered (only plain)");
        suite->removeAll();
        suite->set("marshmallow", "toasted");
        Preferences prefs(suite);
        report.check(prefs.marshmallow() == MarshmallowFlavor::white,
                     "1.0: a saved Toasted loads as plain");
        // Toasted is now passed through the setter, and the drawn look must still come out plain,
        // so the limit does not depend on loading alone.
        prefs.setMarshmallow(MarshmallowFlavor::toasted);
        prefs.setFaceShape(FaceShape::tavrin);
        prefs.setPillFinish(PillFinish::marshmallow);
        const PillLook look = drawn(suite, prefs);
        report.check(!look.cooked() && look.flavor() == MarshmallowFlavor::white,
                     "1.0: a look is never drawn toasted");
        // This look never passes through Preferences, so the fallback has to be inside PillLook
        // itself.
        PillLook toasted = referenceLook(PillFinish::marshmallow);
        toasted.marshmallow = MarshmallowFlavor::toasted;
        report.check(!toasted.cooked() && toasted.flavor() == MarshmallowFlavor::white,
                     "1.0: a toasted look falls back to the plain marshmallow");
    }
};

// ---- Colour test

struct PastelRow {
    Pastel pastel;
    const char* hex;
    // The same color as `hex`, in red, green, blue order: "CBEBBC" splits into CB = 203, EB = 235
    // and BC = 188. A change to one has to be made in the other.
    std::array<int, 3> bytes;
};

constexpr std::array<PastelRow, 4> pastelRows{{{Pastel::mint, "CBEBBC", {203, 235, 188}},
                                               {Pastel::sky, "BCDCEB", {188, 220, 235}},
                                               {Pastel::blush, "F4BCB6", {244, 188, 182}},
                                               {Pastel::peach, "F4D0B6", {244, 208, 182}}}};

// The ladder before the 1.0 ladder; no rung of the new one may ask for more words.
constexpr std::array<int, 10> formerLadder{500,  1000,  2000,  3500,  5000,
                                           7500, 10000, 15000, 25000, 50000};

// Copies the image's bytes so that two pictures can be compared with ==. No image gives an empty
// array, which differs from the bytes of a real picture.
QByteArray pixels(const std::optional<QImage>& image) {
    if (!image)
        return {};
    return QByteArray(reinterpret_cast<const char*>(image->constBits()), image->sizeInBytes());
}

class ColorTest {
public:
    explicit ColorTest(Suite suite) : suite(std::move(suite)) {}

    // The cases wipe the suite through fresh() before they save anything. None of them turns the
    // toasted switch off, so they can count on it for the whole run.
    bool run() {
        pastelsAndPalette();
        ladder();
        savedNames();
        shapesAndColours();
        marshmallowPictures();
        for (const auto& row : pastelRows)
            pastelMarshmallow(row);
        plainAndGalaxy();
        effectsPerShape();
        effectsKept();
        defaultsOnLoading();
        suite->removeAll();
        return report.finish() == 0;
    }

private:
    Suite suite;
    ModeReport report{"COLORTEST"};

    QString stored(const QString& key) const { return suite->string(key).value_or(QString()); }

    // Clears everything and then writes just the given keys, so called with nothing it stands for
    // a new person. Preferences should be opened after it, since defaults and repairs are decided
    // while loading.
    void fresh(std::initializer_list<std::pair<const char*, QVariant>> values = {}) {
        suite->removeAll();
        for (const auto& [key, value] : values)
            suite->set(key, value);
    }

    void pastelsAndPalette() {
        const auto all = allCases<Pastel>();
        // Copied into a vector so that it can be compared with the expected list, which tests the
        // order as well as the members.
        const std::vector<Pastel> pastels(all.begin(), all.end());
        report.check(pastels ==
                         std::vector{Pastel::mint, Pastel::sky, Pastel::blush, Pastel::peach},
                     "four pastels");
        for (const auto& row : pastelRows) {
            const QString shown = title(row.pastel);
            const PillColor pill = color(row.pastel);
            // Hex text that can't be parsed becomes white, which matches none of the rows, so the
            // check below fails with a message instead of reading an empty optional.
            const auto value = RGB::fromHex(row.hex).value_or(RGB{1, 1, 1});
            report.check(hex(row.pastel) == row.hex && bytes(value) == row.bytes,
                         shown + " is #" + row.hex + " " + listed(row.bytes));
            const auto stops = PillPalette::stops(pill);
            // The size is compared before front() is used, as an empty list has no first stop.
            report.check(stops.size() == 1 && bytes(stops.front()) == row.bytes,
                         shown + " color is one flat stop of exactly that value");
            const auto gradient = PillPalette::gradient(pill);
            // The gradient's colors are turned back to bytes before comparing, so tiny differences
            // in the fractions don't matter but a visible step does.
            report.check(
                std::ranges::all_of(
                    gradient, [&](const QColor& c) { return bytes(RGB::from(c)) == row.bytes; }),
                shown + " as a gradient is still that one color");
            // Pastel and PillColor are separate types tied together by equal raw names; this goes
            // from one to the other and back, so renaming a value in one of them fails here.
            const auto back = lookFromRaw<PillColor>(rawValue(row.pastel));
            report.check(back && lookFromRaw<Pastel>(rawValue(*back)) == row.pastel,
                         shown + ": the saved name maps back");
        }
        QStringList names;
        for (const auto pastel : allCases<Pastel>())
            names << capitalised(rawValue(pastel));
        report.check(names == QStringList{"Mint", "Sky", "Blush", "Peach"},
                     "names: Mint, Sky, Blush, Peach");
        report.check(PillPalette::stops(PillColor::galaxy).size() == 6,
                     name(PillColor::galaxy) + " keeps its 6 stops");
    }

    void ladder() {
        fresh();
        Usage usage(suite);
        const auto& rungs = Milestone::all();
        report.check(usage.words() == 0, "new person has no words");
        for (const auto pastel : allCases<Pastel>())
            report.check(usage.isUnlocked(color(pastel)),
                         title(pastel) + " is free from the start");
        report.check(!usage.isUnlocked(PillColor::galaxy), "Galaxy is still earned");
        std::vector<int> words;
        for (const auto& rung : rungs)
            words.push_back(rung.words);
        // The whole list is compared, so adding, removing or moving a reward has to be reflected
        // here.
        report.check(words == std::vector{150, 300, 600, 1000, 2000, 4000, 7500, 15000, 25000,
                                          50000, 200000},
                     "1.0 ladder: generous at the start (four rewards within 1,000 words), "
                     "Galaxy + Pixels at 200,000");
        // Compares rung by rung: 150 against 500, then 300 against 1000, up to 50000 against
        // 50000. The eleventh rung, at 200000, has no partner and is left out. The length is
        // tested first, so words[i] exists for each former rung.
        bool neverMore = words.size() >= formerLadder.size();
        for (std::size_t i = 0; neverMore && i < formerLadder.size(); ++i)
            neverMore = words[i] <= formerLadder[i];
        report.check(neverMore, "no reward needs more words than before, except Galaxy (so "
                                "nobody loses one)");
        // Looks for the first neighbours where the left is greater than or equal to the right.
        // Finding none means strictly rising, so two rewards at the same word count would fail
        // too.
        report.check(std::ranges::adjacent_find(words, std::greater_equal<>()) == words.end(),
                     "the ladder only goes up");
        report.check(usage.isUnlocked(ThinkingStyle::web) &&
                         !usage.isUnlocked(ThinkingStyle::ribbon),
                     "Web is the free thinking animation, Ribbon is earned");
        // Searches by the reward's thinking style and compares optionals, so rungs that give no
        // style are passed over.
        const auto ribbon =
            std::ranges::find(rungs, std::optional(ThinkingStyle::ribbon), &Milestone::thinking);
        // The search result is tested before its words are read. 50000 is the last rung before the
        // one at 200000.
        report.check(
            ribbon != rungs.end() && ribbon->words == 50000 &&
                std::ranges::none_of(
                    rungs, [](const Milestone& m) { return m.thinking == ThinkingStyle::web; }),
            "Ribbon unlocks at 50,000 (Web's old step), nothing unlocks Web");
        // These two wipe and refill the suite, so the questions to `usage` come before them. What
        // follows reads the list of rungs, which does not depend on the suite.
        thinkingDefaults();
        earnedBefore();
        // A pill color with a matching marshmallow flavour is a pastel. Rungs that give no color
        // are skipped before the color is read.
        report.check(std::ranges::none_of(
                         rungs, [](const Milestone& m) { return m.skin && tavrinFlavor(*m.skin); }),
                     "no milestone hands out a pastel");
    }

    void thinkingDefaults() {
        fresh();
        report.check(Preferences(suite).thinkingStyle() == ThinkingStyle::web,
                     "a new person starts on Web");
        // A saved color with no saved animation marks someone who has used the settings before,
        // and who must not be moved to the new default.
        fresh({{"pillColor", "glass"}});
        Preferences prefs(suite);
        report.check(prefs.thinkingStyle() == ThinkingStyle::ribbon,
                     "someone who customized but never picked an animation stays on Ribbon");
        // The word count is still 0 here, far from the 50000 that Ribbon asks for, so it is the
        // earlier use and not the words that keeps it unlocked.
        report.check(drawn(suite, prefs).thinking == ThinkingStyle::ribbon,
                     "and Ribbon stays unlocked for them");
    }

    void earnedBefore() {
        // 120000 words lie below the 200000 that the ladder asks for, so both rewards stay
        // unlocked here because they were earned before, not by today's count.
        fresh({{"pillColor", "glass"}, {"usageWords", 120000}});
        {
            Usage usage(suite);
            Preferences prefs(suite);
            // The look itself isn't needed. The call is made so that the questions below come
            // after Usage has worked through this person's settings.
            usage.look(prefs);
            report.check(usage.isUnlocked(PillColor::galaxy) &&
                             usage.isUnlocked(PillEffect::pixels),
                         "Galaxy and Pixels already earned are kept");
        }
        // The same word count without a saved color: having earned the reward must be enough, even
        // for someone who never changed the look.
        fresh({{"usageWords", 120000}});
        Usage usage(suite);
        Preferences prefs(suite);
        usage.look(prefs);
        report.check(usage.isUnlocked(PillColor::galaxy), "Galaxy kept for the 100,000-word user");
    }

    void savedNames() {
        for (const auto pastel : allCases<Pastel>()) {
            fresh();
            // One Preferences saves and another one loads, so the value has to travel through the
            // suite; a single object could answer from memory.
            Preferences(suite).setPillColor(color(pastel));
            report.check(stored("pillColor") == name(pastel),
                         title(pastel) + ": saved as '" + name(pastel) + "'");
            report.check(Preferences(suite).pillColor() == color(pastel),
                         title(pastel) + ": loads back as itself");
        }
        fresh({{"pillColor", "peachy"}});
        report.check(Preferences(suite).pillColor() == PillColor::glass,
                     "an unknown saved color becomes Glass");
        // A set ignores order, so this tests which colors are offered and leaves their arrangement
        // free.
        std::set<PillColor> offered;
        for (const auto color : allCases<PillColor>())
            if (isOffered(color))
                offered.insert(color);
        using enum PillColor;
        report.check(offered == std::set{glass, off, mint, sky, blush, peach, galaxy},
                     "offered colors: Glass, None, four pastels, Galaxy");
        // Colors that are no longer offered, each with the one that replaces it; `gold`, for
        // example, loads as `peach`. The custom color has no near pastel and goes to Glass.
        const std::pair<PillColor, PillColor> repairs[] = {
            {rainbow, blush}, {accent, sky}, {sunset, peach}, {ocean, sky},
            {aurora, mint},   {gold, peach}, {custom, glass}};
        for (const auto& [former, now] : repairs) {
            fresh({{"pillColor", name(former)}});
            // The left side runs first, so loading has already made its repair when stored() reads
            // the key.
            report.check(Preferences(suite).pillColor() == now && stored("pillColor") == name(now),
                         "old saved color '" + name(former) + "' loads as " + title(now) +
                             ", and the repair is saved");
        }
    }

    void shapesAndColours() {
        fresh();
        report.check(Preferences(suite).faceShape() == FaceShape::tavrin,
                     "a new person starts on the Tavrin shape");
        fresh({{"faceShape", "pill"}});
        report.check(Preferences(suite).faceShape() == FaceShape::pill,
                     "a saved Pill shape is kept");
        // Two shapes and four pastels give eight cases. A pastel tints the glass on these shapes,
        // so the color must come through while the material stays glass.
        for (const auto shape : {FaceShape::pill, FaceShape::circle})
            for (const auto pastel : allCases<Pastel>()) {
                fresh({{"faceShape", name(shape)}});
                Preferences prefs(suite);
                prefs.setPillColor(color(pastel));
                const PillLook look = drawn(suite, prefs);
                report.check(look.color == color(pastel) && look.skin() == color(pastel) &&
                                 look.faceShape == shape && look.material() == PillFinish::glass,
                             name(shape) + " + " + title(pastel) + ": drawn in " + title(pastel) +
                                 " on glass");
            }
        // 1000 words reach the first four rungs: 150, 300, 600 and 1000.
        fresh({{"usageWords", 1000}});
        Preferences prefs(suite);
        prefs.setPillColor(PillColor::blush);
        prefs.setPillFinish(PillFinish::solid);
        const PillLook look = drawn(suite, prefs);
        report.check(look.skin() == PillColor::blush && look.material() == PillFinish::solid,
                     "solid + Blush: drawn as saved");
        // `classic` is left out because it stands for having no marshmallow. The rest are compared
        // in the order of the type.
        std::vector<MarshmallowFlavor> flavours;
        for (const auto flavour : allCases<MarshmallowFlavor>())
            if (flavour != MarshmallowFlavor::classic)
                flavours.push_back(flavour);
        using enum MarshmallowFlavor;
        report.check(flavours == std::vector{white, toasted, mint, sky, blush, peach},
                     "marshmallows: white, toasted and the four pastels");
        // Both are offered because the toasted switch is on for this run; with it off, the list
        // shrinks to white, as the finish test shows.
        report.check(MarshmallowFlavors::cooking() == std::vector{white, toasted},
                     "cooking: plain or toasted");
    }

    void marshmallowPictures() {
        using enum MarshmallowFlavor;
        for (const auto flavour : {white, toasted, mint, sky, blush, peach}) {
            const auto surface = MarshmallowImages::surface(flavour, false);
            // The picture is tested for presence before its size is read. The size must be the
            // same for each flavour, so one can take another's place.
            report.check(surface && surface->width() == 400 && surface->height() == 400,
                         name(flavour) + " marshmallow is one 400 x 400 picture");
        }
        // Asking for the `classic` surface must give an empty result and not some default picture,
        // so callers can tell that there is nothing to lay over the glass.
        report.check(!MarshmallowImages::surface(classic, false),
                     "the classic Tavrin has no baked surface");
    }

    void pastelMarshmallow(const PastelRow& row) {
        const QString shown = title(row.pastel);
        const PillColor pill = color(row.pastel);
        const auto flavour = lookFromRaw<MarshmallowFlavor>(rawValue(row.pastel));
        report.check(flavour && flavour != MarshmallowFlavor::classic &&
                         MarshmallowFlavors::pastel(*flavour) == row.pastel,
                     shown + " marshmallow is the " + shown + " pastel and matte");
        litStop(row, flavour);
        for (const auto shape : allCases<FaceShape>()) {
            // The flavour field is left at its default, so the pastel seen here comes from the
            // pill color alone.
            PillLook look = referenceLook(PillFinish::marshmallow);
            look.color = pill;
            look.faceShape = shape;
            if (shape == FaceShape::tavrin)
                report.check(look.material() == PillFinish::marshmallow &&
                                 look.flavor() == flavour && !look.cooked(),
                             shown + " marshmallow on tavrin: drawn");
            else
                report.check(look.material() == PillFinish::glass &&
                                 look.flavor() == MarshmallowFlavor::classic,
                             shown + " marshmallow on " + name(shape) +
                                 ": falls back to plain glass");
        }
        // The Preferences in this block writes the finish, color and toasting that
        // toastedAcrossShapes() expects to find; the block closes it first, so the helper loads
        // them as a new launch would.
        fresh({{"faceShape", "tavrin"}});
        {
            Preferences prefs(suite);
            prefs.setPillFinish(PillFinish::marshmallow);
            prefs.setPillColor(pill);
            const PillLook look = drawn(suite, prefs);
            report.check(look.material() == PillFinish::marshmallow && look.flavor() == flavour &&
                             !look.cooked(),
                         shown + " color on a marshmallow: a plain " + shown + " marshmallow");
            // Set last, because the check before it needs the plain form of the same marshmallow.
            prefs.setMarshmallow(MarshmallowFlavor::toasted);
            report.check(stored("marshmallow") == "toasted", "toasted: saved");
        }
        toastedAcrossShapes(shown, pill, flavour);
    }

    void litStop(const PastelRow& row, std::optional<MarshmallowFlavor> flavour) {
        const QString shown = title(row.pastel);
        std::optional<GradientStop> lit;
        if (flavour)
            for (const auto& stop : MarshmallowFlavors::sides(*flavour))
                if (std::abs(stop.at - 0.34) <= 0.001) {
                    lit = stop;
                    break;
                }
        // Leaving here also covers a missing flavour, for which no stop was searched, so `flavour`
        // can be read below.
        if (!lit) {
            report.check(false, shown + " marshmallow has a lit stop");
            return;
        }
        report.check(bytes(lit->color) == bytes(rgb(row.pastel)),
                     shown + " marshmallow is exactly #" + row.hex + " where it is lit");
        const auto cooked = MarshmallowImages::surface(*flavour, true);
        // `true` asks for the toasted picture. If its bytes equalled the plain one's, the user's
        // choice would make no visible difference.
        report.check(cooked &&
                         pixels(cooked) != pixels(MarshmallowImages::surface(*flavour, false)),
                     shown + " toasted is a different picture from " + shown + " plain");
    }

    void toastedAcrossShapes(const QString& shown, PillColor pill,
                             std::optional<MarshmallowFlavor> flavour) {
        // Relies on the suite as pastelMarshmallow() left it: the `tavrin` shape, the marshmallow
        // finish, this pastel and toasted.
        Preferences prefs(suite);
        PillLook look = drawn(suite, prefs);
        // With a pastel, flavor() keeps naming the pastel and cooked() alone tells that it is
        // toasted. Without a color it is flavor() itself that says toasted, as plainAndGalaxy()
        // shows.
        report.check(look.cooked() && look.flavor() == flavour &&
                         look.material() == PillFinish::marshmallow,
                     shown + " + Toasted: a toasted " + shown + " marshmallow (the tint stays)");
        // Leaving the shape changes the finish to glass, while the toasting and the pastel stay
        // saved; the drawn look shows neither until the finish is picked again.
        prefs.setFaceShape(FaceShape::circle);
        report.check(prefs.pillFinish() == PillFinish::glass &&
                         prefs.marshmallow() == MarshmallowFlavor::toasted &&
                         prefs.pillColor() == pill &&
                         drawn(suite, prefs).flavor() == MarshmallowFlavor::classic,
                     shown + " marshmallow: leaving tavrin gives glass and keeps the choices for "
                             "later");
        prefs.setFaceShape(FaceShape::tavrin);
        report.check(prefs.pillFinish() == PillFinish::glass,
                     shown + " marshmallow: coming back does not bring the marshmallow back by "
                             "itself");
        // Picking the finish is the only step repeated here, so the pastel and the toasting must
        // come from what was kept.
        prefs.setPillFinish(PillFinish::marshmallow);
        look = drawn(suite, prefs);
        report.check(look.flavor() == flavour && look.cooked(),
                     shown + " marshmallow: picking it again is the same look");
    }

    void plainAndGalaxy() {
        const auto marshmallowIn = [](PillColor color, MarshmallowFlavor flavour) {
            PillLook look = referenceLook(PillFinish::marshmallow);
            look.color = color;
            look.marshmallow = flavour;
            return look;
        };
        const PillLook plain = marshmallowIn(PillColor::off, MarshmallowFlavor::white);
        report.check(plain.flavor() == MarshmallowFlavor::white && !plain.cooked(),
                     "no color + Plain: a white marshmallow");
        const PillLook cooked = marshmallowIn(PillColor::off, MarshmallowFlavor::toasted);
        report.check(cooked.flavor() == MarshmallowFlavor::toasted && cooked.cooked(),
                     "no color + Toasted: a toasted marshmallow");
        // Toasting does not apply to the galaxy surface, so a saved Toasted is ignored while that
        // color is chosen.
        report.check(!marshmallowIn(PillColor::galaxy, MarshmallowFlavor::toasted).cooked(),
                     "Galaxy + Toasted: not cooked (Galaxy wins, Toasted is off)");
        using enum MarshmallowFlavor;
        // The two kitchen choices, white and toasted, load as themselves. "peach" and "mint" are
        // real flavours too, but those come from the pill color, so as a saved marshmallow they
        // load as white, like an unknown name.
        const std::pair<QString, MarshmallowFlavor> names[] = {
            {"white", white},   {"toasted", toasted}, {"peach", white},  {"mint", white},
            {"classic", white}, {"burnt", white},     {"peachy", white}, {"", white}};
        for (const auto& [saved, loads] : names) {
            fresh({{"marshmallow", saved}});
            report.check(Preferences(suite).marshmallow() == loads,
                         "saved marshmallow '" + saved + "' loads as " + name(loads));
        }
    }

    void effectsPerShape() {
        for (const auto effect : allCases<PillEffect>())
            for (const auto shape : allCases<FaceShape>()) {
                // The rule in one line: on `tavrin` only the face may be inside, while the other
                // shapes take any effect.
                const bool allowed = shape != FaceShape::tavrin || effect == PillEffect::face;
                const QString inside = name(effect), on = name(shape);
                report.check(isAllowed(effect, shape) == allowed,
                             "inside " + inside + " on " + on + ": " +
                                 (allowed ? "allowed" : "not allowed"));
                PillLook direct = referenceLook(std::nullopt);
                direct.faceShape = shape;
                direct.effects = {effect};
                direct.keepAllowedEffects();
                report.check(direct.effects == (allowed ? PillEffects{effect} : PillEffects{}),
                             "a look: " + inside + " on " + on + " is " +
                                 (allowed ? "kept" : "dropped"));
                // Starts on the pill, which drops no effect, and then moves to the shape in
                // question. An Equalizer survives the first filtering and goes at the second one
                // on `tavrin`, which gives the same empty set as starting there.
                PillLook moved = referenceLook(std::nullopt);
                moved.faceShape = FaceShape::pill;
                moved.effects = {effect};
                moved.keepAllowedEffects();
                moved.faceShape = shape;
                moved.keepAllowedEffects();
                report.check(moved.effects == direct.effects, "a look: " + inside + " then " + on +
                                                                  " matches " + on + " then " +
                                                                  inside);
            }
    }

    void effectsKept() {
        fresh({{"faceShape", "pill"}});
        Preferences prefs(suite);
        const PillEffects equalizer{PillEffect::equalizer};
        // The effect is filtered when the look is made and not in the saved choice, unlike a
        // finish, which is rewritten when the shape doesn't allow it.
        prefs.setPillEffects(equalizer);
        report.check(drawn(suite, prefs).effects == equalizer, "pill + Equalizer: drawn");
        prefs.setFaceShape(FaceShape::tavrin);
        // Both halves matter: the look must be empty and the saved set must be whole, or the
        // circle below would have nothing to bring back.
        report.check(drawn(suite, prefs).effects.empty() && prefs.pillEffects() == equalizer,
                     "tavrin + a saved Equalizer: nothing drawn, the choice is kept for the pill");
        prefs.setFaceShape(FaceShape::circle);
        report.check(drawn(suite, prefs).effects == equalizer,
                     "back on a circle: the Equalizer returns");
        prefs.setFaceShape(FaceShape::tavrin);
        prefs.setPillEffects({PillEffect::face});
        report.check(drawn(suite, prefs).effects == PillEffects{PillEffect::face},
                     "tavrin + Face: drawn");
    }

    void defaultsOnLoading() {
        // What a missing key means depends on the other keys. An empty suite marks a new person,
        // who is given Glass and the face; a suite that holds an older choice must keep the look
        // that went with it.
        fresh();
        {
            Preferences prefs(suite);
            report.check(prefs.faceShape() == FaceShape::tavrin &&
                             prefs.pillFinish() == PillFinish::glass,
                         "new person: the Tavrin shape, clear Glass");
            // The default has to be written down. Left unsaved, it would be worked out again at
            // the next launch, from whatever keys exist by then.
            report.check(stored("pillFinish") == "glass",
                         "new person: Glass is saved, not just a fallback");
            report.check(prefs.marshmallow() == MarshmallowFlavor::white &&
                             prefs.pillColor() == PillColor::glass,
                         "new person: plain, no color");
            report.check(prefs.pillEffects() == PillEffects{PillEffect::face} &&
                             suite->stringList("pillEffects") == QStringList{"face"},
                         "new person: Tavrin's face is inside, and saved");
        }
        // The suite is kept as the block above left it, and a color is added. If Glass had not
        // been saved, this would look like the mint case further down and turn solid.
        suite->set("pillColor", "mint");
        report.check(Preferences(suite).pillFinish() == PillFinish::glass,
                     "a color picked later keeps Glass next launch");
        fresh({{"pillFinish", "glass"}});
        report.check(Preferences(suite).pillFinish() == PillFinish::glass,
                     "someone who saved Glass keeps Glass");
        // One saved key is enough to mark someone as not new, so the starting face is not added.
        report.check(Preferences(suite).pillEffects().empty(),
                     "someone who saved Glass is not given a face they never chose");
        // The counterpart of the case above: the same color, but no finish was ever saved, so the
        // answer is solid.
        fresh({{"pillColor", "mint"}});
        report.check(Preferences(suite).pillFinish() == PillFinish::solid,
                     "someone with an older saved color and no finish keeps the solid pill");
        // A saved shape alone does not call for solid; it takes a saved color to do that.
        fresh({{"faceShape", "pill"}});
        report.check(Preferences(suite).pillFinish() == PillFinish::glass,
                     "someone who saved the Pill shape keeps the glass pill");
    }
};

} // namespace

// Gives back an empty suite, or null after printing a failure line. Callers must test for null and
// stop, since the cases use the pointer without asking.
std::shared_ptr<Platform::SettingsStore> openScratchSuite(const QString& test,
                                                          const QString& name) {
    auto suite = Platform::settingsStore(name);
    // A suite that opens but can't be written is turned down too; the cases save values and read
    // them back, so they would fail one after another for a reason that has nothing to do with
    // looks.
    if (!suite || !suite->isWritable()) {
        ModeReport(test).print(test + " FAIL: cannot open the settings suite " + name);
        return nullptr;
    }
    suite->removeAll();
    return suite;
}

bool finishTest() {
    const auto suite = openScratchSuite("FINISHTEST", "corvane.finishtest");
    if (!suite)
        return false;
    // This needs a name: an unnamed object would be destroyed at the end of its own statement, and
    // the switch would be off again before the test ran.
    ToastedForTheRun toasted;
    return FinishTest(suite).run();
}

bool colorTest() {
    const auto suite = openScratchSuite("COLORTEST", "corvane.colortest");
    if (!suite)
        return false;
    // Turned on again for this run, so the color test doesn't depend on whether the finish test
    // ran before it and left the switch off.
    ToastedForTheRun toasted;
    return ColorTest(suite).run();
}

} // namespace SelfTests
