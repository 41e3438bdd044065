/*
 * Draws the pages that ask for a system permission, one for typing and one for noticing the key,
 * with a single class fed by a Spec of words, a grant test and an asking action. The page reads
 * the model on each refresh and offers one of three sets of controls: continue, allow, or wait.
 * Waiting shows a card that mimics the system's switch, with links to the settings, or a plain
 * note where the system has no privacy lists. The card keeps its own blinking timer, which runs
 * only while it is shown.
 */
#include "Onboarding/PermissionStep.h"

#include "Onboarding/AppIdentity.h"
#include "Onboarding/OnboardingControls.h"
#include "Onboarding/OnboardingTheme.h"
#include "Platform/PrivacyAccess.h"
#include "Runtime/Scheduler.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>

namespace {

constexpr int cardWidth = 400;

QLabel* line(const QString& text, const QFont& font, const QColor& color) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    // A word-wrapped label may settle for a narrow width and break a short text. The minimum is
    // the text's width on one line plus 4, capped at the card's: 120 gives 124, while 900 gives
    // 400 and wraps.
    label->setMinimumWidth(std::min(cardWidth, QFontMetrics(font).horizontalAdvance(text) + 4));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A busy bar standing in for the small spinning indicator.
QWidget* spinner() {
    auto* bar = new QProgressBar;
    // An empty range, 0 to 0, is what makes the bar run as a busy indicator instead of showing
    // progress.
    bar->setRange(0, 0);
    bar->setFixedSize(16, 6);
    bar->setTextVisible(false);
    return bar;
}

QWidget* waitingRow(const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addStretch(1);
    layout->addWidget(spinner());
    layout->addWidget(line(text, OnboardingTheme::callout(), OnboardingTheme::dim()));
    layout->addStretch(1);
    return row;
}

} // namespace

InstructionCard::InstructionCard(QWidget* parent) : QWidget(parent) {
    setFixedSize(cardWidth, 150);
}

// Arms one tick of the blink. blink() calls it again after each flip, and `ticking` keeps a second
// show event from starting a second timer.
void InstructionCard::showEvent(QShowEvent*) {
    if (ticking)
        return;
    ticking = true;
    // The scheduler may still hold the callback when the card is deleted, so it reaches the card
    // through a guarded pointer.
    QPointer<InstructionCard> self(this);
    timer = Runtime::scheduler().after(blinkInterval, [self] {
        if (!self)
            return;
        // Cleared before blink(), which re-arms through showEvent; still set, it would make
        // showEvent return early and the switch would stop after one flip.
        self->ticking = false;
        self->blink();
    });
}

void InstructionCard::hideEvent(QHideEvent*) {
    if (ticking)
        Runtime::scheduler().cancel(timer);
    ticking = false;
}

// A card no longer visible flips but sets no new tick; its next show event starts the blinking
// again.
void InstructionCard::blink() {
    switchedOn = !switchedOn;
    update();
    if (isVisible())
        showEvent(nullptr);
}

void InstructionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-wide outline on pixels, so it stays sharp and inside the
    // widget. The offsets below count on the fixed 400 by 150 size: the row runs from 62.5 to
    // 100.5 and the last line starts at 110.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(OnboardingTheme::edge(), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 12, 12);

    const QRectF inner = box.adjusted(14, 14, -14, -14);
    QFont body = OnboardingTheme::font(13);
    QFont bold = OnboardingTheme::font(13, QFont::Bold);
    p.setPen(OnboardingTheme::ink());
    p.setFont(body);
    const QString before = "In the system's box, click ";
    const QString button = "Open Settings";
    double x = inner.left();
    const double baseline = inner.top() + QFontMetricsF(body).ascent();
    p.drawText(QPointF(x, baseline), before);
    // The sentence mixes two weights, so the bold words start where the regular ones end, measured
    // in the regular font, and share their baseline.
    x += QFontMetricsF(body).horizontalAdvance(before);
    p.setFont(bold);
    p.drawText(QPointF(x, baseline), button);
    p.setFont(body);
    p.drawText(QRectF(inner.left(), baseline + 4, inner.width(), 20), Qt::AlignLeft,
               ", then switch this on:");

    const QRectF row(inner.left(), inner.top() + 48, inner.width(), 38);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 13));
    p.drawRoundedRect(row, 8, 8);
    const QIcon icon = QApplication::windowIcon();
    const QRectF iconBox(row.left() + 12, row.center().y() - 11, 22, 22);
    if (!icon.isNull())
        icon.paint(&p, iconBox.toRect());
    p.setPen(OnboardingTheme::ink());
    p.setFont(OnboardingTheme::font(13, QFont::Medium));
    p.drawText(QRectF(iconBox.right() + 10, row.top(), 200, row.height()), Qt::AlignVCenter,
               AppIdentity::shownName());
    const QRectF track(row.right() - 12 - 36, row.center().y() - 10, 36, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(switchedOn ? QColor(10, 132, 255) : QColor(0, 0, 0, 40));
    p.drawRoundedRect(track, 10, 10);
    p.setBrush(Qt::white);
    // The knob is 18 wide in a 36-wide track with a margin of 1 at either end. With the track from
    // 337.5 to 373.5 it sits at 338.5 when off and 354.5 when on.
    const double knob = switchedOn ? track.right() - 19 : track.left() + 1;
    p.drawEllipse(QRectF(knob, track.top() + 1, 18, 18));

    p.setPen(OnboardingTheme::dim());
    p.setFont(OnboardingTheme::font(12));
    p.drawText(QRectF(inner.left(), row.bottom() + 10, inner.width(), 20), Qt::AlignLeft,
               "The system may ask for your password.");
}

PermissionStep::Spec PermissionStep::typing() {
    return {"text.cursor",
            "Let Tavrin type for you",
            "So your words land in any app.",
            [](const OnboardingModel& model) { return model.pasteGranted(); },
            "Tavrin can type for you",
            "Accessibility",
            "Accessibility",
            [](OnboardingModel& model) {
                model.allowPasting();
            }};
}

// The pane name goes on the button for people to read, while the service name picks the settings
// list and is what fixStuckPermission receives. Here the two differ; for typing they are the same
// word.
PermissionStep::Spec PermissionStep::listening(const QString& key) {
    return {"keyboard.fill",
            "Let Tavrin notice your key",
            "Tavrin only watches for " + key + ".",
            [](const OnboardingModel& model) { return model.listenGranted(); },
            "Tavrin can notice " + key,
            "Input Monitoring",
            "ListenEvent",
            [](OnboardingModel& model) {
                // With the grant still off, this flag is what moves refresh() from the Allow
                // button to the waiting controls.
                model.setAskedForCurrentStep(true);
                Platform::privacyAccess().requestListenEvent();
            }};
}

PermissionStep::PermissionStep(OnboardingModel& model, Spec spec, QWidget* parent)
    : OnboardingPage(model, parent), spec(std::move(spec)) {
    // The parameter `spec` has been moved from by now and hides the member, so the member is read
    // through `this->`.
    setLayoutView(new StepLayout(pageSpec(model, new OnboardingTile(this->spec.symbol, 76),
                                          this->spec.title, this->spec.message)));
    refresh();
}

// Rebuilds the controls only when what they show has changed. Rebuilding on every model change
// would replace the button that has the keys and restart the card's blinking.
void PermissionStep::refresh() {
    const bool granted = spec.granted(model);
    // 0 is granted, 1 not asked yet, 2 asked and waiting. A grant wins over the asked flag.
    const int state = granted ? 0 : model.askedForCurrentStep() ? 2 : 1;
    const int fixKey = model.fixMessage() ? int(qHash(*model.fixMessage()) % 1000) + 3 : 0;
    // State and message fold into one number: waiting without a message is 2000, and with a
    // message whose hash ends in 417 it is 2420. The exchange stores the new number while
    // comparing the old.
    if (std::exchange(drawn, state * 1000 + fixKey) == state * 1000 + fixKey)
        return;
    page->setDone(granted, spec.doneText);
    page->clearActions();
    auto* actions = page->actions();
    if (granted)
        actions->addWidget(centred(new BigButton("Continue", [this] { model.next(); })));
    else if (state == 1)
        actions->addWidget(
            centred(new BigButton("Allow " + spec.pane, [this] { spec.allow(model); })));
    else
        addWaiting();
}

// Expects the actions to have been cleared by refresh(), since it only appends.
void PermissionStep::addWaiting() {
    auto* actions = page->actions();
    auto& access = Platform::privacyAccess();
    if (!access.hasPrivacyLists()) {
        auto* text = line("Tavrin types through your desktop's accessibility bus, and it isn't "
                          "answering yet. Turn on assistive technologies in your desktop's "
                          "settings, then log out and back in.",
                          OnboardingTheme::font(13), OnboardingTheme::ink());
        text->setAlignment(Qt::AlignHCenter);
        text->setMaximumWidth(cardWidth);
        actions->addWidget(centred(text));
        actions->addWidget(waitingRow("Waiting for the accessibility bus…"));
        return;
    }
    actions->addWidget(centred(new InstructionCard));
    auto* links = new QWidget;
    auto* row = new QHBoxLayout(links);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addStretch(1);
    // Any service but "Accessibility" opens the input monitoring list, so a further Spec needs its
    // own case here. The click comes after this function has returned, so the lambda keeps a copy
    // of the anchor.
    const QString anchor =
        spec.service == "Accessibility" ? "Privacy_Accessibility" : "Privacy_ListenEvent";
    row->addWidget(
        new OutlineButton("No box? Open Settings", [this, anchor] { model.openPane(anchor); }));
    if (access.hasResetTool())
        row->addWidget(new OutlineButton("Switched on but not working?",
                                         [this] { model.fixStuckPermission(spec.service); }));
    row->addStretch(1);
    actions->addWidget(links);
    // The message is part of the number refresh() compares, so a message that arrives during the
    // wait gets the controls rebuilt with its hint.
    if (model.fixMessage())
        actions->addWidget(centred(new Hint(*model.fixMessage())));
    actions->addWidget(waitingRow("Waiting for the system…"));
}
