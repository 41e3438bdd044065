/*
 * Checks the geometry of two drawing helpers: a polygon with rounded corners and a context that
 * wraps paths round an upright cylinder. Paths are built by hand, passed through the helper and
 * read back element by element, so both order and coordinates count. The context holds a painter,
 * an axis x, an optional radius and an opacity. The geometry checks leave the painter null; the
 * drawing check sets it on a copy before calling fill().
 */
#include "Pill/PillDrawing.h"
#include "PillCanvas.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

using Kind = PillPath::Kind;

std::vector<Kind> kinds(const PillPath& path) {
    std::vector<Kind> out;
    for (const auto& e : path.elements())
        out.push_back(e.kind);
    return out;
}

void expectPoint(QPointF actual, QPointF expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

} // namespace

TEST(RoundedPolygonTest, EachCornerIsCutBackByItsRadiusOrToHalfTheEdge) {
    const std::vector<QPointF> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Radii follow the order of the corners. Corner 1 asks for 100 on edges 10 long and is held to
    // 10 / 2 = 5.
    const PillPath path = roundedPolygon(square, {2, 100, 0, 3});
    EXPECT_EQ(kinds(path),
              (std::vector<Kind>{Kind::move, Kind::quad, Kind::line, Kind::quad, Kind::line,
                                 Kind::quad, Kind::line, Kind::quad, Kind::close}));
    const auto& e = path.elements();
    expectPoint(e[0].to, {0, 2}); // corner 0 starts toward its previous neighbour
    expectPoint(e[1].c1, {0, 0}); // and curves round the corner itself
    expectPoint(e[1].to, {2, 0});
    expectPoint(e[2].to, {5, 0}); // a radius beyond half the edge meets it at its middle
    expectPoint(e[3].to, {10, 5});
    expectPoint(e[4].to, {10, 10}); // a zero radius leaves a sharp corner
    // A sharp corner still contributes a quad, here with both ends on (10, 10), so the list of
    // kinds does not depend on the radii.
    expectPoint(e[5].to, {10, 10});
    expectPoint(e[6].to, {3, 10});
    expectPoint(e[7].to, {0, 7});
}

TEST(RoundedPolygonTest, AnEmptyListGivesAnEmptyPath) {
    EXPECT_TRUE(roundedPolygon({}, {}).toPainterPath().isEmpty());
}

TEST(BentContextTest, EveryElementIsWalkedInItsOwnNumberOfSteps) {
    struct Case {
        const char* name;
        std::function<void(PillPath&)> element;
        std::size_t lines;
    };
    const std::vector<Case> cases{
        {"line",
         [](PillPath& p) {
             p.lineTo({10, 4});
         },
         8},
        {"quadratic",
         [](PillPath& p) {
             p.quadTo({5, 9}, {10, 4});
         },
         10},
        {"cubic",
         [](PillPath& p) {
             p.cubicTo({2, 9}, {7, 9}, {10, 4});
         },
         12},
        {"close", [](PillPath& p) { p.close(); }, 8},
    };
    const BentContext bend{nullptr, 5, 20.0, 1};
    for (const auto& c : cases) {
        PillPath path;
        path.moveTo({0, 0});
        c.element(path);
        const auto bent = kinds(bend.bent(path));
        ASSERT_FALSE(bent.empty()) << c.name;
        EXPECT_EQ(bent.front(), Kind::move) << c.name;
        // A close is walked as a line back to the start, in 8 steps even here, where the path
        // never left (0, 0).
        EXPECT_EQ(std::size_t(std::count(bent.begin(), bent.end(), Kind::line)), c.lines) << c.name;
    }
}

TEST(BentContextTest, ThePathWrapsRoundTheCylinder) {
    const BentContext bend{nullptr, 50, 10.0, 1};
    PillPath line;
    line.moveTo({45, 3});
    line.lineTo({55, 3});
    const PillPath bent = bend.bent(line);
    const auto& points = bent.elements();
    // One move plus 8 steps. Point 4 comes from x = 45 + 10 * 4 / 8 = 50, point 8 from x = 55,
    // which is an angle of 5 / 10 = 0.5.
    ASSERT_EQ(points.size(), 9u);
    expectPoint(points[4].to, {50, 3}); // the middle stays on the axis
    EXPECT_NEAR(points[8].to.x(), 50 + 10 * std::sin(0.5), 1e-9);

    // The angle 30 / 10 = 3 is cut to 1.4, and 10 * sin(1.4) = 9.8545. On the left, -1.45 meets
    // the same limit.
    EXPECT_NEAR(bend.bendX(50 + 30), 50 + 9.8545, 1e-4); // far points pile up at the clamp
    EXPECT_NEAR(bend.bendX(50 - 14.5), 50 - 9.8545, 1e-4);

    const BentContext flat{nullptr, 50, std::nullopt, 1};
    EXPECT_EQ(flat.bendX(80), 80);
    EXPECT_EQ(kinds(flat.bent(line)), kinds(line));
}

TEST(BentContextTest, FeaturesTurningTowardTheRimFade) {
    const BentContext bend{nullptr, 50, 10.0, 0.5};
    auto dotAt = [](double x) {
        PillPath dot;
        dot.addEllipse(QRectF(x - 1, 0, 2, 2));
        return dot;
    };
    // The factor is 1.7 * cos(angle), capped at 1. It leaves out the context's own opacity of 0.5,
    // which fill() multiplies in.
    EXPECT_NEAR(bend.opacityFactor(dotAt(50)), 1, 1e-9);
    EXPECT_NEAR(bend.opacityFactor(dotAt(50 + 10 * std::acos(0.5))), 0.85, 1e-6);
    EXPECT_NEAR(bend.opacityFactor(dotAt(90)), 1.7 * std::cos(1.4), 1e-9);
    EXPECT_EQ(BentContext{}.opacityFactor(dotAt(90)), 1);

    PillCanvas canvas({100, 10});
    canvas.draw([&](QPainter& p) {
        BentContext drawn = bend;
        drawn.ctx = &p;
        PillPath square;
        // Centred on 64, the square spans 58 to 70. Its edges bend to 50 + 10 * sin(0.8) = 57.17
        // and, at the clamp, 59.85, so 58.5 is inked and 61 is not.
        square.addRoundedRect({64, 5}, 12, 8, 0);
        drawn.fill(square, QColor(Qt::black));
        square = PillPath();
        square.addRoundedRect({50, 5}, 4, 4, 0);
        drawn.fill(square, QColor(Qt::black));
    });
    // The far square is squeezed onto the rim and drawn at the faded opacity.
    EXPECT_NEAR(canvas.alphaAt({58.5, 5}), 0.5 * 1.7 * std::cos(1.4), 0.01);
    EXPECT_EQ(canvas.alphaAt({61, 5}), 0);
    EXPECT_NEAR(canvas.alphaAt({50, 5}), 0.5, 0.01);
}
