#include "Settings/UnlockProgress.h"

#include "Platform/Scheduler.h"
#include "Settings/LookControls.h"
#include "Settings/PillStage.h"
#include "Settings/Rewards.h"
#include "Settings/SettingsViews.h"
#include "Usage.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel* textLabel(const QString& text, double points, QFont::Weight weight, QColor color,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(LookPaint::font(points, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet("color: rgba(128,128,128,60);");
    return line;
}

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

void ProgressTrack::setFraction(double value) {
    filled = value;
    update();
}

void ProgressTrack::setColors(const QList<QColor>& stops) {
    colors = stops;
    update();
}

void ProgressTrack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    p.fillPath(LookPaint::capsule(QRectF(0, 0, w, h)), LookPaint::primary(this, 0.09));
    const double fill = Rewards::filledWidth(filled, w, h);
    if (fill <= 0)
        return;
    const QRectF bar(0, 0, fill, h);
    p.fillPath(LookPaint::capsule(bar), LookPaint::gradient(colors, bar.topLeft(), bar.topRight()));
    const double inset = 0.4 * h;
    if (bar.width() > 2 * inset)
        p.fillPath(LookPaint::capsule(QRectF(inset, 1.5, bar.width() - 2 * inset, 0.35 * h)),
                   QColor::fromRgbF(1, 1, 1, 0.28f));
}

RewardPreview::RewardPreview(const Milestone& milestone, double scale, QWidget* parent)
    : QWidget(parent), rung(milestone) {
    const QSize size(int(std::lround(76 * scale)), int(std::lround(44 * scale)));
    setFixedSize(size);
    stage = new PillStage(
        Rewards::previewLook(rung),
        StageMoment{Rewards::previewThinks(rung) ? StageMoment::thinking : StageMoment::talking},
        StageBackdrop{StageBackdrop::dark}, size.height(), this);
    stage->setContentScale(scale);
    stage->setGeometry(QRect(QPoint(0, 0), size));
}

void RewardPreview::setMilestone(const Milestone& milestone) {
    if (milestone == rung)
        return;
    rung = milestone;
    stage->setLook(Rewards::previewLook(rung));
    stage->setMoment(
        StageMoment{Rewards::previewThinks(rung) ? StageMoment::thinking : StageMoment::talking});
}

UnlockList::UnlockList(Usage& usage, QWidget* parent) : QFrame(parent, Qt::Popup), usage(usage) {
    setFixedSize(380, 440);
    setFrameShape(QFrame::StyledPanel);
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
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget(scroll);
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 6, 0, 6);
    rowColumn->setSpacing(0);
    const auto& ladder = Milestone::all();
    for (std::size_t i = 0; i < ladder.size(); ++i) {
        rowColumn->addWidget(row(ladder[i]));
        if (i + 1 < ladder.size()) {
            auto* inset = new QWidget(rows);
            auto* insetRow = new QHBoxLayout(inset);
            insetRow->setContentsMargins(68, 0, 0, 0);
            insetRow->addWidget(divider(inset));
            rowColumn->addWidget(inset);
        }
    }
    rowColumn->addStretch(1);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);
}

QWidget* UnlockList::row(const Milestone& rung) {
    const bool reached = usage.words() >= rung.words;
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    auto* preview = new RewardPreview(rung, 0.6, line);
    if (!reached) {
        auto* dim = new QGraphicsOpacityEffect(preview);
        dim->setOpacity(0.55);
        preview->setGraphicsEffect(dim);
    }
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
        auto* lock = new QLabel(line);
        lock->setPixmap(SettingsViews::symbol("lock.fill", LookPaint::secondary(this), 10));
        layout->addWidget(lock);
        layout->addWidget(textLabel(QLocale().toString(rung.words), 11, QFont::Medium,
                                    LookPaint::secondary(this), line));
    }
    return line;
}

void UnlockList::popUp(QWidget* anchor) {
    const QPoint below =
        anchor->mapToGlobal(QPoint(anchor->width() / 2 - width() / 2, anchor->height() + 4));
    move(below);
    show();
}

UnlockProgress::UnlockProgress(Usage& usage, QList<QColor> colors, QWidget* parent)
    : QFrame(parent), usage(usage), theme(std::move(colors)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(14);
    preview = new RewardPreview(Rewards::previewed(usage), 1, this);
    row->addWidget(preview, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(7);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    title = textLabel({}, 12.5, QFont::Normal, LookPaint::primary(this), this);
    toGo = textLabel({}, 12.5, QFont::Normal, LookPaint::secondary(this), this);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addSpacing(8);
    titleRow->addWidget(toGo);
    column->addLayout(titleRow);
    track = new ProgressTrack(this);
    column->addWidget(track);
    totals = textLabel({}, 11, QFont::Normal, LookPaint::secondary(this), this);
    column->addWidget(totals);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(4);
    allButton = new QPushButton("All unlocks", this);
    buttonRow->addWidget(allButton);
    newBadge = ::newBadge(this);
    buttonRow->addWidget(newBadge);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    row->addLayout(column, 1);
    shown.setEasingCurve(QEasingCurve::OutCubic);
    connect(&shown, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { track->setFraction(value.toDouble()); });
    connect(allButton, &QPushButton::clicked, this, [this] { toggleList(); });
    connect(&usage, &Usage::changed, this, [this] { refresh(); });
    refresh();
}

void UnlockProgress::setTheme(const QList<QColor>& colors) {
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
        title->setText("<span style='color:" + LookPaint::secondary(this).name(QColor::HexArgb) +
                       "'>Next:</span> <b>" + next->title.toHtmlEscaped() + "</b>");
        toGo->setText(Rewards::wordsToGo(usage).value_or(QString()));
    } else {
        title->setText("<b>Everything unlocked</b>");
        toGo->clear();
    }
    track->setColors(Rewards::barColors(next, theme));
    totals->setText(Rewards::totals(usage).join("  "));
    newBadge->setVisible(usage.hasNew());
    setAccessibleName("Rewards");
    setAccessibleDescription(Rewards::accessibleValue(usage));
    if (appeared) {
        shown.stop();
        shown.setDuration(400);
        shown.setStartValue(track->fraction());
        shown.setEndValue(target());
        shown.start();
    }
}

void UnlockProgress::showEvent(QShowEvent*) {
    if (std::exchange(appeared, true))
        return;
    // The bar fills up shortly after the panel appears.
    QPointer<UnlockProgress> self(this);
    Platform::scheduler().after(0.15, [self] {
        if (!self)
            return;
        self->shown.stop();
        self->shown.setDuration(900);
        self->shown.setStartValue(0.0);
        self->shown.setEndValue(self->target());
        self->shown.start();
    });
}

void UnlockProgress::toggleList() {
    usage.markSeen();
    if (list) {
        list->close();
        return;
    }
    list = new UnlockList(usage, this);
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
}
