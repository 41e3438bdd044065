#include "Platform/LanguageModel.h"

#include "Platform/Backend.h"
#include "Platform/Linux/UnavailableLanguageModel.h"
#include "Platform/Sim/ScriptedLanguageModel.h"

namespace Platform {

namespace {

ServiceSlot<LanguageModel>& slot() {
    return backendSlot<LanguageModel, Sim::ScriptedLanguageModel,
                       Linux::UnavailableLanguageModel>();
}

} // namespace

LanguageModel& languageModel() {
    return slot().get();
}

void setLanguageModel(std::unique_ptr<LanguageModel> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
