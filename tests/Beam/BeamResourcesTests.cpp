/*
 * Checks when the beam counts as available and what is logged when its document fails to load.
 * Resources puts a chosen document in place for as long as it lives, and both available() and
 * BeamSpec::shared() must then answer for that document.
 */
#include "Beam/BeamResources.h"
#include "BeamFixtures.h"
#include "Platform/Log.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace BeamFixtures;

namespace {

TEST(BeamResourcesTest, AvailableNeedsTheSwitchOffAndADocumentThatDecodes) {
    const QJsonObject document = shipped();
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        bool available;
    };
    const std::vector<Case> cases{
        {"missing", std::nullopt, false},
        {"broken JSON", QByteArray("{\"specVersion\": "), false},
        {"a string borderWidth",
         bytes(with(document, "sizePresets.sm.borderWidth", QJsonValue("1"))), false},
        {"a border palette without spike",
         bytes(with(document, "palettes.border.colorful.spike", std::nullopt)), false},
        {"the shipped document", bytes(document), true},
    };
    for (const Case& c : cases) {
        // Built anew for each case: a failure remembered from an earlier case would make the
        // shipped document at the end look unavailable.
        const Resources resources(c.file);
        EXPECT_EQ(BeamResources::available(), c.available) << c.name;
        EXPECT_EQ(BeamSpec::shared() != nullptr, c.available) << c.name;
    }
    EXPECT_TRUE(BeamResources::available());
    BeamResources::disabled = true;
    EXPECT_FALSE(BeamResources::available());
    // The switch is shared by the whole process, so it is put back for the tests that follow.
    BeamResources::disabled = false;
}

TEST(BeamResourcesTest, ADocumentThatDoesNotLoadIsLoggedOnceWithItsReason) {
    // The value is valid JSON, so the failure comes from decoding and its reason names the member.
    const QByteArray document = bytes(with(shipped(), "pulse.ringMap.0.region", QJsonValue(0.25)));
    const Resources resources(document);
    EXPECT_FALSE(BeamResources::available());
    EXPECT_FALSE(BeamResources::available());
    EXPECT_FALSE(BeamSpec::shared());
    Log::flush();
    QFile log(Log::url());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The whole log file is counted, so three requests for the document must leave a single line.
    EXPECT_EQ(log.readAll().count("DevidiDuzeRez: failed to load bundled beam-spec.json: "
                                  "pulse.ringMap[0].region: not a whole number"),
              1);
}

} // namespace
