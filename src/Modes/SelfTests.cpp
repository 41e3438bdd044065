/*
 * Runs the program's built-in checks and two small tools, each behind its own function and sharing
 * no state with the others. The text checks feed fixed cases to the guards, formatters and chunker
 * and collect the results in one report. The orb check regenerates frames and compares them with a
 * JSON fixture, first in order and then allowing for depth ties. The bloom and pixel checks sweep
 * grids of positions and sizes and test geometric rules instead of stored values. The tools draw a
 * sheet of the menu icon into a PNG and turn an audio file into mono samples.
 */
#include "Modes/SelfTests.h"

#include "Modes/ModeReport.h"
#include "Modes/PolishGuardCases.h"
#include "Orb/OrbEngine.h"
#include "Pill/PillDots.h"
#include "Pill/PillEffects.h"
#include "Pill/PillGlyph.h"
#include "Platform/AudioBuffer.h"
#include "Platform/AudioFile.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/RegularFile.h"
#include "Text/PolishChunks.h"
#include "Text/PolishGuards.h"
#include "Text/PromptShaping.h"
#include "Text/SmartFormatting.h"
#include "Text/SpokenNumbers.h"
#include "Text/TextProcessor.h"
#include "Text/VoiceCommands.h"
#include "Text/WordCompare.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPainter>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace SelfTests {

namespace {

using namespace PolishGuardCases;

// The sections of the polish-guard test, in the order they run.
class PolishGuardTest {
public:
    bool run() {
        // The guard ranges join up without a gap from 1 to 101, with the other sections between
        // them. A new case numbered above 101 runs only when the last range is widened. The
        // stutter list is split the same way, entry 0 first and the rest later, so it must hold at
        // least one entry.
        guards(1, 91);
        shapes();
        numbers();
        bullets();
        guards(92, 96);
        chunkChecks();
        stutters(0, 1);
        guards(97, 100);
        cutOfALongSentence();
        guards(101, 101);
        stutters(1, stutterChecks().size());
        keepers();
        corrections();
        correctionOptions();
        return report.finish() == 0;
    }

private:
    ModeReport report{u"POLISHGUARDTEST"_s};

    void guards(int first, int last) {
        for (const auto& guard : guardCases()) {
            if (guard.number < first || guard.number > last)
                continue;
            const auto reason = Polisher::refusal(guard.said, guard.answer, guard.asPrompt);
            QString text = guard.label;
            if (reason)
                text += u" (refused: "_s + *reason + u')';
            // No reason means the guard let the answer through, so a case passes when that agrees
            // with its accept flag. The reason is added to the text even for refusals that were
            // expected.
            report.check(!reason == guard.accept, text);
        }
    }

    void shapes() {
        for (const auto& shape : shapeCases()) {
            const QString shaped = Polisher::shapePrompt(shape.input);
            const bool passed = shaped == shape.expected;
            report.check(passed,
                         u"shape: "_s + shape.label + (passed ? QString() : u" got: "_s + shaped));
        }
    }

    void numbers() {
        for (const auto& number : numberCases())
            report.check(Polisher::numbersMatch(number.said, number.wrote, false) == number.match,
                         u"numbers: "_s + number.label);
    }

    void bullets() {
        for (const auto& bullet : bulletCases()) {
            const QString formatted = TextProcessor::formatLists(bullet.input);
            const bool passed = formatted == bullet.expected;
            report.check(passed, u"bullets: "_s + bullet.label +
                                     (passed ? QString() : u" got: "_s + formatted));
        }
    }

    void stutters(std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            const auto& stutter = stutterChecks()[i];
            report.check(TextProcessor::removeStutters(stutter.input) == stutter.expected,
                         stutter.label);
        }
    }

    void keepers() {
        for (const auto& keeper : stutterKeepers())
            report.check(TextProcessor::removeStutters(keeper) == keeper,
                         u'\'' + keeper + u"' stays as said"_s);
    }

    static TextOptions correctionOptions(WritingStyle style, bool corrections) {
        TextOptions options;
        options.style = style;
        options.vocabulary = {};
        options.removeFillers = true;
        options.voiceCommands = true;
        options.category = AppCategory::other;
        options.smartLists = true;
        options.corrections = corrections;
        options.codeCasing = true;
        return options;
    }

    void corrections() {
        const TextOptions options = correctionOptions(WritingStyle::formal, true);
        for (const auto& correction : correctionCases()) {
            const QString result = TextProcessor::correctBeforePolish(correction.input, options);
            report.check(result == correction.expected, u"before cleanup: "_s + correction.label +
                                                            u" (got \""_s + result + u"\")"_s);
        }
    }

    void correctionOptions() {
        // The first correction case is borrowed here, so it has to be one whose expected text
        // differs from its input; otherwise both checks would say nothing about the options.
        const QString input = correctionCases().front().input;
        report.check(TextProcessor::correctBeforePolish(
                         input, correctionOptions(WritingStyle::verbatim, true)) == input,
                     u"Verbatim is never corrected"_s);
        report.check(TextProcessor::correctBeforePolish(
                         input, correctionOptions(WritingStyle::formal, false)) == input,
                     u"corrections off: nothing changes"_s);
    }

    static QString copies(const QString& piece, int count, const QString& separator) {
        QStringList pieces;
        for (int i = 0; i < count; ++i)
            pieces << piece;
        return pieces.join(separator);
    }

    static QString sentences(int count) {
        // One copy is 13 words, which the checks below build on: 12 copies make 156 words and 10
        // make 130.
        return copies(u"We should plan the trip to the lake sometime early next month together."_s,
                      count, u" "_s);
    }

    static bool allWithinLimit(const QStringList& chunks) {
        return std::all_of(chunks.cbegin(), chunks.cend(), [](const QString& chunk) {
            // Also true for an empty list, so the first check in chunkChecks asks for at least two
            // chunks as well.
            return Polisher::wordList(chunk).size() <= Polisher::chunkWordLimit;
        });
    }

    static bool noneStartsWith(const QStringList& chunks, const QString& start) {
        return std::none_of(chunks.cbegin(), chunks.cend(),
                            [&](const QString& chunk) { return chunk.startsWith(start); });
    }

    void chunkChecks() {
        const QString twelve = sentences(12);
        const QStringList cut = Polisher::chunks(twelve);
        report.check(cut.size() >= 2 && allWithinLimit(cut),
                     u"a long dictation is cut into chunks under the limit"_s);
        report.check(cut.join(u' ') == twelve, u"chunks keep every word, in order"_s);
        const QString shortOne = u"One short sentence here today."_s;
        report.check(Polisher::chunks(shortOne) == QStringList{shortOne},
                     u"a short one is one chunk"_s);

        auto between = [](const QString& middle) {
            // The middle text lies between two runs of 52 words, and brings its own leading space
            // because sentences() ends without one.
            return sentences(4) + middle + u' ' + sentences(4);
        };
        report.check(
            noneStartsWith(
                Polisher::chunks(between(
                    u" I would patch it first. And only the necessary steps after that point."_s)),
                u"And only"_s),
            u"no cut before 'And…'"_s);
        report.check(
            noneStartsWith(
                Polisher::chunks(between(
                    u" Let's send the invitations on Tuesday next week. No, actually let's do Wednesday instead please."_s)),
                u"No, actually"_s),
            u"no cut before a correction"_s);
        report.check(
            noneStartsWith(Polisher::chunks(between(
                               u" I think. We should only patch the necessary steps first."_s)),
                           u"We should only"_s),
            u"no cut after a very short 'sentence'"_s);

        const QStringList thanks = Polisher::chunks(sentences(10) + u" Thanks so much."_s);
        const QString lastChunk = thanks.isEmpty() ? QString() : thanks.last();
        // The input is 130 words plus a closing three. The three words alone would fall short of
        // 15, while joined to a single filler sentence they make 16.
        report.check(Polisher::wordList(lastChunk).size() >= 15,
                     u"a tiny last chunk joins the one before"_s);
        // Nine words repeated 16 times give 144 words with one full stop at the very end, leaving
        // commas as the only other punctuation to cut at.
        report.check(
            allWithinLimit(Polisher::chunks(
                copies(u"we went to the store and bought some bread"_s, 16, u", "_s) + u'.')),
            u"a run-on with no full stop is cut at commas"_s);
        // The first sentence has 118 words and the last one ten, so joining them would make a
        // chunk of 128.
        report.check(allWithinLimit(Polisher::chunks(
                         copies(u"alpha"_s, 117, u" "_s) +
                         u" end. This last short sentence has exactly ten words in it."_s)),
                     u"a tiny last chunk stays separate when joining would pass the limit"_s);
        report.check(allWithinLimit(Polisher::chunks(copies(u"beta"_s, 39, u" "_s) + u" end. "_s +
                                                     copies(u"gamma"_s, 94, u" "_s) + u" end."_s)),
                     u"a short sentence then a long one never makes a chunk over the limit"_s);
    }

    void cutOfALongSentence() {
        // Fifteen clauses of six words and 14 joining words make one sentence of 104 words,
        // followed by one of three words and then 52 more.
        const QString input = copies(u"we kept walking along the river"_s, 15, u" and "_s) +
                              u". That was it. "_s + sentences(4);
        report.check(allWithinLimit(Polisher::chunks(input)),
                     u"a long sentence then a short one is still cut under the limit"_s);
        report.check(Polisher::chunks(input).join(u' ') == input, u"that cut keeps every word"_s);
    }
};

} // namespace

bool polishGuardTest() {
    return PolishGuardTest().run();
}

} // namespace SelfTests

namespace SelfTests {

namespace {

void say(const QString& line) {
    Runtime::printLine(line);
}

QString shortest(double value) {
    // Plain notation with the fewest digits that read back as the same number, so 0.0001 prints as
    // such and not with an exponent.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

using Rows = std::vector<std::vector<double>>;

// The largest absolute difference between equal positions of two lists of rows, over the rows
// and numbers both have.
double maxError(const Rows& a, const Rows& b) {
    // Surplus rows or numbers are ignored and two empty lists give 0, so OrbTest compares the
    // counts before it relies on this.
    double error = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        for (size_t k = 0; k < std::min(a[i].size(), b[i].size()); ++k)
            error = std::max(error, std::abs(a[i][k] - b[i][k]));
    return error;
}

Rows rowsOf(const std::vector<OrbDot>& dots) {
    // The six numbers stand in the order the fixture stores them, and depthsAgree relies on z
    // being at index 2.
    Rows rows;
    for (const auto& d : dots)
        rows.push_back({d.x, d.y, d.z, d.r, d.white, d.a});
    return rows;
}

Rows rowsOf(const std::vector<OrbLine>& lines) {
    Rows rows;
    for (const auto& l : lines)
        rows.push_back({l.x1, l.y1, l.x2, l.y2, l.white, l.a, l.w});
    return rows;
}

Rows cut(const QJsonArray& numbers, int width) {
    Rows rows;
    // Numbers that do not fill a whole row are dropped: 13 numbers at width 6 give two rows.
    for (qsizetype i = 0; i + width <= numbers.size(); i += width) {
        std::vector<double> row;
        for (int k = 0; k < width; ++k)
            row.push_back(numbers[i + k].toDouble());
        rows.push_back(row);
    }
    return rows;
}

bool numberArray(const QJsonValue& value) {
    if (!value.isArray())
        return false;
    const auto array = value.toArray();
    return std::all_of(array.begin(), array.end(),
                       [](const QJsonValue& v) { return v.isDouble(); });
}

// Matches fixture rows to generated rows ignoring order: each fixture row takes the closest
// generated row not yet taken. Answers the largest of those closest differences.
double matchedError(const Rows& got, const Rows& expected) {
    std::vector<bool> taken(got.size(), false);
    double worst = 0;
    for (const auto& row : expected) {
        // If the generated rows run out, best stays infinite and so does the answer, which no
        // finite tolerance accepts. Two rows swapped between the lists give 0, because each finds
        // its twin wherever it stands.
        double best = INFINITY;
        std::optional<size_t> pick;
        for (size_t i = 0; i < got.size(); ++i) {
            if (taken[i])
                continue;
            const double difference = maxError({got[i]}, {row});
            if (difference < best) {
                best = difference;
                pick = i;
            }
        }
        if (pick)
            taken[*pick] = true;
        worst = std::max(worst, best);
    }
    return worst;
}

bool depthsAgree(const Rows& got, const Rows& expected, double tolerance) {
    // Depths are compared position by position, without reordering. Dots that changed places are
    // excused only if the depth at each position still agrees, as it does when the swapped dots
    // lie equally deep.
    for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
        if (std::abs(got[i][2] - expected[i][2]) > tolerance)
            return false;
    return true;
}

OrbFrame generate(OrbState state, double size, double t) {
    const auto preset = OrbPreset::resolve(state, size);
    // Only the web can bring lines; the other states return dots and an empty line list. Composing
    // and breathing share one generator, so they can differ only through the preset resolved
    // above.
    switch (state) {
    case OrbState::connecting:
        return OrbEngine::web(size, t, preset);
    case OrbState::listening:
        return {OrbEngine::wave(size, t, preset, 0), {}};
    case OrbState::working:
        return {OrbEngine::orbits(size, t, preset), {}};
    case OrbState::composing:
    case OrbState::breathing:
        return {OrbEngine::ribbon(size, t, preset), {}};
    }
    return {};
}

// Compares fixture cases one at a time with freshly generated frames, remembering the keys already
// met and counting mismatches for orbTest to judge. A case stops at its first failure, so it adds
// at most one mismatch.
class OrbTest {
public:
    explicit OrbTest(double tolerance) : tolerance(tolerance) {}

    int mismatches = 0;

    void check(const QJsonObject& element, OrbState state) {
        // A case without a text key goes by "?", so a second such case is reported as a duplicate.
        const QString key = element.value("key").isString() ? element.value("key").toString() : "?";
        const OrbFrame frame =
            generate(state, element.value("size").toDouble(), element.value("t").toDouble());
        if (seen.contains(key))
            return fail("  ✗ duplicate fixture case: " + key);
        seen.insert(key);
        // A missing list reads as empty, which matches a frame without lines. Each stored line
        // takes seven numbers, so two lines need 14.
        const QJsonArray lines = element.value("lines").toArray();
        if (lines.size() != 7 * qsizetype(frame.lines.size()))
            return fail("  ✗ " + key + ": line count " + QString::number(frame.lines.size()) +
                        " vs " + shortest(lines.size() / 7.0));
        const double lineError = maxError(rowsOf(frame.lines), cut(lines, 7));
        if (lineError > tolerance)
            return fail(QString::asprintf("  ✗ %s: line error %.6f", qPrintable(key), lineError));
        checkDots(key, frame.dots, element.value("dots").toArray());
    }

private:
    double tolerance;
    QSet<QString> seen;

    void fail(const QString& line) {
        say(line);
        ++mismatches;
    }

    void checkDots(const QString& key, const std::vector<OrbDot>& dots, const QJsonArray& stored) {
        if (stored.size() != 6 * qsizetype(dots.size()))
            return fail("  ✗ " + key + ": dot count " + QString::number(dots.size()) + " vs " +
                        shortest(stored.size() / 6.0));
        const Rows got = rowsOf(dots);
        const Rows expected = cut(stored, 6);
        const double error = maxError(got, expected);
        if (error <= tolerance)
            return;
        // The same dots in another order are accepted when the depths still agree position by
        // position and every dot finds a partner within the tolerance. This is noted in the output
        // but not counted as a mismatch.
        if (depthsAgree(got, expected, tolerance) && matchedError(got, expected) <= tolerance) {
            say("  · " + key + ": order differs only among depth ties");
            return;
        }
        if (qEnvironmentVariable("ORB_DEBUG") == key)
            for (size_t i = 0; i < std::min<size_t>(5, got.size()); ++i) {
                QStringList numbers{"    got"};
                for (const double v : got[i])
                    numbers << shortest(v);
                say(numbers.join(' '));
            }
        fail(QString::asprintf("  ✗ %s: max error %.6f", qPrintable(key), error));
    }
};

} // namespace

bool orbTest(const QString& path) {
    const auto read = Runtime::readRegularFile(path, orbFixtureSizeLimit);
    const auto document = read.bytes ? QJsonDocument::fromJson(*read.bytes) : QJsonDocument();
    const auto root = document.object();
    const auto cases = root.value("cases");
    const bool casesAreObjects =
        cases.isArray() && std::all_of(cases.toArray().begin(), cases.toArray().end(),
                                       [](const QJsonValue& v) { return v.isObject(); });
    if (!document.isObject() || !casesAreObjects) {
        say("ORBTEST FAIL: can't read " + path);
        return false;
    }
    const double tolerance =
        root.value("tolerance").isDouble() ? root.value("tolerance").toDouble() : 0.0001;

    OrbTest test(tolerance);
    int frames = 0;
    int checked = 0;
    for (const auto& value : cases.toArray()) {
        const auto element = value.toObject();
        const auto state = orbStateFromRaw(element.value("state").toString());
        if (!state)
            continue;
        // A case with an unknown state is skipped before it is counted, while one lacking a
        // numeric size, time or dot list is counted but not checked. Ten cases, two with unknown
        // states and one without a size, give 7/8 frames checked and a failure.
        ++frames;
        if (!element.value("size").isDouble() || !element.value("t").isDouble() ||
            !numberArray(element.value("dots")))
            continue;
        ++checked;
        test.check(element, *state);
    }
    // The count must be above 0, so a fixture with no cases fails instead of passing untested.
    if (frames > 0 && checked == frames && test.mismatches == 0) {
        say("ORBTEST OK: " + QString::number(frames) + "/" + QString::number(frames) +
            " frames match within " + shortest(tolerance));
        return true;
    }
    say("ORBTEST FAIL: " + QString::number(test.mismatches) + " mismatches, " +
        QString::number(checked) + "/" + QString::number(frames) + " frames checked");
    return false;
}

namespace {

// Counts every failure and prints the first five.
class GridFailures {
public:
    int count = 0;
    void add(const QString& message) {
        if (++count <= 5)
            say("  ✗ " + message);
    }
};

// Follows one dot from p = 0 to p = 1 and checks that it starts near the centre, does not retreat
// or pass its place, and ends on it. The 1e-9 allowances absorb rounding in the sines, cosines and
// distances.
void bloomPlace(GridFailures& failures, double centreX, double centreY, double r, double angle) {
    const double placeX = centreX + r * std::cos(angle);
    const double placeY = centreY + r * std::sin(angle);
    const double dx = placeX - centreX;
    const double dy = placeY - centreY;
    // The distance as a share of 20, capped at 1. The largest radius bloomTest uses is 2.5 × 8 =
    // 20, so its dots span the range from 0 to 1.
    const double rho = std::min(std::hypot(dx, dy) / 20, 1.0);
    const auto drawnDistance = [&](double p) {
        const double scale = PillDots::bloomScale(p, rho);
        return std::hypot(centreX + dx * scale - centreX, centreY + dy * scale - centreY);
    };
    double previous = -INFINITY;
    for (int j = 0; j <= 200; ++j) {
        const double p = j / 200.0;
        const double distance = drawnDistance(p);
        if (distance > r + 1e-9)
            failures.add("dot at r=" + shortest(r) + " is " + shortest(distance) +
                         " out at p=" + shortest(p) + ", past its place");
        if (distance < previous - 1e-9)
            failures.add("dot at r=" + shortest(r) + " moves back in at p=" + shortest(p));
        previous = distance;
    }
    // The delay grows with the distance, so at p = 0 the eased argument is 0 or less, -0.25 at the
    // rim, and ease has to clamp it to 0. A dot at r = 20 may start at most 3 out.
    if (PillDots::ease((0 - 0.2 * rho) / 0.8) != 0 || drawnDistance(0) > 0.15 * r + 1e-9)
        failures.add("dot at r=" + shortest(r) + " doesn't start near the middle");
    const double end = PillDots::bloomScale(1, rho);
    // At p = 1 the argument runs from 1.25 at the centre to 1 at the rim, so ease must hold at 1
    // past its end.
    if (PillDots::ease((1 - 0.2 * rho) / 0.8) != 1 ||
        std::abs(centreX + dx * end - placeX) > 1e-9 ||
        std::abs(centreY + dy * end - placeY) > 1e-9)
        failures.add("dot at r=" + shortest(r) + " doesn't land on its place at p=1");
}

} // namespace

bool bloomTest() {
    GridFailures failures;
    // Two centres, nine radii and 16 angles give 288 places, each followed through 201 steps: the
    // 57888 positions of the message, which is fixed text and has to change with this grid.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{6.0, -3.0}})
        for (int k = 0; k <= 8; ++k)
            for (int i = 0; i < 16; ++i)
                bloomPlace(failures, x, y, 2.5 * k, i * std::numbers::pi / 8);
    for (int step = 0; step <= 75; ++step) {
        const double p = step / 100.0;
        if (PillDots::lineFactor(p, true) != 0)
            failures.add("web shows at p=" + shortest(p));
    }
    if (failures.count == 0) {
        say("BLOOMTEST OK: 57888 dot positions, none past its place");
        return true;
    }
    say("BLOOMTEST FAIL: " + QString::number(failures.count));
    return false;
}

namespace {

// A grid of square pixels: pitch is the distance between cell centres and pixel the side of the
// square, 0.72 of the pitch for solid and 0.84 for glass.
struct PixelVariant {
    QString name;
    double pitch;
    double pixel;
};

const PixelVariant pixelVariants[]{{"solid", 4.6, 3.312}, {"glass", 6.6, 5.544}};

bool lit(const PixelVariant& v, int i, int k, double width, double height) {
    return PillEffectsLayer::cellClearance(v.pitch * i, v.pitch * k, v.pixel / 2 + 0.5, width,
                                           height) > 0;
}

bool whole(const PixelVariant& v, int i, int k, double width, double height) {
    // The outline is a capsule, which is convex, so a square lies inside when its four corners do.
    // Taking reach off x folds the straight part away and leaves a circle test: at 48×16 the
    // radius is 8 and the reach 16, so a corner at (20, 6.9) becomes (4, 6.9), and 63.61 against
    // 64 is inside.
    const double radius = height / 2;
    const double reach = std::max((width - height) / 2, 0.0);
    const double half = v.pixel / 2;
    for (const double sx : {-1.0, 1.0})
        for (const double sy : {-1.0, 1.0}) {
            const double x = std::max(std::abs(v.pitch * i + sx * half) - reach, 0.0);
            const double y = v.pitch * k + sy * half;
            if (x * x + y * y > radius * radius + 1e-9)
                return false;
        }
    return true;
}

} // namespace

bool pixelTest() {
    GridFailures failures;
    long litCells = 0;
    for (const auto& v : pixelVariants)
        for (int h2 = 16; h2 <= 128; ++h2) {
            const double height = h2 / 2.0;
            for (int step = 0; height + 1.5 * step <= 3 * height; ++step) {
                const double width = height + 1.5 * step;
                // Enough cells to reach the end of the width on either side: width 23 at pitch 4.6
                // gives 2.5, rounded up to 3, so cells -3 to 3 are tried.
                const int n = static_cast<int>(std::ceil(std::max(width, height) / 2 / v.pitch));
                for (int k = -n; k <= n; ++k)
                    for (int i = -n; i <= n; ++i) {
                        if (!lit(v, i, k, width, height))
                            continue;
                        ++litCells;
                        if (!whole(v, i, k, width, height))
                            failures.add(v.name + " " + shortest(width) + "×" + shortest(height) +
                                         ": pixel (" + QString::number(i) + "," +
                                         QString::number(k) + ") pokes out");
                    }
            }
        }
    int quietFailures = 0;
    for (const auto& v : pixelVariants) {
        // The sweep above says nothing about cells that stay dark, so this part demands that the
        // middle 3×3 pixels are lit in a small circle. For solid, q is 6.756 and the diameter
        // about 20.11, which leaves the outer corners, margin included, half a unit inside the
        // edge.
        const double q = v.pitch + v.pixel / 2 + 0.5;
        const double diameter = 2 * std::hypot(q, q) + 1;
        for (int k = -1; k <= 1; ++k)
            for (int i = -1; i <= 1; ++i)
                if (!lit(v, i, k, diameter, diameter)) {
                    ++quietFailures;
                    say("  ✗ " + v.name + " quiet cloud (" + shortest(diameter) +
                        ") can't hold middle pixel (" + QString::number(i) + "," +
                        QString::number(k) + ")");
                }
    }
    const int total = failures.count + quietFailures;
    if (total == 0) {
        say("PIXELTEST OK: " + QString::number(litCells) + " lit pixels all whole");
        return true;
    }
    say("PIXELTEST FAIL: " + QString::number(total));
    return false;
}

} // namespace SelfTests

namespace SelfTests {

namespace {

// The image's opaque shape in `colour`, its transparent area left transparent.
QImage tinted(const QImage& image, const QColor& colour) {
    QImage result = image;
    QPainter painter(&result);
    // SourceAtop lays the colour on in proportion to the alpha already there and leaves that alpha
    // unchanged, so soft edges survive.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(QRectF(QPointF(0, 0), result.deviceIndependentSize()), colour);
    return result;
}

QImage glyphImage(double scale) {
    const QSizeF size = PillGlyph::appIconSize * scale;
    // Twice the size in pixels with a device pixel ratio of 2, so painting is done in points. The
    // fill is needed because a new QImage starts with undefined content.
    QImage image((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PillGlyph::paint(painter, QRectF(QPointF(0, 0), size));
    return image;
}

} // namespace

bool menuIconSheet(const QString& path) {
    constexpr double sheetHeight = 250;
    // 1040×500 pixels at a ratio of 2 are 520×250 points: two panels of 260 side by side.
    QImage sheet(1040, 500, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Places are given from the bottom left, as the sheet's layout is; Qt's y runs down.
    const auto fromBottom = [&](double x, double y, double w, double h) {
        return QRectF(x, sheetHeight - y - h, w, h);
    };
    const QSizeF glyph = PillGlyph::appIconSize;
    struct Panel {
        QString label;
        QColor background;
        QColor ink;
    };
    const Panel panels[]{{"light panel", QColor::fromRgbF(0.93f, 0.93f, 0.93f), Qt::black},
                         {"dark panel", QColor::fromRgbF(0.14f, 0.14f, 0.14f), Qt::white}};
    double x0 = 0;
    for (const auto& panel : panels) {
        painter.fillRect(fromBottom(x0, 0, 260, 250), panel.background);
        QFont font = QApplication::font();
        font.setPointSizeF(11);
        painter.setFont(font);
        QColor labelInk = panel.ink;
        labelInk.setAlphaF(0.6f);
        painter.setPen(labelInk);
        const QFontMetricsF metrics(font);
        // drawText takes the baseline, so raising it by the descent puts the bottom of the text 24
        // points below the top edge.
        painter.drawText(QPointF(x0 + 14, sheetHeight - 226 - metrics.descent()), panel.label);
        const double w = glyph.width();
        const double h = glyph.height();
        painter.drawImage(fromBottom(x0 + 40, 50, 7 * w, 7 * h), tinted(glyphImage(7), panel.ink));
        painter.drawImage(fromBottom(x0 + 40 + 7 * w + 30, 120, w, h),
                          tinted(glyphImage(1), panel.ink));
        x0 += 260;
    }
    painter.end();
    // A sheet that was not written must not be reported as made.
    if (!sheet.save(path, "PNG")) {
        say("MENUICONSHEET FAILED: couldn't write " + path);
        return false;
    }
    say("MENUICONSHEET OK: " + path);
    return true;
}

namespace {

constexpr double speechRate = 16000;
// The largest value std::uint32_t holds; the checks against it come before the casts to that type.
constexpr std::int64_t largestFrameCount = 4294967295;

} // namespace

std::uint32_t convertedCapacity(std::int64_t frames, double sampleRate) {
    // 48000 frames at 48000 Hz need 16000 plus the 1024 spare, 17024. A low rate grows the count
    // instead: 3000000000 frames at 8000 Hz would need over 6000000000, past the limit although
    // the frame count itself is within it. The check has to come before the cast, since converting
    // a double that does not fit is undefined.
    const double capacity = static_cast<double>(frames) * speechRate / sampleRate + 1024;
    if (capacity > static_cast<double>(largestFrameCount))
        throw Platform::AudioFile::Error("the converted audio would be too long");
    return static_cast<std::uint32_t>(capacity);
}

std::vector<float> loadSamples(const QString& path) {
    // A pipe would hold the reader until something writes to it, a device may never end.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw Platform::AudioFile::Error(path + " is not a regular file");
    auto file = Platform::AudioFile::openForReading(path);
    if (file.length() > largestFrameCount)
        throw Platform::AudioFile::Error(path + " is too long");
    const auto frames = static_cast<std::uint32_t>(file.length());
    const Platform::AudioFormat format{file.sampleRate(), file.channels()};
    // A file with no frames (or no valid format) has no buffer to read into: no samples.
    if (!format.isValid() || frames == 0)
        return {};
    const auto input = file.read(frames);
    // The capacity is based on what was read and not on the file's stated length; 96000 values in
    // two channels are 48000 frames.
    const auto read = static_cast<std::int64_t>(input.size() / file.channels());
    return Platform::convertToMono(input, file.channels(), file.sampleRate(), speechRate,
                                   convertedCapacity(read, file.sampleRate()));
}

} // namespace SelfTests
