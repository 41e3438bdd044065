#pragma once

#include "Pill/PillView.h"
#include "Ui/FrameTicker.h"

#include <QWidget>
#include <functional>
#include <optional>

// A pill drawn by the real pill view inside a widget, scaled about its centre, redrawn at most
// 30 times a second from the scheduler while the widget is visible and the pill animates.
class LivePill : public QWidget {
    Q_OBJECT
public:
    static constexpr double maxFPS = 30;

    // `input` gives what the pill shows at animation time t.
    LivePill(std::function<PillInput(double t)> input, const PillLook& look, double scale,
             std::optional<double> frozenAt, QWidget* parent = nullptr);

    void setLook(const PillLook& look);
    void setInput(std::function<PillInput(double t)> input);
    // A redraw is scheduled.
    bool ticking() const { return ticker.ticking(); }
    // The pill clock of the frame drawn now.
    double clock() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    std::function<PillInput(double)> source;
    PillView view;
    double scale;
    FrameTicker ticker{this, [this] { return view.frameInterval(); },
                       [this] {
                           return view.animates();
                       }};
};
