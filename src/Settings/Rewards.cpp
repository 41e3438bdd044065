/*
 * Turns a Usage and its milestones into values ready to paint or read aloud: a fraction, colours,
 * a width, a PillLook and lines of text. The functions keep no state, so a caller asks again after
 * the words change. An empty usage.next() means that everything is reached, and each function that
 * asks for it has its own answer for that case. The number from fraction also feeds
 * accessibleValue.
 */
#include "Settings/Rewards.h"

#include "Model/Usage.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace Rewards {

namespace {

QList<QColor> firstColors(PillColor color, int count, int keepAllBelow) {
    const QList<QColor> stops = PillPalette::gradient(color);
    // Both callers pass keepAllBelow as count + 1, so first() is never asked for more stops than
    // there are: with 3 and 4, three stops come back whole and five are cut to three.
    return stops.size() < keepAllBelow ? stops : stops.first(count);
}

} // namespace

double fraction(const Usage& usage) {
    const std::optional<Milestone> next = usage.next();
    if (!next)
        return 1;
    const std::vector<Milestone> reached = usage.unlocked();
    const int previous = reached.empty() ? 0 : reached.back().words;
    // With the last rung at 100, the next at 300 and 150 words, this is 50 / 200 = 0.25. The max
    // keeps the divisor above zero if two rungs stand at the same count.
    return double(usage.words() - previous) / double(std::max(next->words - previous, 1));
}

QList<QColor> barColors(const std::optional<Milestone>& next, const QList<QColor>& theme) {
    if (!next)
        return firstColors(PillColor::galaxy, 3, 4);
    if (next->skin)
        return firstColors(*next->skin, 4, 5);
    // A gradient needs two stops, even from a one-colour theme.
    if (theme.size() == 1)
        return {theme.front(), theme.front()};
    return theme;
}

double filledWidth(double fraction, double width, double height) {
    if (fraction <= 0)
        return 0;
    if (fraction >= 1)
        return std::max(width, height);
    // At 200 × 10 a fraction of 0.02 would be 4 wide, so it is widened to 10.
    return std::max(fraction * width, height);
}

PillLook previewLook(const Milestone& rung) {
    PillLook look;
    look.cheeks = true;
    look.showsText = false;
    look.size = PillSize::small;
    look.color = PillColor::glass;
    look.colorfulDots = true;
    look.thinking = ThinkingStyle::web;
    look.effects = {};
    look.face = FaceStyle::classic;
    look.faceColored = false;
    look.glasses = GlassesStyle::visor;
    look.faceShape = FaceShape::pill;
    look.finish.reset();
    look.tint = 0.35;
    look.marshmallow = MarshmallowFlavor::white;
    // A skin decides the colour, and its finish is solid unless the rung names one. A finish
    // without a skin is shown on mint.
    if (rung.skin) {
        look.color = *rung.skin;
        look.finish = rung.finish.value_or(PillFinish::solid);
    } else if (rung.finish) {
        look.finish = *rung.finish;
        look.color = PillColor::mint;
    }
    // A face comes after the skin and finish and overrides the finish with solid, but a skin's
    // colour stays. The rung's effect is shown only when it has neither face nor skin.
    if (rung.face) {
        look.effects = {PillEffect::face};
        look.keepAllowedEffects();
        look.face = *rung.face;
        look.finish = PillFinish::solid;
        if (!rung.skin)
            look.color = PillColor::mint;
    } else if (!rung.skin && rung.effect) {
        look.effects = {*rung.effect};
        look.keepAllowedEffects();
        look.finish = PillFinish::solid;
        look.color = PillColor::mint;
    }
    if (rung.thinking)
        look.thinking = *rung.thinking;
    return look;
}

bool previewThinks(const Milestone& rung) {
    // A finish is not looked at, so a rung with a thinking style and a finish still counts.
    return rung.thinking && !rung.skin && !rung.effect && !rung.face;
}

Milestone previewed(const Usage& usage) {
    // The argument of value_or is worked out even when there is a next rung, so Milestone::all()
    // must not be empty.
    return usage.next().value_or(Milestone::all().back());
}

std::optional<QString> wordsToGo(const Usage& usage) {
    const std::optional<Milestone> next = usage.next();
    if (!next)
        return std::nullopt;
    return QLocale().toString(next->words - usage.words()) + " words to go";
}

QStringList totals(const Usage& usage) {
    QStringList parts{QLocale().toString(usage.words()) + " words"};
    if (usage.streak() >= 2)
        parts << QStringLiteral("·") << QString::number(usage.streak()) + "-day streak";
    // Whole hours only, rounded down: 119 minutes read as 1 h, and 59 add nothing.
    if (usage.minutesSaved() >= 60)
        parts << QStringLiteral("·")
              << QString::number(usage.minutesSaved() / 60) + " h saved vs typing";
    return parts;
}

QString accessibleValue(const Usage& usage) {
    const std::optional<Milestone> next = usage.next();
    if (!next)
        return QStringLiteral("Everything unlocked");
    // Truncated, not rounded, so 0.999 reads as 99 percent and 100 is not announced early.
    const int percent = int(std::trunc(fraction(usage) * 100));
    return QString::number(percent) + " percent of the way to " + next->title;
}

} // namespace Rewards
