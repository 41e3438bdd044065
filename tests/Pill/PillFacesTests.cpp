/*
 * Checks the animated faces at three levels: the timing functions for gaze, voice, hop and blink;
 * the face as a list of dots; and the finished drawing. Timing and dots are compared with numbers.
 * Drawings are mostly compared with each other: the same face is rendered twice with one input
 * changed, and the images must match or differ. A still face switches off gaze, hop and blink, so
 * several drawing tests use it to isolate one input or to know where the eyes are.
 */
#include "Pill/PillFaces.h"
#include "PillCanvas.h"

#include <gtest/gtest.h>
#include <limits>

using namespace PillFaces;

namespace {

// As an age this lies past the end of the opening animation, so the hop is over and the eyes are
// fully open.
constexpr double never = std::numeric_limits<double>::infinity();

void expectPoint(QPointF actual, QPointF expected, const std::string& name) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << name;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << name;
}

// The face is centred on the 80 x 40 canvas that drawn() uses. A spread of 0.2 puts the eyes 0.2 *
// 40 = 8 either side of the centre.
Face faceAt(double t, double level = 0, double age = never) {
    Face face;
    face.c = {40, 20};
    face.h = 40;
    face.v = level;
    face.t = t;
    face.age = age;
    face.spread = 0.2;
    face.ink = [](QPointF) {
        return QColor(Qt::white);
    };
    return face;
}

// Starts from a new canvas each time, so two results can be compared as whole images.
QImage drawn(FaceStyle style, const Face& face, GlassesStyle glasses = GlassesStyle::visor) {
    PillCanvas canvas({80, 40});
    canvas.draw([&](QPainter& p) { drawFace(style, glasses, p, face); });
    return canvas.image;
}

const std::vector<FaceStyle> allStyles{FaceStyle::classic, FaceStyle::happy, FaceStyle::cat,
                                       FaceStyle::robot, FaceStyle::cool};

} // namespace

TEST(FaceGlanceTest, TheGazeSettlesOnANewTargetEveryCycle) {
    struct Case {
        double t;
        QPointF gaze;
    };
    // A cycle lasts 1.8: the gaze travels for the first 0.7 and then rests. At 2.15, half way
    // through the second move, it is midway between (0, 0) and (-1, -0.2). At 14.4 = 8 * 1.8 it is
    // back where it stood at 0.
    const std::vector<Case> cases{
        {0, {-0.5, -0.6}},          {1.0, {0, 0}},        {1.8, {0, 0}},
        {2.5, {-1, -0.2}},          {2.15, {-0.5, -0.1}}, {3.5, {-1, -0.2}},
        {3.6, {-1, -0.2}},          {4.3, {-0.8, 0.5}},   {14.4, {-0.5, -0.6}},
        {12.6 + 0.7, {-0.5, -0.6}},
    };
    for (const auto& c : cases)
        expectPoint(glance(c.t), c.gaze, "t=" + std::to_string(c.t));
}

TEST(FaceMotionTest, TalkSquintHopBlinkAndOpening) {
    struct TalkCase {
        double level, talk;
    };
    // Below 0.05 the mouth stays shut, and from 0.14 the level passes unchanged. Between them it
    // is scaled in: 0.095 is half way, so it gives 0.095 * 0.5 = 0.0475.
    for (const TalkCase& c : std::vector<TalkCase>{
             {0, 0}, {0.049, 0}, {0.095, 0.0475}, {0.14, 0.14}, {0.5, 0.5}, {1, 1}})
        EXPECT_NEAR(talk(c.level), c.talk, 1e-12) << c.level;
    EXPECT_NEAR(squint(1), 0.65, 1e-12);
    EXPECT_EQ(squint(0.55), 1);

    struct MotionCase {
        std::string name;
        double t, age, calm;
        bool still;
        double hop, open, blink;
    };
    // The hop is half a sine over 0.6, with a peak of 0.08 * 40 = 3.2. Calm acts squared, so 0.5
    // leaves 0.8. Opening starts at 0.08 and grows from age 0.05 to 0.35. A blink recurs every
    // 3.7, is shut 0.07 into the period and half open again at 0.105. The still case falls
    // mid-blink at age 0 and must ignore both.
    const std::vector<MotionCase> cases{
        {"just started", 1, 0, 1, false, 0, 0.08, 1},
        {"top of the hop", 1, 0.3, 1, false, 3.2, 0.08 + 0.92 * 0.25 / 0.3, 1},
        {"bent faces hop less", 1, 0.3, 0.5, false, 0.8, 0.08 + 0.92 * 0.25 / 0.3, 1},
        {"eyes open after 0.35 s", 1, 0.35, 1, false, 3.2 * std::sin(M_PI * 0.35 / 0.6), 1, 1},
        {"no hop from 0.6 s", 1, 0.6, 1, false, 0, 1, 1},
        {"shut mid-blink", 3.7 * 2 + 0.07, never, 1, false, 0, 1, 0},
        {"half way through a blink", 3.7 + 0.105, never, 1, false, 0, 1, 0.5},
        {"still", 3.77, 0, 1, true, 0, 1, 1},
    };
    for (const auto& c : cases) {
        const FaceMotion m = motion(FaceStyle::classic, 40, 0, c.t, c.age, c.still, c.calm);
        EXPECT_NEAR(m.hop, c.hop, 1e-9) << c.name;
        EXPECT_NEAR(m.open, c.open, 1e-9) << c.name;
        EXPECT_NEAR(m.blink, c.blink, 1e-9) << c.name;
    }
    // A loud voice and a running hop are given on purpose: stillness must override them.
    const FaceMotion still = motion(FaceStyle::classic, 40, 0.8, 5, 0.2, true, 1);
    EXPECT_EQ(still.gx, 0);
    EXPECT_EQ(still.gy, 0);
    EXPECT_EQ(still.bob, 0);
}

TEST(FaceMotionTest, QuietEyesFollowTheGlanceAndTheRobotLooksInSteps) {
    // At 2.5 the glance rests on (-1, -0.2), so the eyes shift by -4.4 across and -0.36 down.
    const FaceMotion quiet = motion(FaceStyle::classic, 40, 0, 2.5, never, false, 1);
    EXPECT_NEAR(quiet.gx, 0.11 * 40 * -1, 1e-9);
    EXPECT_NEAR(quiet.gy, 0.045 * 40 * -0.2, 1e-9);
    for (double t : {0.3, 1.1, 2.2, 5.9}) {
        const FaceMotion robot = motion(FaceStyle::robot, 40, 0.3, t, never, false, 1);
        // The robot's sideways gaze moves in whole steps of 0.035 * 40 = 1.4.
        const double steps = robot.gx / (0.035 * 40);
        EXPECT_NEAR(steps, std::round(steps), 1e-9) << t;
    }
}

TEST(FaceEyesTest, CapsuleEyesKeepTheirFloors) {
    struct Case {
        FaceStyle style;
        double h, closing;
        QSizeF size;
    };
    // Sizes scale with the height until a floor takes over. A classic eye is 0.11 * 40 = 4.4 wide,
    // but at height 10 the 1.1 is raised to 2.4. Fully closed, it keeps a height of 1.5, or 0.03 *
    // 60 = 1.8 on the larger face.
    const std::vector<Case> cases{
        {FaceStyle::classic, 10, 1, {2.4, 2}}, {FaceStyle::classic, 10, 0, {2.4, 1.5}},
        {FaceStyle::classic, 40, 1, {4.4, 8}}, {FaceStyle::classic, 60, 0, {6.6, 1.8}},
        {FaceStyle::cat, 40, 0.5, {4.8, 3.4}}, {FaceStyle::cat, 10, 0, {2.5, 1.5}},
        {FaceStyle::robot, 40, 1, {5.2, 5.2}}, {FaceStyle::robot, 80, 0, {10.4, 2}},
    };
    for (const auto& c : cases) {
        const QSizeF size = capsuleEye(c.style, c.h, 1, c.closing, 1);
        EXPECT_NEAR(size.width(), c.size.width(), 1e-9) << int(c.style) << " h=" << c.h;
        EXPECT_NEAR(size.height(), c.size.height(), 1e-9) << int(c.style) << " h=" << c.h;
    }
}

TEST(FacePiecesTest, EachFaceAsDots) {
    struct Case {
        FaceStyle style;
        GlassesStyle glasses;
        std::size_t count;
    };
    // The counts add up by feature: classic is 8 eye dots and 7 mouth dots, cat is 8 + 1 + 6 + 3,
    // robot is 6 + 10. The visor has 17 dots and the retro glasses 16, each with 5 for the mouth.
    const std::vector<Case> cases{
        {FaceStyle::classic, GlassesStyle::visor, 15}, {FaceStyle::happy, GlassesStyle::visor, 17},
        {FaceStyle::cat, GlassesStyle::visor, 18},     {FaceStyle::robot, GlassesStyle::visor, 16},
        {FaceStyle::cool, GlassesStyle::visor, 22},    {FaceStyle::cool, GlassesStyle::retro, 21},
    };
    // Red depends on the side of the centre, so a colour taken at the wrong place would show.
    // Points here are measured from the face's centre.
    const auto ink = [](QPointF p) {
        return RGB{p.x() > 0 ? 1.0 : 0.0, 0.5, 0.25};
    };
    for (const auto& c : cases) {
        const auto pieces = facePieces(c.style, c.glasses, 40, 0.2, ink);
        EXPECT_EQ(pieces.size(), c.count) << int(c.style);
        for (const auto& piece : pieces) {
            EXPECT_EQ(piece.color, ink(piece.point)) << int(c.style);
            EXPECT_GE(piece.radius, 0.7) << int(c.style);
        }
    }
    const auto classic = facePieces(FaceStyle::classic, GlassesStyle::visor, 40, 0.2, ink);
    expectPoint(classic[0].point, {-8, -0.07 * 40 - 1.5 * 0.04 * 40}, "first eye dot");
    EXPECT_NEAR(classic[0].radius, 2, 1e-12);
    // Index 8 follows the eight eye dots. y grows downward, so the positive sine puts the mouth
    // below its arc's centre.
    expectPoint(classic[8].point,
                {4 * std::cos(35 * M_PI / 180), 1.6 + 4 * std::sin(35 * M_PI / 180)},
                "first mouth dot");
    // A tiny face keeps its dots visible.
    EXPECT_EQ(facePieces(FaceStyle::robot, GlassesStyle::visor, 4, 0.2, ink)[0].radius, 0.7);
    // Only the cool face reads the glasses, and it ignores the spread.
    EXPECT_EQ(facePieces(FaceStyle::cat, GlassesStyle::retro, 40, 0.2, ink),
              facePieces(FaceStyle::cat, GlassesStyle::visor, 40, 0.2, ink));
    EXPECT_EQ(facePieces(FaceStyle::cool, GlassesStyle::retro, 40, 0.1, ink),
              facePieces(FaceStyle::cool, GlassesStyle::retro, 40, 0.3, ink));
    const auto visor = facePieces(FaceStyle::cool, GlassesStyle::visor, 40, 0.2, ink);
    // This is (-14.08, -5.15), the left end of the upper row.
    expectPoint(visor[0].point, {-4 * 0.11 * 32, -2.4 - 0.275 * 10}, "visor corner");
    expectPoint(visor.back().point, {0.03 * 40 + 2 * 0.03 * 40, 0.11 * 40}, "last mouth dot");
}

TEST(FaceDrawingTest, CelebrationChangesTheCapsuleEyesOnly) {
    for (FaceStyle style : allStyles) {
        Face face = faceAt(1.0);
        const QImage plain = drawn(style, face);
        face.celebrate = true;
        // Happy and cool do not draw capsule eyes, so celebrating must leave their images
        // identical.
        const bool changes =
            style == FaceStyle::classic || style == FaceStyle::cat || style == FaceStyle::robot;
        EXPECT_EQ(drawn(style, face) != plain, changes) << int(style);
    }
}

TEST(FaceDrawingTest, CheeksShowOnTheHappyFaceOnly) {
    for (FaceStyle style : allStyles) {
        Face face = faceAt(1.0);
        const QImage plain = drawn(style, face);
        face.cheeks = true;
        EXPECT_EQ(drawn(style, face) != plain, style == FaceStyle::happy) << int(style);
    }
}

TEST(FaceDrawingTest, AStillFaceHoldsItsPoseExceptTheRobotsMouth) {
    for (FaceStyle style : allStyles) {
        // Age 0.1 is in the middle of the opening animation, which a still face must skip.
        Face first = faceAt(1.0, 0.5, 0.1);
        first.still = true;
        Face later = first;
        later.t = 2.3;
        EXPECT_EQ(drawn(style, first) == drawn(style, later), style != FaceStyle::robot)
            << int(style);
        // Not still, the face moves.
        first.still = later.still = false;
        EXPECT_NE(drawn(style, first), drawn(style, later)) << int(style);
    }
}

TEST(FaceDrawingTest, TheVoiceOpensTheMouth) {
    for (FaceStyle style : allStyles) {
        Face quiet = faceAt(1.0, 0.04);
        // Stillness and a fixed time leave the voice as the one input that differs, which matters
        // for the robot, whose mouth moves with time even when still.
        quiet.still = true;
        Face loud = quiet;
        loud.v = 0.9;
        EXPECT_NE(drawn(style, quiet), drawn(style, loud)) << int(style);
        Face murmur = quiet;
        // Both 0.04 and 0.045 lie below 0.05, so talk() gives 0 for each.
        murmur.v = 0.045;
        // Below the talking threshold nothing moves.
        EXPECT_EQ(drawn(style, quiet), drawn(style, murmur)) << int(style);
    }
}

TEST(FaceDrawingTest, FeaturesAreColouredByTheInkAtTheirPlace) {
    Face face = faceAt(1.0);
    face.still = true;
    // When drawing, the ink receives canvas coordinates, so the middle is x = 40; facePieces()
    // measures from the centre instead.
    face.ink = [](QPointF p) {
        return p.x() < 40 ? QColor(Qt::red) : QColor(Qt::blue);
    };
    PillCanvas canvas({80, 40});
    canvas.draw([&](QPainter& p) { drawFace(FaceStyle::classic, GlassesStyle::visor, p, face); });
    // The eye line is 0.07 of the height above the centre, at 17.2. Without any gaze the eyes stay
    // at 40 - 8 and 40 + 8.
    const double ey = 20 - 0.07 * 40;
    EXPECT_EQ(canvas.at({32, ey}), QColor(Qt::red));
    EXPECT_EQ(canvas.at({48, ey}), QColor(Qt::blue));
}

TEST(FaceDrawingTest, AFaceBentRoundTheRimFadesTowardItsEdges) {
    Face flat = faceAt(1.0);
    flat.still = true;
    // The wide spread puts the eyes 24 out, an angle of 24 / 20 = 1.2. At the usual 0.2 it would
    // be 0.4, where 1.7 * cos(0.4) exceeds 1 and nothing fades.
    flat.spread = 0.6;
    Face bent = flat;
    bent.bend = 20.0;
    PillCanvas straight({80, 40}), wrapped({80, 40});
    straight.draw([&](QPainter& p) { drawFace(FaceStyle::classic, GlassesStyle::visor, p, flat); });
    wrapped.draw([&](QPainter& p) { drawFace(FaceStyle::classic, GlassesStyle::visor, p, bent); });
    const double ey = 20 - 0.07 * 40;
    EXPECT_EQ(straight.alphaAt({40 + 24, ey}), 1);
    // Bent, the right eye moves inward to 40 + 20 sin(1.2) and fades to 1.7 cos(1.2).
    EXPECT_EQ(wrapped.alphaAt({40 + 24, ey}), 0);
    EXPECT_NEAR(wrapped.alphaAt({40 + 20 * std::sin(1.2), ey}), 1.7 * std::cos(1.2), 0.02);
}

TEST(FacePiecesTest, EveryDotStandsWhereItsFaceTableSaysInOrder) {
    // A face 40 points high with its eyes 8 points either side of the centre line.
    using Dots = std::vector<std::pair<QPointF, double>>;
    // With y growing downward, 90 degrees points down. Angles from 35 to 145 therefore make a
    // smile, and 200 to 340 an arch.
    const auto onArc = [](QPointF centre, double radius, double degrees) {
        const double a = degrees * M_PI / 180;
        return centre + QPointF(radius * std::cos(a), radius * std::sin(a));
    };
    // Lists the left eye's dots from top to bottom before the right eye's. Order matters, since
    // the final loop compares by index.
    const auto eyeColumns = [](std::vector<double> ks, double gap) {
        Dots dots;
        for (double x : {-8.0, 8.0})
            for (double k : ks)
                dots.push_back({{x, -2.8 + k * gap}, 2});
        return dots;
    };
    // The mouth is centred 1.2 to the right, and its last dot is raised from 4.8 to 4.4, which
    // makes it lopsided.
    const auto coolMouth = [] {
        Dots dots;
        for (int k = -2; k <= 2; ++k)
            dots.push_back({{1.2 + k * 1.2, k == 2 ? 4.4 : 4.8}, 0.8});
        return dots;
    };

    // Seven mouth dots span 110 degrees in six steps, from 35 to 145.
    Dots classic = eyeColumns({-1.5, -0.5, 0.5, 1.5}, 1.6);
    for (int j = 0; j <= 6; ++j)
        classic.push_back({onArc({0, 1.6}, 4, 35 + j * 110.0 / 6), 1.2});

    Dots happy;
    for (double x : {-8.0, 8.0})
        for (double a : {200, 235, 270, 305, 340})
            happy.push_back({onArc({x, -0.8}, 2.8, a), 1.2});
    // Even dots sit at 4.0 and odd ones at 5.2, so the mouth zigzags from x = -4 to x = 4.
    for (int j = 0; j <= 6; ++j)
        happy.push_back({{(j - 3) * 4.0 / 3, j % 2 ? 5.2 : 4.0}, 1.4});

    Dots cat = eyeColumns({-1.5, -0.5, 0.5, 1.5}, 1.6);
    cat.push_back({{0, 1.6}, 1.6});
    // Three dots on each side move outward and slope down, from (8.8, 1.6) to (14.4, 2.56) on the
    // right. The left side comes first.
    for (double side : {-1.0, 1.0})
        for (int k = 0; k <= 2; ++k)
            cat.push_back({{side * (8.8 + k * 2.8), 1.6 + k * 0.48}, 0.72});
    for (double x : {-1.8, 0.0, 1.8})
        cat.push_back({{x, 3.4}, 1});

    Dots robot = eyeColumns({-1, 0, 1}, 1.8);
    // Each of the five columns adds its upper dot and then its lower one, not one row after the
    // other.
    for (int k = -2; k <= 2; ++k) {
        robot.push_back({{k * 2.2, 3.8}, 1});
        robot.push_back({{k * 2.2, 5.8}, 1});
    }

    Dots visor;
    for (int k = -4; k <= 4; ++k) {
        visor.push_back({{k * 3.52, -5.15}, 1.8});
        // The lower row has a gap in the middle, so there are 9 + 8 = 17 dots before the mouth.
        if (k != 0)
            visor.push_back({{k * 3.52, 0.35}, 1.8});
    }
    for (const auto& dot : coolMouth())
        visor.push_back(dot);

    Dots retro;
    // Each lens is outlined by four columns of two dots. The lens centres stay at 8 whatever the
    // spread.
    for (double lens : {-8.0, 8.0})
        for (double f : {-1.0, -1.0 / 3, 1.0 / 3, 1.0}) {
            retro.push_back({{lens + 4.864 * f, -4.71}, 1.8});
            retro.push_back({{lens + 4.864 * f, -0.09}, 1.8});
        }
    for (const auto& dot : coolMouth())
        retro.push_back(dot);

    struct Case {
        const char* name;
        FaceStyle style;
        GlassesStyle glasses;
        Dots dots;
    };
    const std::vector<Case> cases{
        {"classic", FaceStyle::classic, GlassesStyle::visor, classic},
        {"happy", FaceStyle::happy, GlassesStyle::visor, happy},
        {"cat", FaceStyle::cat, GlassesStyle::visor, cat},
        {"robot", FaceStyle::robot, GlassesStyle::visor, robot},
        {"cool visor", FaceStyle::cool, GlassesStyle::visor, visor},
        {"cool retro", FaceStyle::cool, GlassesStyle::retro, retro},
    };
    const auto ink = [](QPointF) {
        return RGB{1, 1, 1};
    };
    for (const auto& c : cases) {
        const auto pieces = facePieces(c.style, c.glasses, 40, 0.2, ink);
        // Stops here on a count mismatch, because the loop below indexes both lists.
        ASSERT_EQ(pieces.size(), c.dots.size()) << c.name;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::string name = std::string(c.name) + " dot " + std::to_string(i);
            expectPoint(pieces[i].point, c.dots[i].first, name);
            EXPECT_NEAR(pieces[i].radius, c.dots[i].second, 1e-9) << name;
        }
    }
}
