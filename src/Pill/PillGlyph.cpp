/*
 * Turns a path written as text into a painter path and paints it as the application icon.
 * outlinePath splits the text into tokens and walks them while tracking the current point, paint
 * flips the result upright and fills it, and GlyphEngine calls paint whenever the icon is
 * rendered. The text and the icon are each built once, on first use, and shared from then on.
 */
#include "Pill/PillGlyph.h"

#include <QIconEngine>
#include <QPainter>
#include <QStringList>

namespace PillGlyph {

namespace {

// A rounded body with three voice bars cut out of it.
const char* const markOutline =
    "M6400 400c613 0 1227 0 1840 0 3314 0 6000 2686 6000 6000 0 1287 0 2573 0 3860 0 3314 -2686 "
    "6000 -6000 6000 -613 0 -1227 0 -1840 0 -3314 0 -6000 -2686 -6000 -6000 0 -1287 0 -2573 0 "
    "-3860 0 -3314 2686 -6000 6000 -6000zm-2200 5730c525 0 950 425 950 950 0 833 0 1667 0 2500 0 "
    "525 -425 950 -950 950 -525 0 -950 -425 -950 -950 0 -833 0 -1667 0 -2500 0 -525 425 -950 950 "
    "-950zm3120 -2000c525 0 950 425 950 950 0 2167 0 4333 0 6500 0 525 -425 950 -950 950 -525 0 "
    "-950 -425 -950 -950 0 -2167 0 -4333 0 -6500 0 -525 425 -950 950 -950zm3120 1400c525 0 950 425 "
    "950 950 0 1233 0 2467 0 3700 0 525 -425 950 -950 950 -525 0 -950 -425 -950 -950 0 -1233 0 "
    "-2467 0 -3700 0 -525 425 -950 950 -950z";

// Puts spaces round every letter so that "M6400 400c613" splits into M, 6400, 400, c and 613.
// Numbers must already be separated by spaces, since a minus sign doesn't start a new token, and
// an exponent's e would be split off as a command.
QStringList tokens(const QString& text) {
    QString spaced;
    spaced.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c.isLetter()) {
            spaced += u' ';
            spaced += c;
            spaced += u' ';
        } else {
            spaced += c;
        }
    }
    return spaced.split(u' ', Qt::SkipEmptyParts);
}

// Gives nothing both past the end of the list and for a token that is no number, so callers need
// no bounds check of their own.
std::optional<double> number(const QStringList& list, qsizetype index) {
    if (index >= list.size())
        return std::nullopt;
    bool ok = false;
    const double value = list[index].toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Renders the mark at any size for the icon, so the tray never scales a bitmap.
class GlyphEngine : public QIconEngine {
public:
    // Mode and state are ignored, so a disabled or selected icon is drawn the same way.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        PillGlyph::paint(*painter, rect);
    }
    QIconEngine* clone() const override { return new GlyphEngine; }
    QString key() const override { return "PillGlyph"; }
};

} // namespace

const QString& outlineText() {
    static const QString text = QString::fromLatin1(markOutline);
    return text;
}

QPainterPath outlinePath(const QString& text, const QRectF& rect) {
    const QStringList list = tokens(text);
    // The box is 14640 x 16660 in the text's units. In a rect 146.4 wide, x = 6400 lands 64 from
    // the left edge.
    const double sx = rect.width() / 1464 * 0.1;
    const double sy = rect.height() / 1666 * 0.1;
    const auto map = [&](double x, double y) {
        return QPointF(rect.left() + sx * x, rect.top() + sy * y);
    };
    QPainterPath path;
    // The current point and the subpath's start stay in the text's units and are scaled only in
    // map, so relative steps add up independently of the rect.
    double cx = 0, cy = 0, mx = 0, my = 0;
    qsizetype i = 0;
    while (i < list.size()) {
        const QString& token = list[i];
        if (token == "M" || token == "m") {
            const auto x = number(list, i + 1);
            const auto y = number(list, i + 2);
            if (!x || !y)
                return path;
            cx = *x + (token == "m" ? cx : 0);
            cy = *y + (token == "m" ? cy : 0);
            mx = cx;
            my = cy;
            path.moveTo(map(cx, cy));
            i += 3;
        } else if (token == "c") {
            ++i;
            // One c may carry several groups of six numbers. All three points of a group are
            // relative to where it began, so the current point moves only after the curve is
            // added.
            while (true) {
                double v[6];
                bool whole = true;
                for (int k = 0; k < 6 && whole; ++k) {
                    const auto value = number(list, i + k);
                    whole = value.has_value();
                    if (whole)
                        v[k] = *value;
                }
                if (!whole)
                    break;
                path.cubicTo(map(cx + v[0], cy + v[1]), map(cx + v[2], cy + v[3]),
                             map(cx + v[4], cy + v[5]));
                cx += v[4];
                cy += v[5];
                i += 6;
            }
            // A group cut short draws nothing; the walk goes on at the first token that is no
            // number, skipping the group's leftover numbers one by one.
        } else if (token == "z" || token == "Z") {
            // Closing returns to the subpath's start, and the next relative move counts from
            // there: after the body closes at (6400, 400), "m-2200 5730" begins at (4200, 6130).
            path.closeSubpath();
            cx = mx;
            cy = my;
            ++i;
        } else {
            ++i;
        }
    }
    return path;
}

void paint(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is y-up; flip it into the painter's y-down space.
    painter.translate(rect.left(), rect.bottom());
    painter.scale(1, -1);
    QPainterPath path = outlinePath(outlineText(), QRectF(QPointF(0, 0), rect.size()));
    // The bars lie inside the body, so they are covered twice and stay empty, whichever way their
    // outlines run.
    path.setFillRule(Qt::OddEvenFill);
    painter.fillPath(path, Qt::black);
    painter.restore();
}

const QIcon& appIcon() {
    // The icon takes ownership of the engine. The static keeps the returned reference valid on
    // later calls.
    static const QIcon icon = [] {
        QIcon made(new GlyphEngine);
        made.setIsMask(true);
        return made;
    }();
    return icon;
}

} // namespace PillGlyph
