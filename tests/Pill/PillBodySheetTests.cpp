/*
 * Paints a grid of pill bodies into one image, nine rows of shape and finish by nine columns of
 * colour, saves it as a picture and checks a pixel near the centre of each body. The test walks
 * the grid and hands each cell to drawCell, which builds the metrics from a listening input and
 * then paints the body, its depth or glow, and last the face. The rectangles it returns tell the
 * test where to look. Toasting is a static flag, so drawCell sets it before painting and clears it
 * afterwards.
 */
#include "Pill/ListeningGlow.h"
#include "Pill/PillFaces.h"
#include "Pill/PillSprings.h"
#include "Pill/PillSurfaces.h"
#include "Ui/OffscreenLayer.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

// A sheet of every shape, finish and colour of the pill body at twice the resolution, for people
// to look at; the test checks that every body was drawn.

namespace {

constexpr double cellWidth = 110;
constexpr double cellHeight = 64;
constexpr double ratio = 2;
// One fixed time goes to the metrics, material, light and face, so moving parts are caught at the
// same moment in every cell.
constexpr double clock = 3.5;

struct Column {
    PillColor color;
    // Sets both the static ships flag and the flavour, so the last column differs from the plain
    // off column by these alone.
    bool toasted;
};

const std::vector<Column> columns{
    {PillColor::glass, false},  {PillColor::off, false},     {PillColor::mint, false},
    {PillColor::sky, false},    {PillColor::blush, false},   {PillColor::peach, false},
    {PillColor::galaxy, false}, {PillColor::rainbow, false}, {PillColor::off, true},
};

// Glass stands in for the platform's material: a faint tinted fill with a rim.
void drawGlass(QPainter& p, const PillOutline& outline, QSizeF size, PillColor color) {
    const QRectF rect(QPointF(0, 0), size);
    QColor tint = PillPalette::sample(PillPalette::stops(color), 0, 0).color();
    tint.setAlphaF(0.35f * 0.6f + 0.1f);
    p.fillPath(outline.path(rect), QColor(30, 30, 36, 200));
    p.fillPath(outline.path(rect), tint);
    p.strokePath(outline.inset(0.25).path(rect), QPen(QColor(255, 255, 255, 60), 0.5));
    GlassVoiceLight{0.4, outline}.draw(p, size);
}

// Draws one body centred in its cell; returns the body's rectangle on the sheet.
QRectF drawCell(QPainter& p, QPointF cell, FaceShape shape, PillFinish finish,
                const Column& column) {
    MarshmallowFlavors::toastedShips = column.toasted;
    PillInput input;
    input.phase = AppState::Phase::listening;
    input.level = 0.3;
    input.presented = true;
    PillLook look;
    look.faceShape = shape;
    look.finish = finish;
    look.color = column.color;
    look.marshmallow = column.toasted ? MarshmallowFlavor::toasted : MarshmallowFlavor::white;
    look.effects = {PillEffect::face};
    PillPresentation presentation;
    presentation.appear(input);
    const PillMetrics m(input, look, presentation, QSizeF(0, 0), clock);
    PillSprings springs;
    const QSizeF size = m.pillSize(springs, clock);
    // Half the spare room goes on each side: a body of 60 by 36 would start 25 points right and 14
    // down in its cell.
    const QPointF origin =
        cell + QPointF((cellWidth - size.width()) / 2, (cellHeight - size.height()) / 2);
    const PillOutline outline = m.outline(CornerStyle::continuous);
    p.save();
    p.translate(origin);
    if (look.material() == PillFinish::glass) {
        drawGlass(p, outline, size, look.skin());
    } else {
        const double soften = m.tavrin() ? 0.18 * m.scale() : 0;
        PillMaterial{look.skin(), clock, 0, {}, outline, soften, m.flavor(), m.cooked(), m.flat()}
            .draw(p, size);
    }
    if (m.tavrin()) {
        // The depth is masked by the softened body outline, as the frame does.
        const QRectF rect(QPointF(0, 0), size);
        // The depth gets a layer of its own so that the mask cuts the depth alone and not the body
        // already on the sheet.
        OffscreenLayer depth(p, rect);
        depth.paint([&](QPainter& l) {
            MarshmallowDepth{*m.tavrin(), look.material() == PillFinish::glass,
                             look.skin(), clock,
                             m.scale(),   m.flavor(),
                             m.flat()}
                .draw(l, size);
        });
        OffscreenLayer mask(p, rect);
        mask.paint([&](QPainter& l) { l.fillPath(outline.path(rect), Qt::black); });
        // The same 0.18 of the scale softens the material above, so body and depth use one
        // softness at the edge.
        mask.blur(0.18 * m.scale());
        depth.maskWith(mask);
        depth.drawInto(p);
    } else
        ListeningGlow{0.3, look.color, clock, outline}.draw(p, size);
    PillFaces::Face face;
    face.c = {size.width() / 2, size.height() / 2 + (m.tavrin() ? 3.4 : 0)};
    face.h = size.height();
    face.t = clock;
    face.age = 10;
    face.spread = 0.2;
    face.bend = m.faceBend(size.width(), size.height());
    face.calm = face.bend ? 0.5 : 1;
    const QColor ink = m.darkInk() ? m.inkColor() : QColor(Qt::white);
    face.ink = [ink](QPointF) {
        return ink;
    };
    PillFaces::drawFace(FaceStyle::classic, GlassesStyle::visor, p, face);
    p.restore();
    // The flag outlives this call, and a value left set would reach whatever test runs next in the
    // process.
    MarshmallowFlavors::toastedShips = false;
    return {origin, size};
}

} // namespace

TEST(PillBodySheetTest, EveryShapeFinishAndColourIsDrawn) {
    const std::vector<FaceShape> shapes{FaceShape::tavrin, FaceShape::pill, FaceShape::circle};
    const std::vector<PillFinish> finishes{PillFinish::glass, PillFinish::solid,
                                           PillFinish::marshmallow};
    const int rows = int(shapes.size() * finishes.size());
    QImage sheet(int(cellWidth * columns.size() * ratio), int(cellHeight * rows * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    // With the ratio set before the painter opens, drawing is in points: 990 by 576 points fill
    // 1980 by 1152 pixels.
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(QColor(92, 96, 104));
    std::vector<QRectF> bodies;
    {
        // The inner scope ends the painter before the pixels are read and the image is saved.
        QPainter p(&sheet);
        p.setRenderHint(QPainter::Antialiasing);
        int row = 0;
        for (FaceShape shape : shapes)
            for (PillFinish finish : finishes) {
                for (std::size_t col = 0; col < columns.size(); ++col)
                    bodies.push_back(drawCell(p, {col * cellWidth, row * cellHeight}, shape, finish,
                                              columns[col]));
                ++row;
            }
    }
    const QColor background(92, 96, 104);
    for (const QRectF& body : bodies) {
        // pixelColor counts pixels, not points, so the centre is doubled; the 8 added below is in
        // pixels too, 4 points down.
        const QPointF centre = body.center() * ratio;
        EXPECT_NE(sheet.pixelColor(int(centre.x()), int(centre.y() + 8)), background)
            << body.x() << "," << body.y();
    }
    const QString folder = QStringLiteral(TAVRIN_ARTIFACT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(sheet.save(folder + "/pill-bodies.png"));
}
