#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

// Redraws a widget on the shared scheduler while it is shown: one frame each `interval()`
// seconds, for as long as `wanted()` holds. The widget starts it when shown and stops it when
// hidden; the ticker stops with the widget.
class FrameTicker {
public:
    FrameTicker(QWidget* widget, std::function<double()> interval,
                std::function<bool()> wanted = {});
    ~FrameTicker();
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    void start();
    void stop();
    bool ticking() const { return running; }

private:
    QPointer<QWidget> widget;
    std::function<double()> interval;
    std::function<bool()> wanted;
    bool running = false;
    std::uint64_t timer = 0;
};
