#pragma once

#include "Model/PillStyle.h"
#include "Pill/PillDrawing.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

// The pill's small living face: eyes and a mouth that breathe with the voice, blink, look
// around, hop when listening starts and smile when a milestone is celebrated.
namespace PillFaces {

// The eyes' slow look-around, a unit-scale offset: a new target every 1.8 s, reached in 0.7 s.
QPointF glance(double t);
// How much the face talks at a voice level: nothing below 0.05, the level itself from 0.14.
double talk(double level);
// Loud speech narrows the eyes by up to 35 %.
double squint(double talk);

struct FaceMotion {
    double hop = 0;
    double bob = 0;
    double gx = 0;
    double gy = 0;
    double open = 1;
    double blink = 1;
};
FaceMotion motion(FaceStyle style, double h, double level, double t, double age, bool still,
                  double calm);

// The size of a capsule eye (classic, cat, robot); a shut eye stays a thin line.
QSizeF capsuleEye(FaceStyle style, double h, double squint, double open, double blink);

struct Face {
    QPointF c;
    double h = 0;
    double v = 0;
    double t = 0;
    // Seconds since listening started; infinity when not listening.
    double age = 0;
    bool celebrate = false;
    bool cheeks = false;
    // Eye offset from the centre line, as a fraction of h.
    double spread = 0;
    bool still = false;
    // Rim radius to wrap the face around; none draws flat.
    std::optional<double> bend;
    double calm = 1;
    std::function<QColor(QPointF)> ink;
};

void drawFace(FaceStyle style, GlassesStyle glasses, QPainter& painter, const Face& face);

// The same face as dots, relative to its centre, for the thinking dots to gather into.
std::vector<PillPart> facePieces(FaceStyle style, GlassesStyle glasses, double h, double spread,
                                 const std::function<RGB(QPointF)>& ink);

} // namespace PillFaces
