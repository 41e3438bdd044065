#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

// A transparent 2x canvas for drawing tests: a view of `size` points drawn at `offset`, so that
// anything spilling outside the view lands on the canvas where it can be seen.
struct PillCanvas {
    QImage image;
    QPointF offset;
    static constexpr double ratio = 2;

    PillCanvas(QSizeF size, double margin = 0)
        : image(int(std::ceil((size.width() + 2 * margin) * ratio)),
                int(std::ceil((size.height() + 2 * margin) * ratio)),
                QImage::Format_ARGB32_Premultiplied),
          offset(margin, margin) {
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
    }

    PillCanvas& draw(const std::function<void(QPainter&)>& paint) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(offset);
        paint(painter);
        return *this;
    }

    // The colour of the pixel under a point of the view.
    QColor at(QPointF point) const {
        const QPointF p = (point + offset) * ratio;
        return image.pixelColor(int(std::floor(p.x())), int(std::floor(p.y())));
    }
    double alphaAt(QPointF point) const { return at(point).alphaF(); }

    // Pixels with any ink whose centre lies outside `shape` (view points) by more than `slack`.
    int inkOutside(const QPainterPath& shape, double slack = 0.75) const {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) == 0)
                    continue;
                const QPointF p = QPointF(x + 0.5, y + 0.5) / ratio - offset;
                const QRectF near(p.x() - slack, p.y() - slack, 2 * slack, 2 * slack);
                if (!shape.intersects(near))
                    ++count;
            }
        return count;
    }

    bool isBlank() const {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0)
                    return false;
        return true;
    }
};
