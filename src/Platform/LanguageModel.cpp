/*
 * Holds the process's LanguageModel in one slot, filled by setLanguageModel and read by
 * languageModel, and calls needService for it during static initialization.
 */
#include "Platform/LanguageModel.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {

Runtime::ServiceSlot<LanguageModel>& slot() {
    static Runtime::ServiceSlot<LanguageModel> instance;
    return instance;
}

const bool needed = Runtime::needService<LanguageModel>("LanguageModel");

} // namespace

LanguageModel& languageModel() {
    return slot().get();
}

void setLanguageModel(std::unique_ptr<LanguageModel> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
