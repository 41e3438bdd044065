#pragma once

#include "Platform/ScriptedLanguageModel.h"

#include <QString>
#include <memory>
#include <optional>
#include <variant>

// The test hook that gives a process a scripted language model in place of the platform's:
// TAVRIN_LANGUAGE_MODEL_SCRIPT names a JSON file such as
//   {"available": true,
//    "replies": [{"prompt": "Transcript: …", "answer": "…"}],
//    "default": {"answer": "…"}}
// A reply may add "instructions" and "delay" (seconds), and give "error" (its description) or
// "never": true in place of "answer". "available" and "default" are optional. The file is read
// strictly: an unknown key or a reply without exactly one outcome rejects it.
namespace LanguageModelScript {

inline constexpr char variable[] = "TAVRIN_LANGUAGE_MODEL_SCRIPT";

using Model = Platform::ScriptedLanguageModel;

// The model the file describes, or what is wrong with the file.
std::variant<std::unique_ptr<Model>, QString> read(const QString& path);

// With the variable set, makes the file's model the process's and answers nothing, or answers
// the line to show when the file cannot be used. Unset or empty, it does nothing.
std::optional<QString> installFromEnvironment();

} // namespace LanguageModelScript
