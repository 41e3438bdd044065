/*
 * Builds the scrolling settings tab on which the look of the pill is chosen, with a preview stage
 * pinned above the rows. `Rows` makes the controls once, while the pane is constructed, and
 * registers refreshers. A change of the preferences or the usage queues one `refresh()`, which
 * hands these refreshers a new `Paint`. Each control shares a `Bound` with its handlers, so a
 * hover or click acts on the choice shown at that moment. Hovering goes through the
 * `PillPaneModel`, whose `changed` callback redraws the stage, badge and caption, while a click
 * goes through `choose()`. Heights are settled afterwards by a queued `refit()`.
 */
#include "Settings/PillPane.h"

#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Orb/OrbEngine.h"
#include "Pill/MarshmallowBody.h"
#include "Settings/LookControls.h"
#include "Settings/LookFocusRing.h"
#include "Settings/LookTheme.h"
#include "Settings/LookTile.h"
#include "Settings/PillStage.h"
#include "Settings/SegmentedPicker.h"
#include "Settings/SettingsViews.h"
#include "Settings/UnlockProgress.h"
#include "Ui/AccessibleControls.h"
#include "Ui/Flow.h"
#include "Ui/OffscreenLayer.h"
#include "Ui/OpacityFade.h"
#include "Ui/TextStyles.h"
#include "Ui/WrappingCheckBox.h"

#include <QAccessibleWidget>
#include <QApplication>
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
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <array>
#include <cmath>

// The badge in the stage's corner: what the stage shows. A new text fades in over the old one
// while the capsule takes the new width.
class StageBadge : public QWidget {
public:
    // The fade starts at 1, the state of a settled text, so nothing fades until `display()` has
    // replaced a text. Mouse events pass through the badge to what lies beneath it.
    explicit StageBadge(QWidget* parent)
        : QWidget(parent), fade(
                               0.15, [this] { eased(); }, 1) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The stage is refreshed far more often than its text changes. Returning early for the same
    // text and lock keeps those refreshes from starting the fade again.
    void display(const QString& value, bool lock) {
        if (value == text && lock == locked)
            return;
        // The old text, its lock and the width in use now must be saved before the new values
        // overwrite them, since painting and sizing work from both. During an unfinished fade,
        // `width()` is the width reached so far, so the capsule goes on from there.
        before = {text, locked, width()};
        text = value;
        locked = lock;
        setAccessibleName(text);
        fade.to(0, false);
        // Fades only when the badge can be seen and had a text before. The first text, or one set
        // while the tab is hidden, stands at once.
        fade.to(1, isVisible() && !before.text.isEmpty());
    }
    const QString& shown() const { return text; }
    bool isLocked() const { return locked; }
    // 0 as the text changes, 1 once the new text stands alone.
    double progress() const { return fade.value(); }
    QSize sizeHint() const override { return sized(text, locked); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double t = fade.value();
        // The capsule's width runs in step with the fade. From 80 to a wanted 120, a quarter of
        // the way in, it is 80 + 40 * 0.25 = 90.
        const double wide = before.width + (sizeHint().width() - before.width) * t;
        p.fillPath(LookPaint::capsule(QRectF(0, 0, t < 1 ? wide : width(), height())),
                   QColor::fromRgbF(0, 0, 0, 0.4f));
        if (t < 1) {
            p.setOpacity(1 - t);
            draw(p, before.text, before.locked);
        }
        p.setOpacity(t);
        draw(p, text, locked);
    }

private:
    struct Shown {
        QString text;
        bool locked = false;
        int width = 0;
    };

    static QFont badgeFont() { return LookPaint::font(10.5, QFont::DemiBold); }
    // Padding of 7 on both sides, plus 9 for the lock symbol and 4 for the gap after it. A locked
    // text 50.2 wide gives 7 + 13 + 50.2 + 7 = 77.2, rounded up to 78 so that its end is not cut.
    // `draw()` places its parts by the same numbers, so change both together.
    static QSize sized(const QString& text, bool locked) {
        const QFontMetricsF metrics(badgeFont());
        const double icon = locked ? 9 + 4 : 0;
        return {int(std::ceil(7 + icon + metrics.horizontalAdvance(text) + 7)),
                int(std::ceil(metrics.height() + 6))};
    }
    void eased() {
        // Wide enough for both texts while they cross.
        const QSize wanted = sizeHint();
        // Shrinking from 120 to 90, the widget keeps 120 while the fade moves and takes 90 when
        // this runs with the fade at rest. Meanwhile `paintEvent()` narrows the capsule inside the
        // wider widget.
        setFixedSize(fade.moving() ? wanted.expandedTo(QSize(before.width, wanted.height()))
                                   : wanted);
        update();
    }
    void draw(QPainter& p, const QString& line, bool lock) {
        const QColor ink = QColor::fromRgbF(1, 1, 1, 0.92f);
        double x = 7;
        if (lock) {
            // The symbol is centred on the height: half of its 9 points lies above the middle. The
            // empty source rectangle stands for the whole pixmap.
            p.drawPixmap(QRectF(x, height() / 2.0 - 4.5, 9, 9),
                         SettingsViews::symbol("lock.fill", ink, 9, devicePixelRatioF()), QRectF());
            x += 9 + 4;
        }
        p.setFont(badgeFont());
        p.setPen(ink);
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter, line);
    }

    QString text;
    bool locked = false;
    Shown before;
    // Declared last on purpose of order: the members that `eased()` reads are constructed before
    // the fade that calls it, and destroyed after it.
    Ease fade;
};

// The caption under the stage: one line, cut off at the end when too long.
class CaptionLine : public QWidget {
public:
    explicit CaptionLine(QWidget* parent) : QWidget(parent) {
        // The height is fixed from the font, with 2 points to spare, so a new caption changes no
        // height in the stage area and calls for no new layout.
        setFixedHeight(int(std::ceil(QFontMetricsF(captionFont()).height())) + 2);
        fade.setDuration(150);
        fade.setEasingCurve(QEasingCurve::OutCubic);
        fade.setStartValue(0.0);
        fade.setEndValue(1.0);
        connect(&fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    void setText(const QString& value) {
        if (value == text)
            return;
        // The old text fades into the new one.
        before = std::exchange(text, value);
        // The accessible name gets the whole text, though the painted line may be cut off.
        // Stopping the fade first lets a quick second change start again from 0, and leaves a
        // hidden caption on its new text with no fade pending.
        setAccessibleName(text);
        fade.stop();
        if (isVisible())
            fade.start();
        update();
    }
    const QString& shown() const { return text; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(captionFont());
        p.setPen(LookPaint::secondary(this));
        const bool fading = fade.state() == QAbstractAnimation::Running;
        // A stopped animation keeps the value it had reached, so that value is read only while the
        // fade runs. At rest the new text is drawn at full opacity.
        const double progress = fading ? fade.currentValue().toDouble() : 1;
        if (fading) {
            p.setOpacity(1 - progress);
            draw(p, before);
        }
        p.setOpacity(progress);
        draw(p, text);
    }

private:
    static QFont captionFont() { return LookPaint::font(12); }
    void draw(QPainter& p, const QString& line) {
        // The text is cut to the present width on each paint, so a wider window shows more of it
        // without a new `setText()`.
        const QString cut = QFontMetrics(captionFont()).elidedText(line, Qt::ElideRight, width());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, cut);
    }

    QString text;
    QString before;
    QVariantAnimation fade;
};

namespace {

// Runs `entered` and `left` when the pointer crosses a widget that is no look button. As with
// the look buttons, the pointer arrives only once it moves onto the widget.
class PointerWatch : public QObject {
public:
    // The watch is a child of the widget it watches and is deleted with it. Mouse tracking is
    // needed because a widget otherwise gets moves only while a button is held, and the pointer's
    // arrival is told by a move.
    PointerWatch(QWidget* watched, std::function<void()> entered, std::function<void()> left)
        : QObject(watched), entered(std::move(entered)), left(std::move(left)) {
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }

    // As a look button's: the widget was scrolled under the resting pointer, or away from it.
    void scrolledUnderPointer(bool under) {
        // `inside` is set even when `over` already agrees. Without it, a move that comes after the
        // widget was scrolled away could still count as an arrival.
        inside = under;
        if (under == over)
            return;
        over = under;
        under ? entered() : left();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Enter:
            inside = true;
            break;
        case QEvent::MouseMove:
            // `entered` runs on the first move after the pointer came in, and `over` keeps further
            // moves quiet. Enter, move, move, leave calls `entered` once and `left` once; enter
            // and leave without a move calls neither.
            if (inside && !over) {
                over = true;
                entered();
            }
            break;
        case QEvent::Leave:
            inside = false;
            if (std::exchange(over, false))
                left();
            break;
        default:
            break;
        }
        // The event is only watched. Returning false lets the widget handle it as usual.
        return false;
    }

private:
    std::function<void()> entered;
    std::function<void()> left;
    bool inside = false;
    bool over = false;
};

// A control of a row whose choices are one of several.
template <class Control> Control* oneOfSeveral(Control* control) {
    AccessibleControls::oneOfSeveral(control);
    return control;
}

QLabel* styledLabel(const QString& text, QFont font, QColor color, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    // The colour is set in the label's own palette, so no other widget takes it on.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

void dim(QWidget* widget, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    // At full opacity the effect is taken off instead of being set to 1, so the widget is painted
    // directly again. Qt deletes an effect that is taken off or replaced. Below 1 an effect
    // already there is reused, so repeated refreshes make no new one.
    if (opacity >= 1) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

// Shows or hides a part that comes and goes with the look; once the tab is built, it fades.
void reveal(QWidget* part, bool shown, bool fades) {
    // The wanted state is kept in a property because `isVisible()` can't tell it: it is false
    // while the whole tab is hidden, and still true while a part fades out. On the first call the
    // property is not yet valid, and the part is shown or hidden at once.
    const QVariant wanted = part->property("revealed");
    part->setProperty("revealed", shown);
    if (!fades || !wanted.isValid()) {
        part->setVisible(shown);
        return;
    }
    if (wanted.toBool() == shown)
        return;
    if (shown) {
        part->show();
        OpacityFade::run(part, 0, 1, 0.2);
        return;
    }
    // The fade lasts 0.2 seconds, in which the part may be deleted or wanted again. The guarded
    // pointer covers the first case. Reading the property at the end covers the second, so a part
    // shown again in the meantime is not hidden by the old fade.
    QPointer<QWidget> going(part);
    OpacityFade::run(part, 1, 0, 0.2, [going] {
        if (going && !going->property("revealed").toBool())
            going->hide();
    });
}

// A system symbol filled with `brush`, centred in `box`.
void paintSymbol(QPainter& painter, const QString& name, const QRectF& box, double points,
                 const QBrush& brush) {
    // The symbol is rendered at the density of the device painted on, and at 2 when the painter
    // has none.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 2;
    QImage ink = SettingsViews::symbol(name, Qt::black, int(points), ratio).toImage();
    {
        QPainter fill(&ink);
        // Source-in keeps the symbol's own transparency and replaces its black with the brush. The
        // block around this painter ends it before the image is drawn below.
        fill.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QBrush scaled = brush;
        QTransform toImage;
        // The brush is given in the coordinates of `box`, while the image starts at its own
        // corner. For a box from 0 to 18 and a symbol of 13, the image begins at 9 - 6.5 = 2.5, so
        // the brush is moved by -2.5. A gradient then runs across the box, not anew across the
        // symbol.
        toImage.translate(-(box.center().x() - points / 2), -(box.center().y() - points / 2));
        scaled.setTransform(toImage);
        fill.fillRect(QRectF(0, 0, points, points), scaled);
    }
    drawPixels(painter,
               QRectF(box.center().x() - points / 2, box.center().y() - points / 2, points, points),
               ink);
}

const QString& insideSymbol(std::size_t index) {
    static const std::array<QString, 7> symbols{
        "circle.slash", "face.smiling",           "chart.bar.fill",      "sun.max.fill",
        "sparkle",      "circle.lefthalf.filled", "square.grid.3x3.fill"};
    // The symbols go by place, so their order has to follow the choices of `LookRows::inside`. An
    // index past the end takes the last one: 9 becomes 6.
    return symbols[std::min(index, symbols.size() - 1)];
}

// The skin a small face is drawn on: the worn colour as the worn material shows it.
PillColor faceSkin(const PillLook& worn) {
    // Two pairs are translated: glass without a colour gives the glass skin, and solid with the
    // glass colour gives `off`. Other pairs keep the worn colour, so mint on glass stays mint.
    const PillFinish material = worn.material();
    if (material == PillFinish::glass && (worn.color == PillColor::off))
        return PillColor::glass;
    if (material == PillFinish::solid && worn.color == PillColor::glass)
        return PillColor::off;
    return worn.color;
}

Chip::Picture facePicture(const MiniFace& drawn) {
    return [drawn](QPainter& p, const QRectF& box) {
        // The face is copied into the picture, but the time is read at each paint. That is what
        // makes an animated chip move without being given a new picture.
        drawn.paint(p, box, OrbClock::animationTime());
    };
}

// The thinking tiles: 92 points wide while five fit on a line, narrower
// down to a floor in a narrow window, and wrapped onto a second line below that.
class TileRow : public QWidget {
public:
    static constexpr double gap = 8;
    static constexpr double lineGap = 10;
    static constexpr double narrowest = 72;

    TileRow() { new Flow(gap, lineGap, this); }
    void add(LookTile* tile) {
        tiles.push_back(tile);
        layout()->addWidget(tile);
        tile->setFixedWidth(int(LookTile::columnWidth));
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // At least one tile is counted, so an empty row divides by 1 and not by 0.
        const double count = double(std::max<std::size_t>(tiles.size(), 1));
        // The width is shared after the gaps are taken off. Five tiles in 400 get (400 - 32) / 5 =
        // 73.6, so 73. In 380 they would get 69, which the floor raises to 72. Five of those need
        // 392 with their gaps, so the last one wraps.
        const double fitting = std::floor((width() - gap * (count - 1)) / count);
        const int wide = int(std::clamp(fitting, narrowest, LookTile::columnWidth));
        for (LookTile* tile : tiles)
            if (tile->width() != wide)
                tile->setFixedWidth(wide);
    }

private:
    std::vector<LookTile*> tiles;
};

} // namespace

// A control bound to the choice it shows now. Its handlers read the choice of the moment, so a
// change of the settings repaints the control where it is instead of replacing it.
struct PillPane::Bound {
    // `follow()` stores the new choice here before it calls `show`. The pointer and click handlers
    // hold the same `Bound`, so they need no new connection when the settings change.
    LookChoice choice;
    std::function<void(const LookChoice&, const Paint&)> show;
};

// What a refresh draws the controls with.
struct PillPane::Paint {
    LookContext context;
    QList<QColor> theme;
    // The theme as strokes and symbols on a selected chip draw it: legible on the chip.
    QList<QColor> ink;
};

// Builds the rows of the tab once; each row registers how it follows later changes.
struct PillPane::Rows {
    // A `Rows` lives only while the pane's constructor runs, and `first` refers to a local there.
    // Callbacks that stay behind must therefore capture the pane's address or copies of values,
    // not this object or `first`.
    PillPane& pane;
    // Only the fixed lists of choices are read from it; their state comes with each refresh.
    const LookContext& first;

    using Bounds = std::vector<std::shared_ptr<Bound>>;

    // Makes one `Bound` for each choice, in the order of the row. `show` stays empty until the
    // control is made, and `follow()` skips those still empty.
    static Bounds bind(const LookRow& row) {
        Bounds bounds;
        for (const LookChoice& choice : row.choices)
            bounds.push_back(std::make_shared<Bound>(Bound{choice, {}}));
        return bounds;
    }

    // The row's choices come from `rowOf` and are shown by their bounds; `more` follows the
    // rest of the row (notes, parts that come and go).
    void follow(std::function<LookRow(const LookContext&)> rowOf, Bounds bounds,
                std::function<void(const LookRow&, const Paint&)> more = {}) const {
        // The refresher owns copies of the shared bounds, so they outlive the function that built
        // the row. Nothing is drawn here: controls get their first state when the constructor
        // calls `refresh()`.
        pane.refreshers.push_back([rowOf = std::move(rowOf), bounds = std::move(bounds),
                                   more = std::move(more)](const Paint& paint) {
            const LookRow row = rowOf(paint.context);
            // Controls and choices are matched by place, so `rowOf` must give its choices in the
            // order in which the controls were built. If the lengths differ, the surplus on either
            // side is left alone.
            for (std::size_t i = 0; i < bounds.size() && i < row.choices.size(); ++i) {
                bounds[i]->choice = row.choices[i];
                if (bounds[i]->show)
                    bounds[i]->show(row.choices[i], paint);
            }
            if (more)
                more(row, paint);
        });
    }

    QWidget* label(const QString& text) const {
        auto* box =
            styledLabel(text, LookPaint::font(13, QFont::Medium), LookPaint::secondary(&pane));
        // The column grows with a larger desktop font, as the words in it do.
        const double scale = TextStyles::scale();
        // At a font scale of 1.25 the label becomes 85 by 38, from 68 * 1.25 and 37.5 rounded up.
        // The fixed width is the same for each row, which lines up their contents.
        box->setFixedSize(int(std::lround(68 * scale)), int(std::lround(30 * scale)));
        box->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return box;
    }

    QWidget* row(const QString& title, QWidget* content) const {
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        // Both parts are held to the top, so the label stays beside the first line when the
        // content wraps onto more lines.
        layout->addWidget(label(title), 0, Qt::AlignTop);
        layout->addWidget(content, 1, Qt::AlignTop);
        return line;
    }

    // Gives back both the widget, which goes into the row, and its layout, to which the controls
    // are added.
    static std::pair<QWidget*, Flow*> flow(double spacing, double lineSpacing) {
        auto* host = new QWidget;
        auto* layout = new Flow(spacing, lineSpacing, host);
        layout->setContentsMargins(0, 0, 0, 0);
        return {host, layout};
    }

    QLabel* note(const QString& text) const {
        QLabel* made = styledLabel(text, LookPaint::font(12), LookPaint::tertiary(&pane));
        made->setWordWrap(true);
        return made;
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
            layout->addWidget(line);
        return box;
    }

    // Hover tries the choice on, a click wears it or tells its distance.
    void wire(LookButton* control, const std::shared_ptr<Bound>& bound) const {
        // The handlers ask the pane for its model each time they run. They must not keep a pointer
        // to it, because `hideEvent()` replaces the model while the controls live on.
        PillPane* owner = &pane;
        addPointable(control);
        QObject::connect(control, &LookButton::pointerEntered, owner,
                         [owner, bound] { LookRows::enter(bound->choice, owner->model()); });
        QObject::connect(control, &LookButton::pointerLeft, owner,
                         [owner, bound] { LookRows::leave(bound->choice, owner->model()); });
        QObject::connect(control, &QAbstractButton::clicked, owner, [owner, bound, control] {
            // Whether Ctrl was held is taken from the click itself and passed on to `choose()` as
            // `mix`.
            const bool mix = control->clickModifiers().testFlag(Qt::ControlModifier);
            owner->choose(bound->choice, mix);
        });
    }

    // The part of a refresh that chips, swatches and size buttons share. The description is
    // cleared when a choice is not locked, so a choice once earned stops being read out as locked.
    static void showButton(LookButton* control, const LookChoice& choice) {
        control->setSelected(choice.selected);
        control->setEnabled(choice.enabled);
        control->setOpacity(choice.opacity);
        control->setToolTip(choice.help);
        // A choice not earned yet says so, as every locked one does; the others are described by
        // their help.
        AccessibleControls::setDescription(control,
                                           choice.locked() ? QStringLiteral("Locked") : QString());
    }

    void wireWidget(QWidget* control, const std::shared_ptr<Bound>& bound) const {
        PillPane* owner = &pane;
        // Does for a plain widget what `wire()` does for a look button, except for the click,
        // which the caller connects: a checkbox uses `toggled`, the reset button `clicked`. The
        // watch is a child of the control, so the plain pointer kept in `pointables` is good as
        // long as the control is.
        auto* watch = new PointerWatch(
            control, [owner, bound] { LookRows::enter(bound->choice, owner->model()); },
            [owner, bound] { LookRows::leave(bound->choice, owner->model()); });
        const auto tell = [watch](bool under) {
            watch->scrolledUnderPointer(under);
        };
        pane.pointables.emplace_back(control, tell);
    }

    void addPointable(LookButton* control) const {
        const auto tell = [control](bool under) {
            control->scrolledUnderPointer(under);
        };
        pane.pointables.emplace_back(control, tell);
    }

    // A chip whose picture is drawn anew for every choice it shows.
    Chip* chip(QSizeF pictureSize, const QString& text, bool square,
               const std::shared_ptr<Bound>& bound,
               std::function<Chip::Picture(const LookChoice&, const Paint&)> picture) const {
        // The chip starts without a picture and gets one at the first refresh. With an empty
        // `picture` function it gets none here, which lets `faceRow()` set its own.
        auto* control = new Chip(pictureSize, {}, text, square);
        wire(control, bound);
        bound->show = [control, picture = std::move(picture)](const LookChoice& choice,
                                                              const Paint& paint) {
            showButton(control, choice);
            control->setTheme(paint.theme);
            control->setLocked(choice.locked());
            if (picture)
                control->setPicture(picture(choice, paint));
        };
        return control;
    }

    QCheckBox* checkbox(const QString& text, const std::shared_ptr<Bound>& bound) const {
        auto* box = new WrappingCheckBox(text);
        box->setMinimumHeight(28);
        wireWidget(box, bound);
        PillPane* owner = &pane;
        // Toggled, not clicked: a screen reader's toggle is no click, and is kept as one.
        QObject::connect(box, &QCheckBox::toggled, owner,
                         [owner, bound] { owner->choose(bound->choice); });
        bound->show = [box](const LookChoice& choice, const Paint&) {
            SettingsViews::showChecked(box, choice.selected);
            box->setEnabled(choice.enabled);
            box->setToolTip(choice.help);
            dim(box, choice.opacity);
        };
        return box;
    }

    // Each chip pairs a picture size with the choice at the same place, so `sizes` has to follow
    // the order of `LookRows::shape`.
    QWidget* shapeRow() const {
        const LookRow shape = LookRows::shape(first);
        const Bounds bounds = bind(shape);
        auto [host, layout] = flow(6, 8);
        const MarshmallowBuild build = pane.prefs.tavrinBuild();
        static const std::array<QSizeF, 3> sizes{QSizeF(13, 13), QSizeF(20, 11), QSizeF(12, 12)};
        for (std::size_t i = 0; i < bounds.size(); ++i)
            layout->addWidget(oneOfSeveral(chip(
                sizes[i], shape.choices[i].tryOn.title, false, bounds[i],
                [i, build](const LookChoice&, const Paint& paint) {
                    // The chip keeps the picture and paints it later, when the `Paint` of this
                    // refresh is gone. The colours are therefore copied, not captured by
                    // reference.
                    const QList<QColor> ink = paint.ink;
                    return [i, build, ink](QPainter& p, const QRectF& box) {
                        p.setRenderHint(QPainter::Antialiasing);
                        // The first choice is drawn with the outline built from the preferences.
                        // The others share one call, in which the box decides the form: 20 by 11
                        // gives a pill, and 12 by 12 a circle.
                        const QPainterPath path =
                            i == 0 ? PillOutline{build, CornerStyle::continuous, 0}.path(box)
                                   : LookPaint::capsule(box);
                        p.fillPath(path, LookPaint::gradient(ink, box.topLeft(), box.topRight()));
                    };
                })));
        QLabel* note = this->note("Status text keeps it a pill");
        layout->addWidget(note);
        // The note tells why the whole row is out of use, and is dimmed with it.
        follow(LookRows::shape, bounds, [note](const LookRow& row, const Paint&) {
            note->setVisible(row.note.has_value());
            dim(note, row.note ? 0.45 : 1);
        });
        return row(shape.label, host);
    }

    QWidget* tintControl() const {
        auto* group = new QWidget;
        group->setFixedHeight(28);
        auto* layout = new QHBoxLayout(group);
        layout->setContentsMargins(6, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(styledLabel("Tint", LookPaint::font(13), LookPaint::secondary(&pane)));
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setAccessibleName("Tint");
        slider->setFixedWidth(120);
        slider->setRange(0, 1000);
        slider->setToolTip("How much color the glass takes on");
        Preferences* prefs = &pane.prefs;
        // The slider counts in whole steps, so a tint from 0 to 1 is held in thousandths: 350
        // stands for 0.35.
        QObject::connect(slider, &QSlider::valueChanged, slider,
                         [prefs](int value) { prefs->setGlassTint(value / 1000.0); });
        layout->addWidget(slider);
        PillPane* owner = &pane;
        pane.refreshers.push_back([group, slider, owner](const Paint& paint) {
            // Without the blocker, showing the stored tint would write it back rounded: 0.3333
            // becomes step 333, and the preferences would be set to 0.333 by a mere refresh.
            const QSignalBlocker quiet(slider);
            slider->setValue(int(std::lround(paint.context.prefs.glassTint() * 1000)));
            // `built` is still false during the first refresh, so the control is simply there or
            // not when the tab opens, and fades only on later changes.
            reveal(group, LookRows::showsTint(paint.context), owner->built);
        });
        return group;
    }

    QWidget* materialRow() const {
        const LookRow material = LookRows::material(first);
        const Bounds bounds = bind(material);
        const std::array<PillFinish, 3> finishes{PillFinish::glass, PillFinish::solid,
                                                 PillFinish::marshmallow};
        auto [host, layout] = flow(6, 8);
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            // Finish and title are joined by place, so `finishes` must keep the order of
            // `LookRows::material`.
            const PillFinish finish = finishes[i];
            layout->addWidget(oneOfSeveral(chip({MaterialChip::width, MaterialChip::height},
                                                material.choices[i].tryOn.title, false, bounds[i],
                                                [finish](const LookChoice&, const Paint& paint) {
                                                    MaterialChip drawn;
                                                    drawn.finish = finish;
                                                    if (paint.context.hasColor())
                                                        drawn.theme = paint.theme;
                                                    drawn.tint = paint.context.prefs.glassTint();
                                                    drawn.marshmallow = MarshmallowFlavor::white;
                                                    if (finish == PillFinish::solid) {
                                                        // The solid chip shows what the worn look would be
                                                        // if it were solid. A copy of the look gets that
                                                        // finish before it is asked for its flat fill, so
                                                        // the chip has the right colour even while glass is
                                                        // worn.
                                                        PillLook solid = paint.context.worn;
                                                        solid.finish = PillFinish::solid;
                                                        drawn.flat = solid.flatSolid();
                                                    }
                                                    return [drawn](QPainter& p, const QRectF& box) {
                                                        drawn.paint(p, box);
                                                    };
                                                })));
        }
        QLabel* note = this->note("Marshmallow is only for the Tavrin shape");
        layout->addWidget(note);
        layout->addWidget(tintControl());
        follow(LookRows::material, bounds, [note](const LookRow& row, const Paint&) {
            note->setVisible(row.note.has_value());
        });
        return row(material.label, host);
    }

    // A row that exists only for some looks: built once with its fixed choices, shown while
    // the look in force offers it.
    QWidget* optionalRow(std::function<std::optional<LookRow>(const LookContext&)> rowOf,
                         std::function<LookRow(const LookContext&)> choicesOf, double spacing,
                         double lineSpacing,
                         const std::function<QWidget*(std::size_t, const std::shared_ptr<Bound>&,
                                                      const LookChoice&)>& make) const {
        // `choicesOf` gives the choices whether or not the row is on offer, while `rowOf` has a
        // value only when it is. The controls can so be built at the start and revealed later.
        // `make` is used only before this returns, so callers may capture their locals by
        // reference.
        const LookRow offered = choicesOf(first);
        const Bounds bounds = bind(offered);
        auto [host, layout] = flow(spacing, lineSpacing);
        for (std::size_t i = 0; i < bounds.size(); ++i)
            layout->addWidget(make(i, bounds[i], offered.choices[i]));
        QWidget* line = row(offered.label, host);
        PillPane* owner = &pane;
        follow(std::move(choicesOf), bounds,
               [line, owner, rowOf = std::move(rowOf)](const LookRow&, const Paint& paint) {
                   reveal(line, rowOf(paint.context).has_value(), owner->built);
               });
        return line;
    }

    QWidget* flavorRow() const {
        const std::array<MarshmallowFlavor, 2> flavors{MarshmallowFlavor::white,
                                                       MarshmallowFlavor::toasted};
        return optionalRow(
            LookRows::flavor, LookRows::flavorChoices, 6, 8,
            [&](std::size_t i, const std::shared_ptr<Bound>& bound, const LookChoice& choice) {
                const MaterialChip drawn{PillFinish::marshmallow, std::nullopt, 0, flavors[i],
                                         std::nullopt};
                // A flavour looks the same whatever else is worn, so one picture is made here and
                // handed out again at each refresh.
                const Chip::Picture picture = [drawn](QPainter& p, const QRectF& box) {
                    drawn.paint(p, box);
                };
                return oneOfSeveral(
                    chip({MaterialChip::width, MaterialChip::height}, choice.tryOn.title, false,
                         bound, [picture](const LookChoice&, const Paint&) { return picture; }));
            });
    }

    QWidget* colorRow() const {
        const LookRow color = LookRows::color(first);
        const Bounds bounds = bind(color);
        using enum PillColor;
        // Matched by place with the choices of `LookRows::color`. A choice added there needs its
        // colour here, or the loop reads past the end of this list.
        const std::array<PillColor, 6> colors{off, mint, sky, blush, peach, galaxy};
        auto [host, layout] = flow(2, 6);
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            auto* swatch = oneOfSeveral(new SwatchButton(colors[i]));
            wire(swatch, bounds[i]);
            bounds[i]->show = [swatch](const LookChoice& choice, const Paint&) {
                showButton(swatch, choice);
                swatch->setLocked(choice.locked());
            };
            layout->addWidget(swatch);
        }
        follow(LookRows::color, bounds);
        return row(color.label, host);
    }

    QWidget* insideRow() const {
        const LookRow inside = LookRows::inside(first);
        const Bounds bounds = bind(inside);
        auto [host, layout] = flow(6, 8);
        QWidget* style = &pane;
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            const QString symbol = insideSymbol(i);
            Chip* made = chip(
                {18, 18}, {}, true, bounds[i],
                [symbol, style](const LookChoice& choice, const Paint& paint) {
                    const QList<QColor> ink = paint.ink;
                    // A selected chip takes the theme's ink, which was made legible on the chip.
                    // An unselected one asks the pane for the primary text colour at each paint.
                    const bool selected = choice.selected;
                    return [symbol, selected, ink, style](QPainter& p, const QRectF& box) {
                        const QBrush brush =
                            selected
                                ? QBrush(LookPaint::gradient(ink, box.topLeft(), box.bottomRight()))
                                : QBrush(LookPaint::primary(style));
                        paintSymbol(p, symbol, box, 13, brush);
                    };
                });
            // The chip carries a symbol and no words, so the title is given to it as its
            // accessible name.
            made->setAccessibleName(inside.choices[i].tryOn.title);
            layout->addWidget(made);
        }
        follow(LookRows::inside, bounds);
        return row(inside.label, host);
    }

    static MiniFace face(const Paint& paint, FaceStyle style, bool awake, GlassesStyle glasses) {
        return {style, faceSkin(paint.context.worn), paint.context.prefs.faceColored(), awake,
                glasses};
    }

    QWidget* faceRow() const {
        const LookRow faces = LookRows::face(first);
        const Bounds bounds = bind(faces);
        using enum FaceStyle;
        const std::array<FaceStyle, 5> styles{classic, happy, cat, robot, cool};
        auto [host, layout] = flow(6, 8);
        // The loop ends with the five faces although the row has a further choice: the one after
        // them, `bounds[5]`, belongs to the checkbox added below.
        for (std::size_t i = 0; i < styles.size(); ++i) {
            const FaceStyle style = styles[i];
            Chip* made =
                oneOfSeveral(chip({MiniFace::width, MiniFace::height}, {}, true, bounds[i], {}));
            made->setAccessibleName(faces.choices[i].tryOn.title);
            // The face under the pointer wakes up and talks while the face is worn.
            auto asleep = std::make_shared<MiniFace>();
            // The refresh stores the sleeping face, and this draws it from there, awake only while
            // the pointer is on an enabled chip. The face is shared so that a hover between two
            // refreshes starts from the latest colours. Animation runs only while the face is
            // awake.
            const auto draw = [made, asleep] {
                MiniFace drawn = *asleep;
                drawn.awake = made->hovering() && made->isEnabled();
                made->setPicture(facePicture(drawn));
                made->setAnimated(drawn.awake);
            };
            // The chip's own `show` is saved and wrapped, not replaced. It has to run first,
            // because it sets whether the chip is enabled, and `draw()` reads that to decide if
            // the face may wake.
            const auto shown = bounds[i]->show;
            bounds[i]->show = [shown, asleep, style, draw](const LookChoice& choice,
                                                           const Paint& paint) {
                shown(choice, paint);
                *asleep = face(paint, style, false, paint.context.prefs.glassesStyle());
                draw();
            };
            QObject::connect(made, &LookButton::pointerEntered, made, draw);
            QObject::connect(made, &LookButton::pointerLeft, made, draw);
            layout->addWidget(made);
        }
        layout->addWidget(checkbox("In color", bounds[styles.size()]));
        follow(LookRows::face, bounds);
        return row(faces.label, host);
    }

    QWidget* glassesRow() const {
        const std::array<GlassesStyle, 2> styles{GlassesStyle::visor, GlassesStyle::retro};
        return optionalRow(
            LookRows::glasses, LookRows::glassesChoices, 6, 8,
            [&](std::size_t i, const std::shared_ptr<Bound>& bound, const LookChoice& choice) {
                const GlassesStyle glasses = styles[i];
                Chip* made = oneOfSeveral(
                    chip({MiniFace::width, MiniFace::height}, choice.tryOn.title, false, bound,
                         [glasses](const LookChoice&, const Paint& paint) {
                             // Each chip draws the same sleeping face with its own glasses, not
                             // those worn at the moment, so both can be compared.
                             return facePicture(face(paint, FaceStyle::cool, false, glasses));
                         }));
                made->setAccessibleName(choice.tryOn.title + " glasses");
                return made;
            });
    }

    QWidget* thinkingRow() const {
        const LookRow thinking = LookRows::thinking(first);
        const Bounds bounds = bind(thinking);
        auto* grid = new TileRow;
        PillPane* owner = &pane;
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            const std::shared_ptr<Bound> bound = bounds[i];
            // The tile's spec, kept by the bound choice, holds it only weakly.
            const auto click = [owner, held = std::weak_ptr<Bound>(bound)] {
                // `bound` holds `show`, which holds the spec maker and with it this click. A
                // shared pointer here would close that ring and neither would be freed. Once the
                // bound is gone, a click does nothing.
                if (const auto bound = held.lock())
                    owner->choose(bound->choice);
            };
            const auto spec = [click](const LookChoice& choice) {
                return TileSpec{choice.tryOn.title,
                                choice.tryOn.look,
                                StageMoment{StageMoment::thinking},
                                choice.selected,
                                choice.tryOn.lock,
                                64,
                                click};
            };
            auto* tile = oneOfSeveral(new LookTile(spec(thinking.choices[i]), click));
            addPointable(tile);
            QObject::connect(tile, &LookButton::pointerEntered, owner,
                             [owner, bound] { LookRows::enter(bound->choice, owner->model()); });
            QObject::connect(tile, &LookButton::pointerLeft, owner,
                             [owner, bound] { LookRows::leave(bound->choice, owner->model()); });
            // A refresh replaces the tile's whole spec, and with it the title, look, selection and
            // lock, so `showButton()` is not used for tiles.
            bound->show = [tile, spec](const LookChoice& choice, const Paint&) {
                tile->setSpec(spec(choice));
            };
            grid->add(tile);
        }
        follow(LookRows::thinking, bounds);
        return grid;
    }

    QWidget* sizeRow() const {
        const LookRow sizes = LookRows::size(first);
        const Bounds bounds = bind(sizes);
        auto* host = new QWidget;
        host->setMinimumHeight(30);
        auto* layout = new QHBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        const std::array<PillSize, 3> all{PillSize::small, PillSize::medium, PillSize::large};
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            auto* button = oneOfSeveral(new SizeChoice(all[i]));
            wire(button, bounds[i]);
            bounds[i]->show = [button](const LookChoice& choice, const Paint&) {
                showButton(button, choice);
            };
            layout->addWidget(button, 0, Qt::AlignVCenter);
        }
        layout->addStretch(1);
        follow(LookRows::size, bounds);
        return row(sizes.label, host);
    }

    QWidget* optionsRow() const {
        const LookRow options = LookRows::options(first);
        const Bounds bounds = bind(options);
        auto [host, layout] = flow(18, 6);
        // The two boxes take their choices by fixed place, so `LookRows::options` has to give the
        // status text first and the dots second.
        layout->addWidget(checkbox("Status text in the pill", bounds[0]));
        layout->addWidget(checkbox("Color the thinking dots", bounds[1]));
        follow(LookRows::options, bounds);
        return row(options.label, host);
    }

    QWidget* resetRow() const {
        const auto bound = std::make_shared<Bound>(Bound{LookRows::reset(first), {}});
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(20, 14, 20, 14);
        layout->addStretch(1);
        auto* button = new QPushButton("Reset to the default look");
        wireWidget(button, bound);
        PillPane* owner = &pane;
        QObject::connect(button, &QPushButton::clicked, owner,
                         [owner, bound] { owner->choose(bound->choice); });
        layout->addWidget(button);
        // The reset is a single choice, not a row, so it registers its own refresher instead of
        // using `follow()`. The choice is stored before the button is enabled from it, so the
        // click and the button's state agree.
        pane.refreshers.push_back([bound, button](const Paint& paint) {
            bound->choice = LookRows::reset(paint.context);
            button->setEnabled(bound->choice.enabled);
        });
        return line;
    }

    QWidget* sections() const {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(20, 16, 20, 16);
        layout->setSpacing(22);
        // The lists in braces are evaluated from left to right, so refreshers and pointables are
        // registered in the order in which the rows are read.
        layout->addWidget(
            section("The look", {shapeRow(), materialRow(), flavorRow(), colorRow()}));
        layout->addWidget(section("On the front", {insideRow(), faceRow(), glassesRow()}));
        layout->addWidget(section("While it thinks", {thinkingRow()}));
        layout->addWidget(section("Fine tuning", {sizeRow(), optionsRow()}));
        return box;
    }
};

namespace {

// The link between the constructor, which gives this name to the pinned stage, and `parts()`,
// which finds it by the name. A stage without it would be listed among the rest.
const QString stageAreaName = QStringLiteral("stageArea");

// The tab as assistive technology reads it. Qt's own scroll area lists only its page and its
// scroll bars, so the stage pinned above the rows, with its moment and background pickers, was
// missing from the tree. Here the stage comes first, as it reads from the top.
class AccessiblePillPane : public QAccessibleWidget {
public:
    explicit AccessiblePillPane(QWidget* pane) : QAccessibleWidget(pane, QAccessible::Client) {}

    int childCount() const override { return int(parts().size()); }
    QAccessibleInterface* child(int index) const override {
        // The list is gathered anew for each question instead of being stored, so it can't hold a
        // widget that has since been deleted. An index outside it gives no child.
        const auto shown = parts();
        return index >= 0 && index < shown.size()
                   ? QAccessible::queryAccessibleInterface(shown[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(parts().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

private:
    QList<QWidget*> parts() const {
        QList<QWidget*> stage;
        QList<QWidget*> rest;
        // Helpers that are no widgets and separate windows are left out. Children in the order
        // viewport, scroll bar, stage are read as stage, viewport, scroll bar; apart from the
        // stage, Qt's order is kept.
        for (QObject* part : widget()->children())
            if (auto* shown = qobject_cast<QWidget*>(part); shown && !shown->isWindow())
                (shown->objectName() == stageAreaName ? stage : rest).append(shown);
        return stage + rest;
    }
};

// Returning null tells Qt that this factory has nothing for the object, so that others are asked.
// Both the class name and the cast must fit.
QAccessibleInterface* accessiblePane(const QString& className, QObject* object) {
    auto* pane = qobject_cast<PillPane*>(object);
    return className == QLatin1String("PillPane") && pane ? new AccessiblePillPane(pane) : nullptr;
}

} // namespace

PillPane::PillPane(Preferences& prefs, Usage& usage, QWidget* parent)
    : QScrollArea(parent), prefs(prefs), usage(usage) {
    // A static local is initialised once, so the factory is installed a single time, however many
    // panes are made.
    static const bool readable = (QAccessible::installFactory(accessiblePane), true);
    Q_UNUSED(readable);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always there, the width left for the rows doesn't depend on their height.
    // Otherwise a bar coming or going would change the wrapping that `refit()` has just measured.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The model has to exist before `makeStageArea()`, which asks it for the stage's height.
    makeModel();
    // The stage stays in sight above the rows, which scroll beneath it: pointing at a row low
    // in the tab tries its look where it can be seen.
    pinned = new QWidget(this);
    pinned->setObjectName(stageAreaName);
    auto* top = new QVBoxLayout(pinned);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(makeStageArea());
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet("color: rgba(128,128,128,60);");
    top->addWidget(divider);
    pinned->installEventFilter(this);
    auto* content = new QWidget;
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // `rows` keeps a reference to this context, so it is a named local that lasts until the rows
    // are built.
    const LookContext now = context();
    const Rows rows{*this, now};
    column->addWidget(rows.sections());
    auto* rewardsRow = new QWidget;
    auto* rewardsLayout = new QHBoxLayout(rewardsRow);
    rewardsLayout->setContentsMargins(20, 0, 20, 0);
    rewardsPanel = new UnlockProgress(usage, theme(), rewardsRow);
    rewardsLayout->addWidget(rewardsPanel);
    column->addWidget(rewardsRow);
    column->addWidget(rows.resetRow());
    column->addStretch(1);
    setWidget(content);
    new LookFocusRing(this);
    connect(&prefs, &Preferences::changed, this, [this] { scheduleRefresh(); });
    connect(&usage, &Usage::changed, this, [this] { scheduleRefresh(); });
    // Run directly and not queued: the controls have no state, and the optional rows no
    // visibility, until the refreshers have run once.
    refresh();
}

// The members of this class are destroyed before the base class deletes its children. Left to the
// base, the rows would go after the model and the lists they use.
PillPane::~PillPane() {
    // The rows call back into the state: they go first.
    delete takeWidget();
}

// Also used to start afresh: replacing the model drops what was being tried on. The callback is
// set on each new model, since it is what brings a hover to the stage.
void PillPane::makeModel() {
    state = std::make_unique<PillPaneModel>([this] { return usage.words(); });
    state->changed = [this] {
        refreshStage();
    };
}

void PillPane::choose(const LookChoice& choice, bool mix) {
    // The model is told of a worn look only when `click()` returns true. The look is read after
    // the click, so it is the one that the click has put into the preferences.
    if (LookRows::click(choice, *state, prefs, mix))
        state->wore(choice.tryOn.id, usage.look(prefs));
}

LookContext PillPane::context() {
    return {prefs, usage, usage.look(prefs)};
}

QList<QColor> PillPane::theme() const {
    // The theme comes from the worn look, not from the one tried on, so the controls don't change
    // colour as the pointer crosses them.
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
    stageView->setMinimumWidth(60);
    // Stage, badge and background picker share one cell of the grid. The later ones lie over the
    // stage, in its two upper corners.
    overlay->addWidget(stageView, 0, 0);
    auto* badgeBox = new QWidget(stageBox);
    // The box around the badge has margins of its own, so it too must let the mouse through to the
    // stage.
    badgeBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* badgeLayout = new QHBoxLayout(badgeBox);
    badgeLayout->setContentsMargins(8, 8, 8, 8);
    badge = new StageBadge(badgeBox);
    badgeLayout->addWidget(badge);
    overlay->addWidget(badgeBox, 0, 0, Qt::AlignTop | Qt::AlignLeft);

    backdropPicker = new SegmentedPicker("Background", stageBox);
    backdropPicker->setToolTip("What's behind the pill: glass looks different on every desktop");
    backdropPicker->layout()->setContentsMargins(8, 8, 8, 8);
    for (StageBackdrop::Case kind : StageBackdrop::all) {
        const StageBackdrop backdrop{kind};
        auto* segment = new QToolButton(backdropPicker);
        segment->setIcon(SettingsViews::symbol(backdrop.symbol(),
                                               segment->palette().color(QPalette::ButtonText), 12));
        segment->setToolTip(backdrop.helpText());
        segment->setAccessibleName(backdrop.helpText());
        segment->setAutoRaise(false);
        backdropPicker->add(segment);
    }
    // The present choice is set before the signal is connected, so building the picker can't call
    // `setBackdrop()`.
    backdropPicker->choose(int(behind.value));
    connect(backdropPicker, &SegmentedPicker::picked, this,
            [this](int id) { setBackdrop(StageBackdrop{StageBackdrop::Case(id)}); });
    overlay->addWidget(backdropPicker, 0, 0, Qt::AlignTop | Qt::AlignRight);
    layout->addWidget(stageBox);

    momentPicker = new SegmentedPicker("Show", area);
    momentPicker->setMaximumWidth(420);
    momentPicker->setToolTip("Which part of a dictation the preview plays");
    // The id picked is cast straight to `StageMoment::Case`, so the labels must stand in the order
    // of that enumeration: id 0 is "Dictation".
    static const std::array<QString, 4> labels{"Dictation", "Talking", "Hands-free", "Thinking"};
    for (const QString& label : labels)
        momentPicker->add(new QPushButton(label, momentPicker));
    momentPicker->choose(int(playing.value));
    connect(momentPicker, &SegmentedPicker::picked, this,
            [this](int id) { setMoment(StageMoment{StageMoment::Case(id)}); });
    layout->addWidget(momentPicker, 0, Qt::AlignLeft);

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

double PillPane::badgeProgress() const {
    return badge->progress();
}

QString PillPane::caption() const {
    return captionLine->shown();
}

void PillPane::setMoment(StageMoment moment) {
    // The picker is set here as well because not every call comes from it: `hideEvent()` also
    // resets the moment this way.
    playing = moment;
    momentPicker->choose(int(moment.value));
    refreshStage();
}

void PillPane::setBackdrop(StageBackdrop backdrop) {
    // A look tried on brings no background, so this goes directly to the stage and needs no
    // `refreshStage()`.
    behind = backdrop;
    backdropPicker->choose(int(backdrop.value));
    stageView->setBackdrop(backdrop);
}

void PillPane::refreshStage() {
    const std::optional<TryOn>& tried = state->trying();
    stageView->setLook(tried ? tried->look : usage.look(prefs));
    // A tried look may bring its own moment, which wins while it is tried on. `playing` isn't
    // touched, so the moment picked by hand returns when the pointer leaves.
    stageView->setMoment(tried && tried->moment ? *tried->moment : playing);
    // The widget's height is a whole number, so a difference up to half a point counts as equal:
    // 180 against 180.4 changes nothing. This also stops the round from `refit()` through the
    // model and back once the heights agree.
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

void PillPane::scheduleRefresh() {
    // The first change queues a refresh, and those that follow before it runs find the flag set
    // and return. Ten changes in a row so cost one refresh. The pane is the receiver of the queued
    // call, so Qt drops the call if the pane is destroyed first.
    if (std::exchange(refreshQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct `refresh()` may have run since this was queued and cleared the flag. There
            // is then nothing left to do.
            if (refreshQueued)
                refresh();
        },
        Qt::QueuedConnection);
}

void PillPane::refresh() {
    // Cleared before the work starts, so a change made during the refresh queues another one and
    // is not lost.
    refreshQueued = false;
    const QList<QColor> colors = theme();
    // One `Paint` serves the whole round, so the controls are drawn from the same state. The
    // legible ink is worked out here once, not by each chip.
    const Paint paint{context(), colors,
                      LookPaint::legible(colors, LookPaint::chipGrounds(this, colors))};
    for (const auto& follow : refreshers)
        follow(paint);
    // Set only after the first round of refreshers, which lets `reveal()` place the optional parts
    // without a fade the first time.
    built = true;
    rewardsPanel->setTheme(colors);
    refreshStage();
    scheduleRefit();
}

void PillPane::scheduleRefit() {
    if (std::exchange(refitQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before `refit()`, because the measuring may change the stage's height and
            // ask for another pass, which must be allowed to queue.
            refitQueued = false;
            refit();
        },
        Qt::QueuedConnection);
}

namespace {

int heightAt(const QLayout& layout, int width) {
    // Rows that wrap are taller in a narrow window, so their height is asked for the given width.
    // A layout that doesn't depend on width answers with its size hint.
    return layout.hasHeightForWidth() ? layout.totalHeightForWidth(width)
                                      : layout.totalSizeHint().height();
}

} // namespace

void PillPane::pinStage() {
    // A new stage height reaches the layouts above the stage one pass of the event loop at a
    // time: they are asked afresh.
    for (QWidget* box = stageView->parentWidget(); box != this; box = box->parentWidget())
        box->layout()->invalidate();
    const QRect page = contentsRect();
    const int width = viewport()->width();
    const int height = heightAt(*pinned->layout(), width);
    // The margin keeps a strip above the viewport free, and the stage is laid into it. In a page
    // 500 high with a stage area of 240, the rows scroll in the lower 260.
    setViewportMargins(0, height, 0, 0);
    pinned->setGeometry(page.left(), page.top(), width, height);
}

void PillPane::refit() {
    // The stage goes first, because its new height is part of the sum below. Rows of 900 under a
    // stage area of 240 are reported as 1140, against the visible height of the pane.
    pinStage();
    const int rows = heightAt(*widget()->layout(), viewport()->width());
    state->measured(rows + pinned->height(), contentsRect().height());
}

bool PillPane::eventFilter(QObject* watched, QEvent* event) {
    // The wheel over the stage scrolls the rows, as it does anywhere else on the tab.
    if (watched == pinned && event->type() == QEvent::Wheel) {
        // The event goes to the scroll bar, and returning true ends it here. The pointer is over
        // the stage, so no row has moved beneath it and `pointerRestsAt()` isn't needed.
        QApplication::sendEvent(verticalScrollBar(), event);
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void PillPane::wheelEvent(QWheelEvent* event) {
    // The values are compared because a wheel turned at either end of the tab moves nothing, and
    // the controls then need not be told.
    const int before = verticalScrollBar()->value();
    QScrollArea::wheelEvent(event);
    // The window system tells no widget that the tab moved under the resting pointer; until the
    // pointer moves, the controls would go on trying on what it left.
    if (verticalScrollBar()->value() != before)
        pointerRestsAt(event->globalPosition().toPoint());
}

void PillPane::pointerRestsAt(QPoint global) {
    QWidget* content = widget();
    // Rows scrolled up out of the viewport still have a place in the content. Without this test, a
    // pointer above the viewport could be taken to rest on one of them.
    const bool seen = viewport()->rect().contains(viewport()->mapFromGlobal(global));
    const QWidget* hit = seen ? content->childAt(content->mapFromGlobal(global)) : nullptr;
    // `childAt()` gives the innermost widget, which may be a part of a control, so the control's
    // descendants count as the control. With nothing hit, each control is told that it was left.
    const auto under = [hit](const QWidget* control) {
        return hit && (hit == control || control->isAncestorOf(hit));
    };
    // The controls left go first, so that the one now under the pointer has the last word.
    for (const auto& [control, tell] : pointables)
        if (!under(control))
            tell(false);
    for (const auto& [control, tell] : pointables)
        if (under(control))
            tell(true);
}

void PillPane::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The stage is placed at once so that it follows the new width in the same step. Measuring the
    // rows is queued and so happens after the resize has been handled.
    pinStage();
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
    // The new model must be there before `setMoment()`, which refreshes the stage from it. The
    // badge then returns to the worn look, and both pickers to their first settings, while the tab
    // is out of sight.
    makeModel();
    setMoment(StageMoment{StageMoment::loop});
    setBackdrop(StageBackdrop{StageBackdrop::dark});
}
