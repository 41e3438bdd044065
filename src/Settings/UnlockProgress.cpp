/*
 * Shows how far the dictated words have come towards the next reward: a panel with a preview, a
 * bar and totals, and a popover that lists every rung. The panel reads everything anew from Usage
 * and Rewards at each change, while an animation carries the bar from the fraction on screen to
 * the new one. The bar's glow reaches beyond the track, so the panel paints it and the track asks
 * the panel to repaint. The list compares a short summary of its rungs and makes new rows only
 * when that differs.
 */
#include "Settings/UnlockProgress.h"

#include "Model/Usage.h"
#include "Runtime/Scheduler.h"
#include "Settings/LookControls.h"
#include "Settings/PillStage.h"
#include "Settings/Rewards.h"
#include "Settings/SettingsViews.h"
#include "Ui/AccessibleControls.h"
#include "Ui/Flow.h"
#include "Ui/OffscreenLayer.h"
#include "Ui/Popover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QLabel* textLabel(const QString& text, QFont font, QColor color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QLabel* textLabel(const QString& text, double points, QFont::Weight weight, QColor color,
                  QWidget* parent) {
    return textLabel(text, LookPaint::font(points, weight), color, parent);
}

// Counts are set with digits of one width, so they do not jiggle as they change.
QFont countFont(double points, QFont::Weight weight = QFont::Normal) {
    return LookPaint::monospacedDigits(LookPaint::font(points, weight));
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet("color: rgba(128,128,128,60);");
    return line;
}

StageMoment previewMoment(const Milestone& rung) {
    return StageMoment{Rewards::previewThinks(rung) ? StageMoment::thinking : StageMoment::talking};
}

// A list row shows the same stage as the panel, drawn at this scale and clipped to the small
// frame.
constexpr double listScale = 0.6;
constexpr QSizeF listFrame{44, 26};
constexpr double listCorner = 6;

} // namespace

QLabel* newBadge(QWidget* parent) {
    auto* badge = new QLabel("New", parent);
    badge->setFont(LookPaint::font(9.5, QFont::Bold));
    badge->setStyleSheet(
        "QLabel { color: white; background: #ff4f9a; border-radius: 7px; padding: 1px 5px; }");
    return badge;
}

ProgressTrack::ProgressTrack(QWidget* parent) : QWidget(parent) {
    setFixedHeight(10);
    setMinimumWidth(40);
}

// The margin of 12 matches the layer in which UnlockProgress paints the glow. A smaller one could
// leave old glow standing when the bar shrinks.
void ProgressTrack::setFraction(double value) {
    filled = value;
    update();
    // The glow around the bar lies on the panel.
    if (parentWidget())
        parentWidget()->update(geometry().adjusted(-12, -12, 12, 12));
}

void ProgressTrack::setColors(const QList<QColor>& stops) {
    colors = stops;
    update();
    if (parentWidget())
        parentWidget()->update(geometry().adjusted(-12, -12, 12, 12));
}

// In the track's own coordinates. The panel shifts this same rectangle to place the glow, so bar
// and glow cannot drift apart.
QRectF ProgressTrack::filledRect() const {
    return {0, 0, Rewards::filledWidth(filled, width(), height()), double(height())};
}

QList<QColor> ProgressTrack::inkColors() const {
    // The bar lies on its track, on the panel's tint, on the window.
    const QColor window = LookPaint::windowBackground(this);
    // The layers are composed from the back: panel tint on window, then track on both. The
    // opacities 0.045 and 0.09 repeat those used in the two paint events and must change with
    // them, or the colours are made legible against a ground that is not there.
    const QColor track = LookPaint::over(LookPaint::primary(this, 0.09),
                                         LookPaint::over(LookPaint::primary(this, 0.045), window));
    return LookPaint::legible(colors, {track});
}

std::optional<QColor> ProgressTrack::glow() const {
    if (colors.isEmpty())
        return std::nullopt;
    QColor color = colors.back();
    // The last colour at 55 per cent of its own opacity: an opaque one gets 0.55, a half
    // transparent one 0.275.
    color.setAlphaF(color.alphaF() * 0.55f);
    return color;
}

void ProgressTrack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    p.fillPath(LookPaint::capsule(QRectF(0, 0, w, h)), LookPaint::primary(this, 0.09));
    const QRectF bar = filledRect();
    if (bar.width() <= 0)
        return;
    // The gradient spans the filled part and not the whole track, so the last colour stands at the
    // bar's tip at any fraction.
    p.fillPath(LookPaint::capsule(bar),
               LookPaint::gradient(inkColors(), bar.topLeft(), bar.topRight()));
    // A light streak near the top of the bar. At a height of 10 it is inset by 4 on each side and
    // 3.5 high, so a bar no wider than 8 has no room for it and goes without.
    const double inset = 0.4 * h;
    if (bar.width() > 2 * inset)
        p.fillPath(LookPaint::capsule(QRectF(inset, 1.5, bar.width() - 2 * inset, 0.35 * h)),
                   QColor::fromRgbF(1, 1, 1, 0.28f));
}

// The stage is made at its full height for either frame; the smaller size of a list row comes in
// only when painting.
RewardPreview::RewardPreview(const Milestone& milestone, Frame frame, QWidget* parent)
    : QWidget(parent), rung(milestone), frame(frame),
      stage(std::make_unique<PillStage>(Rewards::previewLook(rung), previewMoment(rung),
                                        StageBackdrop{StageBackdrop::dark}, stageSize.height())),
      ticker(this, [] { return 1 / PillStage::maxFPS; }) {
    const QSizeF size = frame == Frame::panel ? stageSize : listFrame;
    setFixedSize(size.toSize());
    // Clicks and hovering go to whatever lies under the preview.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

RewardPreview::~RewardPreview() = default;

void RewardPreview::setMilestone(const Milestone& milestone) {
    // The panel calls this at every change of usage. Returning early leaves the stage alone while
    // the rung stays the same.
    if (milestone == rung)
        return;
    rung = milestone;
    stage->setLook(Rewards::previewLook(rung));
    stage->setMoment(previewMoment(rung));
    update();
}

void RewardPreview::setDimmed(bool on) {
    dimmed = on;
    update();
}

// Centred on the widget. Where the drawn stage is larger than a list row's frame, its corner is
// negative and the overhang is cut evenly on both sides.
QRectF RewardPreview::stageRect() const {
    const double scale = frame == Frame::panel ? 1 : listScale;
    const QSizeF drawn = stageSize * scale;
    const QPointF centre = QRectF(rect()).center();
    return {centre - QPointF(drawn.width() / 2, drawn.height() / 2), drawn};
}

void RewardPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(dimmed ? 0.55 : 1);
    // The clip is set before the painter is moved and scaled, so its corners are measured in the
    // widget's points.
    if (frame == Frame::listRow) {
        p.setClipPath(LookPaint::rounded(QRectF(rect()), listCorner));
    }
    const QRectF drawn = stageRect();
    const double scale = drawn.width() / stageSize.width();
    p.translate(drawn.topLeft());
    p.scale(scale, scale);
    stage->draw(p, QRectF(QPointF(0, 0), stageSize), stage->clock());
}

// The ticker runs only while the preview is shown.
void RewardPreview::showEvent(QShowEvent*) {
    ticker.start();
}

void RewardPreview::hideEvent(QHideEvent*) {
    ticker.stop();
}

UnlockList::UnlockList(Usage& usage, QWidget* parent) : QWidget(parent), usage(usage) {
    setFixedWidth(preferred.width());
    setMinimumHeight(120);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 16, 16, 16);
    headerColumn->setSpacing(2);
    headerColumn->addWidget(
        textLabel("Unlocks", 13, QFont::DemiBold, LookPaint::primary(this), header));
    auto* about = textLabel("The more you dictate, the more you earn. Only the word count is "
                            "kept, never what you said.",
                            12, QFont::Normal, LookPaint::secondary(this), header);
    about->setWordWrap(true);
    headerColumn->addWidget(about);
    column->addWidget(header);
    column->addWidget(divider(this));
    scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // A bar that is always there keeps the width of the rows, and so their line breaks, the same
    // whatever their height.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll, 1);
    refresh();
    // A rung reached while the list is open shows up in it, "New" badge and all. The rows are
    // made anew later, never inside the change, which may come while windows close.
    connect(&usage, &Usage::changed, this, [this] {
        // The queued call belongs to this list and is dropped if the list is destroyed before it
        // runs.
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    });
}

// Two letters for each rung, reached and new. Three rungs, of which the first is reached and seen,
// the second reached and new and the third still locked, give "r-rn--".
QString UnlockList::shows() const {
    QString state;
    for (const Milestone& rung : Milestone::all())
        state += QString(usage.words() >= rung.words ? "r" : "-") + (usage.isNew(rung) ? "n" : "-");
    return state;
}

void UnlockList::refresh() {
    const QString state = shows();
    // Words that cross no threshold and change no badge leave the summary equal, so the rows stay.
    // The first call has no rows yet and goes on in any case.
    if (state == shown && scroll->widget())
        return;
    shown = state;
    // Read before the rows are swapped, so the list can return to the place the user had scrolled
    // to.
    const int scrolled = scroll->verticalScrollBar()->value();
    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 6, 0, 6);
    rowColumn->setSpacing(0);
    const auto& ladder = Milestone::all();
    for (std::size_t i = 0; i < ladder.size(); ++i) {
        rowColumn->addWidget(row(ladder[i]));
        // No divider after the last rung. Adding on the left avoids subtracting from an unsigned
        // size, which would wrap on an empty ladder.
        if (i + 1 < ladder.size()) {
            auto* inset = new QWidget(rows);
            auto* insetRow = new QHBoxLayout(inset);
            insetRow->setContentsMargins(68, 0, 0, 0);
            insetRow->addWidget(divider(inset));
            rowColumn->addWidget(inset);
        }
    }
    rowColumn->addStretch(1);
    // Taking the old rows out first lets them be deleted later; setWidget would delete them on the
    // spot. On the first call there are none and the result is null.
    if (QWidget* old = scroll->takeWidget())
        old->deleteLater();
    scroll->setWidget(rows);
    scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget* UnlockList::row(const Milestone& rung) {
    // A rung counts as reached at exactly its number of words. That picks the tick; below it the
    // row gets a lock with the number, a paler title and a dimmed preview.
    const bool reached = usage.words() >= rung.words;
    // Made without a parent; the column it is added to gives it one.
    auto* line = new QWidget;
    line->setAccessibleName(rung.title);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    auto* preview = new RewardPreview(rung, RewardPreview::Frame::listRow, line);
    preview->setDimmed(!reached);
    layout->addWidget(preview);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(textLabel(rung.title, 13, QFont::Medium,
                                  reached ? LookPaint::primary(this) : LookPaint::secondary(this),
                                  line));
    if (usage.isNew(rung))
        titleRow->addWidget(newBadge(line));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto* detail = textLabel(rung.detail, 11, QFont::Normal, LookPaint::secondary(this), line);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    layout->addSpacing(8);
    if (reached) {
        auto* tick = new QLabel(line);
        tick->setPixmap(SettingsViews::symbol("checkmark.circle.fill", QColor(52, 199, 89), 16));
        layout->addWidget(tick);
    } else {
        auto* lock = new QHBoxLayout;
        lock->setSpacing(3);
        auto* symbol = new QLabel(line);
        symbol->setPixmap(SettingsViews::symbol("lock.fill", LookPaint::secondary(this), 10));
        lock->addWidget(symbol);
        lock->addWidget(textLabel(QLocale().toString(rung.words), countFont(11, QFont::Medium),
                                  LookPaint::secondary(this), line));
        layout->addLayout(lock);
    }
    return line;
}

UnlockProgress::UnlockProgress(Usage& usage, QList<QColor> colors, QWidget* parent)
    : QFrame(parent), usage(usage), theme(std::move(colors)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(14);
    preview = new RewardPreview(Rewards::previewed(usage), RewardPreview::Frame::panel, this);
    row->addWidget(preview, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(7);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    title = textLabel({}, 12.5, QFont::Normal, LookPaint::primary(this), this);
    toGo = textLabel({}, countFont(12.5), LookPaint::secondary(this), this);
    // Under a large desktop font both wrap rather than widen the pane.
    for (QLabel* words : {title, toGo})
        words->setWordWrap(true);
    toGo->setAlignment(Qt::AlignRight | Qt::AlignTop);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addSpacing(8);
    titleRow->addWidget(toGo);
    column->addLayout(titleRow);
    track = new ProgressTrack(this);
    column->addWidget(track);
    // The totals keep to one line while it has room and wrap in a narrow window.
    totals = new QWidget(this);
    auto* totalsFlow = new Flow(10, 2, totals);
    // Words, streak and hours, with a dot between each two.
    for (int part = 0; part < 5; ++part) {
        auto* label = textLabel({}, countFont(11), LookPaint::secondary(this), totals);
        totalsFlow->addWidget(label);
        totalParts.push_back(label);
    }
    column->addWidget(totals);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(4);
    allButton = new QPushButton("All unlocks", this);
    buttonRow->addWidget(allButton);
    // The member hides the function of the same name, so the function is called from the global
    // scope.
    newBadge = ::newBadge(this);
    buttonRow->addWidget(newBadge);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    row->addLayout(column, 1);
    shown.setEasingCurve(QEasingCurve::OutCubic);
    // The animation is the one thing that moves the bar. Elsewhere only its start and end are set.
    connect(&shown, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { track->setFraction(value.toDouble()); });
    connect(allButton, &QPushButton::clicked, this, [this] { toggleList(); });
    connect(&usage, &Usage::changed, this, [this] { refresh(); });
    // Comes last because it writes to the widgets made above.
    refresh();
}

void UnlockProgress::setTheme(const QList<QColor>& colors) {
    // The bar's colours depend on the next rung as well as the theme, so the whole panel is
    // refreshed.
    theme = colors;
    refresh();
}

double UnlockProgress::target() const {
    return Rewards::fraction(usage);
}

void UnlockProgress::refresh() {
    const std::optional<Milestone> next = usage.next();
    preview->setMilestone(Rewards::previewed(usage));
    if (next) {
        // The title is rich text, so the rung's name is escaped. The colour is written with its
        // alpha, which a plain hex name would drop.
        title->setText("<span style='color:" + LookPaint::secondary(this).name(QColor::HexArgb) +
                       "'>Next:</span> <b>" + next->title.toHtmlEscaped() + "</b>");
        toGo->setText(Rewards::wordsToGo(usage).value_or(QString()));
    } else {
        title->setText("<b>Everything unlocked</b>");
        toGo->clear();
    }
    track->setColors(Rewards::barColors(next, theme));
    const QStringList parts = Rewards::totals(usage);
    for (std::size_t i = 0; i < totalParts.size(); ++i) {
        // The labels are reused. With three parts, the first three are filled, while the last two
        // get an empty text and are hidden along with their share of the line.
        totalParts[i]->setText(parts.value(qsizetype(i)));
        totalParts[i]->setVisible(qsizetype(i) < parts.size());
    }
    newBadge->setVisible(usage.hasNew());
    AccessibleControls::setName(this, "Rewards");
    AccessibleControls::setDescription(this, Rewards::accessibleValue(usage));
    // Before the panel has first appeared the bar is left alone, as the fill in showEvent starts
    // it. Later changes set out from the fraction on screen, so one that arrives in mid-movement
    // carries on without a jump.
    if (appeared) {
        shown.stop();
        shown.setDuration(400);
        shown.setStartValue(track->fraction());
        shown.setEndValue(target());
        shown.start();
    }
}

void UnlockProgress::showEvent(QShowEvent*) {
    // Only the first show fills the bar from nothing; showing the panel again leaves it where it
    // is.
    if (std::exchange(appeared, true))
        return;
    // The bar fills up shortly after the panel appears.
    QPointer<UnlockProgress> self(this);
    Runtime::scheduler().after(0.15, [self] {
        if (!self)
            return;
        self->shown.stop();
        self->shown.setDuration(900);
        self->shown.setStartValue(0.0);
        // The target is read when the delay has passed, so words counted in the meantime are
        // included.
        self->shown.setEndValue(self->target());
        self->shown.start();
    });
}

void UnlockProgress::toggleList() {
    // Called on either press, both when the list opens and when it closes.
    usage.markSeen();
    if (showingAll()) {
        list->close();
        return;
    }
    list = new Popover(new UnlockList(usage), this);
    // A closed list is deleted, and the next press makes a new one from the usage of that moment.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->popUp(allButton);
}

void UnlockProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillPath(LookPaint::rounded(box, 12), LookPaint::primary(this, 0.045));
    p.setPen(QPen(LookPaint::primary(this, 0.07), 1));
    p.drawPath(LookPaint::rounded(box, 12));
    // The bar's glow, behind the bar: a soft shadow of its last colour all round.
    const QRectF bar = track->filledRect().translated(track->geometry().topLeft());
    const std::optional<QColor> glow = track->glow();
    if (bar.width() <= 0 || !glow)
        return;
    // The margin gives the blur room to fade out before the layer's edge would cut it off.
    OffscreenLayer layer(p, bar.adjusted(-12, -12, 12, 12));
    layer.paint([&](QPainter& l) { l.fillPath(LookPaint::capsule(bar), *glow); });
    layer.blur(5);
    layer.drawInto(p);
}
