/*
 * Drives the typing permission page and its help card against fake privacy services and a
 * hand-moved clock. The page is built on a model with no grants, its one button is clicked, and
 * the waiting state that follows is read from its buttons and texts.
 */
#include "Onboarding/PermissionStep.h"
#include "OnboardingPages.h"

#include <gtest/gtest.h>

namespace {

class PermissionStepTest : public OnboardingPagesTest {};

// The typing page's waiting state: the system's card and links where privacy lists exist, the
// accessibility bus's own words where they do not, and the repair only with a tool for it.
TEST_F(PermissionStepTest, TypingPageWaitsInTheDesktopsOwnWords) {
    grantNone();
    model->refresh();
    model->setStep(Step::paste);
    for (bool lists : {true, false}) {
        privacy->privacyLists = lists;
        privacy->resetTool = lists;
        // Built afresh each round, after the flags are set, while the model and the privacy fake
        // carry over.
        PermissionStep page(*model, PermissionStep::typing());
        EXPECT_EQ(buttons(page), QStringList{"Allow Accessibility"});
        button(page, "Allow Accessibility")->click();
        // The count runs on across rounds: 1 after the first click, 2 after the second.
        EXPECT_EQ(privacy->accessibilityRequests, lists ? 1 : 2);
        if (lists) {
            EXPECT_EQ(buttons(page),
                      (QStringList{"No box? Open Settings", "Switched on but not working?"}));
            EXPECT_TRUE(texts(page).contains("Waiting for the system…"));
            EXPECT_EQ(page.findChildren<InstructionCard*>().size(), 1);
            button(page, "No box? Open Settings")->click();
            EXPECT_EQ(privacy->panesOpened, QStringList{"Privacy_Accessibility"});
        } else {
            EXPECT_TRUE(buttons(page).isEmpty());
            EXPECT_TRUE(texts(page).contains("Waiting for the accessibility bus…"));
            EXPECT_TRUE(texts(page).contains(
                "Tavrin types through your desktop's accessibility bus, and it isn't answering "
                "yet. Turn on assistive technologies in your desktop's settings, then log out "
                "and back in."));
        }
        // The asked state lives in the model and outlasts the page; left set, the next round's
        // page would not start from its Allow button.
        model->setAskedForCurrentStep(false);
    }
}

TEST_F(PermissionStepTest, TheHelpCardsSwitchBlinksEveryMomentWhileShown) {
    InstructionCard card;
    card.show();
    EXPECT_FALSE(card.on());
    clock->advance(1.2);
    EXPECT_TRUE(card.on());
    clock->advance(1.2);
    EXPECT_FALSE(card.on());
    card.hide();
    clock->advance(5);
    EXPECT_FALSE(card.on());
    // After 5 s an even number of blinks would also read as off, so only the empty clock shows
    // that hiding stopped them.
    EXPECT_FALSE(clock->hasPendingWork());
}

} // namespace
