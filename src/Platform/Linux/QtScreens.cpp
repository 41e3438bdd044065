/*
 * Translates between Qt's global coordinates, where y grows downwards, and coordinates where y
 * grows upwards from the primary screen's bottom edge. Screens, the pointer and widget frames all
 * pass through the same flip, so their positions can be compared with each other. The primary
 * screen is looked up at each conversion, so results follow a change of layout and should not be
 * mixed with ones kept from before it.
 */
#include "Platform/Linux/QtScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace Platform::Linux {

namespace {

// The primary screen's bottom edge in Qt coordinates is y = 0 in the product's.
double primaryBottom() {
    const auto* primary = QGuiApplication::primaryScreen();
    // Adds the height rather than using QRect::bottom(), which is one less than the true edge.
    return primary ? primary->geometry().y() + primary->geometry().height() : 0;
}

Screen screenFrom(const QScreen* screen, int id) {
    return {id, fromQt(screen->geometry()), fromQt(screen->availableGeometry())};
}

} // namespace

Rect fromQt(const QRect& rect) {
    // A rectangle's origin becomes its bottom-left corner: on a primary screen 1080 high, y 100
    // and height 200 give 1080 - 300 = 780.
    return {double(rect.x()), primaryBottom() - (rect.y() + rect.height()), double(rect.width()),
            double(rect.height())};
}

Point fromQtPoint(int x, int y) {
    return {double(x), primaryBottom() - y};
}

double flippedTop(const Rect& rect) {
    // The way back for a top edge: the rectangle at 780, 200 high, reaches 980, and 1080 - 980 is
    // Qt's 100 again.
    return primaryBottom() - rect.maxY();
}

std::vector<Screen> QtScreens::screens() const {
    std::vector<Screen> result;
    const auto all = QGuiApplication::screens();
    // Ids are list positions counted from 1; mainScreen() must number the same way for its id to
    // match.
    for (int i = 0; i < all.size(); ++i)
        result.push_back(screenFrom(all[i], i + 1));
    return result;
}

std::optional<Screen> QtScreens::mainScreen() const {
    const auto all = QGuiApplication::screens();
    const QScreen* focused = nullptr;
    if (const auto* window = QGuiApplication::focusWindow())
        focused = window->screen();
    if (!focused)
        focused = QGuiApplication::primaryScreen();
    const int index = all.indexOf(const_cast<QScreen*>(focused));
    // With no screen at all the pointer is null and not in the list, so this also guards the
    // dereference below.
    if (index < 0)
        return std::nullopt;
    return screenFrom(focused, index + 1);
}

Point QtScreens::mouseLocation() const {
    const auto position = QCursor::pos();
    return fromQtPoint(position.x(), position.y());
}

namespace {

// Keeps a plain pointer and does not own the widget, which must outlive it.
class WidgetWindow : public Window {
public:
    explicit WidgetWindow(QWidget* widget) : widget(widget) {}

    Rect frame() const override { return fromQt(widget->frameGeometry()); }
    void setFrameOrigin(Point origin) override {
        // The origin given is the bottom-left corner but move() wants the top-left one of the
        // frame, so the present frame height is needed: origin 100 and height 300 under a 1080
        // screen move it to 680.
        const auto size = widget->frameGeometry().size();
        const Rect target{origin.x, origin.y, double(size.width()), double(size.height())};
        widget->move(int(std::lround(target.x)), int(std::lround(flippedTop(target))));
    }
    void setAlpha(double alpha) override { widget->setWindowOpacity(alpha); }
    void setIgnoresMouseEvents(bool ignores) override {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
    }
    void orderBack() override {
        widget->show();
        widget->lower();
    }
    void orderFrontRegardless() override {
        widget->show();
        widget->raise();
    }
    void makeKey() override { widget->activateWindow(); }

private:
    QWidget* widget;
};

} // namespace

std::unique_ptr<Window> widgetWindow(QWidget* widget) {
    return std::make_unique<WidgetWindow>(widget);
}

} // namespace Platform::Linux
