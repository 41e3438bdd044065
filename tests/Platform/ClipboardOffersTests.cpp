#include "Platform/ClipboardOffers.h"

#include <gtest/gtest.h>

namespace {

using Platform::ClipboardOffers;
using Platform::ClipboardReader;

// Two windows of one editor: its widgets' connection, and a second one it reads on.
const ClipboardReader editor{pid_t(40), 0x1200000};
const ClipboardReader editorsOwnReader{pid_t(40), 0x1400000};
const ClipboardReader terminal{pid_t(41), 0x1600000};

TEST(ClipboardReader, OneApplicationIsOneProcessOrWithoutOneOneConnection) {
    EXPECT_TRUE(editor.sameApplication(editorsOwnReader));
    EXPECT_FALSE(editor.sameApplication(terminal));
    const ClipboardReader unknownProcess{std::nullopt, 0x1200000};
    EXPECT_TRUE(unknownProcess.sameApplication(ClipboardReader{std::nullopt, 0x1200000}));
    EXPECT_FALSE(unknownProcess.sameApplication(ClipboardReader{std::nullopt, 0x1400000}));
    EXPECT_FALSE(ClipboardReader{}.sameApplication(ClipboardReader{}));
}

// Each application reads the text pasted into it, whichever of its connections asks; another
// application reads none of it.
TEST(ClipboardOffers, EachApplicationReadsItsOwnOffer) {
    ClipboardOffers offers;
    const int first = offers.add("into the editor", editor, 1000);
    const int second = offers.add("into the terminal", terminal, 1200);
    EXPECT_EQ(offers.answer({terminal, 1250, 3.0}), "into the terminal");
    EXPECT_EQ(offers.answer({editorsOwnReader, 1010, 4.0}), "into the editor");
    EXPECT_EQ(offers.answer({ClipboardReader{pid_t(99), 0x1800000}, 1300, 5.0}), std::nullopt);
    EXPECT_EQ(offers.reads(first).first, 4.0);
    EXPECT_EQ(offers.reads(second).first, 3.0);
    EXPECT_FALSE(offers.offeredTo(ClipboardReader{pid_t(99), 0x1800000}));
    offers.remove(first);
    EXPECT_FALSE(offers.offeredTo(editor));
    EXPECT_EQ(offers.answer({editor, 1300, 6.0}), std::nullopt);
}

// An application stopped across two pastes into it runs both once it goes on: each paste's
// requests carry the time of the key that made it, and get the text offered for that key, read
// twice or not; a request that gives no time, or one older than every paste, gets the first text
// not read yet.
TEST(ClipboardOffers, TwoPastesIntoOneApplicationAreEachReadByTheirOwnKeys) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> stamps; // the requests, in order
        std::vector<QString> read;
    };
    const Case cases[] = {
        {"the keys' times", {1005, 1005, 2005}, {"first", "first", "second"}},
        {"no times given", {0, 0, 0}, {"first", "second", "second"}},
        {"stamped with an earlier event", {500, 500}, {"first", "second"}},
        {"the clock wrapped between them", {0xFFFFFFF5u, 20}, {"first", "second"}},
    };
    for (const Case& row : cases) {
        ClipboardOffers offers;
        const bool wraps = row.stamps.back() < row.stamps.front();
        offers.add("first", editor, wraps ? 0xFFFFFFF0u : 1000);
        offers.add("second", editor, wraps ? 10 : 2000);
        std::vector<QString> read;
        double at = 1;
        for (const std::uint32_t stamp : row.stamps)
            read.push_back(offers.answer({editor, stamp, at++}).value_or("nothing"));
        EXPECT_EQ(read, row.read) << row.name;
    }
}

} // namespace
