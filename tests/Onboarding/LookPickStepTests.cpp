/*
 * Checks the look pages twice over: first the static rules that turn settings into offered
 * finishes and selected swatches, then a live colour page whose clicks must reach the same
 * settings.
 */
#include "Onboarding/LookPickStep.h"
#include "OnboardingPages.h"

#include <gtest/gtest.h>

namespace {

class LookPickStepTest : public OnboardingPagesTest {};

TEST_F(LookPickStepTest, MaterialChipsAndColourSwatchesFollowTheSettings) {
    const auto names = [](const std::vector<PillFinish>& finishes) {
        QStringList raw;
        for (auto finish : finishes)
            raw << QString::fromUtf8(rawValue(finish).data());
        return raw;
    };
    EXPECT_TRUE(names(LookPickStep::finishes(*prefs, *usage)).contains("glass"));
    // The finishes are worked out from the settings at each call, so the shape has to change
    // before the list is asked for again.
    prefs->setFaceShape(FaceShape::pill);
    EXPECT_FALSE(names(LookPickStep::finishes(*prefs, *usage)).contains("marshmallow"));

    // Storing and showing are not mirror images: no pastel stores off, yet its swatch also reads
    // as selected when glass is stored.
    struct Swatch {
        std::optional<Pastel> pastel;
        PillColor stores;
        std::vector<PillColor> selectedFor;
    };
    const std::vector<Swatch> swatches{
        {std::nullopt, PillColor::off, {PillColor::off, PillColor::glass}},
        {Pastel::mint, PillColor::mint, {PillColor::mint}},
        {Pastel::peach, PillColor::peach, {PillColor::peach}}};
    for (const auto& swatch : swatches) {
        EXPECT_EQ(LookPickStep::stored(swatch.pastel), swatch.stores);
        // Galaxy stands in no selectedFor list, so with it stored none of these three swatches may
        // be selected.
        for (auto color : {PillColor::off, PillColor::glass, PillColor::mint, PillColor::peach,
                           PillColor::galaxy}) {
            const bool on = std::find(swatch.selectedFor.begin(), swatch.selectedFor.end(),
                                      color) != swatch.selectedFor.end();
            EXPECT_EQ(LookPickStep::selected(swatch.pastel, color), on);
        }
    }

    model->setStep(Step::color);
    LookPickStep page(*model, LookPickStep::Pick::color, *usage, true);
    button(page, "None")->click();
    EXPECT_EQ(prefs->pillColor(), PillColor::off);
    button(page, "Sky")->click();
    EXPECT_EQ(prefs->pillColor(), PillColor::sky);
    EXPECT_TRUE(button(page, "Sky")->isChecked());
    // Picking Sky must also release None, which was clicked just before.
    EXPECT_FALSE(button(page, "None")->isChecked());
}

} // namespace
