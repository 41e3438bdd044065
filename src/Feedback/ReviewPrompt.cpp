/*
 * Decides when the user may be asked for a review, shows the request in a window and follows the
 * answer through. ReviewView holds the text and buttons and hands each click to a callback;
 * ReviewPrompt supplies the callbacks, owns the window and keeps the clock start, the asks and the
 * answer in the settings store. leaveReview() starts a wait that ends with whichever comes first:
 * the opener's answer, another application in front, the time limit or the window being closed.
 * Each of these ends goes through stopOpening(), while `waiting` and `attempt` tell a current
 * outcome from a late one.
 */
#include "Feedback/ReviewPrompt.h"

#include "Feedback/BugReport.h"
#include "Feedback/ProductSite.h"
#include "Model/Usage.h"
#include "Platform/Log.h"
#include "Platform/Screens.h"
#include "Platform/Workspace.h"
#include "Runtime/Scheduler.h"
#include "Ui/KeyboardFocus.h"
#include "Ui/LinkProblemLine.h"
#include "Ui/ScreenFit.h"
#include "Ui/TextStyles.h"
#include "Ui/WindowPlacement.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

namespace {

// These names are the stored state. Under a changed name the old value reads as missing, so
// renaming doneKey, for one, would forget that a user has already answered.
const QString clockStartKey = QStringLiteral("reviewClockStart");
const QString asksKey = QStringLiteral("reviewAsks");
const QString lastAskKey = QStringLiteral("reviewLastAsk");
const QString doneKey = QStringLiteral("reviewDone");
const QString reviewTitle = QStringLiteral("Enjoying Tavrin?");

QLabel* centredText(const QString& text, const QFont& chosen, bool secondary = false) {
    auto* label = new QLabel(text);
    label->setFont(chosen);
    label->setAlignment(Qt::AlignHCenter);
    // Wrapping makes the label's height depend on its width, which is why fitHeight() asks the
    // layout for a height at the fixed width.
    label->setWordWrap(true);
    if (secondary)
        TextStyles::secondary(label);
    return label;
}

// The gradient tile with a white heart.
class HeartTile : public QWidget {
public:
    // paintEvent() draws in fixed coordinates from 0 to 60, so the size, the gradient's end point
    // and the heart's box have to change together.
    HeartTile() { setFixedSize(60, 60); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, 60, 60);
        fill.setColorAt(0, QColor::fromRgbF(1.0f, 0.31f, 0.55f));
        fill.setColorAt(1, QColor::fromRgbF(0.48f, 0.36f, 1.0f));
        // Without this the default pen would draw an outline around both the tile and the heart.
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(0, 0, 60, 60), 15, 15);
        painter.setBrush(Qt::white);
        // The box spans 17 to 43 across and 18 to 42 down, so its centre is the tile's own centre,
        // (30, 30).
        painter.drawPath(heart(QRectF(17, 18, 26, 24)));
    }

private:
    // Four curves run from the bottom tip up the left side to the left lobe, into the notch, over
    // the right lobe and back to the tip. With the box used above, the tip is (30, 42), the lobes
    // peak near (24, 19) and (36, 19), and the notch is at (30, 22.8). The right half mirrors the
    // left, so a changed factor needs the same change on the other side.
    static QPainterPath heart(const QRectF& box) {
        const double w = box.width();
        const double h = box.height();
        QPainterPath path(QPointF(box.center().x(), box.bottom()));
        path.cubicTo(box.left() + 0.1 * w, box.top() + 0.62 * h, box.left() - 0.02 * w,
                     box.top() + 0.2 * h, box.left() + 0.27 * w, box.top() + 0.04 * h);
        path.cubicTo(box.left() + 0.4 * w, box.top() - 0.03 * h, box.center().x() - 0.04 * w,
                     box.top() + 0.08 * h, box.center().x(), box.top() + 0.2 * h);
        path.cubicTo(box.center().x() + 0.04 * w, box.top() + 0.08 * h, box.right() - 0.4 * w,
                     box.top() - 0.03 * h, box.right() - 0.27 * w, box.top() + 0.04 * h);
        path.cubicTo(box.right() + 0.02 * w, box.top() + 0.2 * h, box.right() - 0.1 * w,
                     box.top() + 0.62 * h, box.center().x(), box.bottom());
        return path;
    }
};

QPushButton* wideButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setMinimumHeight(30);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

// An empty `review` leaves out both the review button and the opening line, so `leave` and
// `openingLine` are either both set or both null. `feedback` and `dismiss` are called without a
// check and must not be empty.
ReviewView::ReviewView(std::function<void()> review, std::function<void()> feedback,
                       std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);
    column->addWidget(new HeartTile, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(centredText(reviewTitle, TextStyles::sized(17, QFont::DemiBold)));
    column->addSpacing(8);
    // Without a review page there is no review to ask for, only the note on what's missing.
    column->addWidget(centredText(
        review ? "Tavrin is made by one person. A short review helps other people find it."
               : "Tavrin is made by one person. A note on what's missing helps make it better.",
        TextStyles::sized(13)));
    column->addSpacing(8);
    column->addWidget(centredText("Totally optional: it's only to support an indie developer. "
                                  "Nothing changes in the app, and it keeps working offline "
                                  "either way.",
                                  TextStyles::sized(12), true));
    column->addSpacing(20);

    if (review) {
        leave = wideButton("Leave a Review", this);
        // Return leaves a review. The other buttons turn auto-default off, because in a dialog a
        // focused auto-default button would take Return over.
        leave->setDefault(true);
        leave->setAutoDefault(true);
        QPalette prominent = leave->palette();
        prominent.setColor(QPalette::Button, prominent.color(QPalette::Highlight));
        prominent.setColor(QPalette::ButtonText, prominent.color(QPalette::HighlightedText));
        leave->setPalette(prominent);
        connect(leave, &QPushButton::clicked, this, [review] { review(); });
        column->addWidget(leave);
        column->addSpacing(8);
    }

    auto* missing = wideButton("Not Quite Yet: Tell Us What's Missing", this);
    missing->setAutoDefault(false);
    connect(missing, &QPushButton::clicked, this, [feedback] { feedback(); });
    column->addWidget(missing);
    column->addSpacing(8 + 2);

    auto* noThanks = new QPushButton("No Thanks", this);
    noThanks->setFlat(true);
    noThanks->setAutoDefault(false);
    noThanks->setCursor(Qt::PointingHandCursor);
    TextStyles::secondary(noThanks);
    connect(noThanks, &QPushButton::clicked, this, [dismiss] { dismiss(); });
    column->addWidget(noThanks, 0, Qt::AlignHCenter);
    if (review) {
        openingLine =
            centredText("Opening the review page in your browser…", TextStyles::sized(12), true);
        openingLine->setObjectName("reviewOpening");
        // Hidden explicitly before it joins the layout, so that it does not appear along with the
        // other children when the window is first shown.
        openingLine->hide();
        column->addWidget(openingLine);
    }
    problem = new LinkProblemLine(this);
    problem->setAlignment(Qt::AlignHCenter);
    column->addWidget(problem);

    setFixedWidth(width);
    // Only the view is sized here; open() gives the window the same size once the view is inside
    // it.
    fitHeight();
}

// Hidden lines take no room in the layout, so the height has to be worked out again whenever the
// opening line or the problem line comes or goes.
void ReviewView::fitHeight() {
    auto* column = layout();
    setFixedHeight(column->hasHeightForWidth() ? column->totalHeightForWidth(width)
                                               : column->totalSizeHint().height());
}

void ReviewView::refit() {
    fitHeight();
    // window() returns the view itself when it has no parent window, and then there is nothing
    // further to resize.
    if (auto* window = this->window(); window != this)
        window->setFixedSize(size());
}

void ReviewView::setOpening(bool opening) {
    if (!leave)
        return;
    // Disabled during the wait so that a second click cannot start another attempt on top of the
    // first.
    leave->setEnabled(!opening);
    // A failure left from an earlier attempt goes when a new one starts. Ending an attempt leaves
    // the problem line alone.
    if (opening)
        problem->hide();
    openingLine->setVisible(opening);
    refit();
}

void ReviewView::showOpenFailure(const QUrl& page, const QString& reason) {
    if (openingLine)
        openingLine->hide();
    problem->report(page, reason);
    refit();
}

ReviewPrompt::ReviewPrompt(std::shared_ptr<Platform::SettingsStore> store, Usage& counter,
                           QObject* parent)
    : QObject(parent), defaults(std::move(store)), usage(counter) {
    // The clock starts when a prompt is first made on this store. A valid start already there is
    // kept, so the time counted does not begin again with each launch.
    if (!defaults->has(clockStartKey)) {
        defaults->set(clockStartKey, Runtime::scheduler().date());
    } else if (!defaults->date(clockStartKey)) {
        // A start that is not a date would count as "now" forever and never come due.
        defaults->set(clockStartKey, Runtime::scheduler().date());
        Log::info("review: clock start repaired");
    }
}

ReviewPrompt::~ReviewPrompt() {
    // The dialog has no parent, so nothing else would delete it. The pointer is null if the window
    // was never opened.
    delete reviewWindow.data();
}

ReviewPrompt& ReviewPrompt::shared() {
    // Never deleted, so no window is torn down at exit after the application object has gone.
    static ReviewPrompt* instance = new ReviewPrompt(Platform::standardDefaults(), Usage::shared());
    return *instance;
}

QUrl ReviewPrompt::reviewURL() {
    return ProductSite::review();
}

bool ReviewPrompt::hasReviewPage() {
    return !ProductSite::isPlaceholder(reviewURL());
}

bool ReviewPrompt::due(const Situation& s) {
    // At most two asks: with 0 or 1 behind it the request can still come due, with 2 it cannot.
    // Any recorded answer ends the asking whatever the count.
    if (s.done || s.asks > 1 || s.words < wordsNeeded)
        return false;
    // If the system clock was set back before the stored start, secsTo() is negative and the
    // request simply waits.
    if (s.clockStart.secsTo(s.now) < clockSeconds)
        return false;
    // The first ask has no earlier one to keep a distance from; the second must wait out
    // againSeconds from the first.
    return !s.lastAsk || s.lastAsk->secsTo(s.now) >= againSeconds;
}

bool ReviewPrompt::isDue() const {
    // Without a review page the request would ask for a review that cannot be left.
    if (!hasReviewPage())
        return false;
    const QDateTime now = Runtime::scheduler().date();
    return due({usage.words(), defaults->date(clockStartKey).value_or(now),
                defaults->integer(asksKey), defaults->date(lastAskKey), defaults->boolean(doneKey),
                now});
}

// open() does not count the ask, so whoever shows the request must call this too, or due() will
// not see that it was made.
void ReviewPrompt::noteShown() {
    defaults->set(asksKey, defaults->integer(asksKey) + 1);
    defaults->set(lastAskKey, Runtime::scheduler().date());
    Log::info("review: asked");
}

void ReviewPrompt::open() {
    // Closing only hides the dialog, so it is built once and presented again later. Whether it
    // offers the review button is therefore settled at the first opening.
    if (!reviewWindow) {
        QPointer<ReviewPrompt> self(this);
        // Wraps a member function so that a click does nothing once the prompt is gone.
        const auto weakly = [self](void (ReviewPrompt::*action)()) {
            return [self, action] {
                if (self)
                    (self.data()->*action)();
            };
        };
        auto* window =
            new QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                     Qt::CustomizeWindowHint);
        window->setWindowTitle(reviewTitle);
        KeyboardFocus::attach(window);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new ReviewView(
            hasReviewPage() ? weakly(&ReviewPrompt::leaveReview) : std::function<void()>(),
            weakly(&ReviewPrompt::chooseFeedback), weakly(&ReviewPrompt::noThanks), window);
        layout->addWidget(ScreenFit::scrolling(view));
        window->setFixedSize(view->size());
        ScreenFit::keep(window);
        // Closed by the user while the page opens: the wait ends there, and the window does not
        // come back to say how the opening went.
        connect(window, &QDialog::finished, this, [this] {
            // Every close arrives here, including those made by the code. Those that end an
            // attempt call stopOpening() first, so `waiting` is already false and they are not
            // logged as the user's doing.
            if (!waiting)
                return;
            Log::info("review: window closed while the review page opened");
            stopOpening();
        });
        reviewWindow = window;
    }
    const auto placed = Platform::windowFor(reviewWindow);
    WindowPlacement::present(*placed, false);
}

ReviewView* ReviewPrompt::view() const {
    // The view sits inside the scrolling wrapper, so it is looked up through all levels of the
    // window. Null until open() has built the window.
    return reviewWindow ? reviewWindow->findChild<ReviewView*>() : nullptr;
}

void ReviewPrompt::record(const QString& event) {
    // Stops all later asks. Closing the window from its title bar does not come through here, so
    // after that a second ask remains possible.
    defaults->set(doneKey, true);
    Log::info("review: " + event);
}

void ReviewPrompt::answer(const QString& event) {
    record(event);
    if (reviewWindow)
        reviewWindow->close();
}

// The answer stands at once. The window stays, drawing, and says that the page is being opened:
// it goes once the page has opened (xdg-open handed it over, or another application took the
// front, as a browser that xdg-open waits on does), and says so when nothing opened it or nothing
// showed it in time. Closing it at once would leave nothing on the screen for as long as
// xdg-open takes to give up, which may be never.
void ReviewPrompt::leaveReview() {
    const QUrl page = reviewURL();
    record("chose to leave a review");
    // Clears the timer and the connection of any earlier attempt, whose handles would otherwise be
    // overwritten below and could no longer be cancelled.
    stopOpening();
    const int mine = ++attempt;
    const double clickedAt = Runtime::scheduler().now();
    // The wait, the state connection and the timer are all set up before openURL(), so its answer
    // finds them in place however soon it comes.
    waiting = true;
    if (auto* shown = view())
        shown->setOpening(true);
    opening = connect(qApp, &QGuiApplication::applicationStateChanged, this,
                      [this](Qt::ApplicationState state) {
                          if (state != Qt::ApplicationActive)
                              leftForAnotherWindow();
                      });
    // The timer and the opener may call back after the prompt has been destroyed, so they hold a
    // guarded pointer instead of `this`.
    QPointer<ReviewPrompt> self(this);
    giveUp = Runtime::scheduler().after(openingSeconds, [self, page] {
        if (self)
            self->gaveUp(page);
    });
    Platform::workspace().openURL(page,
                                  [self, mine, clickedAt, page](std::optional<QString> failure) {
                                      if (self)
                                          self->opened(mine, clickedAt, page, failure);
                                  });
}

void ReviewPrompt::opened(int which, double clickedAt, const QUrl& page,
                          const std::optional<QString>& failure) {
    const QString outcome = failure ? "review: couldn't open review page: " + *failure
                                    : QStringLiteral("review: opened review page");
    // The window has moved on from this attempt; the log still says how it ended.
    if (which != attempt || !waiting) {
        const auto seconds = qRound(Runtime::scheduler().now() - clickedAt);
        Log::info(outcome + ", " + QString::number(seconds) + " s after the click");
        return;
    }
    Log::info(outcome);
    // Ends the wait before the window closes, so that the finished handler stays quiet and the
    // timer cannot fire afterwards.
    stopOpening();
    if (failure)
        showOpenFailure(page, *failure);
    else if (reviewWindow)
        reviewWindow->close();
}

void ReviewPrompt::leftForAnotherWindow() {
    Log::info("review: another application came to the front while the review page opened");
    stopOpening();
    if (reviewWindow)
        reviewWindow->close();
}

void ReviewPrompt::gaveUp(const QUrl& page) {
    // The opener is not stopped here. If it answers later, opened() finds the wait over and only
    // logs the outcome.
    if (!waiting)
        return;
    const QString seconds = QString::number(openingSeconds);
    Log::info("review: gave up opening review page after " + seconds + " s");
    showOpenFailure(page, "no browser showed it within " + seconds + " s");
}

// Can be called when nothing is being waited for: disconnecting an empty connection does nothing,
// and a zero `giveUp` means there is no timer to cancel.
void ReviewPrompt::stopOpening() {
    waiting = false;
    disconnect(opening);
    if (giveUp)
        Runtime::scheduler().cancel(std::exchange(giveUp, 0));
    if (auto* shown = view())
        shown->setOpening(false);
}

// The answer stands; the window says that nothing opened the page, with its address to copy.
void ReviewPrompt::showOpenFailure(const QUrl& page, const QString& reason) {
    stopOpening();
    // Both callers check `waiting` first, and closing the window clears it, so a failure does not
    // bring back a window the user has closed.
    if (!reviewWindow)
        return;
    // The text goes in before open() presents the existing window again, so it comes forward at
    // its new size with the reason showing.
    view()->showOpenFailure(page, reason);
    open();
}

void ReviewPrompt::chooseFeedback() {
    // Records the answer and closes this window before the feedback window is shown, so the two do
    // not stand side by side.
    answer("chose feedback");
    BugReportWindowController::shared().show(true);
}

void ReviewPrompt::noThanks() {
    answer("no thanks");
}
