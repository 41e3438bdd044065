#pragma once

#include "Model/Milestone.h"
#include "Model/PillStyle.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Usage;

// What the rewards panel shows, apart from its drawing: the way to the next rung, the bar's
// colours and fill, a rung's preview look and the text lines.
namespace Rewards {

// How far the words are from the last rung reached to the next one: 0 to 1.
double fraction(const Usage& usage);
QList<QColor> barColors(const std::optional<Milestone>& next, const QList<QColor>& theme);
// The filled part of a bar `width` × `height`: once started, never narrower than its height.
double filledWidth(double fraction, double width, double height);
// The small pill that shows off a rung's reward, and the moment it plays.
PillLook previewLook(const Milestone& rung);
bool previewThinks(const Milestone& rung);
// The rung the panel previews: the next one, or the last when everything is reached.
Milestone previewed(const Usage& usage);
// "1,234 words to go", or none when everything is reached.
std::optional<QString> wordsToGo(const Usage& usage);
// The totals line's parts, separators included: "12 words", "·", "2-day streak", ...
QStringList totals(const Usage& usage);
// The panel's accessible value: "50 percent of the way to Robot face + Core".
QString accessibleValue(const Usage& usage);

} // namespace Rewards
