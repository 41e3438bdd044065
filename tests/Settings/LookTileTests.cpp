/*
 * Compares the pixels a tile paints over virtual time: frames must differ while it plays or is
 * pointed at, and be identical while it rests. The pictures are drawn by calling drawPreview
 * directly.
 */
#include "PillCanvas.h"
#include "PillPaneFixture.h"
#include "Settings/LookTile.h"
#include "WidgetProbes.h"

#include <gtest/gtest.h>

namespace {

class LookTileTest : public PillPaneFixture {};

TEST_F(LookTileTest, ARestingTileHoldsItsFrameAndAPlayingOneMoves) {
    const auto frame = [](LookTile& tile) {
        PillCanvas canvas({LookTile::columnWidth, 64});
        canvas.draw([&](QPainter& p) { tile.drawPreview(p, QRectF(0, 0, 92, 64)); });
        return canvas.image;
    };
    PillLook look;
    look.thinking = ThinkingStyle::orbits;
    LookTile tile(TileSpec{"Orbits", look, StageMoment{StageMoment::thinking}, false, std::nullopt,
                           64,
                           [] {
                           }},
                  [] {});
    // Drawn as the tile's timer draws it while it plays: a frame every 1/30 s.
    const auto play = [&](double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 30) {
            clock->advance(1.0 / 30);
            frame(tile);
        }
        return frame(tile);
    };
    const QImage early = play(0.4);
    EXPECT_NE(play(0.4), early) << "a new tile plays";
    // With the two plays of 0.4 s this makes about 1.8 s, enough for the tile to settle.
    clock->advance(1);
    ASSERT_TRUE(tile.state().frozenAt());
    const QImage resting = frame(tile);
    clock->advance(3);
    EXPECT_EQ(frame(tile), resting);
    pointerOn(&tile);
    EXPECT_NE(play(0.3), resting) << "the pointer brings it back to life";
    pointerOff(&tile);
    const QImage left = frame(tile);
    clock->advance(2);
    EXPECT_EQ(frame(tile), left);
}

} // namespace
