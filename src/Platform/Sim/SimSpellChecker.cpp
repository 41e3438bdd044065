/*
 * Checks spelling against an in-memory set of lower-case words, filled from a fixed table when the
 * checker is made. `checkSpelling` leaves the walk through the text to `firstUnknownWord` and only
 * decides whether a given word is known. The set is consulted during each check, so words a test
 * adds or removes count from the next call on.
 */
#include "Platform/Sim/SimSpellChecker.h"

namespace Platform::Sim {

namespace {

// Common English words, and the ordinary words that stand close to the vocabulary of the
// tests (stack, theses, ...), so that the fuzzy match meets real words in the simulation.
const char* const builtInWords[] = {
    "a",      "about",   "actually", "after",  "again", "all",    "also",   "am",       "an",
    "and",    "any",     "app",      "are",    "as",    "ask",    "at",     "back",     "bad",
    "be",     "because", "been",     "before", "being", "best",   "better", "bring",    "build",
    "but",    "buy",     "by",       "call",   "can",   "code",   "come",   "could",    "day",
    "did",    "do",      "does",     "done",   "down",  "each",   "email",  "end",      "even",
    "every",  "file",    "find",     "first",  "for",   "from",   "get",    "give",     "go",
    "good",   "got",     "great",    "had",    "has",   "have",   "he",     "hello",    "help",
    "her",    "here",    "him",      "his",    "how",   "i",      "if",     "in",       "into",
    "is",     "it",      "its",      "just",   "keep",  "know",   "last",   "let",      "like",
    "list",   "long",    "look",     "make",   "many",  "may",    "me",     "meet",     "meeting",
    "model",  "more",    "most",     "much",   "must",  "my",     "name",   "need",     "new",
    "next",   "no",      "not",      "note",   "notes", "now",    "of",     "off",      "on",
    "one",    "only",    "open",     "or",     "other", "our",    "out",    "over",     "people",
    "plan",   "play",    "player",   "please", "put",   "read",   "ready",  "really",   "reply",
    "report", "right",   "run",      "runner", "said",  "same",   "say",    "see",      "send",
    "set",    "she",     "should",   "show",   "so",    "some",   "stack",  "stacks",   "start",
    "still",  "stop",    "take",     "team",   "test",  "tested", "tests",  "than",     "thanks",
    "that",   "the",     "their",    "them",   "then",  "there",  "these",  "theses",   "they",
    "thing",  "think",   "this",     "those",  "time",  "to",     "today",  "tomorrow", "too",
    "two",    "up",      "us",       "use",    "very",  "want",   "was",    "way",      "we",
    "well",   "were",    "what",     "when",   "where", "which",  "while",  "who",      "why",
    "will",   "with",    "word",     "work",   "works", "would",  "write",  "year",     "yes",
    "you",    "your"};

} // namespace

// The table is plain ASCII, so reading it as Latin-1 loses nothing. Being a set, `knownWords`
// holds a word once even if a test inserts it again.
SimSpellChecker::SimSpellChecker() {
    for (const char* word : builtInWords)
        knownWords.insert(QString::fromLatin1(word));
}

// The language and document tag have no effect: the same word set answers for all of them.
SpellChecker::Range SimSpellChecker::checkSpelling(const QString& text, qsizetype startingAt,
                                                   const QString& /*language*/, bool wrap,
                                                   int /*documentTag*/) {
    // Counts calls, not words: one check over a long text adds 1.
    ++checks;
    // Only the word from the text is lowered, so "Stack" matches the entry "stack", but an entry
    // added as "Qt" can never match because the lookup is for "qt". Matching is on the whole word
    // with no handling of endings: "tested" is known because it is listed, while "testing" is not.
    return firstUnknownWord(text, startingAt, wrap, [&](const QString& word) {
        return knownWords.contains(word.toLower());
    });
}

} // namespace Platform::Sim
