#pragma once

#include "Install.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "Platform/SpellChecker.h"
#include "QtPrinters.h"
#include "Text/InsertionContext.h"
#include "Text/VocabEntry.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

inline QString qs(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// One row of a stage's case table: what was said and what the stage must make of it.
struct TextCase {
    const char* input;
    const char* expected;
};

inline void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.input;
}

inline VocabEntry vocab(const char* written, const char* spoken = "") {
    VocabEntry entry;
    entry.id = QUuid::createUuid();
    entry.written = qs(written);
    entry.spoken = qs(spoken);
    return entry;
}

// A vocabulary of every shape of entry the clean-up meets: plain words, letters said apart, an
// address said as words, a hidden file, an option and a path.
inline std::vector<VocabEntry> everyShapeOfVocabulary() {
    return {vocab("Parakeet"),
            vocab("QRSV", "q r s v, QRS V"),
            vocab("build-runner"),
            vocab("hello@example.com", "my email address"),
            vocab("Theseus"),
            vocab("spotify_player"),
            vocab("btop", "b top"),
            vocab("zsh", "z s h"),
            vocab(".zshrc", "z s h r c, zsh r c"),
            vocab("--help", "dash dash help"),
            vocab("~/Dev", "tilde slash dev")};
}

// The context of a field whose text before the caret is `before`.
inline InsertionContext back(const QString& before) {
    InsertionContext context;
    context.known = true;
    context.recent = before;
    if (!before.isEmpty())
        context.previousCharacter = before.right(1);
    return context;
}

// Tests of the clean-up run on the simulated spell checker and its fixed word list.
class TextStageTest : public testing::Test {
protected:
    void SetUp() override {
        spelling = install<Platform::Sim::SimSpellChecker>(Platform::setSpellChecker);
    }
    void TearDown() override { Platform::setSpellChecker(nullptr); }

    Platform::Sim::SimSpellChecker* spelling = nullptr;
};
