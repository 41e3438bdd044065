/*
 * Checks the registry that matches the services a program needs with the makers its backends
 * offer. The registry helper declares the same three needs each time and offers only the makers a
 * test names. From that the tests look at the message about missing services, at the process exit
 * it leads to, and at which maker builds a service.
 */
#include "Runtime/Backend.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Clipboard {
    virtual ~Clipboard() = default;
    // Shows which maker built the object, for the test that offers a second one.
    virtual std::string owner() const { return "maker"; }
};
struct Thermal {};
struct Screens {};

// Names Clipboard, Thermal and Screens as needed and offers makers for those in `offered`.
Runtime::ServiceRegistry registry(const std::vector<std::string>& offered) {
    // The needs are declared whatever is offered; a need without an offer is what missing()
    // reports.
    Runtime::ServiceRegistry made;
    made.need<Clipboard>("Clipboard");
    made.need<Thermal>("Thermal");
    made.need<Screens>("Screens");
    const auto has = [&](const std::string& name) {
        return std::find(offered.begin(), offered.end(), name) != offered.end();
    };
    if (has("Clipboard"))
        made.offer<Clipboard>([] { return std::make_unique<Clipboard>(); });
    if (has("Thermal"))
        made.offer<Thermal>([] { return std::make_unique<Thermal>(); });
    if (has("Screens"))
        made.offer<Screens>([] { return std::make_unique<Screens>(); });
    return made;
}

TEST(ServiceRegistry, NamesEveryNeededServiceNoBackendOffers) {
    // The needs are declared as Clipboard, Thermal, Screens, but the last row expects Clipboard,
    // Screens, Thermal: the names come in alphabetical order. One name takes "service", several
    // take "services", and nullopt means nothing is missing.
    const struct {
        std::vector<std::string> offered;
        std::optional<std::string> line;
    } cases[] = {
        {{"Clipboard", "Thermal", "Screens"}, std::nullopt},
        {{"Clipboard", "Screens"}, "Tavrin cannot start: no backend offers the Thermal service"},
        {{"Screens"}, "Tavrin cannot start: no backend offers the Clipboard and Thermal services"},
        {{}, "Tavrin cannot start: no backend offers the Clipboard, Screens and Thermal services"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(registry(each.offered).missing(), each.line) << each.offered.size();
}

TEST(ServiceRegistry, AStartWithAServiceMissingSaysSoInOneLineAndEndsWithStatusOne) {
    const auto missingThermal = registry({"Clipboard", "Screens"});
    // require() ends the process, so it runs in a child. The pattern is anchored at both ends, so
    // the error output may hold this line and nothing else.
    EXPECT_EXIT(missingThermal.require(), ::testing::ExitedWithCode(1),
                "^Tavrin cannot start: no backend offers the Thermal service\n$");
}

TEST(ServiceRegistry, MakesEachServiceByTheMakerOfferedForIt) {
    auto offered = registry({"Clipboard", "Thermal", "Screens"});
    struct Replaced : Clipboard {
        std::string owner() const override { return "replacement"; }
    };
    // A second offer for the same service takes the place of the first. The lambda names its
    // return type so that the derived object is handed over as a Clipboard, whose virtual
    // destructor lets it be deleted as one.
    offered.offer<Clipboard>(
        []() -> std::unique_ptr<Clipboard> { return std::make_unique<Replaced>(); });
    EXPECT_EQ(offered.make<Clipboard>()->owner(), "replacement");
}

} // namespace
