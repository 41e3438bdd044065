/*
 * Each frame books the next: start() schedules one call, which redraws the widget and calls
 * start() again, until the widget is hidden or gone or `wanted` says no.
 */
#include "Ui/FrameTicker.h"

#include "Runtime/Scheduler.h"

FrameTicker::FrameTicker(QWidget* widget, std::function<double()> interval,
                         std::function<bool()> wanted)
    : widget(widget), interval(std::move(interval)), wanted(std::move(wanted)) {}

FrameTicker::~FrameTicker() {
    stop();
}

void FrameTicker::start() {
    if (running || (wanted && !wanted()))
        return;
    running = true;
    timer = Runtime::scheduler().after(interval(), [this] {
        // Cleared first, or start() below would return at once.
        running = false;
        if (!widget || !widget->isVisible())
            return;
        widget->update();
        start();
    });
}

void FrameTicker::stop() {
    if (running)
        Runtime::scheduler().cancel(timer);
    running = false;
}
