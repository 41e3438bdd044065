/*
 * Builds a set-up page that cycles through tips while a bar below them follows the model download.
 * The counter `turns` ties it together: turn() raises it, current() picks the tip from its
 * remainder, and the dots read it by reference when they repaint. A turn builds a whole new card,
 * which TipCards swaps in, sliding it when asked. The turning timer starts in showEvent and is
 * cancelled in hideEvent. Download changes arrive through refresh(), which rebuilds the card only
 * if the talk key's line has changed and the bar only if its drawn state has.
 */
#include "Onboarding/LoadingStep.h"

#include "Dictation/ModelDownload.h"
#include "Model/PCKeyNames.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Onboarding/LookStage.h"
#include "Onboarding/Motion.h"
#include "Onboarding/OnboardingControls.h"
#include "Onboarding/OnboardingTheme.h"
#include "Platform/KeyEvents.h"
#include "Runtime/Scheduler.h"
#include "Settings/ModelStatusView.h"
#include "Ui/NumberLabel.h"
#include "Ui/Symbols.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <cmath>
#include <utility>

namespace {

// Must equal the number of entries slides() returns. current() indexes that list by `turns %
// slideCount`, so a larger number would read past its end and a smaller one would leave the last
// tips unseen.
constexpr int slideCount = 7;

QLabel* label(const QString& text, const QFont& font, const QColor& color) {
    auto* made = new QLabel(text);
    made->setFont(font);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, color);
    made->setPalette(palette);
    return made;
}

// A wrapping line of a fixed width, centred on a wider page: asked for its height at the page's
// width, as its layout asks, it answers the height of its words at its own width, so its second
// line is never cut where the page is wider than it.
class FixedLine : public QLabel {
public:
    using QLabel::QLabel;
    int heightForWidth(int) const override { return QLabel::heightForWidth(maximumWidth()); }
};

class Dots : public QWidget {
public:
    // The width is one wide dot of 16, six small ones of 6 and six gaps of 6, 88 in all, so it has
    // to change together with slideCount. `index` is kept as a reference, so the int must outlive
    // the painting, and whoever changes it must call update().
    explicit Dots(const int& index) : index(index) { setFixedSize(16 + 6 * 6 + 6 * 6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        double x = 0;
        for (int i = 0; i < slideCount; ++i) {
            // The counter keeps rising instead of wrapping, so the remainder finds the dot: after
            // 9 turns the third dot, number 2, is on.
            const bool on = i == index % slideCount;
            QColor color = OnboardingTheme::ink();
            color.setAlphaF(on ? 0.8f : 0.18f);
            p.setBrush(color);
            const double width = on ? 16 : 6;
            p.drawRoundedRect(QRectF(x, 0, width, 6), 3, 3);
            // Steps by the width just drawn plus the gap. With the third dot on, the dots start at
            // 0, 12, 24 and then 46, so those after the wide one shift by 10.
            x += width + 6;
        }
    }

private:
    const int& index;
};

class TileArt : public QWidget {
public:
    explicit TileArt(const QString& symbol) {
        // The disc is larger than the 76 tile centred in it, which leaves 28 of it showing at the
        // left, right, top and bottom.
        setFixedSize(132, 132);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new OnboardingTile(symbol, 76), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(OnboardingTheme::hexColor("F4D0B6"));
        p.drawEllipse(QRectF(rect()));
    }
};

class Bubble : public QWidget {
public:
    Bubble(const QString& name, const QString& words, bool filled) : filled(filled) {
        setFixedWidth(380);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(10);
        auto* tag = label(name, OnboardingTheme::font(11, QFont::DemiBold),
                          filled ? QColor(255, 255, 255, 178) : OnboardingTheme::dim());
        // A fixed width for the name makes the words of both bubbles start at the same place, 14 +
        // 84 + 10 = 108 from the left, however long the names are.
        tag->setFixedWidth(84);
        row->addWidget(tag);
        row->addWidget(label(words, OnboardingTheme::font(14, QFont::Medium),
                             filled ? QColor(Qt::white) : OnboardingTheme::ink()));
        row->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side keeps the 1 wide outline wholly inside the widget, where it
        // is neither clipped nor blurred over two pixels.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(filled ? Qt::NoPen : QPen(OnboardingTheme::edge(), 1));
        p.setBrush(filled ? OnboardingTheme::dark() : QColor(Qt::white));
        p.drawRoundedRect(box, 12, 12);
    }

private:
    bool filled;
};

class ArrowDown : public QWidget {
public:
    ArrowDown() { setFixedSize(13, 13); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Symbols::draw(p, "arrow.down", QRectF(rect()), OnboardingTheme::dim());
    }
};

QProgressBar* thinBar() {
    auto* bar = new QProgressBar;
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    return bar;
}

} // namespace

// Where the tip cards stand: the card on show and, while a turn runs, the one leaving it, the
// new card entering from the right while fading in as the old one leaves to the left.
class TipCards : public QWidget {
public:
    static constexpr double turnSeconds = 0.45;
    static constexpr double travel = 40;

    TipCards() : motion(turnSeconds, Motion::Curve::easeInOut) {}

    // Shows `card` in place of the one on show, sliding when `slide` is on.
    void present(QWidget* card, bool slide) {
        // A turn still under way ends at once.
        motion.finish();
        card->setObjectName("tip card");
        card->setParent(this);
        // The card on show becomes the leaving one. On the first call there is none, so the new
        // card takes the plain path below even if a slide was asked for.
        leaving = std::exchange(current, card);
        if (!slide || !leaving) {
            dismiss(leaving);
            card->show();
            place(0, 0);
            updateGeometry();
            return;
        }
        // Starts fully transparent before show(), so the new card doesn't flash up at full
        // strength ahead of the first frame. The card owns the effect, as the leaving card owns
        // its own.
        auto* enter = new QGraphicsOpacityEffect(card);
        enter->setOpacity(0);
        card->setGraphicsEffect(enter);
        card->show();
        auto* exit = new QGraphicsOpacityEffect(leaving);
        leaving->setGraphicsEffect(exit);
        updateGeometry();
        // Halfway through, at e = 0.5, both cards are half opaque, the new one 20 to the right of
        // its place and the old one 20 to the left. The raw effect pointers hold because both
        // cards keep their effects until the closing step below.
        motion.start(
            [this, enter, exit](double e) {
                enter->setOpacity(e);
                exit->setOpacity(1 - e);
                place(travel * (1 - e), -travel * e);
            },
            [this] {
                // Removing the effect deletes it and lets the card paint directly again. This must
                // wait until the last frame has run, since the frame function still writes to the
                // effect.
                current->setGraphicsEffect(nullptr);
                dismiss(leaving);
                place(0, 0);
                updateGeometry();
            });
    }
    // No layout manages the cards, so the size is worked out here: the larger of the two in each
    // direction while a turn runs. That is why present() calls updateGeometry() whenever a card
    // comes or goes.
    QSize sizeHint() const override {
        QSize size;
        for (const QWidget* card : {current.data(), leaving.data()})
            if (card)
                size = size.expandedTo(card->sizeHint());
        return size;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Uses the last offsets again, so a resize in the middle of a turn keeps both cards where the
    // slide had brought them.
    void resizeEvent(QResizeEvent*) override { place(currentAt, leavingAt); }

private:
    void place(double currentX, double leavingX) {
        currentAt = currentX;
        leavingAt = leavingX;
        for (const auto& [card, x] : {std::pair{current, currentX}, std::pair{leaving, leavingX}})
            if (card)
                card->setGeometry(int(std::lround(x)), 0, width(), height());
    }
    // Takes the pointer by reference to clear the member itself. The card is hidden at once but
    // deleted later, because a click on one of its labels travels up to
    // LoadingStep::mousePressEvent and can lead here while that label's event is still being
    // delivered.
    void dismiss(QPointer<QWidget>& card) {
        if (!card)
            return;
        card->hide();
        card->deleteLater();
        card = nullptr;
    }

    QPointer<QWidget> current;
    QPointer<QWidget> leaving;
    double currentAt = 0;
    double leavingAt = 0;
    // Declared last, so it is destroyed first: its destructor cancels a pending frame before the
    // base class deletes the cards that frame would touch.
    Motion motion;
};

// Built anew on each call, because the first two lines depend on the current talk key and on
// whether it can be heard. The type put in the art field decides what art() draws: a stage, a
// symbol tile or a pair of bubbles.
std::vector<LoadingStep::Slide> LoadingStep::slides(const Hotkey& talkKey) {
    const QString key = PCKeyNames::display(talkKey);
    const bool heard = Platform::keyEvents().canSeeKey(talkKey.keyCode);
    return {
        {StageMoment{StageMoment::talking}, "Hold to talk",
         heard ? "Hold " + key + " and talk. Let go and Tavrin types it."
               : "Tavrin can't hear " + key + " here. Pick another key, then hold it and talk."},
        {StageMoment{StageMoment::handsFree}, "Hands-free",
         "Double-tap " + (heard ? key : QStringLiteral("your talk key")) +
             ". Tap once more when you're done."},
        {Example{"Meet at five, um, actually six", "Meet at six."}, "Change your mind",
         "Tavrin keeps the six and skips the ums."},
        {QString("escape"), "The oops key",
         "Press Esc mid-sentence. Nothing gets typed. Nobody has to know."},
        {QString("textformat.abc"), "Teach it your words",
         "Tavrin keeps mangling a name? Add it in Dictionary."},
        {QString("wifi.slash"), "Works offline",
         "After setup, Tavrin doesn't need Wi-Fi. Take it on a plane."},
        {StageMoment{StageMoment::loop}, "Unlock new looks",
         "The more you talk, the more looks you unlock. Tavrin likes to dress up."},
    };
}

LoadingStep::LoadingStep(OnboardingModel& model, Usage& usage, bool reduceMotion, bool screenReader,
                         QWidget* parent)
    : OnboardingPage(model, parent), usage(usage), reduceMotion(reduceMotion),
      screenReader(screenReader) {
    setAccessibleName("Getting Tavrin ready");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);
    column->addStretch(1);
    // The cards and dots must exist before drawCard(), and barSlot before refresh(), since those
    // write to them straight away.
    cards = new TipCards;
    column->addWidget(cards);
    column->addSpacing(14);
    dots = new Dots(turns);
    column->addWidget(dots, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // A layout of its own for the bar, so drawBar() can empty and refill it without disturbing the
    // rest of the column.
    barSlot = new QVBoxLayout;
    column->addLayout(barSlot);
    column->addSpacing(10);
    column->addWidget(new QuietLink("Skip", [this] { this->model.next(); }), 0, Qt::AlignHCenter);
    drawCard();
    refresh();
    // Connected before prepareModel(), so a state change which that call sets off already reaches
    // the bar.
    connect(&model.download(), &ModelDownload::stateChanged, this, &LoadingStep::refresh);
    model.prepareModel();
}

LoadingStep::~LoadingStep() {
    stopTurning();
}

LoadingStep::Slide LoadingStep::current() const {
    return slides(model.prefs().hotkey())[std::size_t(turns % slideCount)];
}

void LoadingStep::refresh() {
    // The first tip's line stands for both talk key tips: it names the key in either wording, so a
    // change of key or of whether it is heard shows up here.
    if (slides(model.prefs().hotkey())[0].line != drawnKeyLine)
        drawCard();
    drawBar();
}

// Returns a widget without a parent; the layout in drawCard() adopts it. The stage takes the look
// as it is now, so a later card shows a look changed in the meantime.
QWidget* LoadingStep::art(const Art& shown) {
    if (const auto* moment = std::get_if<StageMoment>(&shown)) {
        auto* stage = new LookStage(usage.look(model.prefs()), *moment, 120, 1.4, reduceMotion);
        stage->setFixedWidth(380);
        return stage;
    }
    if (const auto* symbol = std::get_if<QString>(&shown))
        return new TileArt(*symbol);
    const auto& example = std::get<Example>(shown);
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(new Bubble("You say", example.said, false));
    stack->addWidget(new ArrowDown, 0, Qt::AlignHCenter);
    stack->addWidget(new Bubble("Tavrin types", example.typed, true));
    return holder;
}

// Makes the whole card from scratch and hands it to TipCards, which becomes its parent. It also
// notes the key line it was drawn with, which refresh() compares against.
void LoadingStep::drawCard(bool slideIn) {
    drawnKeyLine = slides(model.prefs().hotkey())[0].line;
    const Slide slide = current();
    auto* card = new QWidget;
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    auto* artBox = new QWidget;
    // Fixed art height and a minimum height for the words keep the page from jumping between tips:
    // a card is at least 150 + 18 + 84 = 252 high.
    artBox->setFixedHeight(150);
    auto* artLayout = new QHBoxLayout(artBox);
    artLayout->setContentsMargins(0, 0, 0, 0);
    artLayout->addWidget(art(slide.art), 0, Qt::AlignCenter);
    stack->addWidget(artBox);
    auto* words = new QWidget;
    words->setMinimumHeight(84);
    auto* text = new QVBoxLayout(words);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(8);
    auto* title =
        label(slide.title, OnboardingTheme::font(24, QFont::Bold), OnboardingTheme::ink());
    title->setAlignment(Qt::AlignHCenter);
    auto* line = new FixedLine(slide.line);
    line->setFont(OnboardingTheme::font(14));
    QPalette dim = line->palette();
    dim.setColor(QPalette::WindowText, OnboardingTheme::dim());
    line->setPalette(dim);
    line->setAlignment(Qt::AlignHCenter);
    line->setWordWrap(true);
    // Also sets the maximum width, which FixedLine::heightForWidth() reads. Asked for its height
    // at 600, the line answers for 400, where it really wraps.
    line->setFixedWidth(400);
    text->addWidget(title);
    text->addWidget(line, 0, Qt::AlignHCenter);
    text->addStretch(1);
    stack->addWidget(words);
    card->setAccessibleName(slide.title + ". " + slide.line);
    card->setAccessibleDescription(screenReader ? "Click for the next tip" : QString());
    cards->present(card, slideIn);
    // The dots hold only a reference to the counter and get no word of a change, so they are told
    // to repaint here.
    dots->update();
}

void LoadingStep::drawBar() {
    const auto& state = model.download().state();
    using Case = ModelDownload::State::Case;
    const int kind = int(state.kind);
    // One number for what the bar shows, to skip rebuilding it on progress too small to see. While
    // downloading it is 100 plus thousandths, so a shown fraction of 0.5 gives 600; otherwise it
    // is the state's own number, which has to stay below 100 to remain distinct.
    const int key = state.kind == Case::downloading
                        ? 100 + int(ModelStatusView::shownFraction(state.fraction) * 1000)
                        : kind;
    if (std::exchange(drawnBar, key) == key)
        return;
    // takeAt() hands over the layout item but not the widget inside, so the two are released
    // separately. Hiding the widget first clears its place before the delayed deletion comes
    // round.
    while (auto* item = barSlot->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto* box = new QWidget;
    box->setFixedWidth(380);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    if (state.kind == Case::failed) {
        stack->addWidget(new ModelStatusView(model.download(), true, modelStatusLook()));
    } else {
        auto* bar = thinBar();
        QString words = "Installing Tavrin's fluff…";
        if (state.kind == Case::downloading) {
            // The same thousandths as in the key above, so a rebuild while downloading moves the
            // bar by at least one step.
            bar->setRange(0, 1000);
            bar->setValue(int(ModelStatusView::shownFraction(state.fraction) * 1000));
            words = "Downloading Tavrin's fluff…";
        } else {
            // An empty range makes QProgressBar show a busy indicator, as there is no fraction to
            // report in these states.
            bar->setRange(0, 0);
        }
        stack->addWidget(bar);
        auto* row = new QHBoxLayout;
        row->addWidget(label(words, OnboardingTheme::callout(), OnboardingTheme::dim()));
        row->addStretch(1);
        if (state.kind == Case::downloading) {
            auto* number = new NumberLabel(ModelStatusView::percent(state.fraction));
            number->setFont(OnboardingTheme::callout());
            QPalette palette = number->palette();
            palette.setColor(QPalette::WindowText, OnboardingTheme::dim());
            number->setPalette(palette);
            row->addWidget(number);
        }
        stack->addLayout(row);
    }
    barSlot->addWidget(centred(box));
}

// Clicks count only for a screen reader, where scheduleTurn() starts no timer; a tip then stays
// until the user has heard it and asks for the next.
void LoadingStep::mousePressEvent(QMouseEvent*) {
    if (screenReader)
        turn();
}

void LoadingStep::showEvent(QShowEvent*) {
    scheduleTurn();
}

void LoadingStep::hideEvent(QHideEvent*) {
    stopTurning();
}

void LoadingStep::turn() {
    ++turns;
    // Turned by a click for a screen reader, or with reduce motion on, the new tip simply takes
    // the old one's place.
    drawCard(!reduceMotion && !screenReader);
}

// A `timer` of 0 means none is pending. The check keeps a second show event from starting a second
// chain, which would turn the tips twice as often.
void LoadingStep::scheduleTurn() {
    if (timer || screenReader)
        return;
    QPointer<LoadingStep> self(this);
    timer = Runtime::scheduler().after(turnInterval, [self] {
        if (!self)
            return;
        // This timer has fired, so its id is cleared first; otherwise scheduleTurn() below would
        // take it for a pending one and the turning would stop.
        self->timer = 0;
        self->turn();
        // Each firing arranges just the next one, and only while the page can be seen; showEvent
        // takes it up again later.
        if (self->isVisible())
            self->scheduleTurn();
    });
}

// Called on hiding and again on destruction; the second time the id is already 0 and nothing is
// cancelled.
void LoadingStep::stopTurning() {
    if (timer)
        Runtime::scheduler().cancel(timer);
    timer = 0;
}
