/*
 * Builds release notes in memory and checks the widget made from them: when it has a banner, which
 * label texts it holds, and which colour a section title gets. The banner's image is a PNG in a
 * temporary folder, reached by a file address and awaited by polling, because it is not there yet
 * when the widget is made. The banner is found by its object name, so renaming it breaks the test.
 */
#include "Feedback/RichReleaseNote.h"
#include "Model/Updates.h"
#include "QtPrinters.h"
#include "ReportServer.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The banner stands only for an address; it shows the gradient until its image has loaded.
TEST(RichReleaseNoteView, TheBannerShowsItsImageOnceLoaded) {
    QTemporaryDir folder;
    // Twice as wide as high, the shape the banner itself is checked for at the end.
    QImage green(40, 20, QImage::Format_RGB32);
    green.fill(QColor(0, 200, 0));
    const QString path = folder.filePath("banner.png");
    ASSERT_TRUE(green.save(path));
    const auto noteWith = [](std::optional<QString> image) {
        return ReleaseNote{"1.0", "2026-01-02", "Notes.", {}, image, {}};
    };
    const auto banner = [](QWidget& view) {
        return view.findChild<QWidget*>("banner");
    };

    RichReleaseNote none(noteWith(std::nullopt), {}, std::nullopt, "Jan 2");
    EXPECT_EQ(banner(none), nullptr);
    // A text that is no valid address gives no banner at all, rather than one that stays on the
    // gradient.
    RichReleaseNote invalid(noteWith("::not an address"), {}, std::nullopt, "Jan 2");
    EXPECT_EQ(banner(invalid), nullptr);

    RichReleaseNote view(noteWith(QUrl::fromLocalFile(path).toString()), {}, "New", "Jan 2");
    // The view is never shown, so it gets its size by hand: 400 wide and as high as it asks to be.
    view.resize(400, view.heightForWidth(400));
    QWidget* shown = banner(view);
    ASSERT_NE(shown, nullptr);
    // Draws the banner afresh at each call, so polling it notices the change from gradient to
    // green.
    const auto centre = [&] {
        return shown->grab().toImage().pixelColor(shown->width() / 2, shown->height() / 2);
    };
    EXPECT_NE(centre(), QColor(0, 200, 0)) << "the gradient while it loads";
    EXPECT_TRUE(runUntil([&] { return centre() == QColor(0, 200, 0); }));
    EXPECT_EQ(shown->height(), shown->width() / 2);
}

TEST(RichReleaseNoteView, ShowsVersionHeadlineAndSections) {
    const ReleaseNote note{"1.1", "d", "Faster.", std::nullopt, std::nullopt, {}};
    // The second item has an empty title, for the check on empty labels at the end.
    const std::vector<ReleaseNote::Section> sections{
        {"Fixes", {{QString("Paste"), "Works in terminals."}, {QString(""), "Quieter."}}}};
    RichReleaseNote view(note, sections, "Installed", "May 2, 2026");
    QStringList texts;
    for (auto* label : view.findChildren<QLabel*>())
        texts << label->text();
    // The section title is expected in capitals, and the date as passed to the constructor, not
    // the note's own "d".
    for (const char* expected : {"Version 1.1", "Installed", "May 2, 2026", "Tavrin 1.1", "Faster.",
                                 "FIXES", "Paste", "Works in terminals.", "Quieter."})
        EXPECT_TRUE(texts.contains(expected)) << expected;
    EXPECT_EQ(texts.count(""), 0) << "an empty item title shows nothing";
}

// Titles match whole and without regard to case: "FiXeS" gets the colour of fixes, while "Fix" and
// an empty title fall to the colour for the rest.
TEST(RichReleaseNote, SectionColours) {
    const QColor fresh = QColor::fromRgbF(0.85f, 0.21f, 0.44f);
    const QColor fixes = QColor::fromRgbF(0.11f, 0.56f, 0.78f);
    const QColor other = QColor::fromRgbF(0.42f, 0.30f, 0.94f);
    const std::pair<const char*, QColor> cases[] = {
        {"New", fresh}, {"NEW", fresh},          {"fixes", fixes}, {"FiXeS", fixes},
        {"Fix", other}, {"Improvements", other}, {"", other},
    };
    for (const auto& [title, colour] : cases)
        EXPECT_EQ(RichReleaseNote::color(title), colour) << title;
}

} // namespace
