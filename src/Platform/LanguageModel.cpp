#include "Platform/LanguageModel.h"

#include "Platform/Backend.h"
#include "Platform/Linux/UnavailableLanguageModel.h"
#include "Platform/Sim/ScriptedLanguageModel.h"

namespace Platform {

namespace {

std::unique_ptr<LanguageModel> makeLanguageModel() {
    if (simulated())
        return std::make_unique<Sim::ScriptedLanguageModel>();
    return std::make_unique<Linux::UnavailableLanguageModel>();
}

ServiceSlot<LanguageModel>& slot() {
    static ServiceSlot<LanguageModel> instance(makeLanguageModel);
    return instance;
}

} // namespace

LanguageModel& languageModel() {
    return slot().get();
}

void setLanguageModel(std::unique_ptr<LanguageModel> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
