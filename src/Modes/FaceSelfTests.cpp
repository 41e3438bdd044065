/*
 * Samples the pill face's motion functions over many levels and frames, and checks the practice
 * box's decisions against expected answers. The small predicates and measuring functions do the
 * sampling and return a verdict or a figure; faceTest() and tryItTest() hold those to their limits
 * and collect the results in a ModeReport. Time is simulated from frame numbers, so seconds of
 * motion are checked without waiting. bytes() stands apart from both tests, as a helper for
 * comparing colours.
 */
#include "Modes/FaceSelfTests.h"

#include "Dictation/ModelDownload.h"
#include "Modes/ModeReport.h"
#include "Onboarding/TryItStep.h"
#include "Pill/PillFaces.h"
#include "Pill/PillSprings.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace SelfTests {

namespace {

// A double, so that dividing a frame number by it keeps the fraction.
constexpr double fps = 60;

// Tries 21 levels from 0 to 0.1 in steps of 0.005; a gated level of exactly 0.06 still counts as
// shut.
bool quietRoomStaysShut() {
    for (int i = 0; i <= 20; ++i)
        if (PillFaces::talk(i * 0.005) > 0.06)
            return false;
    return true;
}

// Compares neighbouring levels 0.01 apart from 0 to 1. The 1e-9 allows for rounding, so a flat
// stretch does not fail.
bool louderIsNeverQuieter() {
    for (int i = 0; i < 100; ++i)
        if (PillFaces::talk(i * 0.01) > PillFaces::talk((i + 1) * 0.01) + 1e-9)
            return false;
    return true;
}

// Exact equality is intended: at these levels the gate must hand back the very value it was given,
// without scaling it.
bool speechPassesThrough() {
    return std::ranges::all_of(std::array{0.14, 0.3, 0.6, 1.0},
                               [](double level) { return PillFaces::talk(level) == level; });
}

// Both figures come from the same step between two frames: fastest is per second and largestJump
// per frame, so a step of 0.1 gives 6 and 0.1.
struct GlanceSpeed {
    double fastest = 0;
    double largestJump = 0;
};

// 40 s of the glance at 60 frames a second.
GlanceSpeed glanceSpeed() {
    GlanceSpeed speed;
    QPointF before = PillFaces::glance(0);
    // 2,400 frames at 60 a second make the 40 s. Frame 0 is taken before the loop, so each pass
    // has a previous point to measure from.
    for (int i = 1; i <= 2400; ++i) {
        const QPointF now = PillFaces::glance(i / fps);
        const double jump = QLineF(before, now).length();
        speed.largestJump = std::max(speed.largestJump, jump);
        speed.fastest = std::max(speed.fastest, jump * fps);
        before = now;
    }
    return speed;
}

// The face level's spring under a level that flickers between 0.02 and 0.12 every frame: how
// far it still moves once settled, after the first second.
double flickerSpread() {
    SpringValue level(0);
    // The two extremes start at opposite ends of the 0 to 1 level range, so the first settled
    // value replaces both.
    double highest = 0;
    double lowest = 1;
    for (int j = 0; j < 240; ++j) {
        const double value = level.step(j % 2 ? 0.12 : 0.02, 55, 15, j / fps);
        // Frame 61 is the first one later than a full second. The rise from 0 before it would
        // otherwise count as spread; frames 61 to 239 are measured.
        if (j >= 61) {
            highest = std::max(highest, value);
            lowest = std::min(lowest, value);
        }
    }
    return highest - lowest;
}

// Names the case in a check's label. Just the failed kind carries its text along, and its return
// stands after the switch so that every path gives a string.
QString textualForm(const TryItTrouble& trouble) {
    switch (trouble.kind) {
    case TryItTrouble::Kind::nothingHeard:
        return "nothingHeard";
    case TryItTrouble::Kind::notTyped:
        return "notTyped";
    case TryItTrouble::Kind::copiedOnly:
        return "copiedOnly";
    case TryItTrouble::Kind::failed:
        break;
    }
    return "failed(\"" + trouble.text + "\")";
}

// Plain means not empty, without an em dash (U+2014) and without "corvane" in any mix of capitals.
bool isPlain(const QString& message) {
    return !message.isEmpty() && !message.contains(QChar(0x2014)) &&
           !message.toLower().contains("corvane");
}

// Going by the labels, settle takes whether words are in the box, whether words were made, and
// whether typing access is on. The order of precedence is what matters: words in the box beat
// everything, and missing access counts only once words were made, so (false, false, false) is
// nothingHeard and not copiedOnly.
void troubleChecks(ModeReport& report) {
    using Kind = TryItTrouble::Kind;
    const auto settle = TryItTrouble::settle;
    report.check(!settle(true, true, true), "words in the box: no trouble");
    report.check(!settle(true, false, true), "words in the box win, whatever was heard");
    report.check(settle(false, false, true) == TryItTrouble{Kind::nothingHeard, {}},
                 "nothing made: nothing heard");
    report.check(settle(false, false, false) == TryItTrouble{Kind::nothingHeard, {}},
                 "nothing made, no typing access: still nothing heard");
    report.check(settle(false, true, true) == TryItTrouble{Kind::notTyped, {}},
                 "words made but not in the box: not typed");
    report.check(settle(false, true, false) == TryItTrouble{Kind::copiedOnly, {}},
                 "words made, typing access off: copied only");
}

// The failed kind needs a text of its own, as its message must be exactly that text; the other
// kinds are given none.
void messageChecks(ModeReport& report) {
    using Kind = TryItTrouble::Kind;
    const QString busy = "The microphone is busy.";
    for (const TryItTrouble& trouble :
         {TryItTrouble{Kind::nothingHeard, {}}, TryItTrouble{Kind::notTyped, {}},
          TryItTrouble{Kind::copiedOnly, {}}, TryItTrouble{Kind::failed, busy}})
        report.check(isPlain(trouble.message()), "message is plain: " + textualForm(trouble));
    report.check(TryItTrouble{Kind::failed, busy}.message() == busy,
                 "a failure from the app is shown as it is");
}

// Ready is the one state tested that opens the box. A failed download keeps it closed just like
// one still under way.
void boxChecks(ModeReport& report) {
    using State = ModelDownload::State;
    report.check(TryItStep::boxOpens(State::ready()), "model ready: the box opens");
    const std::array<std::pair<QString, State>, 4> waiting{
        {{"checking", State::checking()},
         {"downloading", State::downloading(0.4)},
         {"preparing", State::preparing()},
         {"failed", State::failed("offline")}}};
    for (const auto& [name, state] : waiting)
        report.check(!TryItStep::boxOpens(state), "model " + name + ": the box stays closed");
}

} // namespace

// Values outside 0 to 1 are not pulled back into the byte range: 1.2 gives 306, so a wrong colour
// still compares as different. A component of 0.5 gives 127.5, rounded to 128.
std::optional<std::array<int, 3>> bytes(const RGB& color) {
    std::array<int, 3> channels{};
    const std::array components{color.r, color.g, color.b};
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (!std::isfinite(components[i]))
            return std::nullopt;
        // Converting a double too large for int is undefined. Clamping to a million first keeps
        // the product within 255,000,000, which fits.
        channels[i] = int(std::round(std::clamp(components[i], -1e6, 1e6) * 255));
    }
    return channels;
}

bool faceTest() {
    ModeReport report("FACETEST");
    report.check(quietRoomStaysShut(),
                 "room hiss (level up to 0.1) never opens the mouth (needs more than 0.06)");
    report.check(PillFaces::talk(0) == 0, "silence is exactly silence");
    report.check(louderIsNeverQuieter(), "a louder voice is never read as quieter");
    report.check(speechPassesThrough(), "real speech passes through");
    const GlanceSpeed glance = glanceSpeed();
    report.check(glance.fastest < 9,
                 QString::asprintf("the glance never moves faster than 9 spots-widths a second "
                                   "(fastest %.1f)",
                                   glance.fastest));
    report.check(glance.largestJump < 0.16, "and never jumps more than 0.16 in one frame");
    const double spread = flickerSpread();
    report.check(spread < 0.02, QString::asprintf("a flickering level (0.02 / 0.12, every frame) "
                                                  "moves the face's level by under 0.02 (moved "
                                                  "%.3f)",
                                                  spread));
    // Settings saved under the old names must still resolve to today's styles, so those strings
    // have to stay recognised.
    report.check(savedGlassesStyle(QString("pitViper")) == GlassesStyle::visor &&
                     savedGlassesStyle(QString("wayfarer")) == GlassesStyle::retro,
                 "glasses saved before the rename load as the same ones");
    QStringList names;
    for (const auto glasses : allCases<GlassesStyle>())
        names << title(glasses);
    // Compares the whole list, so adding, renaming or reordering a style fails here until the
    // expected names are updated.
    report.check(names == QStringList{"Visor", "Retro"}, "glasses names are Visor and Retro");
    return report.finish() == 0;
}

bool tryItTest() {
    ModeReport report("TRYTEST");
    troubleChecks(report);
    messageChecks(report);
    boxChecks(report);
    return report.finish() == 0;
}

} // namespace SelfTests
