#pragma once

#include "Model/PillStyle.h"
#include "Pill/PillInput.h"
#include "Pill/PillView.h"
#include "Runtime/Scheduler.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QWidget>
#include <optional>

class QPainter;

// A demonstration scene: a fixed frame of pills, centred in its widget and drawn from the pill
// clock alone, so any frame can be had again from its clock value. It redraws itself every
// display frame while shown.
class DemoScene : public QWidget {
public:
    // `frame`: the scene's size in points; `background`: none for a transparent scene.
    DemoScene(QSizeF frame, std::optional<QColor> background, QWidget* parent = nullptr);
    ~DemoScene() override;

    QSizeF frame() const { return sceneFrame; }
    // Draws the scene at pill-clock time `t` into its frame at the painter's origin.
    virtual void draw(QPainter& painter, double t) = 0;
    // Runs once the scene is first painted on screen.
    void onFirstPaint(std::function<void()> work) { firstPaint = std::move(work); }

protected:
    // How long until the scene wants its next frame.
    virtual double frameInterval() const;
    // Asks for the next frame now, after the interval changed.
    void restartFrames();
    virtual void shown() {}
    virtual void hidden() {}

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void nextFrame();
    void stopFrames();

    QSizeF sceneFrame;
    std::optional<QColor> background;
    std::optional<Runtime::Scheduler::TimerId> timer;
    std::function<void()> firstPaint;
};

// One pill of a scene, kept across frames so its springs and shown phase carry on.
class DemoPill {
public:
    explicit DemoPill(const PillLook& look, std::optional<double> frozenAt = std::nullopt);

    // Shows `input` in `look` at clock `t`, centred in `area`.
    void draw(QPainter& painter, const QRectF& area, const PillInput& input, double t);
    void setLook(const PillLook& look) { view.setLook(look); }
    void setFrozenAt(std::optional<double> at) { view.setFrozenAt(at); }
    const PillView& pill() const { return view; }

private:
    PillView view;
};

// The texts of the scenes: white at an opacity, in the application font at a pixel size.
struct DemoText {
    double pixels = 13;
    QFont::Weight weight = QFont::Normal;
    double opacity = 1;

    static DemoText heading() { return {13, QFont::DemiBold, 0.85}; }
    static DemoText caption() { return {12, QFont::Medium, 0.6}; }
    static DemoText header() { return {13, QFont::DemiBold, 0.7}; }
    static DemoText rowLabel() { return {14, QFont::DemiBold, 0.85}; }

    QFont font() const;
    double lineHeight() const;
    double width(const QString& text) const;
    // Draws `text` in `area` with the given alignment and text flags.
    void draw(QPainter& painter, const QRectF& area, const QString& text,
              int flags = Qt::AlignLeft | Qt::AlignVCenter) const;
};

// A name as the scenes show it: the stored name with its first letter capitalised.
QString shownName(std::string_view raw);

// The rehearsal look the scenes start from: the pill shape, no effects, medium, glass.
PillLook demoBaseLook();
