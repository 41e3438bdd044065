/*
 * Keeps an open-at-login flag in memory and counts the attempts to change it. An empty optional
 * means success; a string is the reason for refusal.
 */
#pragma once

#include "Platform/LoginItems.h"

namespace Platform::Sim {

// An open-at-login registration held in memory; a set `failure` refuses every change.
class SimLoginItems : public LoginItems {
public:
    bool registered = false;
    int registrations = 0;
    int unregistrations = 0;
    std::optional<QString> failure;

    Status status() const override { return registered ? Status::enabled : Status::notRegistered; }
    std::optional<QString> registerApp() override {
        ++registrations;
        // The attempt is already counted here, so refused calls show in `registrations` while
        // `registered` keeps its old value.
        if (failure)
            return failure;
        registered = true;
        return std::nullopt;
    }
    std::optional<QString> unregisterApp() override {
        ++unregistrations;
        if (failure)
            return failure;
        registered = false;
        return std::nullopt;
    }
};

} // namespace Platform::Sim
