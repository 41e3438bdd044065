/*
 * Turns the JSON beam document into a typed `BeamSpec`, or into one error text that names the
 * first member that does not fit. `decode` wraps the root in a `Value`, and each reader asks it
 * for members, which carry their path along as the readers descend. A misfit throws `DecodeError`
 * from any depth, and `decode` catches it, so callers see a complete spec or none. `shared` puts a
 * cache per path on top of `load` and `decode`. Readers check presence and type, not whether lists
 * have a certain length or colour and position texts can be parsed.
 */
#include "Beam/BeamSpec.h"

#include "Beam/BeamResources.h"
#include "Platform/Log.h"
#include "Text/Trimming.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>

namespace {

// Carries the finished message from `Value::fail` up to `BeamSpec::decode`, the one place that
// catches it. It does not derive from `std::exception`, so a reader used outside `decode` needs
// its own handler for this type.
struct DecodeError {
    QString message;
};

// A JSON value at a path of the document, read by the document's rules: a required member that
// is missing, null or of another type fails the whole document, naming the path.
class Value {
public:
    Value(QJsonValue value, QString path) : value(std::move(value)), path(std::move(path)) {}

    // Never returns, which is why the readers below can go straight on to the conversion after
    // their type check. The root has an empty path and is reported as "document", for instance
    // "document: not an object".
    [[noreturn]] void fail(const QString& what) const {
        throw DecodeError{(path.isEmpty() ? QStringLiteral("document") : path) + ": " + what};
    }

    double number() const {
        if (!value.isDouble())
            fail(QStringLiteral("not a number"));
        return value.toDouble();
    }
    int whole() const {
        // A value that is no number becomes 0.5, which the floor test below rejects, so one check
        // covers both wrong type and fraction: 2.0 gives 2, while 2.5 and "2" fail.
        const double n = value.isDouble() ? value.toDouble() : 0.5;
        // The range has to be tested before the cast, since converting a double that does not fit
        // an int is undefined.
        if (std::floor(n) != n || n < std::numeric_limits<int>::min() ||
            n > std::numeric_limits<int>::max())
            fail(QStringLiteral("not a whole number"));
        return int(n);
    }
    QString text() const {
        if (!value.isString())
            fail(QStringLiteral("not a string"));
        return value.toString();
    }
    bool flag() const {
        if (!value.isBool())
            fail(QStringLiteral("not a boolean"));
        return value.toBool();
    }

    // Returns the required member. When it is absent, a throwaway `Value` is built at the member's
    // own path just to fail there, so the message reads "pulse.ringMap: missing" and does not
    // blame the parent "pulse".
    Value operator[](const QString& key) const {
        std::optional<Value> member = optional(key);
        if (!member)
            Value(QJsonValue(), join(key)).fail(QStringLiteral("missing"));
        return *member;
    }
    // Missing and null are both absent.
    std::optional<Value> optional(const QString& key) const {
        // `object()` runs first, so asking for an optional member of something that is not an
        // object still fails the document. Likewise a member that is present with the wrong type
        // is returned here and fails once the caller reads it.
        const QJsonValue member = object().value(key);
        if (member.isUndefined() || member.isNull())
            return std::nullopt;
        return Value(member, join(key));
    }

    // Reads an array by handing each element to `read`, with its zero-based index added to the
    // path, as in "stops[2]". An empty array gives an empty vector. A null element is not skipped:
    // it reaches `read`, which fails on it.
    template <typename Read> auto list(Read read) const {
        if (!value.isArray())
            fail(QStringLiteral("not an array"));
        const QJsonArray array = value.toArray();
        // The element type is whatever `read` returns; `decltype` does not evaluate its operand,
        // so `read` is not called here.
        std::vector<decltype(read(*this))> out;
        out.reserve(std::size_t(array.size()));
        for (qsizetype i = 0; i < array.size(); ++i)
            out.push_back(read(Value(array[i], path + "[" + QString::number(i) + "]")));
        return out;
    }
    // Reads an object whose keys are data, not fixed member names: any key is accepted and kept,
    // and an empty object gives an empty map. Unlike `optional`, a null member is not treated as
    // absent but passed to `read`.
    template <typename Read> auto map(Read read) const {
        std::map<QString, decltype(read(*this))> out;
        // `object()` returns by value, so this copy must be kept for the loop: `begin` and `end`
        // have to come from the same object, and it has to outlive the iterators.
        const QJsonObject members = object();
        for (auto it = members.begin(); it != members.end(); ++it)
            out.emplace(it.key(), read(Value(it.value(), join(it.key()))));
        return out;
    }

private:
    QJsonObject object() const {
        if (!value.isObject())
            fail(QStringLiteral("not an object"));
        return value.toObject();
    }
    // The root's empty path adds no leading dot: "pulse" at the top, then "pulse.ringMap" below
    // it.
    QString join(const QString& key) const { return path.isEmpty() ? key : path + "." + key; }

    QJsonValue value;
    QString path;
};

// Wraps the member function as a plain function, so that `list` and `map` can take it as their
// reader.
double number(const Value& v) {
    return v.number();
}
std::vector<double> numbers(const Value& v) {
    return v.list(number);
}
// Reads an array of number arrays. Rows may differ in length or be empty, so code that indexes
// into a row must check its size first.
BeamSpec::Rows rows(const Value& v) {
    return v.list(numbers);
}
// Absent or null gives no value, whereas a present member that is not a number fails the document.
std::optional<double> optionalNumber(const Value& v, const QString& key) {
    const auto member = v.optional(key);
    return member ? std::optional(member->number()) : std::nullopt;
}

// As in the readers below, the values are matched to the struct by position alone. Most neighbours
// are plain doubles, so a changed field order in the header would still compile and swap values
// silently; change both together. Braced initialisers are evaluated left to right, so the first
// bad member in this order is the one reported.
BeamSpec::Defaults readDefaults(const Value& v) {
    const Value d = v["duration"];
    return {{d["line"].number(), d["pulse"].number(), d["rotate"].number()},
            v["hueRange"].number(),
            v["lineHueRangeCap"].number(),
            v["brightnessFallback"].number(),
            v["fadeInSeconds"].number(),
            v["fadeOutSeconds"].number(),
            v["rotateHueShiftPeriod"].number(),
            v["lineBloomHueShiftPeriod"].number(),
            v["lineBloomHueRangeBonus"].number(),
            v["monoOpacityMultiplier"].number(),
            v["pulseDriverFps"].number()};
}

BeamSpec::SizeConfig sizeConfig(const Value& v) {
    return {v["borderRadius"].number(), v["borderWidth"].number(), optionalNumber(v, "width"),
            optionalNumber(v, "height")};
}

BeamSpec::ThemeColors themeColors(const Value& v) {
    return {v["strokeOpacity"].number(),
            v["innerOpacity"].number(),
            v["bloomOpacity"].number(),
            v["innerShadow"].text(),
            v["saturation"].number(),
            optionalNumber(v, "brightness"),
            optionalNumber(v, "hairlineOpacity")};
}

BeamSpec::GradientBlob gradientBlob(const Value& v) {
    return {v["color"].text(), v["pos"].text(), v["size"].text()};
}

BeamSpec::SpikePair spikePair(const Value& v) {
    return {v["primary"].text(), v["secondary"].text()};
}

BeamSpec::LineBlob lineBlob(const Value& v) {
    return {v["color"].text(), v["sizeW"].number(), v["sizeH"].number(), v["offsetX"].number(),
            v["offsetY"].number()};
}

std::vector<BeamSpec::LineBlob> lineBlobs(const Value& v) {
    return v.list(lineBlob);
}

// "line" is nested two maps deep, so a fault there is named by both keys and the index, in the
// form "palettes.line.KEY.KEY[0].sizeW", while "lineInner" has one level of keys.
BeamSpec::Palettes readPalettes(const Value& v) {
    return {v["border"].map([](const Value& p) {
                return BeamSpec::BorderPalette{p["border"].list(gradientBlob),
                                               spikePair(p["spike"]), spikePair(p["spikeLt"])};
            }),
            v["small"].map([](const Value& p) {
                return BeamSpec::SmallPalette{p["border"].list(gradientBlob),
                                              p["inner"].list(gradientBlob)};
            }),
            v["line"].map([](const Value& p) { return p.map(lineBlobs); }),
            v["lineInner"].map(lineBlobs)};
}

// Every member here is required. The defaults in the header, such as a `sizeScale` of 1, do not
// stand in for one that is missing.
BeamSpec::Rotate readRotate(const Value& v) {
    const Value derivation = v["innerGradientDerivation"];
    const Value shadow = v["innerShadowBlur"];
    return {v["whiteGradientStops"].map(rows),
            v["bloomGradientStops"].map(rows),
            rows(v["beamMaskStops"]),
            rows(v["smallMaskStops"]),
            {derivation["sizeScale"].number(), derivation["alpha"].number(),
             derivation["monoAlpha"].number()},
            v["innerEdgeMaskPx"].number(),
            {shadow["md"].number(), shadow["sm"].number()},
            v["bloomBlurPx"].number()};
}

BeamSpec::KeyframeTables keyframes(const Value& v) {
    const Value travel = v["travel"];
    const Value scale = v["durationScale"];
    return {{rows(travel["x"]), rows(travel["w"])},
            rows(v["edgeFade"]),
            rows(v["breathe"]),
            rows(v["spike"]),
            rows(v["spike2"]),
            {scale["travel"].number(), scale["edgeFade"].number(), scale["breathe"].number(),
             scale["spike"].number(), scale["spike2"].number()}};
}

BeamSpec::MaskEllipse maskEllipse(const Value& v) {
    return {v["w"].number(), v["h"].number(), numbers(v["softStop"])};
}

// `onBlack` keeps three states apart: true, false and not given.
BeamSpec::WhiteHighlight whiteHighlight(const Value& v) {
    const auto onBlack = v.optional("onBlack");
    return {v["w"].number(), v["h"].number(), v["yOffset"].number(), rows(v["stops"]),
            onBlack ? std::optional(onBlack->flag()) : std::nullopt};
}

BeamSpec::BloomMult bloomMult(const Value& v) {
    return {v["base"].number(), v["mult"].text()};
}

BeamSpec::BloomGradient bloomGradient(const Value& v) {
    return {optionalNumber(v, "xPct"), v["yOffPx"].number(), bloomMult(v["w"]), bloomMult(v["h"]),
            v["stops"].list([](const Value& s) {
                return BeamSpec::BloomStop{s["r"].number(), s["g"].number(), s["b"].number(),
                                           s["a"].number(), s["pos"].number()};
            })};
}

BeamSpec::Line readLine(const Value& v) {
    return {keyframes(v["keyframes"]),
            maskEllipse(v["beamMaskEllipse"]),
            maskEllipse(v["bloomMaskEllipse"]),
            v["whiteHighlight"].map(whiteHighlight),
            v["bloomGradients"].map([](const Value& p) {
                return p.map([](const Value& t) { return t.list(bloomGradient); });
            }),
            v["monoBloomExtraBlurPx"].number(),
            v["bloomBlurPx"].number()};
}

// `ci` and `region` must be whole numbers but are not compared with the length of any list, so
// check them before using them as an index. `x` and `y` stay as text and may each be absent
// independently of the other.
BeamSpec::PulseGradientEntry gradientEntry(const Value& v) {
    const auto x = v.optional("x");
    const auto y = v.optional("y");
    return {v["ci"].whole(),
            v["region"].whole(),
            v["quad"].text(),
            v["w"].number(),
            v["h"].number(),
            x ? std::optional(x->text()) : std::nullopt,
            y ? std::optional(y->text()) : std::nullopt};
}

// Shared by the "inner" and "outside" maps of `readPulse`, so a member added here becomes required
// in both.
BeamSpec::PulseThemeSection themeSection(const Value& v) {
    return {v["oscillators"].list([](const Value& o) {
                return BeamSpec::Oscillator{o["prop"].text(),    o["a"].number(),
                                            o["b"].number(),     o["period"].number(),
                                            o["delay"].number(), o["unit"].text()};
            }),
            v["frozenBloomAlpha"].number()};
}

BeamSpec::ThemedDouble themed(const Value& v) {
    return {v["dark"].number(), v["light"].number()};
}

// The three sub-objects are fetched first, so if one is missing it is reported ahead of any fault
// in the other members.
BeamSpec::OutsideConstants outsideConstants(const Value& v) {
    const Value scale = v["glowScale"];
    const Value reference = v["referenceSize"];
    const Value clamp = v["scaleClamp"];
    return {{scale["x"].number(), scale["y"].number()},
            themed(v["glowBlurPx"]),
            themed(v["bloomBlurPx"]),
            v["coreInsetPx"].number(),
            v["bloomInsetPx"].number(),
            {reference["w"].number(), reference["h"].number()},
            {clamp["min"].number(), clamp["max"].number()}};
}

BeamSpec::Pulse readPulse(const Value& v) {
    const Value accent = v["innerCornerAccent"];
    return {v["ringMap"].list([](const Value& e) {
                return BeamSpec::RingMapEntry{e["region"].whole(), e["quad"].text()};
            }),
            rows(v["innerSizes"]),
            v["innerBloom"].list(gradientEntry),
            v["outerCore"].list(gradientEntry),
            v["outerBloom"].list(gradientEntry),
            v["inner"].map(themeSection),
            v["outside"].map(themeSection),
            v["huePeriod"].map(number),
            v["innerBloomBlurPx"].number(),
            {accent["sizePx"].number(), themed(accent["alpha"]), accent["fadeStop"].number()},
            outsideConstants(v["outsideConstants"])};
}

// Splits at spaces, ignoring repeated ones, and reads both pieces alike. With "%" and 100, "50%
// 25%" becomes (0.5, 0.25), and "auto 25%" becomes (0, 0.25) because only the unreadable piece
// falls back to 0. The suffix may be missing: "50 25" gives the same result as "50% 25%".
QPointF pairOf(const QString& text, const QString& suffix, double divisor) {
    const QStringList pieces = text.split(u' ', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return {0, 0};
    // Takes the piece by value because `remove` edits it in place.
    auto read = [&](QString piece) {
        bool ok = false;
        const double value = piece.remove(suffix).toDouble(&ok);
        return ok ? value / divisor : 0.0;
    };
    return {read(pieces[0]), read(pieces[1])};
}

// Remembers each distinct text for the life of the process and may be called from several threads.
// Texts are compared whole, so a message with a changing number in it is logged again for each new
// number and adds an entry to the set each time.
void logOnce(const QString& text) {
    static std::mutex lock;
    static std::set<QString> logged;
    const std::lock_guard guard(lock);
    if (logged.insert(text).second)
        Log::info(text);
}

} // namespace

// Red, green and blue are divided by 255 while alpha is taken as it stands, and nothing is
// clamped: "rgba(255, 0, 51, 0.5)" gives (1, 0, 0.2, 0.5). Without a fourth value alpha is 1. The
// match is case-sensitive, so "RGB(0, 0, 0)" is no colour.
std::optional<BeamRGBA> BeamRGBA::fromCss(const QString& css) {
    const QString text = Trimming::trimUnicodeBlanks(css);
    if (text == QStringLiteral("transparent"))
        return BeamRGBA{0, 0, 0, 0};
    if (!text.startsWith(QStringLiteral("rgb")))
        return std::nullopt;
    // With no parenthesis `inside` is empty, `chop` leaves it so, and the count check below
    // returns no colour.
    const qsizetype open = text.indexOf(u'(');
    QString inside = open < 0 ? QString() : text.mid(open + 1);
    // Drops the closing parenthesis, which would otherwise stay attached to the last number and
    // keep it from being read.
    inside.chop(1);
    std::vector<double> values;
    for (const QString& piece : inside.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = Trimming::trimUnicodeBlanks(piece).toDouble(&ok);
        if (ok)
            values.push_back(value);
    }
    if (values.size() < 3)
        return std::nullopt;
    return BeamRGBA{values[0] / 255, values[1] / 255, values[2] / 255,
                    values.size() > 3 ? values[3] : 1.0};
}

QPointF parsePercentPair(const QString& text) {
    return pairOf(text, QStringLiteral("%"), 100);
}

QPointF parsePixelPair(const QString& text) {
    return pairOf(text, QStringLiteral("px"), 1);
}

BeamSpec::Loaded BeamSpec::decode(const QByteArray& json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {nullptr, QStringLiteral("not JSON: %1 at offset %2")
                             .arg(parseError.errorString())
                             .arg(parseError.offset)};
    try {
        // A root that is not an object, such as an array, is replaced by a null value, so the
        // first member lookup fails with "document: not an object".
        const Value root(document.isObject() ? QJsonValue(document.object()) : QJsonValue(),
                         QString());
        // Filled through a local pointer, so when a reader throws, the half-built spec is released
        // and the caller gets a null spec with the error. Reading stops at the first fault, so a
        // document with several reveals them one at a time.
        auto spec = std::make_shared<BeamSpec>();
        spec->specVersion = root["specVersion"].text();
        spec->defaults = readDefaults(root["defaults"]);
        spec->sizePresets = root["sizePresets"].map(sizeConfig);
        spec->sizeThemePresets =
            root["sizeThemePresets"].map([](const Value& v) { return v.map(themeColors); });
        spec->palettes = readPalettes(root["palettes"]);
        spec->rotate = readRotate(root["rotate"]);
        spec->line = readLine(root["line"]);
        spec->pulse = readPulse(root["pulse"]);
        return {std::move(spec), QString()};
    } catch (const DecodeError& error) {
        return {nullptr, error.message};
    }
}

BeamSpec::Loaded BeamSpec::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {nullptr, QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    return decode(file.readAll());
}

std::shared_ptr<const BeamSpec> BeamSpec::shared() {
    const QString failure = QStringLiteral("DevidiDuzeRez: failed to load bundled beam-spec.json");
    // Looked up on every call, outside the cache: a file that was not found can still be picked up
    // by a later call, though the failure is logged once.
    const std::optional<QString> path = BeamResources::url("beam-spec", "json");
    if (!path) {
        logOnce(failure + ": not found");
        return nullptr;
    }
    static std::mutex lock;
    static std::map<QString, Loaded> loaded;
    // Held while the file is read and decoded, so threads that arrive together wait for one load
    // instead of each doing their own. `logOnce` takes its own separate lock inside this one and
    // never takes this one, so the order stays the same.
    const std::lock_guard guard(lock);
    auto it = loaded.find(*path);
    if (it == loaded.end()) {
        // Failures are cached as well: a file that did not decode is not read again at that path,
        // and later calls return null at once. A corrected file therefore needs a restart of the
        // program.
        it = loaded.emplace(*path, load(*path)).first;
        if (!it->second.spec)
            logOnce(failure + ": " + it->second.error);
    }
    return it->second.spec;
}

// Because repeats are dropped by `logOnce`, this can be called from code that runs often, provided
// the text for a given fault stays the same.
void BeamSpec::reportFault(const QString& fault) {
    logOnce(QStringLiteral("DevidiDuzeRez: ") + fault);
}
