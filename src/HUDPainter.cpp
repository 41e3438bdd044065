/*
 * Paints the pill into a transparent image, one frame per call. Each call first reports what
 * changed in the input to the presentation, then takes measurements from it and the springs, and
 * finally draws the body with the icon and words on top. The presentation, springs and last input
 * survive between calls, so a frame depends on the ones before it.
 */
#include "HUDPainter.h"

#include "Pill/PillIcons.h"
#include "Pill/PillSprings.h"
#include "Pill/PillSurfaces.h"

#include <QPainter>
#include <algorithm>

namespace {

// The pill reduced to its body at the springs' size and presence, the phase icon and, in text
// mode, its words.
class PlainPillPainter : public PillFramePainter {
public:
    QImage frame(const PillInput& input, const PillLook& look, double t, QSizeF size,
                 double pixelRatio) override {
        // Must come before the metrics, which are built from the presentation this updates.
        follow(input, t);
        const PillMetrics metrics(input, look, presentation);
        const QSizeF pill = metrics.pillSize(springs, t);
        const double a = std::clamp(metrics.stepAppear(springs, t), 0.0, 1.0);

        // The buffer is sized in device pixels: 100 by 40 at a ratio of 2 gives 200 by 80. With
        // the ratio set on the image, all drawing below stays in logical units.
        QImage image((size * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        // A new QImage holds uninitialised memory, so it has to be cleared before painting.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(a);
        // Moving the origin to the centre first makes the pill grow about its middle. At `a` = 0.5
        // it is drawn at 0.9 of its size and 4 scaled units low; at 1 it is full size and centred.
        painter.translate(size.width() / 2, size.height() / 2);
        painter.scale(0.8 + 0.2 * a, 0.8 + 0.2 * a);
        painter.translate(-pill.width() / 2, -pill.height() / 2 + (1 - a) * 8);
        drawBody(painter, metrics, look, pill, t);
        drawContent(painter, metrics, look, input, pill);
        return image;
    }

private:
    // The first input only makes the pill appear. Later ones are compared with `last`, which is
    // therefore replaced at the end; one frame can report both a phase change and a presented
    // change, in that order.
    void follow(const PillInput& input, double t) {
        if (!last)
            presentation.appear(input);
        else if (last->phase != input.phase)
            presentation.phaseChanged(input.phase, t, false);
        if (last && last->presented != input.presented)
            presentation.presentedChanged(input, t);
        last = input;
    }

    static void drawBody(QPainter& painter, const PillMetrics& metrics, const PillLook& look,
                         QSizeF pill, double t) {
        const auto outline = metrics.outline(CornerStyle::continuous);
        // Glass is a translucent fill with a thin light edge; every other finish is left to
        // PillMaterial.
        if (look.material() == PillFinish::glass) {
            const auto path = outline.path(QRectF(QPointF(0, 0), pill));
            painter.fillPath(path, QColor(28, 30, 40, 225));
            painter.strokePath(path, QPen(QColor(255, 255, 255, 70), 1));
            return;
        }
        PillMaterial{look.skin(),
                     t,
                     0,
                     metrics.orbOffset(pill.width()),
                     metrics.outline(CornerStyle::circular),
                     0,
                     metrics.flavor(),
                     metrics.cooked(),
                     metrics.flat()}
            .draw(painter, pill);
    }

    void drawContent(QPainter& painter, const PillMetrics& metrics, const PillLook& look,
                     const PillInput& input, QSizeF pill) const {
        const double s = metrics.scale();
        const double slot = metrics.orbSize();
        const auto icon = pillIcon(presentation.shown(), metrics.textMode(), look.effects);
        const QColor ink = metrics.darkInk() ? metrics.inkColor() : QColor(Qt::white);
        // In text mode the icon moves left to make room, otherwise it is centred. With `s` = 1 and
        // a slot of 20, the words start at 7 + 20 + 8 = 35.
        const double left = metrics.textMode() ? 7 * s : (pill.width() - slot) / 2;
        drawPillIcon(painter, icon.icon,
                     QRectF(left, (pill.height() - slot) / 2, slot, slot).adjusted(3, 3, -3, -3),
                     icon.tint == PillIconTint::orange ? QColor(255, 149, 0) : ink);
        if (!metrics.textMode())
            return;
        QFont font = painter.font();
        // Truncates to whole pixels: a scale of 1.3 gives 15, not 15.6.
        font.setPixelSize(int(12 * s));
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(ink);
        const QRectF words(left + slot + 8 * s, 0, pill.width() - left - slot - 8 * s,
                           pill.height());
        painter.drawText(words, Qt::AlignVCenter | Qt::AlignLeft,
                         pillLabel(presentation.shown(), input, {}));
    }

    PillSprings springs;
    PillPresentation presentation;
    std::optional<PillInput> last;
};

} // namespace

// Each call gives a separate painter with its own history, so two pills should not share one.
std::unique_ptr<PillFramePainter> makePillFramePainter() {
    return std::make_unique<PlainPillPainter>();
}
