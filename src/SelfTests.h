#pragma once

// The product's own self-tests: each runs on the main thread, prints one result line per check
// and a summary line, and answers whether every check passed.
namespace SelfTests {

// The polish guard, number matching, chunking, prompt shaping, spoken lists, stutters and
// spoken corrections against their reference cases ("--polishguardtest").
bool polishGuardTest();

} // namespace SelfTests
