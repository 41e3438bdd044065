/*
 * Checks the JSON settings store directly, then the stores handed out by suite name. The first
 * test stores values and reads them back through readers of another type. The others go through
 * Platform::settingsStore, where one name leads to one store and an unusable name leads to none.
 * The sharing test resets the registry before it asks for its suites.
 */
#include "Platform/Linux/JsonSettingsStore.h"
#include "Platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>

namespace {

using Platform::Linux::JsonSettingsStore;

TEST(SettingsStore, TypedReadersFallBackOnWrongTypes) {
    QTemporaryDir folder;
    JsonSettingsStore suite(folder.path() + "/suite.json");
    suite.set("text", "hello");
    // The 1 could be turned into "1", but the reader refuses the whole list instead of converting
    // or dropping it.
    suite.set("list", QVariantList{"a", 1});
    EXPECT_EQ(suite.boolean("text", true), true);
    EXPECT_EQ(suite.boolean("missing"), false);
    EXPECT_EQ(suite.number("text", 3), 3);
    EXPECT_FALSE(suite.data("text"));
    EXPECT_FALSE(suite.stringList("list")) << "a list holding a number is not a string list";
    EXPECT_FALSE(suite.string("missing"));
}

TEST(SettingsStore, SuitesAreSharedByNameAndSeparateBetweenNames) {
    Platform::resetDefaultsRegistry();
    auto first = Platform::settingsStore("corvane.selftest");
    auto again = Platform::settingsStore("corvane.selftest");
    auto other = Platform::settingsStore("corvane.other");
    ASSERT_TRUE(first && other);
    // Compares the handles, not their contents: both names lead to one store.
    EXPECT_EQ(first, again);
    first->set("k", 1);
    EXPECT_FALSE(other->has("k"));
    first->removeAll();
    EXPECT_FALSE(again->has("k"));
}

TEST(SettingsStore, NamesThatCannotNameASuiteAreRefused) {
    // Letters and digits of other scripts, and a line break after the name, cannot name a file
    // that every tool shows as it is.
    const QString names[] = {"",     "../escape", "a/b",     ".hidden",     "a..b",
                             "café", "١٢٣",       "suite\n", "suite\u2028", "suite\r"};
    // In many regular expressions "$" also matches before a final line break, so a pattern check
    // could let "suite\n" through.
    for (const QString& name : names)
        EXPECT_EQ(Platform::settingsStore(name), nullptr) << name.toStdString();
    EXPECT_NE(Platform::standardDefaults(), nullptr);
}

} // namespace
