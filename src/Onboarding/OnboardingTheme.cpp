/*
 * Supplies the set-up window's colours and fonts from values fixed in the code. A page's
 * background follows from its step: in the tinted style the step picks a pastel and the pastel a
 * hex colour, otherwise the page is plain paper. The dim and edge tones are the ink at lower
 * opacity, so a change of ink carries to both.
 */
#include "Onboarding/OnboardingTheme.h"

#include "Ui/TextStyles.h"

#include <QCoreApplication>

namespace OnboardingTheme {

namespace {

QColor inkAt(double opacity) {
    QColor color = ink();
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

QColor ink() {
    return QColor::fromRgbF(0.114f, 0.114f, 0.122f);
}
QColor dim() {
    return inkAt(0.72);
}
QColor edge() {
    return inkAt(0.14);
}
QColor paper() {
    return QColor::fromRgbF(0.984f, 0.976f, 0.957f);
}
QColor good() {
    return QColor::fromRgbF(0.09f, 0.46f, 0.2f);
}
QColor dark() {
    return QColor(23, 21, 20);
}
QColor warn() {
    return QColor::fromRgbF(0.71f, 0.28f, 0.03f);
}
QColor focus() {
    return QColor::fromRgbF(0.1f, 0.4f, 0.88f);
}

Style style() {
    // The first call settles the style for the process, so it must come after the application
    // object exists: without one the argument list is empty and the style stays plain.
    static const Style chosen =
        QCoreApplication::arguments().contains("--tinted") ? Style::tinted : Style::plain;
    return chosen;
}

Pastel pastel(OnboardingModel::Step step) {
    static const std::array<Pastel, 4> order{Pastel::mint, Pastel::sky, Pastel::blush,
                                             Pastel::peach};
    // The remainder wraps the step round the four: a raw value of 5 gives 5 % 4 = 1, sky.
    return order[std::size_t(step) % order.size()];
}

QColor hexColor(const QString& hex) {
    if (const auto rgb = RGB::fromHex(hex))
        return rgb->color();
    return Qt::white;
}

QColor pageColor(Pastel pastel) {
    switch (pastel) {
    case Pastel::mint:
        return hexColor("CBEBBC");
    case Pastel::sky:
        return hexColor("BCDCEB");
    case Pastel::blush:
        return hexColor("F4BCB6");
    case Pastel::peach:
        return hexColor("F4D0B6");
    }
    return Qt::white;
}

QColor background(OnboardingModel::Step step) {
    return style() == Style::tinted ? pageColor(pastel(step)) : paper();
}

QFont font(double points, QFont::Weight weight) {
    return TextStyles::sized(points, weight);
}

QFont callout() {
    return font(12);
}

QFont caption() {
    return font(10);
}

} // namespace OnboardingTheme
