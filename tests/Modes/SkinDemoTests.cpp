#include "DrawnPill.h"
#include "Modes/SkinDemo.h"
#include "PillDemoFixture.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using Phase = AppState::Phase;

class SkinDemoTest : public PillDemoFixture {};

// The effect grid at its loudest, listening without end.
class LoudEffectGrid : public EffectDemoView {
public:
    using EffectDemoView::EffectDemoView;

protected:
    PillInput input(std::size_t, double) const override {
        PillInput loud;
        loud.phase = Phase::listening;
        loud.level = 1;
        loud.presented = true;
        return loud;
    }
};

// Where the words of a pill lie in `cell`: the rows that `truth` shows with some bright ink. For
// each, the mean grey difference between `drawn` and `truth` along the cell; the largest.
double worstWordRow(const QImage& drawn, const QImage& truth, const QRect& cell) {
    double worst = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        int bright = 0;
        double difference = 0;
        for (int x = cell.left(); x <= cell.right(); ++x) {
            bright += qGray(truth.pixel(x, y)) > 140;
            difference += std::abs(qGray(drawn.pixel(x, y)) - qGray(truth.pixel(x, y)));
        }
        if (bright >= 3)
            worst = std::max(worst, difference / cell.width());
    }
    return worst;
}

// The celebration loop: each bound belongs to the later row.
TEST_F(SkinDemoTest, TheCelebrationGoesThroughItsRowsEveryEightSeconds) {
    CelebrateDemoView scene(0, std::nullopt, true);
    struct Row {
        double at;
        Phase phase;
        bool presented;
        PillColor color;
    };
    const Row rows[] = {
        {0, Phase::listening, true, PillColor::glass},
        {2.39, Phase::listening, true, PillColor::glass},
        {2.4, Phase::transcribing, true, PillColor::glass},
        {2.8, Phase::unlocked, true, PillColor::galaxy},
        {6.4, Phase::unlocked, false, PillColor::galaxy},
        {8, Phase::listening, true, PillColor::glass},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at);
        const PillInput input = scene.input(row.at);
        EXPECT_EQ(input.phase, row.phase);
        EXPECT_EQ(input.presented, row.presented);
        EXPECT_FALSE(input.latched);
        EXPECT_FALSE(input.notice);
        EXPECT_EQ(input.celebrating.has_value(), row.phase == Phase::unlocked);
        EXPECT_EQ(scene.look(row.at).color, row.color) << "--rainbow needs --updated";
        EXPECT_FALSE(scene.look(row.at).showsText);
    }
    ASSERT_TRUE(CelebrateDemoView::celebrated());
    EXPECT_EQ(CelebrateDemoView::celebrated()->title, "Galaxy + Pixels");
}

TEST_F(SkinDemoTest, TheNoticesOfAnUpdateAndOfTheNewName) {
    const std::pair<QString, PillNotice> cases[] = {
        {"renamed", {"New name: Tavrin", "Same app, same key", std::nullopt}},
        {"Renamed",
         {"Updated to Tavrin Renamed", QString::fromUtf8("See what's new in Settings → General"),
          std::nullopt}},
        {"2.1",
         {"Updated to Tavrin 2.1", QString::fromUtf8("See what's new in Settings → General"),
          std::nullopt}},
        {"",
         {"Updated to Tavrin ", QString::fromUtf8("See what's new in Settings → General"),
          std::nullopt}},
    };
    for (const auto& [updated, notice] : cases) {
        SCOPED_TRACE(updated.toStdString());
        CelebrateDemoView scene(0, updated, true);
        const PillInput input = scene.input(3);
        EXPECT_EQ(input.notice, notice);
        EXPECT_FALSE(input.celebrating);
        EXPECT_EQ(scene.look(3).color, PillColor::rainbow);
        EXPECT_TRUE(scene.look(3).showsText);
        EXPECT_EQ(CelebrateDemoView(0, updated, false).look(3).color, PillColor::glass);
    }
}

// The widest tables are scaled to fit: the outermost pills lie inside the frame.
TEST_F(SkinDemoTest, EveryRowAndColumnOfTheTablesFitsItsFrame) {
    const std::vector effects{PillEffect::face, PillEffect::pixels, PillEffect::gradient,
                              PillEffect::equalizer};
    EffectDemoView grid;
    EffectCasesDemoView cases(0, effects);
    FaceDemoView faces(0);
    const std::tuple<PillTable*, std::size_t, std::size_t> tables[] = {
        {&grid, 4, 4}, {&cases, 4, 3}, {&faces, 5, 3}};
    for (const auto& [table, rows, columns] : tables) {
        const QRectF frame(QPointF(0, 0), table->frame());
        EXPECT_GT(table->contentSize().width(), frame.width()) << "the case this guards";
        EXPECT_TRUE(frame.contains(table->cellRect(0, 0)));
        EXPECT_TRUE(frame.contains(table->cellRect(rows - 1, columns - 1)));
    }
}

// The grid is scaled down to fit its frame, and a loud pill draws its glow and effects through
// offscreen layers: drawn at one pixel per point, where those layers would want fewer, every pill
// keeps its round right end instead of a tall flat cut.
TEST_F(SkinDemoTest, LoudPillsOfTheScaledEffectGridAreWhole) {
    LoudEffectGrid grid(
        0, {PillEffect::face, PillEffect::pixels, PillEffect::gradient, PillEffect::equalizer},
        {PillColor::rainbow, PillColor::ocean, PillColor::galaxy, PillColor::gold});
    grid.resize(grid.frame().toSize());
    ASSERT_LT(grid.cellRect(0, 0).width(), 190) << "the case this guards: a grid scaled to fit";
    play(grid, 1);
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
    grid.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t column = 0; column < 4; ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
            const QRect cell = grid.cellRect(row, column).toRect();
            const DrawnPill pill = DrawnPill::in(image, cell);
            ASSERT_FALSE(pill.bounds.isEmpty());
            EXPECT_NEAR(QRectF(pill.bounds).center().x(), QRectF(cell).center().x(), 1.5);
            EXPECT_TRUE(pill.roundAtBothEnds()) << "a flat cut at the right end: " << pill.rightEnd
                                                << " tall, the left end " << pill.leftEnd;
        }
}

// The tables are scaled down to fit their frames. Drawn at one pixel per point, the words in the
// pills keep every pixel row: they match the same scene drawn at twice the size and brought down
// smoothly, as a scene recorded with "--scale 2" shows them. A row dropped from the words shifts
// the lines under it and differs by far more.
TEST_F(SkinDemoTest, PillWordsAtTheDefaultScaleMatchThoseAtTwiceTheScale) {
    const std::vector effects{PillEffect::face, PillEffect::pixels, PillEffect::gradient,
                              PillEffect::equalizer};
    struct Case {
        const char* scene;
        std::function<std::unique_ptr<PillTable>()> make;
        std::size_t rows;
        std::size_t wordsColumn;
    };
    const std::vector<Case> cases{
        {"effect cases", [&] { return std::make_unique<EffectCasesDemoView>(0, effects); }, 4, 1},
        {"face grid", [] { return std::make_unique<FaceDemoView>(0); }, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const auto single = c.make();
        const auto doubled = c.make();
        ASSERT_LT(single->cellRect(0, 0).width(), 250) << "the case this guards: a scaled table";
        QImage small(single->size(), QImage::Format_ARGB32_Premultiplied);
        QImage large(doubled->size() * 2, QImage::Format_ARGB32_Premultiplied);
        large.setDevicePixelRatio(2);
        // Into the listening part of the rehearsal, where the pills show their words.
        for (int frame = 0; frame < 40; ++frame) {
            clock->advance(0.1);
            single->render(&small, QPoint(), QRegion(), QWidget::DrawChildren);
            doubled->render(&large, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        large.setDevicePixelRatio(1);
        const QImage truth =
            large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (std::size_t row = 0; row < c.rows; ++row) {
            const QRect cell = single->cellRect(row, c.wordsColumn).toRect();
            EXPECT_LT(worstWordRow(small, truth, cell), 12) << "row " << row;
        }
    }
}

TEST_F(SkinDemoTest, TheThinkingRowNeverLeavesTheThinkingPhase) {
    SkinDemoView sheet(1, 0, {PillColor::rainbow, PillColor::galaxy});
    QImage image(760, 820, QImage::Format_ARGB32_Premultiplied);
    for (const double t : {0.5, 3.0, 5.0, 6.5, 7.5}) {
        QPainter painter(&image);
        sheet.draw(painter, t);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(sheet.thinkingPill(i).presentation().shown(), Phase::transcribing) << t;
    }
}

TEST_F(SkinDemoTest, TilesStandStillWhilePausedAndPlayOtherwise) {
    TilePauseDemoView tiles;
    tiles.show();
    play(tiles, 1);
    EXPECT_FALSE(tiles.paused());
    const QImage playing = frame(tiles);
    play(tiles, 0.3);
    EXPECT_NE(frame(tiles), playing);
    play(tiles, 0.4);
    ASSERT_TRUE(tiles.paused()) << "frozen 1.6 s after showing";
    const QImage held = frame(tiles);
    play(tiles, 1.0);
    EXPECT_EQ(frame(tiles), held);
    play(tiles, 0.6);
    EXPECT_FALSE(tiles.paused()) << "playing again 1.6 s on";
    EXPECT_NE(frame(tiles), held);
    tiles.hide();
    clock->advance(2);
    EXPECT_FALSE(tiles.paused()) << "a closed scene keeps its state";
}

TEST_F(SkinDemoTest, SixTilesFillTheFirstRowAndTheThinkingTileStartsTheSecond) {
    TilePauseDemoView tiles;
    const QRectF first = tiles.tileRect(0);
    EXPECT_GE(first.width(), 118);
    EXPECT_DOUBLE_EQ(tiles.tileRect(5).top(), first.top());
    EXPECT_DOUBLE_EQ(tiles.tileRect(6).left(), first.left());
    EXPECT_GT(tiles.tileRect(6).top(), first.bottom());
    EXPECT_DOUBLE_EQ(tiles.tileRect(6).height(), 58);
    EXPECT_EQ(tiles.tileLooks()[6].thinking, ThinkingStyle::ring);
}

} // namespace
