#include "Platform/LanguageModel.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {

ServiceSlot<LanguageModel>& slot() {
    return backendSlot<LanguageModel>();
}

} // namespace

LanguageModel& languageModel() {
    return slot().get();
}

void setLanguageModel(std::unique_ptr<LanguageModel> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
