#pragma once

#include "Platform/SettingsStore.h"

#include <QString>
#include <memory>

// The rules of the pill's look checked against the real code, each in a scratch settings suite:
// finishes, flavours and shapes ("--finishtest"); colours, the reward ladder, saved-look repairs,
// marshmallow pictures and effects per shape ("--colortest").
namespace SelfTests {

bool finishTest();
bool colorTest();

// The scratch suite `name`, emptied; nothing, after a line "`test` FAIL: cannot open the
// settings suite `name`", when it cannot be opened or written.
std::shared_ptr<Platform::SettingsStore> openScratchSuite(const QString& test, const QString& name);

} // namespace SelfTests
