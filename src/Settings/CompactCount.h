#pragma once

#include <QString>

// A word count in the user's locale's short compact notation: 1,500 → "1.5K", 15,000 → "15K".
QString compactCount(long long count);
