#pragma once

namespace SelfTests {

// The dictation detail line on made-up dictations and around the 15-second split, the silence
// trimmer on a tone, silence and nothing, and the kept-at-end count ("--detaillogtest").
bool detailLogTest();

} // namespace SelfTests
