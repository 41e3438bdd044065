/*
 * Times painting the stage and a row of tiles into an image, under a virtual clock that the
 * benchmark moves by hand. Both benchmarks pass a look to one shared routine, which installs the
 * clock, builds the widgets, wakes each tile with synthetic pointer events and lets two virtual
 * seconds pass before timing starts. Each iteration then clears the image, draws the stage and
 * tiles through one painter and steps the clock. The widgets live in an inner scope so that they
 * are destroyed before the scheduler is taken away.
 */
#include "../tests/Support/Model/PillLooks.h"
#include "BenchApplication.h"
#include "Orb/OrbEngine.h"
#include "Runtime/VirtualScheduler.h"
#include "Settings/LookReset.h"
#include "Settings/LookTile.h"
#include "Settings/PillStage.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

// One frame of the Look tab at twice the resolution, as it redraws while the pointer is on a
// thinking tile: the stage with its pill on the colourful backdrop, and the five tiles of the
// thinking row playing. The clock moves one display frame per iteration.

namespace {

constexpr QSizeF stageSize{500, 150};
constexpr double tileWidth = LookTile::columnWidth;
constexpr double tileHeight = 64;

void run(benchmark::State& state, const PillLook& look) {
    needApplication();
    auto* clock = new Runtime::Sim::VirtualScheduler();
    // Ownership moves to the runtime here. The plain pointer stays behind only to advance the
    // clock and must not be used once the scheduler is replaced.
    Runtime::setScheduler(std::unique_ptr<Runtime::Scheduler>(clock));
    {
        PillStage stage(look, StageMoment{StageMoment::loop},
                        StageBackdrop{StageBackdrop::colorful}, stageSize.height());
        std::vector<std::unique_ptr<LookTile>> tiles;
        for (ThinkingStyle style : {ThinkingStyle::web, ThinkingStyle::ring, ThinkingStyle::orbits,
                                    ThinkingStyle::wave, ThinkingStyle::ribbon}) {
            // The tiles differ only in thinking style; colour, finish and effects come from the
            // look under test.
            PillLook tried = look;
            tried.thinking = style;
            tiles.push_back(
                std::make_unique<LookTile>(TileSpec{"", tried, StageMoment{StageMoment::thinking},
                                                    false, std::nullopt, tileHeight,
                                                    [] {
                                                    }},
                                           [] {}));
            // Under the pointer a tile never rests.
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QCoreApplication::sendEvent(tiles.back().get(), &enter);
            QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(tiles.back().get(), &move);
        }
        // The stage, a gap of 10 and the tile row make 500 by 224 logical units, so the image is
        // 1000 by 448 pixels.
        QImage frame(int(stageSize.width() * 2), int((stageSize.height() + 10 + tileHeight) * 2),
                     QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(2);
        clock->advance(2);
        for (auto _ : state) {
            frame.fill(Qt::white);
            QPainter painter(&frame);
            stage.draw(painter, QRectF(QPointF(0, 0), stageSize), OrbClock::animationTime());
            for (std::size_t i = 0; i < tiles.size(); ++i)
                tiles[i]->drawPreview(painter,
                                      QRectF(double(i) * (tileWidth + 8), stageSize.height() + 10,
                                             tileWidth, tileHeight));
            // Painting must be finished before the pixels are read below.
            painter.end();
            benchmark::DoNotOptimize(frame.constBits());
            clock->advance(1.0 / 60);
        }
    }
    Runtime::setScheduler(nullptr);
}

void LookTabDefault(benchmark::State& s) {
    run(s, LookReset::defaultLook());
}

void LookTabGalaxyGlassPixels(benchmark::State& s) {
    run(s, lookOf(PillColor::galaxy, PillFinish::glass, {PillEffect::pixels}));
}

} // namespace

BENCHMARK(LookTabDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(LookTabGalaxyGlassPixels)->Unit(benchmark::kMillisecond);
