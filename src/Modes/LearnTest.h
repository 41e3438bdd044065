#pragma once

// The vocabulary self-test ("--learntest"): screen words, learning from fixes, the tidy of
// stored entries, the vocabulary in terminals, chats and per-app scopes, the boost guard and
// the one-time seeding of the product's name. Prints one line per check and the summary;
// answers the exit status.
namespace LearnTest {
int run();
}
