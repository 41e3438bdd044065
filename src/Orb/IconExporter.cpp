/*
 * Builds the application icon twice from one set of measurements in a 1024-unit space: as SVG text
 * and, through QPainter, as PNG bitmaps. The two drawings are separate code, so a shape or colour
 * changed in one has to be changed in the other to keep them alike. The export makes the folder,
 * checks its target paths for links, then writes the SVG, the icon set and the large bitmap in
 * that order. Bitmaps come from the renderer passed in, while the SVG is built here regardless of
 * it. Failures in the helpers travel as Error exceptions and end the export.
 */
#include "Orb/IconExporter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace IconExporter {

namespace {

constexpr double design = 1024;
const QRectF frame(102, 102, 820, 820);
constexpr double frameRadius = 183;
constexpr double frameStroke = 4;
const QColor rim(58, 58, 60);
// Centred across the design, with 212 units on either side, but not down it. The corner radius of
// 165 is half the height of 330, so the ends are full half circles.
const QRectF body(212, 355, 600, 330);
constexpr double bodyRadius = 165;
constexpr double eyeRadius = 23.1;
const QPointF mouthCentre(512, 542.7);
constexpr double mouthRadius = 60.9;
// Measured clockwise from the right, so 90 is straight down; 35 and 145 lie evenly around it and
// make the mouth a smile.
constexpr double mouthFrom = 35;
constexpr double mouthTo = 145;
constexpr double mouthWidth = 27.3;
constexpr int ink = 0x000000;
constexpr int pointSizes[] = {16, 32, 128, 256, 512};

// Angles grow towards positive y, as the design space's y grows downwards.
QPointF onMouth(double degrees) {
    // At 35 degrees this gives about (561.9, 577.6), at 145 degrees (462.1, 577.6).
    const double radians = degrees * std::numbers::pi / 180;
    return mouthCentre + QPointF(mouthRadius * std::cos(radians), mouthRadius * std::sin(radians));
}

QString colour(int rgb) {
    // Padding to six digits keeps the leading zeros: 0 becomes "#000000", not "#0".
    return "#" + QString("%1").arg(rgb, 6, 16, QChar('0')).toUpper();
}

// The shortest form that reads back the same, always with a fractional digit.
QString shortest(double value) {
    // 102 prints as "102" and gets ".0"; 54.5 stays as it is, and so does a number with an
    // exponent, where a suffix would spoil it.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains('.') && !text.contains('e'))
        text += ".0";
    return text;
}

QString oneDecimal(double value) {
    return QString::asprintf("%.1f", value);
}

QString eyeElement(const QRectF& eye) {
    return QString("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"/>")
        .arg(oneDecimal(eye.x()), oneDecimal(eye.y()), oneDecimal(eye.width()),
             oneDecimal(eye.height()), oneDecimal(eyeRadius), colour(ink));
}

void draw(QPainter& painter) {
    // The stroke straddles the edge, so 2 of its 4 units lie outside the frame, as with an SVG
    // stroke.
    painter.setPen(QPen(rim, frameStroke));
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(frame, frameRadius, frameRadius);

    // Without this the rim's pen would also outline the body and the eyes.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    QPainterPath bodyPath;
    bodyPath.setFillRule(Qt::WindingFill);
    bodyPath.addRoundedRect(body, bodyRadius, bodyRadius);
    painter.drawPath(bodyPath);

    QPainterPath eyes;
    eyes.setFillRule(Qt::WindingFill);
    for (const auto& eye : Face::eyes)
        eyes.addRoundedRect(eye, eyeRadius, eyeRadius);
    painter.setBrush(QColor::fromRgb(ink));
    painter.drawPath(eyes);

    // Qt's angles grow counter-clockwise on screen, the design's clockwise. The path starts
    // exactly where Qt's arc starts: a start a rounding error away would add a line of no length
    // before it, whose unknown direction turns the round cap into a flat cut.
    QPainterPath mouth;
    const QRectF circle(mouthCentre.x() - mouthRadius, mouthCentre.y() - mouthRadius,
                        2 * mouthRadius, 2 * mouthRadius);
    // Starts at -35 and sweeps -110, ending at -145, which is 145 in the design's direction.
    mouth.arcMoveTo(circle, -mouthFrom);
    mouth.arcTo(circle, -mouthFrom, -(mouthTo - mouthFrom));
    // The path is open; a brush would fill the area between the arc and the line joining its ends.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgb(ink), mouthWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(mouth);
}

void makeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw Error("Couldn't create the folder “" + path.toStdString() + "”.");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier icon intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QString("Couldn't write “%1”: %2").arg(path, file.errorString()).toStdString());
}

QByteArray rendered(const Renderer& render, int pixels, const QString& path) {
    auto bytes = render(pixels);
    if (!bytes)
        throw Error(QString("Couldn't draw the %1-pixel icon for “%2”.")
                        .arg(pixels)
                        .arg(path)
                        .toStdString());
    return *bytes;
}

} // namespace

QString svg() {
    const QPointF start = onMouth(mouthFrom);
    const QPointF end = onMouth(mouthTo);
    // The flags "0 0 1" choose the short arc, as 110 degrees is under 180, drawn clockwise on
    // screen and so through the bottom.
    const QString path = QString::asprintf("M%.1f %.1f A%.1f %.1f 0 0 1 %.1f %.1f", start.x(),
                                           start.y(), mouthRadius, mouthRadius, end.x(), end.y());
    QStringList lines;
    lines << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\" "
             "viewBox=\"0 0 1024 1024\">";
    lines << "  <title>Tavrin</title>";
    // 0x3A3A3C is the same colour as `rim`, 58, 58, 60, written a second time.
    lines << QString("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\" "
                     "stroke=\"%7\" stroke-width=\"%8\"/>")
                 .arg(shortest(frame.x()), shortest(frame.y()), shortest(frame.width()),
                      shortest(frame.height()), shortest(frameRadius), colour(0x000000),
                      colour(0x3A3A3C), shortest(frameStroke));
    lines << QString("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"/>")
                 .arg(shortest(body.x()), shortest(body.y()), shortest(body.width()),
                      shortest(body.height()), shortest(bodyRadius), colour(0xFFFFFF));
    for (const auto& eye : Face::eyes)
        lines << "  " + eyeElement(eye);
    lines << QString("  <path d=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" "
                     "stroke-linecap=\"round\"/>")
                 .arg(path, colour(ink), oneDecimal(mouthWidth));
    lines << "</svg>";
    return lines.join('\n') + '\n';
}

std::optional<QByteArray> png(int pixels) {
    if (pixels <= 0)
        return std::nullopt;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    // A new QImage holds undefined pixels; clearing it also leaves the corners outside the frame
    // transparent.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is encoded.
        QPainter painter(&image);
        if (!painter.isActive())
            return std::nullopt;
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(pixels / design, pixels / design);
        draw(painter);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

void exportTo(const QString& folder, const Renderer& render) {
    makeFolder(folder);
    const QDir dir(folder);
    const QString vector = dir.filePath("AppIcon.svg");
    const QString iconSet = dir.filePath("AppIcon.iconset");
    const QString large = dir.filePath("AppIcon-1024.png");
    std::vector<std::pair<QString, int>> bitmaps;
    for (int points : pointSizes)
        for (int scale : {1, 2})
            bitmaps.emplace_back(
                QDir(iconSet).filePath(
                    QString("icon_%1x%1%2.png").arg(points).arg(scale == 2 ? "@2x" : "")),
                points * scale);
    // Only the export's own files are replaced, and never through a link: a link would have it
    // write over, or into, what the link's owner keeps elsewhere.
    QStringList written{vector, iconSet, large};
    for (const auto& bitmap : bitmaps)
        written << bitmap.first;
    // Runs over the whole list before the first write, so a link at the last path still stops the
    // export with no icon file touched.
    for (const QString& path : written)
        if (QFileInfo(path).isSymLink())
            throw Error(path.toStdString() + " is a symbolic link");
    writeFile(vector, svg().toUtf8());
    // Has to come before the bitmaps, since writing a file doesn't create its folder.
    makeFolder(iconSet);
    for (const auto& [path, pixels] : bitmaps)
        writeFile(path, rendered(render, pixels, path));
    // A missing 1024-pixel file is a failed export, not a finished one.
    writeFile(large, rendered(render, 1024, large));
}

} // namespace IconExporter
