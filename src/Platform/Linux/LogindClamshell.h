#pragma once

#include "Platform/Clamshell.h"
#include "Runtime/Visibility.h"

namespace Platform::Linux {

// The lid as the login manager reports it on the system bus ("LidClosed"). Without the login
// manager there is nothing to read.
class TAVRIN_EXPORT LogindClamshell : public Clamshell {
public:
    std::optional<bool> clamshellState() const override;
};

} // namespace Platform::Linux
