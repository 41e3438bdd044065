/*
 * Checks how the beam document is read, from single colour and pair texts up to the whole
 * specification. The decoding tests change one member of the shipped document at a time and
 * compare the error, which names the member's path. The last test loads the shipped document
 * unchanged and checks what decoding alone does not show here: that every size, variant and theme
 * has its entries, and that the pulse tables fit the palettes.
 */
#include "Beam/BeamResources.h"
#include "Beam/BeamSpec.h"
#include "Beam/BeamTypes.h"
#include "BeamFixtures.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

using namespace BeamFixtures;

TEST(BeamRGBATest, ReadsTheColourTextsOfTheDocument) {
    struct Case {
        const char* text;
        std::optional<BeamRGBA> color;
    };
    // Channels are divided by 255 and not clamped, so 300 stays above 1. Parts that are not
    // numbers are dropped before counting: "10, x, 20, 30" is a plain three-part colour. A fourth
    // number is the alpha and a fifth is ignored. The last character goes unchecked, so
    // "rgb(10,20,30" loses its final 0 and reads blue as 3.
    const std::vector<Case> cases{
        {"rgb(255, 128, 0)", BeamRGBA{1, 128 / 255.0, 0, 1}},
        {"rgba(0, 0, 0, 0.35)", BeamRGBA{0, 0, 0, 0.35}},
        {"rgb(10, 20, 30, 0.5)", BeamRGBA{10 / 255.0, 20 / 255.0, 30 / 255.0, 0.5}},
        {"rgba(10, 20, 30)", BeamRGBA{10 / 255.0, 20 / 255.0, 30 / 255.0, 1}},
        {"  transparent\t", BeamRGBA{0, 0, 0, 0}},
        {"Transparent", std::nullopt},
        {"RGB(1, 2, 3)", std::nullopt},
        {"#ff0000", std::nullopt},
        {"red", std::nullopt},
        {"rgb(255 0 0)", std::nullopt},
        {"rgb(10, x, 20, 30)", BeamRGBA{10 / 255.0, 20 / 255.0, 30 / 255.0, 1}},
        {"rgb(300, -5, 0, 2)", BeamRGBA{300 / 255.0, -5 / 255.0, 0, 2}},
        {"rgb(1, 2, 3, 4, 5)", BeamRGBA{1 / 255.0, 2 / 255.0, 3 / 255.0, 4}},
        {"rgb(10,20,30", BeamRGBA{10 / 255.0, 20 / 255.0, 3 / 255.0, 1}},
        {"rgb(1,,2,3)", BeamRGBA{1 / 255.0, 2 / 255.0, 3 / 255.0, 1}},
        {"rgb", std::nullopt},
        // A line break is not blank space: it is the character dropped, and the parenthesis left
        // spoils the last number.
        {"rgb(1, 2, 3)\n", std::nullopt},
        {"\u00a0rgb(4, 5, 6)", BeamRGBA{4 / 255.0, 5 / 255.0, 6 / 255.0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BeamRGBA::fromCss(QString::fromUtf8(c.text)), c.color) << c.text;
}

TEST(BeamRGBATest, PercentPairsSplitAtSpacesOnly) {
    struct Case {
        const char* text;
        QPointF point;
    };
    // There must be exactly two parts, or the whole point is zero. Repeated spaces count as one
    // separator and a tab as none. A part that is not a number turns to zero on its own, so "abc
    // 25%" keeps its 0.25.
    for (const Case& c : std::vector<Case>{{"50% 25%", {0.5, 0.25}},
                                           {"50  25", {0.5, 0.25}},
                                           {"50%", {0, 0}},
                                           {"10% 20% 30%", {0, 0}},
                                           {"abc 25%", {0, 0.25}},
                                           {"50%\t25%", {0, 0}},
                                           {"", {0, 0}}})
        EXPECT_EQ(parsePercentPair(c.text), c.point) << c.text;
    // Pixel values are kept as they are, without the division by 100.
    EXPECT_EQ(parsePixelPair("120px 60px"), QPointF(120, 60));
    EXPECT_EQ(parsePixelPair("12.5px x"), QPointF(12.5, 0));
}

TEST(BeamSpecDecoding, AppliesTheDocumentRulesAndNamesTheFailingMember) {
    struct Case {
        // A dotted path in which a number is an array index. The errors write the same index in
        // brackets.
        const char* path;
        std::optional<QJsonValue> value; // none: the member is removed
        const char* error;               // empty: the document loads
    };
    // The first four rows must load: whole numbers pass as decimals, unknown members are ignored,
    // and null is accepted for an optional member. Null for a required one, such as specVersion,
    // is reported as missing. Numbers in quotes are not converted.
    const std::vector<Case> cases{
        {"defaults.fadeInSeconds", QJsonValue(1), ""},
        {"defaults.somethingNew", QJsonValue(5), ""},
        {"sizeThemePresets.md.dark.brightness", QJsonValue(QJsonValue::Null), ""},
        {"rotate.smallMaskStops", QJsonValue(QJsonArray()), ""},
        {"sizePresets.md.borderWidth", QJsonValue("2"), "sizePresets.md.borderWidth: not a number"},
        {"pulse.ringMap.2.region", QJsonValue(1.5), "pulse.ringMap[2].region: not a whole number"},
        {"pulse.outerCore.0.ci", QJsonValue("0"), "pulse.outerCore[0].ci: not a whole number"},
        {"pulse.innerCornerAccent.fadeStop", std::nullopt,
         "pulse.innerCornerAccent.fadeStop: missing"},
        {"line.bloomBlurPx", std::nullopt, "line.bloomBlurPx: missing"},
        {"line.whiteHighlight.light.onBlack", QJsonValue("false"),
         "line.whiteHighlight.light.onBlack: not a boolean"},
        {"palettes.border.ocean.spike", std::nullopt, "palettes.border.ocean.spike: missing"},
        {"rotate.innerShadowBlur.sm", std::nullopt, "rotate.innerShadowBlur.sm: missing"},
        {"specVersion", QJsonValue(QJsonValue::Null), "specVersion: missing"},
        {"pulse.innerSizes.1", QJsonValue(3), "pulse.innerSizes[1]: not an array"},
        {"palettes.small", QJsonValue(QJsonArray()), "palettes.small: not an object"},
    };
    const QJsonObject document = shipped();
    for (const Case& c : cases) {
        const auto loaded = BeamSpec::decode(bytes(with(document, c.path, c.value)));
        EXPECT_EQ(loaded.error, QString(c.error)) << c.path;
        // A spec and an error exclude each other: the spec is there exactly when the error is
        // empty.
        EXPECT_EQ(bool(loaded.spec), QString(c.error).isEmpty()) << c.path;
    }
    const auto spec = decoded(with(document, "defaults.fadeInSeconds", QJsonValue(1)));
    EXPECT_EQ(spec->defaults.fadeInSeconds, 1.0);
    // The null brightness is read as no value and not as zero.
    EXPECT_FALSE(
        decoded(with(document, "sizeThemePresets.md.dark.brightness", QJsonValue(QJsonValue::Null)))
            ->sizeThemePresets.at("md")
            .at("dark")
            .brightness);
    // Just the prefix is compared, since the rest is the JSON parser's own wording.
    EXPECT_TRUE(BeamSpec::decode("{ not json").error.startsWith("not JSON: "));
    // This text is valid JSON, so the refusal concerns the root's type.
    EXPECT_EQ(BeamSpec::decode("[1, 2]").error, "document: not an object");
}

TEST(BeamSpecDecoding, TheShippedDocumentHoldsEveryEntryAndMeetsThePulseConstraints) {
    const auto loaded = BeamSpec::load(*BeamResources::url("beam-spec", "json"));
    ASSERT_TRUE(loaded.spec) << loaded.error.toStdString();
    const BeamSpec& spec = *loaded.spec;
    const QStringList themes{"dark", "light"};
    for (const BeamSize size : allBeamSizes) {
        EXPECT_TRUE(spec.sizePresets.count(rawValue(size))) << rawValue(size).toStdString();
        for (const QString& theme : themes)
            EXPECT_TRUE(spec.sizeThemePresets.at(rawValue(size)).count(theme));
    }
    // The length of the longest border palette, which the pulse tables are measured against below.
    std::size_t longest = 0;
    for (const BeamColorVariant variant : allBeamColorVariants) {
        const QString v = rawValue(variant);
        // Stops the test here because border.at(v) below would throw for a missing variant.
        ASSERT_TRUE(spec.palettes.border.count(v) && spec.palettes.small.count(v) &&
                    spec.palettes.lineInner.count(v))
            << v.toStdString();
        for (const QString& theme : themes) {
            EXPECT_TRUE(spec.palettes.line.at(v).count(theme));
            EXPECT_TRUE(spec.line.bloomGradients.at(v).count(theme));
        }
        longest = std::max(longest, spec.palettes.border.at(v).border.size());
    }
    for (const QString& theme : themes) {
        EXPECT_TRUE(spec.rotate.whiteGradientStops.count(theme));
        EXPECT_TRUE(spec.rotate.bloomGradientStops.count(theme));
        EXPECT_TRUE(spec.line.whiteHighlight.count(theme));
        for (const auto* sections : {&spec.pulse.inner, &spec.pulse.outside}) {
            ASSERT_TRUE(sections->count(theme));
            // An oscillator needs a positive period to have a phase at all.
            for (const auto& o : sections->at(theme).oscillators)
                EXPECT_GT(o.period, 0) << o.prop.toStdString();
        }
    }
    // Both tables need at least one entry for each colour of the longest palette.
    EXPECT_GE(spec.pulse.ringMap.size(), longest);
    ASSERT_GE(spec.pulse.innerSizes.size(), longest);
    for (const auto& entry : spec.pulse.innerSizes)
        EXPECT_GE(entry.size(), 2u);
    // These tables are not kept per variant, so each colour index must be valid in every border
    // palette, the shortest included.
    for (const auto* table :
         {&spec.pulse.innerBloom, &spec.pulse.outerCore, &spec.pulse.outerBloom})
        for (const auto& e : *table)
            for (const auto& [name, palette] : spec.palettes.border)
                EXPECT_TRUE(e.ci >= 0 && std::size_t(e.ci) < palette.border.size());
}
