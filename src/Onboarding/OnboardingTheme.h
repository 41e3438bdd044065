#pragma once

#include "Model/PillStyle.h"
#include "Onboarding/OnboardingModel.h"

#include <QColor>
#include <QFont>

// The set-up window's colours, page style and type.
namespace OnboardingTheme {

enum class Style { plain, tinted };

QColor ink();
QColor dim();
QColor edge();
QColor paper();
QColor good();
QColor dark();
QColor warn();
// Where the keys are: a blue apart from the ink of what is chosen.
QColor focus();

// "--tinted" among the process's arguments gives every page its pastel; read once.
Style style();
// The four pastels in turn by the step's raw value.
Pastel pastel(OnboardingModel::Step step);
// A pastel's page colour: mint "CBEBBC", sky "BCDCEB", blush "F4BCB6", peach "F4D0B6".
QColor pageColor(Pastel pastel);
// A hexadecimal colour, white when the text does not parse.
QColor hexColor(const QString& hex);
QColor background(OnboardingModel::Step step);

// The system font at `points` logical pixels, grown with a larger desktop font.
QFont font(double points, QFont::Weight weight = QFont::Normal);
// The callout and caption text styles.
QFont callout();
QFont caption();

} // namespace OnboardingTheme
