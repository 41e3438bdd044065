/*
 * Checks that the Linux language model reports itself as unavailable, and that a request put to it
 * all the same ends in a generation error.
 */
#include "LanguageModelFixture.h"
#include "Platform/Linux/UnavailableLanguageModel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Platform::LanguageModel;

namespace {

class UnavailableLanguageModelTest : public LanguageModelFixture {};

TEST_F(UnavailableLanguageModelTest, LinuxHasNoModel) {
    Platform::Linux::UnavailableLanguageModel model;
    EXPECT_FALSE(model.status().isAvailable());
    EXPECT_EQ(model.status().reason, LanguageModel::UnavailableReason::other);
    ask(model, u"any"_s, u"hello"_s);
    // The request's outcome is read only once the clock has nothing left to run.
    clock->runUntilIdle();
    EXPECT_TRUE(errorText().startsWith(u"GenerationError"_s));
}

} // namespace
