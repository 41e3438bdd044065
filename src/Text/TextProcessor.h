#pragma once

#include "Text/CodeCasing.h"
#include "Text/InsertionContext.h"
#include "Text/SmartFormatting.h"
#include "Text/SpokenCorrections.h"
#include "Text/TextOptions.h"
#include "Text/Vocabulary.h"
#include "Text/VoiceCommands.h"
#include "Text/WritingStyles.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

// The rule-based clean-up that turns a raw transcript into the text that is typed. Stateless;
// must be called on the main thread (the fuzzy vocabulary match asks the spell checker).
namespace TextProcessor {

// A key the speaker asked to press after the text.
enum class TrailingKey { enter, tab };

std::string_view rawValue(TrailingKey key);
std::optional<TrailingKey> trailingKeyFromRaw(std::string_view raw);

struct KeySplit {
    QString text;
    std::optional<TrailingKey> key;
};

// The whole clean-up for the target's writing style, ending with the fitting to the text
// before the caret. An empty result means nothing is to be typed.
QString process(const QString& text, const TextOptions& options, const InsertionContext& context);

// The spoken self-corrections alone, so that a rewrite sees what the speaker meant.
QString correctBeforePolish(const QString& text, const TextOptions& options);

// Cuts a final spoken "press enter", "hit return" or "press tab" off the text.
KeySplit splitTrailingKey(const QString& text);

} // namespace TextProcessor
