#pragma once

#include "Install.h"
#include "Platform/Sim/SimSpellChecker.h"

#include <gtest/gtest.h>

// The simulated spell checker in place of the system's, its word list for the test to arrange.
class SimSpelling : public testing::Test {
protected:
    void SetUp() override {
        spelling = install<Platform::Sim::SimSpellChecker>(Platform::setSpellChecker);
    }
    void TearDown() override { Platform::setSpellChecker(nullptr); }
    Platform::Sim::SimSpellChecker* spelling = nullptr;
};
