/*
 * Draws the pill's animated demo scenes: a sheet of skins, effects and thinking styles, tables of
 * looks against inputs, a looping celebration, and tiles that freeze and resume together. A scene
 * keeps its DemoPill objects between frames and, on a draw, works out their input from the frame
 * time and the scene's start, so a given pair of times gives the same input again. The tables
 * share PillTable, which does the layout and asks its subclass for the look of a cell and the
 * input of a column. A subclass has to build its pills once its own lists are filled.
 */
#include "Modes/SkinDemo.h"

#include "Model/Milestone.h"
#include "Orb/OrbEngine.h"
#include "Pill/PillRehearsal.h"
#include "Pill/StageBackdrop.h"
#include "Pill/StageMoment.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

const QColor sceneBackground = QColor::fromRgbF(0.12f, 0.12f, 0.14f);
const QColor celebrationBackground = QColor::fromRgbF(0.16f, 0.17f, 0.23f);

// The sheet's measures are in units before zoom. The painter's scale applies the zoom, so the
// layout code must not multiply by it again. tileHeight is the pill's area alone, without the
// caption.
constexpr double tileHeight = 90;
constexpr double captionGap = 2;
constexpr double sheetGap = 18;
constexpr double sheetPadding = 30;
constexpr double skinColumn = 200;
constexpr double skinRowGap = 6;
constexpr double effectCell = 100;
constexpr double thinkingCell = 120;

PillLook withColor(PillLook look, PillColor color) {
    look.color = color;
    return look;
}

// The one effect replaces whatever effects the base look has, so a table cell shows it alone.
PillLook largeWith(PillColor color, PillEffect effect) {
    PillLook look = demoBaseLook();
    look.size = PillSize::large;
    look.color = color;
    look.effects = {effect};
    return look;
}

PillInput listeningTo(double level) {
    PillInput input;
    input.phase = AppState::Phase::listening;
    input.level = level;
    input.presented = true;
    return input;
}

// Keeps the order of the list. A table pairs label n with the look built from entry n, so sorting
// or skipping here would put wrong names beside the pills.
QStringList effectNames(const std::vector<PillEffect>& effects) {
    QStringList names;
    for (const auto effect : effects)
        names << shownName(rawValue(effect));
    return names;
}

QStringList colorTitles(const std::vector<PillColor>& colors) {
    QStringList titles;
    for (const auto color : colors)
        titles << title(color);
    return titles;
}

} // namespace

// ---- Skin sheet

SkinDemoView::SkinDemoView(double zoom, QWidget* parent)
    : SkinDemoView(zoom, OrbClock::animationTime(),
                   {PillColor::rainbow, PillColor::sunset, PillColor::ocean, PillColor::aurora,
                    PillColor::galaxy, PillColor::gold},
                   parent) {}

// The effects row gets one tile for each effect and one more for the combination, and the number
// of these tiles sets the width of the whole sheet in draw(). The effect tiles replace the base
// look's effects instead of adding to them.
SkinDemoView::SkinDemoView(double zoom, double start, std::vector<PillColor> skinList,
                           QWidget* parent)
    : DemoScene(baseSize * zoom, sceneBackground, parent), zoom(zoom), start(start) {
    const PillLook base = demoBaseLook();
    for (const auto color : skinList)
        skins.push_back({std::make_unique<DemoPill>(withColor(base, color)), title(color)});
    for (const auto effect : allCases<PillEffect>()) {
        PillLook look = base;
        look.effects = {effect};
        effects.push_back({std::make_unique<DemoPill>(look), shownName(rawValue(effect))});
    }
    PillLook galaxy = withColor(base, PillColor::galaxy);
    galaxy.effects = {PillEffect::core, PillEffect::comet};
    effects.push_back({std::make_unique<DemoPill>(galaxy), "Galaxy + Core + Comet"});
    for (const auto style : allCases<ThinkingStyle>()) {
        PillLook look = withColor(base, PillColor::galaxy);
        look.thinking = style;
        thinking.push_back({std::make_unique<DemoPill>(look), shownName(rawValue(style))});
    }
}

// Returns the height it used, without any gap, so that the caller can move y on by it.
double SkinDemoView::drawHeading(QPainter& painter, double y, const QString& text) const {
    const DemoText style = DemoText::heading();
    style.draw(painter, QRectF(0, y, 700, style.lineHeight()), text);
    return style.lineHeight();
}

// Draws one pill with its caption and returns the height both take. Only the cell's corner and
// width count; callers pass a height of 0. The caption is drawn into room for two lines, but the
// returned height is measured from the wrapped text, so a one-line caption takes up just one line.
double SkinDemoView::labelled(QPainter& painter, const QRectF& cell, Tile& tile,
                              const PillInput& input, double t) {
    const QRectF pill(cell.topLeft(), QSizeF(cell.width(), tileHeight));
    tile.pill->draw(painter, pill, input, t);
    // A caption wider than its cell wraps, as it would in a narrow column.
    constexpr int wrapped = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const DemoText caption = DemoText::caption();
    caption.draw(
        painter,
        QRectF(cell.left(), pill.bottom() + captionGap, cell.width(), 2 * caption.lineHeight()),
        tile.caption, wrapped);
    // The rectangle gives the width to wrap at. Its zero height does not limit the result, as the
    // measured bounds may reach past it.
    const QRectF used = QFontMetricsF(caption.font())
                            .boundingRect(QRectF(0, 0, cell.width(), 0), wrapped, tile.caption);
    return tileHeight + captionGap + used.height();
}

// Drawing and measuring are one call to labelled(). The tallest tile decides the result, so a
// single wrapped caption pushes down whatever the caller places below the row. An empty row gives
// 0.
double SkinDemoView::drawRow(QPainter& painter, double left, double y, std::vector<Tile>& row,
                             double cellWidth, const PillInput& input, double t) {
    double height = 0;
    for (std::size_t i = 0; i < row.size(); ++i)
        height = std::max(height, labelled(painter, QRectF(left + i * cellWidth, y, cellWidth, 0),
                                           row[i], input, t));
    return height;
}

void SkinDemoView::draw(QPainter& painter, double t) {
    // The skins and effects go through the rehearsal's phases, while the thinking row stays in the
    // transcribing phase so that its animations run all the time.
    const PillInput rehearsal = PillRehearsal::input(t, start);
    PillInput thinkingInput;
    thinkingInput.phase = AppState::Phase::transcribing;
    thinkingInput.presented = true;

    // The column is as wide as its widest row, the effects; the skin grid is centred in it.
    const double columnWidth = double(effects.size()) * effectCell;
    const double gridWidth = 3 * skinColumn;
    const double tile = tileHeight + captionGap + DemoText::caption().lineHeight();
    // Three skins to a row, with a last row that may be partly filled: six skins give 2 rows,
    // seven give 3. Without skins there are 0 rows, and the max() below keeps the gap count from
    // going negative.
    const double gridRows = std::ceil(double(skins.size()) / 3);
    const double heading = DemoText::heading().lineHeight();
    // This height serves only to centre the sheet. It counts one caption line per tile; the rows
    // further down are placed by y, which follows the heights drawRow() measures.
    const double columnHeight = 3 * heading + 6 * sheetGap + gridRows * tile +
                                std::max(0.0, gridRows - 1) * skinRowGap + 2 * tile;
    const QSizeF padded(columnWidth + 2 * sheetPadding, columnHeight + 2 * sheetPadding);

    painter.save();
    // The order matters. The first shift is in frame units and goes to the middle of the scene;
    // after the scale, the second is in sheet units and goes back by half the padded size and in
    // by the padding. From here on (0, 0) is the top left of the content.
    painter.translate(QRectF(QPointF(0, 0), frame()).center());
    painter.scale(zoom, zoom);
    painter.translate(-padded.width() / 2 + sheetPadding, -padded.height() / 2 + sheetPadding);
    double y = drawHeading(painter, 0, "Skins") + sheetGap;
    for (std::size_t i = 0; i < skins.size(); ++i) {
        // Skin 4 lands in row 1, column 1, counted from 0. The grid as a whole is centred: with a
        // column 900 wide, its 600 units start at 150.
        const double row = std::floor(i / 3.0);
        const QRectF cell((columnWidth - gridWidth) / 2 + (i % 3) * skinColumn,
                          y + row * (tile + skinRowGap), skinColumn, 0);
        labelled(painter, cell, skins[i], rehearsal, t);
    }
    // The grid moves y on by its fixed row height, not by what labelled() returned, because the
    // cells above were placed with that same row height.
    y += gridRows * tile + std::max(0.0, gridRows - 1) * skinRowGap + sheetGap;
    y += drawHeading(painter, y, "Effects: add to any skin") + sheetGap;
    y += drawRow(painter, 0, y, effects, effectCell, rehearsal, t) + sheetGap;
    y += drawHeading(painter, y, "Thinking animations (Galaxy)") + sheetGap;
    drawRow(painter, 0, y, thinking, thinkingCell, thinkingInput, t);
    painter.restore();
}

// ---- Tables

PillTable::PillTable(QSizeF frame, QSizeF cell, QStringList columns, QStringList rows,
                     QWidget* parent)
    : DemoScene(frame, sceneBackground, parent), cell(cell), columns(std::move(columns)),
      rows(std::move(rows)) {}

// Call it from the body of a subclass constructor. look() reads the subclass's lists, which are
// not there yet while the PillTable constructor runs, and a virtual call made from that
// constructor would not reach the subclass. The result is indexed as pills[row][column]; a second
// call starts afresh.
void PillTable::makePills() {
    pills.clear();
    for (std::size_t row = 0; row < std::size_t(rows.size()); ++row) {
        auto& line = pills.emplace_back();
        for (std::size_t column = 0; column < std::size_t(columns.size()); ++column)
            line.push_back(std::make_unique<DemoPill>(look(row, column)));
    }
}

// Size before scaling. A gap is counted above every row, the first included, which keeps that row
// clear of the header.
QSizeF PillTable::contentSize() const {
    const double header = DemoText::header().lineHeight();
    return {2 * padding + labelWidth + columns.size() * cell.width(),
            2 * padding + header + rows.size() * (rowGap + cell.height())};
}

// Shrinks a table that is too large and never enlarges one. Content of 1200 x 600 in a frame of
// 900 x 600 gives min(1, 0.75, 1) = 0.75.
double PillTable::fitScale() const {
    const QSizeF content = contentSize();
    return std::min({1.0, frame().width() / content.width(), frame().height() / content.height()});
}

// Centres the scaled content. In the same example it becomes 900 x 450, so the origin is (0, 75).
QPointF PillTable::origin() const {
    const QSizeF content = contentSize() * fitScale();
    return {(frame().width() - content.width()) / 2, (frame().height() - content.height()) / 2};
}

// Where a cell lies in the scene's own coordinates. draw() works out the same place in unscaled
// units and leaves shift and scale to the painter, so a change to the layout has to be made in
// both and in contentSize().
QRectF PillTable::cellRect(std::size_t row, std::size_t column) const {
    const double scale = fitScale();
    const double top =
        padding + DemoText::header().lineHeight() + rowGap + double(row) * (cell.height() + rowGap);
    const QRectF unscaled(padding + labelWidth + double(column) * cell.width(), top, cell.width(),
                          cell.height());
    return QRectF(origin() + unscaled.topLeft() * scale, unscaled.size() * scale);
}

void PillTable::draw(QPainter& painter, double t) {
    const double scale = fitScale();
    painter.save();
    painter.translate(origin());
    painter.scale(scale, scale);
    const DemoText header = DemoText::header();
    for (qsizetype column = 0; column < columns.size(); ++column)
        header.draw(painter,
                    QRectF(padding + labelWidth + column * cell.width(), padding, cell.width(),
                           header.lineHeight()),
                    columns[column], Qt::AlignCenter);
    for (std::size_t row = 0; row < pills.size(); ++row) {
        const double top =
            padding + header.lineHeight() + rowGap + double(row) * (cell.height() + rowGap);
        DemoText::rowLabel().draw(painter, QRectF(padding, top, labelWidth, cell.height()),
                                  rows[qsizetype(row)]);
        // The input depends on the column and the time but not on the row, so the pills below one
        // another differ by their look alone.
        for (std::size_t column = 0; column < pills[row].size(); ++column)
            pills[row][column]->draw(painter,
                                     QRectF(padding + labelWidth + double(column) * cell.width(),
                                            top, cell.width(), cell.height()),
                                     input(column, t), t);
    }
    painter.restore();
}

// ---- Effect grid

EffectDemoView::EffectDemoView(QWidget* parent)
    : EffectDemoView(
          OrbClock::animationTime(),
          {PillEffect::face, PillEffect::pixels, PillEffect::gradient, PillEffect::equalizer},
          {PillColor::rainbow, PillColor::ocean, PillColor::galaxy, PillColor::gold}, parent) {}

// The base class is initialised before the members, so the labels are read from both lists before
// the lists are moved away. makePills() comes last because look() needs the moved lists.
EffectDemoView::EffectDemoView(double start, std::vector<PillEffect> effectList,
                               std::vector<PillColor> skinList, QWidget* parent)
    : PillTable(baseSize, {190, 120}, colorTitles(skinList), effectNames(effectList), parent),
      start(start), effects(std::move(effectList)), skins(std::move(skinList)) {
    makePills();
}

PillLook EffectDemoView::look(std::size_t row, std::size_t column) const {
    return largeWith(skins[column], effects[row]);
}

PillInput EffectDemoView::input(std::size_t, double t) const {
    return listeningTo(PillRehearsal::voice(t - start));
}

// ---- Effect cases

EffectCasesDemoView::EffectCasesDemoView(double start, std::vector<PillEffect> effectList,
                                         QWidget* parent)
    : PillTable(baseSize, {250, 120}, {"Dictation", "With words", "Hands-free"},
                effectNames(effectList), parent),
      start(start), effects(std::move(effectList)) {
    makePills();
}

// The column numbers here and in input() follow the headings given to the constructor: 1 is "With
// words", which changes the look, and 2 is "Hands-free", which changes the input. Reordering the
// headings means changing both.
PillLook EffectCasesDemoView::look(std::size_t row, std::size_t column) const {
    PillLook look = largeWith(PillColor::rainbow, effects[row]);
    look.showsText = column == 1;
    return look;
}

PillInput EffectCasesDemoView::input(std::size_t column, double t) const {
    PillInput input = PillRehearsal::input(t, start);
    input.latched = column == 2;
    return input;
}

// ---- Face grid

namespace {
QStringList faceNames() {
    QStringList names;
    for (const auto face : allCases<FaceStyle>())
        names << shownName(rawValue(face));
    return names;
}
} // namespace

FaceDemoView::FaceDemoView(double start, QWidget* parent)
    : PillTable(baseSize, {250, 120}, {"White", "Sunset colors", "Aurora + words"}, faceNames(),
                parent),
      start(start) {
    makePills();
}

// Rows follow allCases<FaceStyle>(), the same order faceNames() uses for the labels. The first
// column keeps the face uncoloured on glass; the other two colour it, and the last also shows
// text.
PillLook FaceDemoView::look(std::size_t row, std::size_t column) const {
    static constexpr std::array colors{PillColor::glass, PillColor::sunset, PillColor::aurora};
    PillLook look = largeWith(colors[column], PillEffect::face);
    look.face = allCases<FaceStyle>()[row];
    look.faceColored = column > 0;
    look.showsText = column == 2;
    return look;
}

PillInput FaceDemoView::input(std::size_t, double t) const {
    return PillRehearsal::input(t, start);
}

// ---- Celebration

namespace {
// Seconds from the start of a loop, each end exclusive: listening up to 2.4, transcribing up to
// 2.8, then unlocked until the loop starts again at 8. The pill is presented up to 6.4, which
// leaves 1.6 s without it before the next round.
constexpr double loopLength = 8;
constexpr double listeningEnd = 2.4;
constexpr double transcribingEnd = 2.8;
constexpr double presentedEnd = 6.4;
} // namespace

// Without `updated` the scene celebrates a milestone. With it a notice is shown instead, and
// `rainbow` picks the skin; for the milestone `rainbow` has no effect.
CelebrateDemoView::CelebrateDemoView(double start, std::optional<QString> updated, bool rainbow,
                                     QWidget* parent)
    : DemoScene(baseSize, celebrationBackground, parent), start(start), updated(std::move(updated)),
      rainbow(rainbow), pill(demoBaseLook()) {}

// Finds the rung by its exact title. If no rung has that title, the loop still runs, but without a
// milestone to celebrate and with the glass skin throughout.
std::optional<Milestone> CelebrateDemoView::celebrated() {
    for (const auto& rung : Milestone::all())
        if (rung.title == "Galaxy + Pixels")
            return rung;
    return std::nullopt;
}

// Uses the same loop time and limit as input(), so the earned skin appears on the frame where the
// phase turns to unlocked. At 10.5 s after the start the loop time is 2.5, which is still
// transcribing, so this is false. It stays true through the hidden stretch until the loop wraps.
bool CelebrateDemoView::unlockedRows(double t) const {
    return std::fmod(t - start, loopLength) >= transcribingEnd;
}

PillInput CelebrateDemoView::input(double t) const {
    const double c = std::fmod(t - start, loopLength);
    PillInput input;
    input.presented = c < presentedEnd;
    if (c < listeningEnd) {
        input.phase = AppState::Phase::listening;
        input.level = PillRehearsal::voice(c);
        return input;
    }
    if (c < transcribingEnd) {
        input.phase = AppState::Phase::transcribing;
        return input;
    }
    input.phase = AppState::Phase::unlocked;
    if (!updated) {
        input.celebrating = celebrated();
        return input;
    }
    // "renamed" is a reserved word that picks the rename notice; any other text is put into the
    // update notice as the version.
    if (*updated == "renamed")
        input.notice = PillNotice{"New name: Tavrin", "Same app, same key", std::nullopt};
    else
        input.notice =
            PillNotice{"Updated to Tavrin " + *updated,
                       QString::fromUtf8("See what's new in Settings → General"), std::nullopt};
    return input;
}

PillLook CelebrateDemoView::look(double t) const {
    PillLook look = demoBaseLook();
    look.showsText = updated.has_value();
    look.color = updated && rainbow ? PillColor::rainbow : PillColor::glass;
    if (!updated && unlockedRows(t))
        if (const auto rung = celebrated(); rung && rung->skin)
            look.color = *rung->skin;
    return look;
}

// One pill serves the whole loop, so its look is set anew on each frame before it is drawn.
void CelebrateDemoView::draw(QPainter& painter, double t) {
    pill.setLook(look(t));
    pill.draw(painter, QRectF(QPointF(0, 0), baseSize), input(t), t);
}

// ---- Tile pause

namespace {

constexpr double tilePadding = 20;
constexpr double tileGap = 10;
constexpr double tileMinWidth = 118;
constexpr double tilePillHeight = 58;
constexpr double tileCorner = 8;

PillLook tileLook(PillColor color, PillEffects effects, ThinkingStyle thinking) {
    PillLook look = demoBaseLook();
    look.size = PillSize::small;
    look.color = color;
    look.effects = std::move(effects);
    look.thinking = thinking;
    return look;
}

// Index 6 is the last look in the constructor's list, the one with the ring style, and it alone is
// shown thinking. Putting a look in front of it means moving this number too.
StageMoment tileMoment(std::size_t index) {
    return {index == 6 ? StageMoment::thinking : StageMoment::talking};
}

// tileRect() and draw() both measure this font, which keeps the label and the grid from drifting
// apart.
QFont labelFont() {
    return QApplication::font();
}

} // namespace

TilePauseDemoView::TilePauseDemoView(QWidget* parent)
    : DemoScene(baseSize, sceneBackground, parent), start(OrbClock::animationTime()),
      looks{tileLook(PillColor::glass, {}, ThinkingStyle::web),
            tileLook(PillColor::rainbow, {}, ThinkingStyle::web),
            tileLook(PillColor::galaxy, {}, ThinkingStyle::web),
            tileLook(PillColor::glass, {PillEffect::face}, ThinkingStyle::web),
            tileLook(PillColor::sunset, {PillEffect::pixels}, ThinkingStyle::web),
            tileLook(PillColor::glass, {PillEffect::gradient}, ThinkingStyle::web),
            tileLook(PillColor::glass, {}, ThinkingStyle::ring)} {
    for (const auto& look : looks)
        tiles.push_back(std::make_unique<DemoPill>(look));
}

// The pending timer holds `this`, so it must be cancelled before the scene is gone.
TilePauseDemoView::~TilePauseDemoView() {
    hidden();
}

// While paused the picture does not change, so one frame a minute replaces thirty a second.
double TilePauseDemoView::frameInterval() const {
    return frozenAt ? 60.0 : 1.0 / 30;
}

// The check keeps a repeated call from starting a second timer, which would toggle out of step and
// could no longer be cancelled through `rhythm`.
void TilePauseDemoView::shown() {
    if (!rhythm)
        rhythm = Runtime::scheduler().after(pauseRhythm, [this] { toggle(); });
}

void TilePauseDemoView::hidden() {
    if (rhythm)
        Runtime::scheduler().cancel(*rhythm);
    // Cleared so that shown() can start the timer again. frozenAt is left alone, so a scene hidden
    // while paused comes back paused.
    rhythm.reset();
}

// Switches between playing and paused. All tiles get the same instant, so they stop together. The
// timer that led here has fired, so its handle is replaced by that of the next one. The frames are
// restarted last, since frameInterval() gives its answer from the frozenAt set above.
void TilePauseDemoView::toggle() {
    frozenAt = frozenAt ? std::nullopt : std::optional(OrbClock::animationTime());
    for (auto& tile : tiles)
        tile->setFrozenAt(frozenAt);
    rhythm = Runtime::scheduler().after(pauseRhythm, [this] { toggle(); });
    restartFrames();
}

// Fits as many columns as the minimum width allows, then widens them to fill the row. With 600
// units inside the padding, (600 + 10) / 128 gives 4 columns, each (600 - 30) / 4 = 142.5 wide.
// Seven tiles then need 2 rows, and tile 6 sits in row 1, column 2. The label, the gap and the
// grid are centred vertically as one block.
QRectF TilePauseDemoView::tileRect(std::size_t index) const {
    const double inner = baseSize.width() - 2 * tilePadding;
    const auto columns =
        std::max<std::size_t>(1, std::size_t((inner + tileGap) / (tileMinWidth + tileGap)));
    const double width = (inner - double(columns - 1) * tileGap) / double(columns);
    const std::size_t rows = (tiles.size() + columns - 1) / columns;
    const double label = QFontMetricsF(labelFont()).height();
    const double grid = double(rows) * tilePillHeight + double(rows - 1) * tileGap;
    const double top = (baseSize.height() - (label + tileGap + grid)) / 2 + label + tileGap;
    const std::size_t row = index / columns;
    return {tilePadding + double(index % columns) * (width + tileGap),
            top + double(row) * (tilePillHeight + tileGap), width, tilePillHeight};
}

void TilePauseDemoView::draw(QPainter& painter, double t) {
    // While paused the frozen instant stands in for the frame time, so repeated draws give the
    // same input. On resuming, time jumps to the present instead of going on from where it
    // stopped.
    const double now = frozenAt.value_or(t);
    const double label = QFontMetricsF(labelFont()).height();
    const QRectF first = tileRect(0);
    painter.save();
    painter.setFont(labelFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, first.top() - tileGap - label, baseSize.width(), label),
                     Qt::AlignCenter, frozenAt ? "PAUSED" : "PLAYING");
    painter.restore();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const QRectF area = tileRect(i);
        QPainterPath clip;
        clip.addRoundedRect(area, tileCorner, tileCorner);
        // Saved and restored around each tile, because the rounded clip would otherwise still
        // apply to what is drawn next.
        painter.save();
        painter.setClipPath(clip);
        // The Look tab's dark stage behind each tile.
        StageBackdrop{StageBackdrop::dark}.view(painter, area);
        tiles[i]->draw(painter, area, tileMoment(i).input(now, start), now);
        painter.restore();
    }
}
