#include "Ui/ScreenFit.h"

#include "Ui/WindowPlacement.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace ScreenFit {

namespace {

// Fits the window whenever it shows, and again once the window manager has framed it, when the
// decorations' size is known.
class Keeper : public QObject {
public:
    explicit Keeper(QWidget* window)
        : QObject(window), window(window), leastAsked(window->minimumSize()) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window && event->type() == QEvent::Show) {
            fit();
            framing = true;
            if (QWindow* handle = window->windowHandle(); handle && handle != watching) {
                watching = handle;
                handle->installEventFilter(this);
            }
        } else if (watched == watching && event->type() == QEvent::Expose && framing &&
                   window->isVisible()) {
            // Framed now: once, so a window the user moves later stays where they put it.
            framing = false;
            fit();
        }
        return false;
    }

private:
    void fit() {
        // A window captured to a file unseen keeps the size it was given for the capture.
        QScreen* screen = window->screen();
        if (!screen || WindowPlacement::invisible)
            return;
        const QRect area = screen->availableGeometry();
        const QMargins decorations =
            window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
        const QSize room = area.size().shrunkBy(decorations).expandedTo({1, 1});
        if (window->minimumSize() == window->maximumSize()) {
            // A size given since the last fit is the one asked for now.
            if (window->maximumSize() != given)
                asked = window->maximumSize();
            given = asked.boundedTo(room);
            window->setFixedSize(given);
        } else {
            window->setMinimumSize(leastAsked.boundedTo(room));
            if (window->width() > room.width() || window->height() > room.height())
                window->resize(window->size().boundedTo(room));
        }
        const QRect frame(window->pos(), window->size().grownBy(decorations));
        const QRect placed = fitted(frame, area);
        if (placed.topLeft() != frame.topLeft())
            window->move(placed.topLeft());
    }

    QPointer<QWidget> window;
    QPointer<QWindow> watching;
    bool framing = false;
    // The fixed size asked for, and the one given on the screen last fitted to.
    QSize asked;
    QSize given;
    QSize leastAsked;
};

// Scrolls only what the window cannot hold: the content takes the view's whole height, and grows
// past it only where even its least height is more, never to its preferred one.
class ScrollingView : public QScrollArea {
public:
    explicit ScrollingView(QWidget* content) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(content);
    }

protected:
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            fitContent();
        return QScrollArea::viewportEvent(event);
    }

private:
    void fitContent() {
        QWidget* content = widget();
        if (!content)
            return;
        const int across = viewport()->width();
        int least = std::max(content->minimumHeight(), content->minimumSizeHint().height());
        if (QLayout* layout = content->layout(); layout && layout->hasHeightForWidth())
            least = layout->totalMinimumHeightForWidth(across);
        const QSize size(across, std::max(viewport()->height(), least));
        if (content->size() != size)
            content->resize(size);
    }
};

} // namespace

QScrollArea* scrolling(QWidget* content) {
    return new ScrollingView(content);
}

namespace {

constexpr int viewMargin = 8;

// Whether `holder` holds a control the keys reach besides `control` and what is inside it.
bool holdsAnotherControl(const QWidget& holder, const QWidget& control) {
    for (const QWidget* other : holder.findChildren<QWidget*>())
        if (other != &control && !control.isAncestorOf(other) && other->isVisibleTo(&holder) &&
            other->isEnabled() && (other->focusPolicy() & Qt::TabFocus))
            return true;
    return false;
}

// Where `control` and the words that go with it, as a check box and the hint under it, lie in
// `view`'s content: the largest widget round it there that holds no other control the keys
// reach. The control alone where that is more than the view holds.
QRect withItsWords(const QWidget& control, const QScrollArea& view) {
    const QWidget* content = view.widget();
    const QWidget* row = &control;
    for (const QWidget* up = control.parentWidget(); up && up != content && up->parentWidget();
         up = up->parentWidget()) {
        if (holdsAnotherControl(*up, control))
            break;
        row = up;
    }
    const QRect rowPlace(row->mapTo(content, QPoint()), row->size());
    const QSize room = view.viewport()->size() - QSize(2 * viewMargin, 2 * viewMargin);
    if (rowPlace.height() <= room.height() && rowPlace.width() <= room.width())
        return rowPlace;
    return {control.mapTo(content, QPoint()), control.size()};
}

} // namespace

void bringIntoView(QWidget* widget, const QRect& part) {
    const QWidget* window = widget->window();
    for (QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        auto* view = qobject_cast<QScrollArea*>(up);
        if (!view || !view->widget() || !view->widget()->isAncestorOf(widget))
            continue;
        const QRect inContent =
            part.isEmpty() ? withItsWords(*widget, *view)
                           : QRect(widget->mapTo(view->widget(), part.topLeft()), part.size());
        const QPoint centre = inContent.center();
        view->ensureVisible(centre.x(), centre.y(), inContent.width() / 2 + viewMargin,
                            inContent.height() / 2 + viewMargin);
    }
}

QRect fitted(const QRect& frame, const QRect& area) {
    QRect placed(frame.topLeft(), frame.size().boundedTo(area.size()));
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() + 1 - placed.height()));
    return placed;
}

void keep(QWidget* window) {
    new Keeper(window);
}

} // namespace ScreenFit
