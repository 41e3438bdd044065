#pragma once

#include <QString>

// The product's own self-tests: each runs on the main thread, prints one result line per check
// and a summary line, and answers whether every check passed.
namespace SelfTests {

// The polish guard, number matching, chunking, prompt shaping, spoken lists, stutters and
// spoken corrections against their reference cases ("--polishguardtest").
bool polishGuardTest();

// The thinking-dots generators against the frames stored in the JSON fixture at `path`, within
// its tolerance ("--orbtest").
bool orbTest(const QString& path);

// Blooming dots never pass their places and the web's lines wait for the bloom ("--bloomtest").
bool bloomTest();

// Every pixel the pixels effect lights lies whole inside the pill, for every pill size in a
// range and both pixel pitches, and the quiet cloud holds its middle pixels ("--pixeltest").
bool pixelTest();

// Draws the menu-bar glyph as it looks on a light and a dark menu bar, enlarged and at its real
// size, into a 1040 x 500 PNG at `path` ("--menuiconsheet"). False when the file could not be
// written.
bool menuIconSheet(const QString& path);

} // namespace SelfTests
