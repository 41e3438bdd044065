/*
 * Checks the icon at three levels: the SVG text, the PNG bytes drawn at a given size, and the
 * files that exportTo leaves on disk. The first tests work in memory and compare text, single
 * pixels and the bounds of shapes. The later ones export into temporary folders and read the
 * result back, then make the export fail through symbolic links, an impossible folder or a
 * renderer that returns nothing. A failed export is expected to throw IconExporter::Error, whose
 * description must name the path concerned.
 */
#include "Orb/IconExporter.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The result of open is not checked: a file that cannot be opened reads as empty, so a comparison
// with expected content still fails.
QByteArray readAll(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST(IconExporter, SvgIsTheDocumentByteForByte) {
    // Coordinates carry one decimal. The mouth runs from right to left along the lower side of a
    // circle: its ends at y 577.6 and radius 60.9 put the centre near (512, 542.7) and the lowest
    // point near 603.6.
    const QByteArray expected =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\" viewBox=\"0 0 "
        "1024 1024\">\n"
        "  <title>Tavrin</title>\n"
        "  <rect x=\"102.0\" y=\"102.0\" width=\"820.0\" height=\"820.0\" rx=\"183.0\" "
        "fill=\"#000000\" stroke=\"#3A3A3C\" stroke-width=\"4.0\"/>\n"
        "  <rect x=\"212.0\" y=\"355.0\" width=\"600.0\" height=\"330.0\" rx=\"165.0\" "
        "fill=\"#FFFFFF\"/>\n"
        "  <rect x=\"394.4\" y=\"437.7\" width=\"46.2\" height=\"96.6\" rx=\"23.1\" "
        "fill=\"#000000\"/>\n"
        "  <rect x=\"583.4\" y=\"437.7\" width=\"46.2\" height=\"96.6\" rx=\"23.1\" "
        "fill=\"#000000\"/>\n"
        "  <path d=\"M561.9 577.6 A60.9 60.9 0 0 1 462.1 577.6\" fill=\"none\" stroke=\"#000000\" "
        "stroke-width=\"27.3\" stroke-linecap=\"round\"/>\n"
        "</svg>\n";
    EXPECT_EQ(IconExporter::svg().toUtf8(), expected);
}

TEST(IconExporter, BitmapsShowTheSameIconAtEverySize) {
    // No bytes, or bytes that do not decode, give a null image, which the size assertions catch
    // before a pixel is read.
    const auto load = [](int pixels) {
        const auto bytes = IconExporter::png(pixels);
        return bytes ? QImage::fromData(*bytes, "PNG") : QImage();
    };
    const QImage large = load(1024);
    const QImage small = load(16);
    ASSERT_EQ(large.size(), QSize(1024, 1024));
    ASSERT_EQ(small.size(), QSize(16, 16));
    // The frame starts at 102 of 1024, which is about pixel 1.6 at size 16, so the corner pixels
    // must be fully clear even in the small icon.
    for (const QImage& image : {large, small})
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
              QPoint(image.width() - 1, image.height() - 1)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << image.width();
    // The black frame, the white body and the dark mouth, where the design puts them.
    EXPECT_EQ(large.pixelColor(150, 512), QColor(Qt::black));
    // The points come from the SVG's numbers. This one is in the body (y from 355) but above the
    // eyes (y from 437.7); the left eye's centre is 394.4 + 23.1 = 417.5 across and 437.7 + 48.3 =
    // 486 down.
    EXPECT_EQ(large.pixelColor(512, 400), QColor(Qt::white));
    EXPECT_EQ(large.pixelColor(417, 486), QColor(Qt::black)) << "left eye";
    EXPECT_EQ(large.pixelColor(512, 603), QColor(Qt::black)) << "mouth";

    // Smooth scaling blends each 64 by 64 block into one pixel, and the conversion puts both
    // images in the same format before they are compared.
    const QImage scaled = large.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(small.format());
    int worst = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QColor a = scaled.pixelColor(x, y);
            const QColor b = small.pixelColor(x, y);
            // Keeps the largest difference of a single channel at a single pixel, so one badly
            // wrong pixel cannot be averaged away. Blue is left out; the icon's colours are greys
            // or very nearly so.
            worst = std::max({worst, std::abs(a.alpha() - b.alpha()), std::abs(a.red() - b.red()),
                              std::abs(a.green() - b.green())});
        }
    // The limit is wide because edge pixels blend differently when a large image is shrunk and
    // when the shape is drawn directly at 16 pixels.
    EXPECT_LT(worst, 80) << "the 16-pixel icon is the large one drawn small";
    EXPECT_FALSE(IconExporter::png(0));
}

// The bounds of the shapes in the 1024-pixel bitmap are the SVG's: the white body, the two eyes
// and the mouth's arc with its round caps (from 448.5 to 575.5 across).
TEST(IconExporter, TheLargeBitmapDrawsTheShapesOfTheSvg) {
    const auto bytes = IconExporter::png(1024);
    ASSERT_TRUE(bytes);
    const QImage image = QImage::fromData(*bytes, "PNG");
    // The searched area must hold no other shape of the wanted brightness, since every matching
    // pixel widens the found bounds. The mouth's area starts at y 545, below the eyes, which end
    // at 534.3.
    struct Shape {
        const char* name;
        QRect searched;
        bool white;
        QRectF expected;
    };
    // The stroke reaches half its width beyond the arc's line, and the round caps do the same at
    // its ends: the left bound is 462.114 - 13.65 = 448.464 and the bottom 542.7 + 60.9 + 13.65 =
    // 617.25.
    const double half = 27.3 / 2;
    const Shape shapes[] = {
        {"body", QRect(150, 300, 724, 420), true, QRectF(212, 355, 600, 330)},
        {"left eye", QRect(380, 420, 80, 130), false, IconExporter::Face::eyes[0]},
        {"right eye", QRect(570, 420, 80, 130), false, IconExporter::Face::eyes[1]},
        {"mouth", QRect(420, 545, 190, 100), false,
         QRectF(QPointF(462.114 - half, 577.631 - half),
                QPointF(561.886 + half, 542.7 + 60.9 + half))},
    };
    for (const auto& shape : shapes) {
        // Uniting a null rectangle with another gives the other, so the first matching pixel sets
        // the bounds and later ones extend them.
        QRect found;
        for (int y = shape.searched.top(); y <= shape.searched.bottom(); ++y)
            for (int x = shape.searched.left(); x <= shape.searched.right(); ++x) {
                // Splitting at half brightness places an antialiased edge within about a pixel of
                // its true position, hence the tolerance of 1 below.
                const int grey = qGray(image.pixel(x, y));
                if (shape.white ? grey > 127 : grey < 128)
                    found |= QRect(x, y, 1, 1);
            }
        SCOPED_TRACE(shape.name);
        EXPECT_NEAR(found.left(), shape.expected.left(), 1);
        // QRect::right() is the last pixel inside, while QRectF::right() is the edge itself. A
        // body whose last white pixel is 811 gives 812, which is 212 + 600. The bottom works the
        // same way.
        EXPECT_NEAR(found.right() + 1, shape.expected.right(), 1);
        EXPECT_NEAR(found.top(), shape.expected.top(), 1);
        EXPECT_NEAR(found.bottom() + 1, shape.expected.bottom(), 1);
    }
}

// A second export replaces the icon set's ten files and leaves what the user put beside them.
TEST(IconExporter, ExportWritesEveryFileAndReplacesOnlyItsOwn) {
    QTemporaryDir root;
    // None of these nested folders exists yet, so the export has to create the whole path.
    const QString folder = root.filePath("made/for/icons");
    IconExporter::exportTo(folder);
    QDir dir(folder);
    EXPECT_EQ(readAll(dir.filePath("AppIcon.svg")), IconExporter::svg().toUtf8());
    EXPECT_EQ(QImage(dir.filePath("AppIcon-1024.png")).size(), QSize(1024, 1024));

    QFile stray(dir.filePath("AppIcon.iconset/notes.txt"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("mine");
    stray.close();
    // Opening for writing truncates the exported bitmap and leaves three bytes that are no PNG.
    // The size check at the end passes for this file only if the second export rewrote it.
    QFile stale(dir.filePath("AppIcon.iconset/icon_16x16.png"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();
    IconExporter::exportTo(folder);

    QStringList expected;
    for (int points : {16, 32, 128, 256, 512})
        expected << QString("icon_%1x%1.png").arg(points)
                 << QString("icon_%1x%1@2x.png").arg(points);
    QDir iconSet(dir.filePath("AppIcon.iconset"));
    QStringList found = iconSet.entryList(QDir::Files);
    QStringList sortedExpected = expected + QStringList{"notes.txt"};
    // Both lists are sorted by the same rule, so the order in which QDir returns names does not
    // matter.
    sortedExpected.sort();
    found.sort();
    EXPECT_EQ(found, sortedExpected) << "ten files and the user's own";
    EXPECT_EQ(readAll(iconSet.filePath("notes.txt")), "mine");
    for (const auto& name : expected) {
        const int points = name.section('_', 1).section('x', 0, 0).toInt();
        const int pixels = name.contains("@2x") ? 2 * points : points;
        EXPECT_EQ(QImage(iconSet.filePath(name)).size(), QSize(pixels, pixels))
            << name.toStdString();
    }
}

// Any of the export's paths that is a symbolic link refuses the export before anything is
// written: what the link points at, a folder or a file, stays as it was.
TEST(IconExporter, ASymbolicLinkAmongItsPathsIsRefusedAndItsTargetUntouched) {
    struct Case {
        const char* linked;
        bool folder; // the link points at a folder, else at a file
    };
    // Covers the set's folder, both files beside it, and the set's smallest and largest bitmaps. A
    // check that stopped at the top level would miss the last two.
    const Case cases[] = {{"AppIcon.iconset", true},
                          {"AppIcon.iconset", false},
                          {"AppIcon.svg", false},
                          {"AppIcon-1024.png", false},
                          {"AppIcon.iconset/icon_16x16.png", false},
                          {"AppIcon.iconset/icon_512x512@2x.png", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.linked) + (c.folder ? " to a folder" : " to a file"));
        QTemporaryDir root;
        const QString kept = root.filePath(c.folder ? "kept" : "kept.txt");
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(kept));
            QFile inside(kept + "/precious.txt");
            ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
            inside.write("precious");
        } else {
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("precious");
        }
        const QString folder = root.filePath("icons");
        const QString link = folder + "/" + c.linked;
        // Only the link's parent is made. For a bitmap inside the set that creates AppIcon.iconset
        // as a real folder; otherwise just the export folder.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
        ASSERT_TRUE(QFile::link(kept, link));
        try {
            IconExporter::exportTo(folder);
            ADD_FAILURE() << "an export through a link";
        } catch (const IconExporter::Error& error) {
            // The message must give the path of the link, not of what it points at.
            EXPECT_EQ(error.description(), link + " is a symbolic link");
        }
        if (c.folder) {
            EXPECT_EQ(QDir(kept).entryList(QDir::Files), QStringList{"precious.txt"});
            EXPECT_EQ(readAll(kept + "/precious.txt"), "precious");
        } else {
            EXPECT_EQ(readAll(kept), "precious");
        }
        // The first part of the path is either the link itself or the folder made to hold it, and
        // nothing else may appear beside it.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QString(c.linked).section('/', 0, 0)})
            << "nothing is written before the refusal";
    }

    // A link that points nowhere is refused the same way.
    QTemporaryDir root;
    // QFile::exists follows links and reports false for this one, so a refusal based on existence
    // alone would let it through. Writing through it would create the target, which the last check
    // rules out.
    ASSERT_TRUE(QFile::link(root.filePath("nowhere"), root.filePath("AppIcon.iconset")));
    EXPECT_THROW(IconExporter::exportTo(root.path()), IconExporter::Error);
    EXPECT_FALSE(QFile::exists(root.filePath("nowhere")));
}

TEST(IconExporter, FailuresNameTheFileAndStopTheExport) {
    QTemporaryDir root;
    // A regular file stands where a parent folder is needed, so the path below it cannot be
    // created.
    QFile blocker(root.filePath("a-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        IconExporter::exportTo(root.filePath("a-file/icons"));
        ADD_FAILURE() << "a folder under a file was made";
    } catch (const IconExporter::Error& error) {
        EXPECT_TRUE(error.description().contains(root.filePath("a-file/icons")))
            << error.description().toStdString();
    }

    // A renderer that cannot draw the large bitmap: the export fails instead of finishing
    // without its 1024-pixel file.
    const QString folder = root.filePath("no-large");
    try {
        IconExporter::exportTo(folder, [](int pixels) -> std::optional<QByteArray> {
            return pixels == 1024 ? std::nullopt : IconExporter::png(pixels);
        });
        ADD_FAILURE() << "an export without its large bitmap succeeded";
    } catch (const IconExporter::Error& error) {
        EXPECT_TRUE(error.description().contains("icon_512x512@2x.png"))
            << "the icon set's own 1024-pixel file fails first: "
            << error.description().toStdString();
    }
    // Bitmaps written before the failure stay on disk; the export does not roll back.
    EXPECT_TRUE(QFile::exists(folder + "/AppIcon.iconset/icon_512x512.png"));
    EXPECT_FALSE(QFile::exists(folder + "/AppIcon.iconset/icon_512x512@2x.png"));

    // Only the last bitmap fails.
    int calls = 0;
    const QString last = root.filePath("no-last");
    try {
        // Counting calls separates the two 1024-pixel requests: the first ten serve the icon set
        // and the eleventh is AppIcon-1024.png.
        IconExporter::exportTo(last, [&calls](int pixels) -> std::optional<QByteArray> {
            return ++calls > 10 ? std::nullopt : IconExporter::png(pixels);
        });
        ADD_FAILURE() << "an export without its large bitmap succeeded";
    } catch (const IconExporter::Error& error) {
        EXPECT_TRUE(error.description().contains("AppIcon-1024.png"))
            << error.description().toStdString();
    }
    EXPECT_FALSE(QFile::exists(last + "/AppIcon-1024.png"));
}

} // namespace
