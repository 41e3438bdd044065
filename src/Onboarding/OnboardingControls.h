#pragma once

#include "Settings/ModelStatusView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QWidget>
#include <functional>

// The set-up pages' building blocks: the filled and outlined capsule buttons, the quiet link,
// the symbol tile and the hint line.

// A filled ink capsule with white semibold text, at least 220 wide: a page's main button, which
// Return presses where the keys are on no button.
class BigButton : public QAbstractButton {
    Q_OBJECT
public:
    BigButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// One choice among several, as a talk-key tile or a finish chip: chosen, it stays chosen
// whatever presses it again, and a screen reader reads it as a radio button.
class ChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChoiceButton(QWidget* parent = nullptr);

protected:
    void nextCheckState() override;
};

// A capsule of translucent white with an ink hairline and ink text.
class OutlineButton : public QAbstractButton {
    Q_OBJECT
public:
    OutlineButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// Underlined text in `dim`, fainter while pressed; `borderless` drops the underline.
class QuietLink : public QAbstractButton {
    Q_OBJECT
public:
    QuietLink(const QString& title, std::function<void()> action, QWidget* parent = nullptr,
              bool underlined = true);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool underlined;
};

// A rounded ink square with a white symbol.
class OnboardingTile : public QWidget {
    Q_OBJECT
public:
    OnboardingTile(const QString& symbol, double size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol;
};

// A centred line in the callout style and `dim`, wrapping as it needs.
class Hint : public QLabel {
    Q_OBJECT
public:
    static constexpr int maxWidth = 400;
    explicit Hint(const QString& text, QWidget* parent = nullptr);
};

// Where the keyboard is on a set-up control: a 2-point ring `inset` inside its `outline`, drawn
// while the keys are in use in the window, so a click leaves no ring behind. `color` stands out
// from the control's fill, and on a light control is the focus blue, never the ink of a choice.
void drawFocusRing(QPainter& painter, const QWidget& control, const QRectF& outline, double radius,
                   double inset, const QColor& color);

// The speech model's status block dressed as the set-up pages are.
ModelStatusLook modelStatusLook();
