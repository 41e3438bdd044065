#pragma once

#include "Text/AppCategory.h"
#include "Text/WritingStyle.h"

#include <QString>

// The kinds of application and the writing styles as the settings name them.
namespace AppKinds {

struct Naming {
    QString title;
    QString symbol;
    QString shortName;
    QString examples;
};
const Naming& naming(AppCategory category);

QString title(WritingStyle style);

} // namespace AppKinds
