#include "Settings/PillPane.h"

#include "Orb/OrbEngine.h"
#include "Pill/Tavrin.h"
#include "Settings/Flow.h"
#include "Settings/LookControls.h"
#include "Settings/LookTheme.h"
#include "Settings/LookTile.h"
#include "Settings/PillStage.h"
#include "Settings/Preferences.h"
#include "Settings/SettingsViews.h"
#include "Settings/UnlockProgress.h"
#include "Usage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

// The badge in the stage's corner: what the stage shows.
class StageBadge : public QWidget {
public:
    explicit StageBadge(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void display(const QString& value, bool lock) {
        text = value;
        locked = lock;
        setFixedSize(sizeHint());
        update();
    }
    const QString& shown() const { return text; }
    bool isLocked() const { return locked; }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(badgeFont());
        const double icon = locked ? 9 + 4 : 0;
        return {int(std::ceil(7 + icon + metrics.horizontalAdvance(text) + 7)),
                int(std::ceil(metrics.height() + 6))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        p.fillPath(LookPaint::capsule(box), QColor::fromRgbF(0, 0, 0, 0.4f));
        const QColor ink = QColor::fromRgbF(1, 1, 1, 0.92f);
        double x = 7;
        if (locked) {
            p.drawPixmap(QRectF(x, box.center().y() - 4.5, 9, 9),
                         SettingsViews::symbol("lock.fill", ink, 9, devicePixelRatioF()), QRectF());
            x += 9 + 4;
        }
        p.setFont(badgeFont());
        p.setPen(ink);
        p.drawText(QRectF(x, 0, box.width() - x, box.height()), Qt::AlignVCenter, text);
    }

private:
    static QFont badgeFont() { return LookPaint::font(10.5, QFont::DemiBold); }

    QString text;
    bool locked = false;
};

// The caption under the stage: one line, cut off at the end when too long.
class CaptionLine : public QWidget {
public:
    explicit CaptionLine(QWidget* parent) : QWidget(parent) {
        setFixedHeight(int(std::ceil(QFontMetricsF(captionFont()).height())) + 2);
    }
    void setText(const QString& value) {
        if (value == text)
            return;
        text = value;
        setAccessibleName(text);
        update();
    }
    const QString& shown() const { return text; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(captionFont());
        p.setPen(LookPaint::secondary(this));
        const QString cut = QFontMetrics(captionFont()).elidedText(text, Qt::ElideRight, width());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, cut);
    }

private:
    static QFont captionFont() { return LookPaint::font(12); }

    QString text;
};

namespace {

// Runs `entered` and `left` when the pointer crosses a widget that is no look button.
class PointerWatch : public QObject {
public:
    PointerWatch(QWidget* watched, std::function<void()> entered, std::function<void()> left)
        : QObject(watched), entered(std::move(entered)), left(std::move(left)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Enter)
            entered();
        else if (event->type() == QEvent::Leave)
            left();
        return false;
    }

private:
    std::function<void()> entered;
    std::function<void()> left;
};

QLabel* styledLabel(const QString& text, QFont font, QColor color, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

void dim(QWidget* widget, double opacity) {
    if (opacity >= 1)
        return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
}

// A system symbol filled with `brush`, centred in `box`.
void paintSymbol(QPainter& painter, const QString& name, const QRectF& box, double points,
                 const QBrush& brush) {
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 2;
    QImage ink = SettingsViews::symbol(name, Qt::black, int(points), ratio).toImage();
    {
        QPainter fill(&ink);
        fill.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QBrush scaled = brush;
        QTransform toImage;
        toImage.translate(-(box.center().x() - points / 2), -(box.center().y() - points / 2));
        scaled.setTransform(toImage);
        fill.fillRect(QRectF(0, 0, points, points), scaled);
    }
    painter.drawImage(
        QRectF(box.center().x() - points / 2, box.center().y() - points / 2, points, points), ink);
}

const QString& insideSymbol(std::size_t index) {
    static const std::array<QString, 7> symbols{
        "circle.slash", "face.smiling",           "chart.bar.fill",      "sun.max.fill",
        "sparkle",      "circle.lefthalf.filled", "square.grid.3x3.fill"};
    return symbols[std::min(index, symbols.size() - 1)];
}

// The skin a small face is drawn on: the worn colour as the worn material shows it.
PillColor faceSkin(const PillLook& worn) {
    const PillFinish material = worn.material();
    if (material == PillFinish::glass && (worn.color == PillColor::off))
        return PillColor::glass;
    if (material == PillFinish::solid && worn.color == PillColor::glass)
        return PillColor::off;
    return worn.color;
}

} // namespace

// Builds the rows of the tab from the stored settings and the rewards.
struct PillPane::Rows {
    PillPane& pane;
    LookContext context;
    QList<QColor> theme;
    bool hasColor;

    QWidget* label(const QString& text) const {
        auto* box =
            styledLabel(text, LookPaint::font(13, QFont::Medium), LookPaint::secondary(&pane));
        box->setFixedSize(68, 30);
        box->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return box;
    }

    QWidget* row(const QString& title, QWidget* content) const {
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        layout->addWidget(label(title), 0, Qt::AlignTop);
        layout->addWidget(content, 1, Qt::AlignTop);
        return line;
    }

    static std::pair<QWidget*, Flow*> flow(double spacing, double lineSpacing) {
        auto* host = new QWidget;
        auto* layout = new Flow(spacing, lineSpacing, host);
        layout->setContentsMargins(0, 0, 0, 0);
        return {host, layout};
    }

    QLabel* note(const QString& text) const {
        return styledLabel(text, LookPaint::font(12), LookPaint::tertiary(&pane));
    }

    QWidget* section(const QString& title, const std::vector<QWidget*>& lines) const {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        QFont font = LookPaint::font(11, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        layout->addWidget(styledLabel(title.toUpper(), font, LookPaint::tertiary(&pane)));
        for (QWidget* line : lines)
            if (line)
                layout->addWidget(line);
        return box;
    }

    // Hover tries the choice on, a click wears it or tells its distance.
    void wire(LookButton* control, const LookChoice& choice) const {
        control->setSelected(choice.selected);
        control->setEnabled(choice.enabled);
        control->setOpacity(choice.opacity);
        control->setToolTip(choice.help);
        PillPane* owner = &pane;
        QObject::connect(control, &LookButton::pointerEntered, owner,
                         [owner, choice] { LookRows::enter(choice, owner->model()); });
        QObject::connect(control, &LookButton::pointerLeft, owner,
                         [owner, choice] { LookRows::leave(choice, owner->model()); });
        QObject::connect(control, &QAbstractButton::clicked, owner, [owner, choice, control] {
            const bool mix = control->clickModifiers().testFlag(Qt::ControlModifier);
            LookRows::click(choice, owner->model(), owner->prefs, mix);
        });
    }

    void wireWidget(QWidget* control, const LookChoice& choice) const {
        PillPane* owner = &pane;
        new PointerWatch(
            control, [owner, choice] { LookRows::enter(choice, owner->model()); },
            [owner, choice] { LookRows::leave(choice, owner->model()); });
    }

    Chip* chip(QSizeF pictureSize, Chip::Picture picture, const QString& text, bool square,
               const LookChoice& choice) const {
        auto* control = new Chip(pictureSize, std::move(picture), text, square);
        control->setTheme(theme);
        control->setLocked(choice.locked());
        wire(control, choice);
        return control;
    }

    QCheckBox* checkbox(const QString& text, const LookChoice& choice) const {
        auto* box = new QCheckBox(text);
        box->setChecked(choice.selected);
        box->setEnabled(choice.enabled);
        box->setToolTip(choice.help);
        box->setFixedHeight(28);
        dim(box, choice.opacity);
        wireWidget(box, choice);
        PillPane* owner = &pane;
        QObject::connect(box, &QCheckBox::clicked, owner, [owner, choice] {
            LookRows::click(choice, owner->model(), owner->prefs);
        });
        return box;
    }

    QWidget* chips(const LookRow& row, double spacing, double lineSpacing,
                   const std::function<QWidget*(std::size_t, const LookChoice&)>& make,
                   QWidget* extra = nullptr) const {
        auto [host, layout] = flow(spacing, lineSpacing);
        for (std::size_t i = 0; i < row.choices.size(); ++i)
            layout->addWidget(make(i, row.choices[i]));
        if (row.note)
            layout->addWidget(note(*row.note));
        if (extra)
            layout->addWidget(extra);
        return this->row(row.label, host);
    }

    QWidget* shapeRow() const {
        const LookRow shape = LookRows::shape(context);
        const QList<QColor> colors = theme;
        const TavrinBuild build = pane.prefs.tavrinBuild();
        QWidget* built = chips(shape, 6, 8, [&](std::size_t i, const LookChoice& choice) {
            static const std::array<QSizeF, 3> sizes{QSizeF(13, 13), QSizeF(20, 11),
                                                     QSizeF(12, 12)};
            const auto glyph = [i, colors, build](QPainter& p, const QRectF& box) {
                p.setRenderHint(QPainter::Antialiasing);
                QPainterPath path;
                if (i == 0)
                    path = PillOutline{build, CornerStyle::continuous, 0}.path(box);
                else
                    path = LookPaint::capsule(box);
                p.fillPath(path, LookPaint::gradient(colors, box.topLeft(), box.topRight()));
            };
            return chip(sizes[i], glyph, choice.tryOn.title, false, choice);
        });
        return built;
    }

    QWidget* tintControl() const {
        auto* group = new QWidget;
        group->setFixedHeight(28);
        auto* layout = new QHBoxLayout(group);
        layout->setContentsMargins(6, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(styledLabel("Tint", LookPaint::font(13), LookPaint::secondary(&pane)));
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setFixedWidth(120);
        slider->setRange(0, 1000);
        slider->setValue(int(std::lround(pane.prefs.glassTint() * 1000)));
        slider->setToolTip("How much color the glass takes on");
        Preferences* prefs = &pane.prefs;
        QObject::connect(slider, &QSlider::valueChanged, slider,
                         [prefs](int value) { prefs->setGlassTint(value / 1000.0); });
        layout->addWidget(slider);
        return group;
    }

    QWidget* materialRow() const {
        const LookRow material = LookRows::material(context);
        const std::array<PillFinish, 3> finishes{PillFinish::glass, PillFinish::solid,
                                                 PillFinish::marshmallow};
        Chip* glassChip = nullptr;
        // Kept by the tint's follower beyond this build: it holds only values.
        const std::optional<QList<QColor>> colors = hasColor ? std::optional(theme) : std::nullopt;
        const Preferences* prefs = &pane.prefs;
        const PillLook worn = context.worn;
        const auto sample = [finishes, colors, prefs, worn](std::size_t i) {
            MaterialChip drawn;
            drawn.finish = finishes[i];
            drawn.theme = colors;
            drawn.tint = prefs->glassTint();
            drawn.marshmallow = TavrinFlavor::white;
            if (finishes[i] == PillFinish::solid) {
                PillLook solid = worn;
                solid.finish = PillFinish::solid;
                drawn.flat = solid.flatSolid();
            }
            return [drawn](QPainter& p, const QRectF& box) {
                drawn.paint(p, box);
            };
        };
        QWidget* built = chips(
            material, 6, 8,
            [&](std::size_t i, const LookChoice& choice) {
                Chip* made = chip({MaterialChip::width, MaterialChip::height}, sample(i),
                                  choice.tryOn.title, false, choice);
                if (i == 0)
                    glassChip = made;
                return made;
            },
            LookRows::showsTint(context) ? tintControl() : nullptr);
        QPointer<Chip> glass(glassChip);
        pane.tintChanged = [glass, sample] {
            if (glass)
                glass->setPicture(sample(0));
        };
        return built;
    }

    QWidget* flavorRow() const {
        const std::optional<LookRow> flavor = LookRows::flavor(context);
        if (!flavor)
            return nullptr;
        const std::array<TavrinFlavor, 2> flavors{TavrinFlavor::white, TavrinFlavor::toasted};
        return chips(*flavor, 6, 8, [&](std::size_t i, const LookChoice& choice) {
            MaterialChip drawn{PillFinish::marshmallow, std::nullopt, 0, flavors[i], std::nullopt};
            return chip(
                {MaterialChip::width, MaterialChip::height},
                [drawn](QPainter& p, const QRectF& box) { drawn.paint(p, box); },
                choice.tryOn.title, false, choice);
        });
    }

    QWidget* colorRow() const {
        const LookRow color = LookRows::color(context);
        using enum PillColor;
        const std::array<PillColor, 6> colors{off, mint, sky, blush, peach, galaxy};
        return chips(color, 2, 6, [&](std::size_t i, const LookChoice& choice) {
            auto* swatch = new SwatchButton(colors[i]);
            swatch->setLocked(choice.locked());
            swatch->setAccessibleDescription(choice.locked()   ? QStringLiteral("Locked")
                                             : choice.selected ? QStringLiteral("Selected")
                                                               : QString());
            wire(swatch, choice);
            return swatch;
        });
    }

    QWidget* insideRow() const {
        const LookRow inside = LookRows::inside(context);
        const QList<QColor> colors = theme;
        QWidget* primary = &pane;
        return chips(inside, 6, 8, [&](std::size_t i, const LookChoice& choice) {
            const QString symbol = insideSymbol(i);
            const bool selected = choice.selected;
            const auto drawn = [symbol, selected, colors, primary](QPainter& p, const QRectF& box) {
                const QBrush brush =
                    selected ? QBrush(LookPaint::gradient(colors, box.topLeft(), box.bottomRight()))
                             : QBrush(LookPaint::primary(primary));
                paintSymbol(p, symbol, box, 13, brush);
            };
            Chip* made = chip({18, 18}, drawn, {}, true, choice);
            made->setAccessibleName(choice.tryOn.title);
            return made;
        });
    }

    MiniFace face(FaceStyle style, bool awake, GlassesStyle glasses) const {
        return {style, faceSkin(context.worn), pane.prefs.faceColored(), awake, glasses};
    }

    static Chip::Picture facePicture(const MiniFace& drawn) {
        return [drawn](QPainter& p, const QRectF& box) {
            drawn.paint(p, box, OrbClock::animationTime());
        };
    }

    QWidget* faceRow() const {
        const LookRow faces = LookRows::face(context);
        const bool faceOn = context.worn.effects.contains(PillEffect::face);
        using enum FaceStyle;
        const std::array<FaceStyle, 5> styles{classic, happy, cat, robot, cool};
        const GlassesStyle glasses = pane.prefs.glassesStyle();
        return chips(faces, 6, 8, [&](std::size_t i, const LookChoice& choice) -> QWidget* {
            if (i >= styles.size())
                return checkbox("In color", choice);
            const MiniFace asleep = face(styles[i], false, glasses);
            Chip* made =
                chip({MiniFace::width, MiniFace::height}, facePicture(asleep), {}, true, choice);
            made->setAccessibleName(choice.tryOn.title);
            if (faceOn) {
                // The face under the pointer wakes up and talks.
                MiniFace awake = asleep;
                awake.awake = true;
                QObject::connect(made, &LookButton::pointerEntered, made, [made, awake] {
                    made->setPicture(facePicture(awake));
                    made->setAnimated(true);
                });
                QObject::connect(made, &LookButton::pointerLeft, made, [made, asleep] {
                    made->setPicture(facePicture(asleep));
                    made->setAnimated(false);
                });
            }
            return made;
        });
    }

    QWidget* glassesRow() const {
        const std::optional<LookRow> glasses = LookRows::glasses(context);
        if (!glasses)
            return nullptr;
        const std::array<GlassesStyle, 2> styles{GlassesStyle::visor, GlassesStyle::retro};
        return chips(*glasses, 6, 8, [&](std::size_t i, const LookChoice& choice) {
            Chip* made = chip({MiniFace::width, MiniFace::height},
                              facePicture(face(FaceStyle::cool, false, styles[i])),
                              choice.tryOn.title, false, choice);
            made->setAccessibleName(choice.tryOn.title + " glasses");
            return made;
        });
    }

    QWidget* thinkingRow() const {
        const LookRow thinking = LookRows::thinking(context);
        auto* grid = new QWidget;
        auto* layout = new QGridLayout(grid);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setHorizontalSpacing(8);
        layout->setVerticalSpacing(10);
        layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        PillPane* owner = &pane;
        for (std::size_t i = 0; i < thinking.choices.size(); ++i) {
            const LookChoice& choice = thinking.choices[i];
            const auto click = [owner, choice] {
                LookRows::click(choice, owner->model(), owner->prefs);
            };
            TileSpec spec{choice.tryOn.title,
                          choice.tryOn.look,
                          StageMoment{StageMoment::thinking},
                          choice.selected,
                          choice.tryOn.lock,
                          64,
                          click};
            auto* tile = new LookTile(std::move(spec), click);
            tile->setFixedWidth(int(LookTile::columnWidth));
            QObject::connect(tile, &LookButton::pointerEntered, owner,
                             [owner, choice] { LookRows::enter(choice, owner->model()); });
            QObject::connect(tile, &LookButton::pointerLeft, owner,
                             [owner, choice] { LookRows::leave(choice, owner->model()); });
            layout->addWidget(tile, int(i) / 5, int(i) % 5);
        }
        return grid;
    }

    QWidget* sizeRow() const {
        const LookRow sizes = LookRows::size(context);
        auto* host = new QWidget;
        host->setMinimumHeight(30);
        auto* layout = new QHBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        const std::array<PillSize, 3> all{PillSize::small, PillSize::medium, PillSize::large};
        for (std::size_t i = 0; i < sizes.choices.size(); ++i) {
            auto* button = new SizeChoice(all[i]);
            wire(button, sizes.choices[i]);
            layout->addWidget(button, 0, Qt::AlignVCenter);
        }
        layout->addStretch(1);
        return row(sizes.label, host);
    }

    QWidget* optionsRow() const {
        const LookRow options = LookRows::options(context);
        auto [host, layout] = flow(18, 6);
        layout->addWidget(checkbox("Status text in the pill", options.choices[0]));
        layout->addWidget(checkbox("Color the thinking dots", options.choices[1]));
        return row(options.label, host);
    }

    QWidget* resetRow() const {
        const LookChoice reset = LookRows::reset(context);
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(20, 14, 20, 14);
        layout->addStretch(1);
        auto* button = new QPushButton("Reset to the default look");
        button->setEnabled(reset.enabled);
        wireWidget(button, reset);
        PillPane* owner = &pane;
        QObject::connect(button, &QPushButton::clicked, owner,
                         [owner, reset] { LookRows::click(reset, owner->model(), owner->prefs); });
        layout->addWidget(button);
        return line;
    }

    QWidget* sections() const {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(20, 16, 20, 16);
        layout->setSpacing(22);
        layout->addWidget(
            section("The look", {shapeRow(), materialRow(), flavorRow(), colorRow()}));
        layout->addWidget(section("On the front", {insideRow(), faceRow(), glassesRow()}));
        layout->addWidget(section("While it thinks", {thinkingRow()}));
        layout->addWidget(section("Fine tuning", {sizeRow(), optionsRow()}));
        return box;
    }
};

PillPane::PillPane(Preferences& prefs, Usage& usage, QWidget* parent)
    : QScrollArea(parent), prefs(prefs), usage(usage) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    makeModel();
    auto* content = new QWidget;
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeStageArea());
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet("color: rgba(128,128,128,60);");
    column->addWidget(divider);
    rows = new QWidget;
    column->addWidget(rows);
    auto* rewardsRow = new QWidget;
    auto* rewardsLayout = new QHBoxLayout(rewardsRow);
    rewardsLayout->setContentsMargins(20, 0, 20, 0);
    rewardsPanel = new UnlockProgress(usage, theme(), rewardsRow);
    rewardsLayout->addWidget(rewardsPanel);
    column->addWidget(rewardsRow);
    // The reset row follows at index 4 and is rebuilt with the rows.
    column->addWidget(new QWidget);
    column->addStretch(1);
    setWidget(content);
    connect(&prefs, &Preferences::changed, this, [this](const QString& key) {
        if (key == "glassTint") {
            if (tintChanged)
                tintChanged();
            refreshStage();
            return;
        }
        scheduleRebuild();
    });
    connect(&usage, &Usage::changed, this, [this] { scheduleRebuild(); });
    rebuild();
}

PillPane::~PillPane() {
    // The rows call back into the state: they go first.
    delete takeWidget();
}

void PillPane::makeModel() {
    state = std::make_unique<PillPaneModel>([this] { return usage.words(); });
    state->changed = [this] {
        refreshStage();
    };
}

LookContext PillPane::context() {
    return {prefs, usage, usage.look(prefs)};
}

QList<QColor> PillPane::theme() const {
    return lookTheme(usage.look(prefs), palette().color(QPalette::Highlight));
}

QWidget* PillPane::makeStageArea() {
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(8);

    auto* stageBox = new QWidget(area);
    auto* overlay = new QGridLayout(stageBox);
    overlay->setContentsMargins(0, 0, 0, 0);
    stageView = new PillStage(usage.look(prefs), playing, behind, state->stageHeight(), stageBox);
    overlay->addWidget(stageView, 0, 0);
    auto* badgeBox = new QWidget(stageBox);
    badgeBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* badgeLayout = new QHBoxLayout(badgeBox);
    badgeLayout->setContentsMargins(8, 8, 8, 8);
    badge = new StageBadge(badgeBox);
    badgeLayout->addWidget(badge);
    overlay->addWidget(badgeBox, 0, 0, Qt::AlignTop | Qt::AlignLeft);

    auto* pickerBox = new QWidget(stageBox);
    pickerBox->setToolTip("What's behind the pill: glass looks different on every desktop");
    pickerBox->setAccessibleName("Background");
    auto* pickerLayout = new QHBoxLayout(pickerBox);
    pickerLayout->setContentsMargins(8, 8, 8, 8);
    pickerLayout->setSpacing(0);
    backdropPicker = new QButtonGroup(pickerBox);
    for (StageBackdrop::Case kind : StageBackdrop::all) {
        const StageBackdrop backdrop{kind};
        auto* segment = new QToolButton(pickerBox);
        segment->setCheckable(true);
        segment->setChecked(backdrop == behind);
        segment->setIcon(SettingsViews::symbol(backdrop.symbol(), QColor(40, 40, 40), 12));
        segment->setToolTip(backdrop.helpText());
        segment->setAccessibleName(backdrop.helpText());
        segment->setAutoRaise(false);
        backdropPicker->addButton(segment, int(kind));
        pickerLayout->addWidget(segment);
    }
    connect(backdropPicker, &QButtonGroup::idClicked, this,
            [this](int id) { setBackdrop(StageBackdrop{StageBackdrop::Case(id)}); });
    overlay->addWidget(pickerBox, 0, 0, Qt::AlignTop | Qt::AlignRight);
    layout->addWidget(stageBox);

    auto* momentBox = new QWidget(area);
    momentBox->setMaximumWidth(420);
    momentBox->setToolTip("Which part of a dictation the preview plays");
    momentBox->setAccessibleName("Show");
    auto* momentLayout = new QHBoxLayout(momentBox);
    momentLayout->setContentsMargins(0, 0, 0, 0);
    momentLayout->setSpacing(0);
    momentPicker = new QButtonGroup(momentBox);
    static const std::array<QString, 4> labels{"Dictation", "Talking", "Hands-free", "Thinking"};
    for (int i = 0; i < 4; ++i) {
        auto* segment = new QPushButton(labels[std::size_t(i)], momentBox);
        segment->setCheckable(true);
        segment->setChecked(i == int(playing.value));
        momentPicker->addButton(segment, i);
        momentLayout->addWidget(segment);
    }
    connect(momentPicker, &QButtonGroup::idClicked, this,
            [this](int id) { setMoment(StageMoment{StageMoment::Case(id)}); });
    layout->addWidget(momentBox, 0, Qt::AlignLeft);

    captionLine = new CaptionLine(area);
    layout->addWidget(captionLine);
    return area;
}

QString PillPane::badgeText() const {
    return badge->shown();
}

bool PillPane::badgeLocked() const {
    return badge->isLocked();
}

QString PillPane::caption() const {
    return captionLine->shown();
}

void PillPane::setMoment(StageMoment moment) {
    playing = moment;
    if (auto* segment = momentPicker->button(int(moment.value)))
        segment->setChecked(true);
    refreshStage();
}

void PillPane::setBackdrop(StageBackdrop backdrop) {
    behind = backdrop;
    if (auto* segment = backdropPicker->button(int(backdrop.value)))
        segment->setChecked(true);
    stageView->setBackdrop(backdrop);
}

void PillPane::refreshStage() {
    const std::optional<TryOn>& tried = state->trying();
    stageView->setLook(tried ? tried->look : usage.look(prefs));
    stageView->setMoment(tried && tried->moment ? *tried->moment : playing);
    if (std::abs(stageView->height() - state->stageHeight()) > 0.5) {
        stageView->setStageHeight(state->stageHeight());
        scheduleRefit();
    }
    if (!tried)
        badge->display("Your look", false);
    else if (tried->lock)
        badge->display("Preview: " + tried->title, true);
    else
        badge->display("Trying on " + tried->title, false);
    captionLine->setText(state->caption());
}

void PillPane::scheduleRebuild() {
    if (std::exchange(rebuildQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (rebuildQueued)
                rebuild();
        },
        Qt::QueuedConnection);
}

void PillPane::rebuild() {
    rebuildQueued = false;
    const int scrolled = verticalScrollBar()->value();
    const LookContext now = context();
    const QList<QColor> colors = theme();
    const Rows build{*this, now, colors, now.hasColor()};
    QWidget* freshRows = build.sections();
    QWidget* freshReset = build.resetRow();
    for (auto [index, fresh] : {std::pair{2, freshRows}, std::pair{4, freshReset}}) {
        QLayoutItem* old = column->itemAt(index);
        column->insertWidget(index, fresh);
        // Shown at once, so the tab never draws a frame without its rows.
        if (isVisible())
            fresh->show();
        column->removeItem(old);
        if (old->widget()) {
            old->widget()->hide();
            old->widget()->deleteLater();
        }
        delete old;
    }
    rows = freshRows;
    // Laid out now: a frame drawn before the queued layout would squeeze the new rows.
    column->activate();
    rewardsPanel->setTheme(colors);
    refreshStage();
    verticalScrollBar()->setValue(scrolled);
    scheduleRefit();
}

void PillPane::scheduleRefit() {
    if (std::exchange(refitQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refitQueued = false;
            refit();
        },
        Qt::QueuedConnection);
}

void PillPane::refit() {
    QLayout* layout = widget()->layout();
    const int width = viewport()->width();
    const double content = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                       : layout->totalSizeHint().height();
    state->measured(content, viewport()->height());
}

void PillPane::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    scheduleRefit();
}

void PillPane::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    scheduleRefit();
}

void PillPane::hideEvent(QHideEvent* event) {
    QScrollArea::hideEvent(event);
    // Everything reached so far has been seen; the next visit starts afresh.
    usage.markSeen();
    makeModel();
    setMoment(StageMoment{StageMoment::loop});
    setBackdrop(StageBackdrop{StageBackdrop::dark});
}
