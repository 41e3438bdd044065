/*
 * Runs the page where the user dictates into a practice box, and decides whether the try worked.
 * Changes in the app state and the model download arrive in `stateChanged`, which updates the
 * verdict and calls `refresh`; that derives title, message, avatar and cards afresh from the
 * current state. The box opens once a usable model has been warmed up, or once waiting for it has
 * gone on too long. A try counts when the dictated words are found in the box; otherwise a delayed
 * check after the dictation picks the trouble to show.
 */
#include "Onboarding/TryItStep.h"

#include "Dictation/ModelDownload.h"
#include "Model/PCKeyNames.h"
#include "Model/Preferences.h"
#include "Onboarding/OnboardingControls.h"
#include "Onboarding/OnboardingTheme.h"
#include "Onboarding/TavrinAvatar.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyEvents.h"
#include "Runtime/Scheduler.h"
#include "Settings/ModelStatusView.h"
#include "Ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTextCursor>

using Step = OnboardingModel::Step;
using Phase = AppState::Phase;

namespace {

constexpr int cardWidth = 400;

// The white rounded frame of the need, trouble and status cards.
class Card : public QWidget {
public:
    Card() {
        setMaximumWidth(cardWidth);
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(14, 14, 14, 14);
        stack->setSpacing(10);
    }
    // The cast relies on the constructor installing a QVBoxLayout.
    QVBoxLayout* stack() { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(OnboardingTheme::edge(), 1));
        p.setBrush(Qt::white);
        // A one pixel pen is centred on its path, so the half pixel inset keeps the whole line
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

class Warning : public QWidget {
public:
    Warning(const QString& text, QFont::Weight weight) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addStretch(1);
        // An empty widget that only reserves room in the row. `paintEvent` draws the symbol at its
        // geometry, so the symbol follows the words wherever the layout puts them.
        auto* icon = new QWidget;
        icon->setFixedSize(14, 14);
        row->addWidget(icon);
        auto* words = new QLabel(text);
        words->setFont(OnboardingTheme::font(13.5, weight));
        QPalette palette = words->palette();
        palette.setColor(QPalette::WindowText, OnboardingTheme::ink());
        words->setPalette(palette);
        row->addWidget(words);
        row->addStretch(1);
        iconBox = icon;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Symbols::draw(p, "exclamationmark.triangle.fill", QRectF(iconBox->geometry()),
                      OnboardingTheme::warn());
    }

private:
    QWidget* iconBox;
};

// The practice box: its border follows the keyboard focus. Its frame paints it white, whatever
// the desktop's palette: its words are ink.
class PracticeBox : public QPlainTextEdit {
public:
    PracticeBox() {
        setPlaceholderText("Your words appear here");
        setFont(OnboardingTheme::font(15));
        setFrameShape(QFrame::NoFrame);
        setMaximumWidth(cardWidth);
        const int line = QFontMetrics(font()).lineSpacing();
        // Two to four lines of text plus the 12 above and below set as viewport margins: a line
        // spacing of 20 gives 64 to 104.
        setMinimumHeight(2 * line + 24);
        setMaximumHeight(4 * line + 24);
        setViewportMargins(12, 12, 12, 12);
        setAccessibleName("Practice box");
        // A practice line has no use for a tab: Tab goes on to the page's buttons.
        setTabChangesFocus(true);
        // An unfilled viewport lets the frame's white rounded background show through.
        viewport()->setAutoFillBackground(false);
        QPalette ink = palette();
        ink.setColor(QPalette::Text, OnboardingTheme::ink());
        ink.setColor(QPalette::PlaceholderText, OnboardingTheme::dim());
        setPalette(ink);
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusInEvent(event);
        // The border is drawn by the parent, which gets no focus event of its own. The box must
        // therefore sit in a frame before it can be focused.
        parentWidget()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusOutEvent(event);
        parentWidget()->update();
    }
};

// Draws the practice box's rounded white background and border behind it.
class BoxFrame : public QWidget {
public:
    explicit BoxFrame(QPlainTextEdit* box) : box(box) {
        setMaximumWidth(cardWidth);
        auto* holder = new QVBoxLayout(this);
        holder->setContentsMargins(0, 0, 0, 0);
        holder->addWidget(box);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset below is half the border, so the thicker focused border also stays inside the
        // widget.
        const double border = box->hasFocus() ? 2 : 1;
        p.setPen(QPen(box->hasFocus() ? OnboardingTheme::ink() : OnboardingTheme::edge(), border));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2),
                          12, 12);
    }

private:
    QPlainTextEdit* box;
};

} // namespace

TryItStep::TryItStep(OnboardingModel& model, bool reduceMotion, QWidget* parent)
    : OnboardingPage(model, parent), state(model.controller().state()), lastPhase(state.phase()),
      lastText(state.lastText()) {
    avatar = new TavrinAvatar(state.phase(), state.level(), model.tryWorked(), reduceMotion);
    setLayoutView(new StepLayout(pageSpec(model, avatar, "Try it")));
    practiceBox = new PracticeBox;
    showPracticeText();
    // Connected after the stored text is put in, so restoring it isn't taken for typing. Inside
    // the lambda `this->model` is the member; the bare name would be the constructor's parameter,
    // which isn't captured.
    connect(practiceBox, &QPlainTextEdit::textChanged, this, [this] {
        this->model.setPracticeText(practiceBox->toPlainText());
        checkLanded();
    });
    boxRow = centred(new BoxFrame(practiceBox));
    page->actions()->addWidget(boxRow);
    auto* cardHolder = new QWidget;
    cards = new QVBoxLayout(cardHolder);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    page->actions()->addWidget(cardHolder);
    leave = new BigButton("Skip", [this] { this->model.next(); });
    page->actions()->addWidget(centred(leave));
    // Recorded before the signals are connected, so that only a later change of readiness starts
    // another warm-up.
    readyBefore = ready();
    // A dictation begun before this page came (the loading page invites one) is this page's
    // first try: its words count once they are in the box.
    if (const auto before = model.takeEarlyTry()) {
        triedHere = true;
        heardBefore = *before;
    }
    connect(&state, &AppState::changed, this, &TryItStep::stateChanged);
    connect(&model.download(), &ModelDownload::stateChanged, this, &TryItStep::stateChanged);
    // The words of an early try may already be in the box, so this runs before the first refresh,
    // which then shows the success.
    checkLanded();
    refresh();
    warmUp();
}

// Both timers are cancelled here. The warm-up can't be, so its callback checks whether the page
// still exists.
TryItStep::~TryItStep() {
    cancelCheck();
    if (watchdog)
        Runtime::scheduler().cancel(*watchdog);
}

// The offline model dictates while the transducer is still coming.
bool TryItStep::ready() const {
    return boxOpens(model.download().state(), model.download().hasUsableModel());
}

bool TryItStep::boxOpens(const ModelDownload::State& state, bool offlineModel) {
    return state.kind == ModelDownload::State::Case::ready || offlineModel;
}

// Landed words win over everything else. With new text that isn't in the box, the typing
// permission decides: granted means the words went elsewhere, not granted means they were only
// copied.
std::optional<TryItTrouble> TryItTrouble::settle(bool landed, bool newText, bool typing) {
    if (landed)
        return std::nullopt;
    if (!newText)
        return TryItTrouble{Kind::nothingHeard, {}};
    return TryItTrouble{typing ? Kind::notTyped : Kind::copiedOnly, {}};
}

QString TryItTrouble::message() const {
    switch (kind) {
    case Kind::nothingHeard:
        return "Tavrin didn't catch that, so hold the key the whole time you talk.";
    case Kind::notTyped:
        return "Click inside the box, then try again.";
    case Kind::copiedOnly:
        return "Your words were copied, so press Ctrl+V to paste them.";
    case Kind::failed:
        // A failure carries its own text, returned after the switch.
        break;
    }
    return text;
}

bool TryItStep::boxFocused() const {
    return practiceBox && practiceBox->hasFocus();
}

// An active window is enough, even while one of its buttons has the focus.
bool TryItStep::boxTakesWords() const {
    return boxFocused() || isActiveWindow();
}

// The window coming to the front or leaving it changes where a dictation's words go.
bool TryItStep::event(QEvent* event) {
    const bool handled = OnboardingPage::event(event);
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        refresh();
    return handled;
}

// The order of the checks is the order in which the user is asked: one need is shown at a time,
// and settling it brings up the next.
std::optional<TryItStep::Need> TryItStep::firstNeed() const {
    if (!model.micGranted())
        return Need{"The microphone is off.", "Turn on the microphone", Step::microphone};
    if (!model.listenGranted())
        return Need{"Tavrin can't notice your key yet.", "Turn it on", Step::listen};
    if (!model.pasteGranted())
        return Need{"Typing is off, so words only get copied.", "Turn on typing", Step::paste};
    const Hotkey key = model.prefs().hotkey();
    // Fn is a need only when it is the chosen key and the platform can't see it.
    if (key == Hotkey{Hotkey::Kind::modifier, Platform::KeyCode::fn, 0} &&
        !Platform::keyEvents().canSeeKey(Platform::KeyCode::fn))
        return Need{"Tavrin can't hear Fn here.", "Pick another key", Step::key};
    return std::nullopt;
}

// Success comes first, so the title stays the same through further dictations. Phases are named
// only once the box is open.
QString TryItStep::title() const {
    if (model.tryWorked())
        return "It works!";
    if (ready() && warmedUp) {
        if (state.phase() == Phase::listening)
            return "Listening…";
        if (state.phase() == Phase::transcribing)
            return "Writing it down…";
    }
    return "Try it";
}

// An empty answer hides the message label. A need is explained on its own card, so it gets no
// message here.
QString TryItStep::message() const {
    if (model.tryWorked() || firstNeed())
        return {};
    if (!ready())
        return model.download().state().kind == ModelDownload::State::Case::failed
                   ? "Tavrin needs its speech model to hear you."
                   : QString();
    if (!warmedUp)
        return {};
    if (problem)
        return problem->message();
    if (state.phase() == Phase::listening && !boxTakesWords())
        return "Click the box first.";
    return "Hold " + PCKeyNames::display(model.prefs().hotkey()) + " and say hello.";
}

// Once a try has worked the box stays, even if a permission is withdrawn or the model stops being
// ready afterwards.
TryItStep::Area TryItStep::area() const {
    if (firstNeed() && !model.tryWorked())
        return Area::need;
    if ((ready() && warmedUp) || model.tryWorked())
        return Area::box;
    return Area::gettingReady;
}

// Everything is worked out again from the current state, so callers needn't say what changed. The
// practice text and the cards are left alone when they already match, which makes repeated calls
// harmless to the cursor and to buttons in use.
void TryItStep::refresh() {
    showPracticeText();
    page->setTitle(title());
    page->setMessage(message());
    avatar->set(state.phase(), state.level(), model.tryWorked());
    drawActions();
}

void TryItStep::drawActions() {
    const Area shown = area();
    const auto need = firstNeed();
    const auto& download = model.download().state();
    const bool troubled = shown == Area::box && problem && !model.tryWorked();
    // A fingerprint of what the cards and the leave button depend on. The same key means nothing
    // is rebuilt, so buttons aren't replaced under the pointer. A new card that reads other state
    // must add it here or it will go stale. The trouble's wording isn't included because the
    // message label shows it.
    QString key = QString::number(int(shown)) + (need ? need->text : QString()) +
                  QString::number(int(download.kind)) + QString::number(download.fraction) +
                  QString::number(int(model.tryWorked())) + QString::number(int(troubled));
    if (std::exchange(drawnActions, key) == key)
        return;
    boxRow->setVisible(shown == Area::box);
    // Back to the box from a need or the preparation: ready for the next try at once.
    if (std::exchange(drawnArea, shown) != shown && shown == Area::box)
        focusBox();
    // This can run from a click on a button inside one of these cards, as "Try again" does, so the
    // widgets are hidden now and deleted once the event loop is back.
    while (auto* item = cards->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (shown == Area::need) {
        auto* card = new Card;
        card->stack()->addWidget(new Warning(need->text, QFont::Medium));
        // Copied for the click handler, which runs long after the local `need` is gone.
        const Step fixAt = need->step;
        card->stack()->addWidget(centred(new OutlineButton(need->fix, [this, fixAt] {
            model.setAskedForCurrentStep(false);
            model.setReturnTo(Step::tryIt);
            model.setStep(fixAt);
        })));
        cards->addWidget(centred(card));
    } else if (troubled) {
        auto* card = new Card;
        card->stack()->addWidget(new Warning("That didn't work yet", QFont::DemiBold));
        card->stack()->addWidget(centred(new OutlineButton("Try again", [this] {
            // Cleared before the refresh, which would otherwise still find trouble and keep this
            // card.
            problem.reset();
            focusBox();
            refresh();
        })));
        cards->addWidget(centred(card));
    } else if (shown == Area::gettingReady && download.kind == ModelDownload::State::Case::failed) {
        auto* card = new Card;
        card->stack()->addWidget(new ModelStatusView(model.download(), false, modelStatusLook()));
        cards->addWidget(centred(card));
    } else if (shown == Area::gettingReady) {
        auto* block = new QWidget;
        block->setMaximumWidth(300);
        auto* stack = new QVBoxLayout(block);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        auto* bar = new QProgressBar;
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        bar->setMinimumWidth(300);
        // The bar counts in thousandths, so a shown fraction of 0.5 is 500. In the other states
        // the equal limits of 0 make Qt draw a busy bar, which also covers a model that is ready
        // but still warming up.
        if (download.kind == ModelDownload::State::Case::downloading) {
            bar->setRange(0, 1000);
            bar->setValue(int(ModelStatusView::shownFraction(download.fraction) * 1000));
        } else {
            bar->setRange(0, 0);
        }
        stack->addWidget(bar);
        stack->addWidget(new Hint("Getting ready…"));
        cards->addWidget(centred(block));
    }
    leave->setText(model.tryWorked() ? "Continue" : "Skip");
}

// Until this has run, `focusBox` does nothing, so a page still being built or moved in doesn't
// take the keys.
void TryItStep::arrived() {
    settled = true;
    if (area() == Area::box)
        focusBox();
}

// Visibility is asked relative to the page, so the answer holds before the page itself is on
// screen.
QWidget* TryItStep::mainControl() const {
    if (boxRow->isVisibleTo(this))
        return practiceBox;
    return OnboardingPage::mainControl();
}

void TryItStep::focusBox() {
    if (settled && practiceBox && boxRow->isVisibleTo(this))
        practiceBox->setFocus(Qt::OtherFocusReason);
}

// Setting the text moves the cursor to the start and emits `textChanged`. The comparison keeps a
// refresh during typing from doing either, and the cursor is put at the end after a real change.
void TryItStep::showPracticeText() {
    if (practiceBox->toPlainText() == model.practiceText())
        return;
    practiceBox->setPlainText(model.practiceText());
    practiceBox->moveCursor(QTextCursor::End);
}

void TryItStep::stateChanged() {
    const Phase phase = state.phase();
    // The stored phase is replaced before it is acted on, so each change is handled once.
    const Phase before = std::exchange(lastPhase, phase);
    if (before != phase)
        phaseChanged(before, phase);
    // The words can reach the box before or after they become the last text, so the check runs
    // here as well as on each edit of the box.
    if (std::exchange(lastText, state.lastText()) != state.lastText())
        checkLanded();
    const bool nowReady = ready();
    // Becoming ready starts the warm-up; ceasing to be ready makes the same call cancel the
    // watchdog.
    if (std::exchange(readyBefore, nowReady) != nowReady) {
        warmUp();
        refresh();
        focusBox();
    }
    refresh();
}

void TryItStep::phaseChanged(Phase from, Phase to) {
    switch (to) {
    case Phase::listening:
        // A new try drops the verdict still pending on the last one and its trouble, then notes
        // the last text, so that the check can tell whether anything new was heard.
        cancelCheck();
        problem.reset();
        triedHere = true;
        heardBefore = state.lastText();
        break;
    case Phase::idle: {
        // Only the end of a dictation is judged. Going idle after a failure or a copy leaves the
        // trouble already set in place.
        if (from != Phase::listening && from != Phase::transcribing)
            break;
        cancelCheck();
        QPointer<TryItStep> self(this);
        // The wait gives the words time to reach the box; `checkLanded` may record success
        // meanwhile, and then `settle` finds no trouble.
        check = Runtime::scheduler().after(checkDelay, [self] {
            if (!self)
                return;
            self->check.reset();
            self->problem = TryItTrouble::settle(self->model.tryWorked(),
                                                 self->state.lastText() != self->heardBefore,
                                                 self->model.pasteGranted());
            self->refresh();
        });
        break;
    }
    case Phase::failed:
        // A pending check would replace this specific trouble with its own verdict.
        cancelCheck();
        problem = TryItTrouble{TryItTrouble::Kind::failed,
                               state.errorMessage().value_or("That didn't work, so try again.")};
        break;
    case Phase::copied:
        cancelCheck();
        problem = TryItTrouble{TryItTrouble::Kind::copiedOnly, {}};
        break;
    default:
        break;
    }
    refresh();
}

void TryItStep::checkLanded() {
    // Without a try made for this page, older dictated text that happens to be in the box would
    // count.
    if (!triedHere || model.tryWorked())
        return;
    const QString said = state.lastText().trimmed();
    // Every string contains the empty one, so without this return an empty dictation would count
    // as a success.
    if (said.isEmpty())
        return;
    // The words may stand anywhere in the box, but case matters: "Hello there." is found in "Hi!
    // Hello there.", while "hello there." is not.
    if (model.practiceText().contains(said, Qt::CaseSensitive)) {
        model.setTryWorked(true);
        refresh();
    }
}

// May be called with nothing pending. The handle is cleared so that it isn't cancelled twice.
void TryItStep::cancelCheck() {
    if (check)
        Runtime::scheduler().cancel(*check);
    check.reset();
}

void TryItStep::warmUp() {
    // A new run replaces the old one, whose answer is then ignored.
    warmUpRun = std::make_shared<int>(0);
    if (watchdog)
        Runtime::scheduler().cancel(*watchdog);
    // The old watchdog is gone before the early return, so a page that is no longer ready has no
    // timer left running.
    watchdog.reset();
    if (!ready() || warmedUp)
        return;
    // The model remembers that an earlier wait ran out, so the box opens at once instead of making
    // the user wait again.
    if (model.loadGaveUp()) {
        warmedUp = true;
        refresh();
        focusBox();
        return;
    }
    QPointer<TryItStep> self(this);
    // Opens the box if the warm-up hasn't answered within the limit. The run isn't replaced, so a
    // late answer can still mark the model as warm.
    watchdog = Runtime::scheduler().after(watchdogLimit, [self] {
        if (!self || self->warmedUp)
            return;
        self->watchdog.reset();
        self->model.setLoadGaveUp(true);
        self->warmedUp = true;
        self->refresh();
        self->focusBox();
    });
    // The callback holds the run weakly: a newer `warmUp` replaces the shared pointer, this one
    // expires, and the old answer is dropped.
    std::weak_ptr<int> run = warmUpRun;
    spawn(model.controller().warmUp(), [self, run](Outcome<bool> outcome) {
        if (!self || run.expired())
            return;
        if (self->watchdog)
            Runtime::scheduler().cancel(*self->watchdog);
        self->watchdog.reset();
        // The value is taken only from an outcome that succeeded. A failed warm-up leaves the
        // model unmarked but still opens the box below, so the user isn't stuck on the
        // preparation.
        if (outcome.succeeded() && outcome.take())
            self->model.setModelWarm(true);
        self->warmedUp = true;
        self->refresh();
        self->focusBox();
    });
}
