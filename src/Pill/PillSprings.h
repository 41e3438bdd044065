#pragma once

#include "Model/PillStyle.h"
#include "Pill/MarshmallowBody.h"
#include "Pill/PillInput.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <optional>

// Every pill length is a base length times this factor of the size class.
double sizeFactor(PillSize size);

// A damped spring moved frame by frame on the pill clock.
struct SpringValue {
    double value = 0;
    double velocity = 0;
    std::optional<double> last;

    explicit SpringValue(double start) : value(start) {}

    // Steps toward `target` at clock time `t`: a long gap counts as one 1/60 s frame, a step
    // of at most 0.05 s is integrated in 1/240 s sub-steps, time going backward does nothing.
    double step(double target, double stiffness, double damping, double t);
    void snap(double target);
};

// The four springs of one pill view, kept across redraws.
struct PillSprings {
    SpringValue faceLevel{0};
    SpringValue width{36};
    SpringValue height{36};
    SpringValue appear{0};
};

// The sizes, flags and shared values of one pill frame, derived from what the view shows. It
// refers to the input, look and presentation it is given, which must outlive it.
class PillMetrics {
public:
    PillMetrics(const PillInput& input, const PillLook& look, const PillPresentation& presentation,
                QSizeF contentSize = QSizeF(0, 0), std::optional<double> frozenAt = std::nullopt);

    double scale() const { return sizeFactor(look.size); }
    bool textMode() const { return presentation.textMode(look); }
    bool compact() const { return presentation.compact(look); }
    bool listeningOrHeld(double t) const { return presentation.listeningOrHeld(t); }
    // The marshmallow build when the marshmallow body is drawn.
    std::optional<MarshmallowBuild> tavrin() const;
    bool ringless() const;
    bool pixelsOnly(double t) const;

    QSizeF targetSize(double t) const;
    // Steps the width and height springs; the size drawn in the frame.
    QSizeF pillSize(PillSprings& springs, double t) const;
    double stepAppear(PillSprings& springs, double t) const;
    double morphProgress(double t) const;
    double stepFaceLevel(PillSprings& springs, double t) const;

    MarshmallowFlavor flavor() const;
    bool flat() const;
    bool cooked() const;
    bool darkInk() const;
    // Used only with dark ink.
    QColor inkColor() const;
    std::optional<MarshmallowGeometry> tavrinRest() const;
    double orbSize() const;
    PillEffects slottedEffects() const;
    std::optional<double> faceBend(double w, double h) const;
    PillOutline outline(CornerStyle style) const;
    QPointF orbOffset(double w) const;

private:
    double sizeStiffness(double t) const;
    double sizeDamping(double t) const;
    double levelTerm(double t) const;

    const PillInput& input;
    const PillLook& look;
    const PillPresentation& presentation;
    QSizeF contentSize;
    std::optional<double> frozenAt;
};
