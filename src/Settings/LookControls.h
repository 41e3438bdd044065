#pragma once

#include "Model/PillStyle.h"
#include "Ui/Contrast.h"
#include "Ui/Ease.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <functional>
#include <optional>

class QPainter;

// The look tab's semantic styles, taken from the window's palette.
namespace LookPaint {

QColor primary(const QWidget* widget, double alpha = 1);
QColor secondary(const QWidget* widget);
QColor tertiary(const QWidget* widget);
QColor accent(const QWidget* widget);
QColor windowBackground(const QWidget* widget);
// The system font at `points` logical pixels, grown with a larger desktop font.
QFont font(double points, QFont::Weight weight = QFont::Normal);
// `font` when its digits are all one width, else the system's fixed-width font at its size and
// weight: counts set in it keep their width as they change.
QFont monospacedDigits(const QFont& font);
// A rounded rectangle or capsule with the pill's corners.
QPainterPath rounded(const QRectF& rect, double radius);
QPainterPath capsule(const QRectF& rect);
// The theme colours spread evenly from `from` to `to`; one colour fills flat.
QLinearGradient gradient(const QList<QColor>& colors, QPointF from, QPointF to);
// Strokes and symbols drawn in a look colour stand out from their grounds as every ring does.
using Contrast::contrast;
using Contrast::legible;
using Contrast::over;
// The grounds a selected chip's symbol and border sit on: its own tinted fill and the window.
QList<QColor> chipGrounds(const QWidget* widget, const QList<QColor>& theme);
// The "lock.fill" badge: a small lock on a circle of the window background, centred on
// `centre`.
void lockBadge(QPainter& painter, const QWidget* widget, QPointF centre);

} // namespace LookPaint

// A small pill face of one face style, as the face and glasses rows show it. Asleep it holds
// still; awake it talks along with the animation clock.
struct MiniFace {
    FaceStyle style = FaceStyle::classic;
    PillColor skin = PillColor::glass;
    bool colored = false;
    bool awake = false;
    GlassesStyle glasses = GlassesStyle::visor;

    static constexpr double width = 36;
    static constexpr double height = 20;

    // Draws the face into `box` (36 x 20) at animation time `t`; asleep, `t` is ignored.
    void paint(QPainter& painter, const QRectF& box, double t) const;
};

// A 20 x 11 capsule sample of a finish.
struct MaterialChip {
    PillFinish finish = PillFinish::glass;
    std::optional<QList<QColor>> theme;
    double tint = 0.35;
    MarshmallowFlavor marshmallow = MarshmallowFlavor::white;
    std::optional<MarshmallowFlavor> flat;

    static constexpr double width = 20;
    static constexpr double height = 11;

    void paint(QPainter& painter, const QRectF& box) const;
};

// A round sample of a pill colour; `off` is the crossed circle of no colour.
struct Swatch {
    PillColor color = PillColor::off;
    double size = 22;

    void paint(QPainter& painter, const QPointF& centre, const QWidget* style) const;
};

// The small lock-and-number capsule under a locked tile.
namespace LockLabelStyle {

QSizeF size(const QString& title);
void paint(QPainter& painter, const QPointF& topLeft, const QString& title, const QWidget* style);

} // namespace LockLabelStyle

// A look choice control: it carries the selected trait as its checked state but never changes
// it itself, follows the pointer for its looks, and remembers the modifiers of the last click.
// The pointer counts as over it only once it moves there: a control that a relayout slides
// under a resting pointer is not pointed at.
class LookButton : public QAbstractButton {
    Q_OBJECT
public:
    // Eases from the old look to the new one while on screen.
    void setSelected(bool on);
    bool selected() const { return isChecked(); }
    // 0 unselected, 1 selected, eased between.
    double selectedProgress() const { return selection.value(); }
    bool hovering() const { return pointerOver; }
    // 0 without the pointer, 1 with it, eased between.
    double hoverProgress() const { return hover.value(); }
    Qt::KeyboardModifiers clickModifiers() const { return modifiers; }
    // What lies under the pointer moved, a scroll, while the pointer did not: the control now lies
    // under it, or no longer does.
    void scrolledUnderPointer(bool under);
    // Dims the whole control.
    void setOpacity(double value);
    double opacity() const { return dim; }
    // The card a person sees, in the control's own coordinates, and its corner radius: the
    // focus ring runs round it.
    struct Outline {
        QRectF rect;
        double radius = 0;
    };
    virtual Outline outline() const = 0;

signals:
    void pointerEntered();
    void pointerLeft();

protected:
    LookButton(double hoverSeconds, double selectSeconds, QWidget* parent);
    void nextCheckState() override {}
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    // Sees the pointer move also on a disabled control, which some rows still try on.
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Runs on every frame of the hover and selection eases.
    virtual void eased() { update(); }

private:
    void setPointerOver(bool over);

    bool pointerInside = false;
    bool pointerOver = false;
    double dim = 1;
    Qt::KeyboardModifiers modifiers;
    Ease hover;
    Ease selection;
};

// A rounded button around a small picture and a name, tinted with the look's theme when
// selected, with a lock badge when locked.
class Chip : public LookButton {
    Q_OBJECT
public:
    using Picture = std::function<void(QPainter&, const QRectF&)>;

    Chip(QSizeF pictureSize, Picture picture, QString text, bool square, QWidget* parent = nullptr);

    void setLocked(bool on);
    bool locked() const { return isLocked; }
    void setTheme(const QList<QColor>& colors);
    void setPicture(Picture picture);
    // Redraws 30 times a second while shown, for a picture that moves.
    void setAnimated(bool on);
    bool animated() const { return moving; }
    QSize sizeHint() const override;

    // The chip's own rectangle inside the widget, which leaves room for its lift.
    QRectF chipRect() const;
    // How far the press has shrunk the chip: 1, down to 0.94 while held.
    double squish() const;
    // The opacity of the shadow's colour: the theme's first colour at 35 % once selected.
    double shadowAlpha() const;
    // The colours of the selected border, made to stand out from the chip and the window.
    QList<QColor> inkTheme() const;
    Outline outline() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void eased() override;

private:
    QFont textFont() const;
    void tick();
    void updateShadow();

    QSizeF pictureSize;
    Picture picture;
    QString name;
    bool square;
    bool isLocked = false;
    bool moving = false;
    bool ticking = false;
    QList<QColor> theme;
    Ease press;
};

// A round colour button with its ring, glow and lock badge.
class SwatchButton : public LookButton {
    Q_OBJECT
public:
    SwatchButton(PillColor color, QWidget* parent = nullptr);
    void setLocked(bool on);
    bool locked() const { return isLocked; }
    double scale() const;
    QSize sizeHint() const override { return {30, 30}; }
    // The whole button, which the chosen ring at its largest just fills.
    Outline outline() const override { return {rect(), 15}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PillColor color;
    bool isLocked = false;
};

// A size button: a capsule drawn to scale with the size's name under it.
class SizeChoice : public LookButton {
    Q_OBJECT
public:
    SizeChoice(PillSize size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {58, 36}; }
    Outline outline() const override { return {QRectF(0, 0, 58, 36), 7}; }
    // The capsule's size for a pill size.
    static QSizeF capsule(PillSize size);
    // The capsule's and the background's fill opacities in the current state (accent aside).
    double capsuleAlpha() const;
    double backgroundAlpha() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PillSize size;
};
