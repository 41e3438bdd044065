/*
 * Checks the pane where the dictation key is chosen: what it says about the key, how its key caps,
 * tick and recorder are drawn, and how the recorder animates. A test changes the preferences, the
 * model or the dictation state, calls refresh() on the pane if it already exists, and reads the
 * labels and buttons that would show. Looks that no property tells are measured on grabbed images,
 * pixel by pixel. The animations follow the simulated clock, so their midpoints can be checked
 * exactly.
 */
#include "Model/PCKeyNames.h"
#include "Platform/KeyCodes.h"
#include "QtPrinters.h"
#include "Settings/SettingsViews.h"
#include "Settings/ShortcutPane.h"
#include "SettingsPanesFixture.h"
#include "Ui/Contrast.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

namespace KeyCode = Platform::KeyCode;

TEST(ShortcutRecorderPulse, TheSymbolFadesToItsLowestMidwayAndBack) {
    // Times are given in whole pulses. A quarter of the way the opacity is midway between its
    // ends, (1 + 0.35) / 2 = 0.675; 1.5 pulses look the same as 0.5, and a time before zero wraps
    // round as well.
    const std::pair<double, double> cases[] = {{0, 1}, {0.25, 0.675}, {0.5, 0.35},
                                               {1, 1}, {1.5, 0.35},   {-1, 1}};
    for (const auto& [seconds, opacity] : cases)
        EXPECT_NEAR(ShortcutRecorder::pulseOpacity(seconds * ShortcutRecorder::pulseSeconds),
                    opacity, 1e-9)
            << seconds;
}

class ShortcutPaneTest : public SettingsPanesFixture {};

// The texts of the buttons that show.
QStringList buttonTexts(QWidget& root) {
    QStringList texts;
    // Some tests never show the pane, and isVisible() would then be false for every button.
    // isVisibleTo asks only whether the button would show if the root did.
    for (auto* button : root.findChildren<QPushButton*>())
        if (button->isVisibleTo(&root))
            texts << button->text();
    return texts;
}

// The whole text must match, rich text tags included, so callers pass a marked-up sentence through
// the same markdown function as the pane.
bool showsText(QWidget& root, const QString& text) {
    for (auto* label : root.findChildren<QLabel*>())
        if (label->text() == text && label->isVisibleTo(&root))
            return true;
    return false;
}

// A widget as drawn on a white page.
QImage onWhite(QWidget& widget) {
    const QPixmap drawn = widget.grab();
    // The pixmap's size is in device pixels. Giving the page the same size and ratio before
    // painting makes the copy one to one on a scaled screen too. The white fill matters because a
    // transparent pixel would otherwise read as black ink.
    QImage page(drawn.size(), QImage::Format_RGB32);
    page.setDevicePixelRatio(drawn.devicePixelRatio());
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawPixmap(0, 0, drawn);
    return page;
}

// The columns of an image that hold ink darker than `level`, as a range; empty when none.
std::pair<int, int> inkColumns(const QImage& image, int level) {
    // With no ink the result stays {width, -1}, a first column after the last, which the caller
    // checks before measuring. Columns are in device pixels.
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < level) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// An image that is all white gives 255; a single dark pixel is enough to lower the result.
int darkestGray(const QImage& image) {
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

TEST_F(ShortcutPaneTest, ShortcutStatusSaysWhetherTheKeyIsHeardAndHowToFixIt) {
    prefs->setHotkey(Hotkey{Hotkey::Kind::modifier, KeyCode::rightControl, 0});
    auto& state = dictation.appState;
    ShortcutPane pane(*model, *prefs, state);
    EXPECT_TRUE(showsText(*pane.widget(), "Tavrin can't hear Right Ctrl yet."));
    EXPECT_TRUE(buttonTexts(*pane.widget()).contains("Allow Accessibility…"));
    EXPECT_TRUE(buttonTexts(*pane.widget()).contains("Use Ctrl+Alt+D instead"));

    // With the first permission granted and the second withheld, the pane must move on to the next
    // button. The model has to read the permissions again before the pane refreshes, or the pane
    // would draw the old ones.
    ax->trusted = true;
    keys->listenAccess = false;
    model->refreshPermissions();
    pane.refresh();
    EXPECT_TRUE(buttonTexts(*pane.widget()).contains("Allow Input Monitoring…"));
    EXPECT_FALSE(buttonTexts(*pane.widget()).contains("Allow Accessibility…"));

    state.setHotkeyListening(true);
    pane.refresh();
    EXPECT_TRUE(showsText(*pane.widget(), "Ready. Hold Right Ctrl anywhere to dictate."));
    // Listening is still on here, so the paused sentence has to win over the ready one.
    state.setPausedFor(QString("Minecraft"));
    pane.refresh();
    EXPECT_TRUE(showsText(*pane.widget(), "Paused while Minecraft is running."));
    EXPECT_FALSE(buttonTexts(*pane.widget()).contains("Use Right Ctrl"));
}

// The quick picks' key caps in 12-pixel semibold, their descriptions in the secondary colour,
// and ten pixels of room on each side of the recorder's text.
TEST_F(ShortcutPaneTest, ShortcutKeyCapsDescriptionsAndRecorderAreDrawnToMeasure) {
    // All four modifiers with Space make a long text, Ctrl+Alt+Shift+Super+Space, which leaves
    // little room to spare at the recorder's sides.
    prefs->setHotkey(Hotkey{Hotkey::Kind::combo, KeyCode::space,
                            Hotkey::control | Hotkey::option | Hotkey::shift | Hotkey::command});
    ShortcutPane pane(*model, *prefs, dictation.appState);
    pane.resize(560, 900);
    pane.show();
    QApplication::processEvents();
    for (const auto& pick : ShortcutPane::quickPicks()) {
        const QString name = PCKeyNames::display(pick.hotkey);
        SCOPED_TRACE(name.toStdString());
        QLabel* cap = nullptr;
        QLabel* description = nullptr;
        // A row's accessible name starts with the key's name, followed by a comma and more. Only
        // the part before the first comma is compared, and then the cap and the description are
        // found among that row's labels by their texts.
        for (auto* row : all<QPushButton>(*pane.widget()))
            if (row->accessibleName().section(", ", 0, 0) == name)
                for (auto* label : row->findChildren<QLabel*>()) {
                    if (label->text() == name)
                        cap = label;
                    if (label->text() == pick.description)
                        description = label;
                }
        ASSERT_TRUE(cap && description);
        EXPECT_EQ(cap->fontInfo().pixelSize(), 12);
        EXPECT_GE(cap->fontInfo().weight(), QFont::DemiBold);
        // Text in the secondary colour never gets as dark as the primary colour would, so even its
        // darkest pixel must stay above 70.
        EXPECT_GT(darkestGray(onWhite(*description)), 70)
            << "the description is drawn in the primary colour";
    }

    auto* recorder = pane.widget()->findChild<ShortcutRecorder*>();
    ASSERT_TRUE(recorder);
    ASSERT_EQ(recorder->text(), "Ctrl+Alt+Shift+Super+Space");
    const QImage shot = onWhite(*recorder);
    // Only pixels darker than 100 count, so the recorder's frame and background have to be lighter
    // than that for the range to be the text alone.
    const auto [left, right] = inkColumns(shot, 100);
    ASSERT_LE(left, right) << "no text drawn";
    // Image columns are turned back into layout pixels: at a ratio of 2, text starting in column
    // 20 has 10 pixels of room. The limit of 9.5 leaves half a pixel for rounding.
    const double ratio = shot.devicePixelRatio();
    EXPECT_GE(left / ratio, 9.5) << "the text starts too near the left edge";
    EXPECT_GE((shot.width() - 1 - right) / ratio, 9.5) << "the text ends too near the right edge";
}

// The tick by the quick pick in use stands out from its row on every palette, also where the
// palette's highlight is a dark blue on a dark form, as a GNOME dark style's is.
TEST_F(ShortcutPaneTest, TheTickOfTheKeyInUseStandsOutOnEveryPalette) {
    const QPalette kept = QApplication::palette();
    // Starts from the application's palette and changes three colours only, so a failure comes
    // down to window, base or highlight.
    const auto palette = [&](const QColor& window, const QColor& base, const QColor& highlight) {
        QPalette made = kept;
        made.setColor(QPalette::Window, window);
        made.setColor(QPalette::Base, base);
        made.setColor(QPalette::Highlight, highlight);
        return made;
    };
    const std::vector<std::pair<const char*, QPalette>> palettes{
        {"light", kept},
        {"dark", palette(QColor("#353535"), QColor("#2d2d2d"), QColor("#15539e"))},
        {"high contrast", palette(Qt::black, Qt::black, QColor("#0000c0"))}};
    // With the first quick pick as the hotkey, one row is in use and has a tick to find.
    prefs->setHotkey(ShortcutPane::quickPicks().front().hotkey);
    for (const auto& [name, given] : palettes) {
        SCOPED_TRACE(name);
        // The palette is set before the pane is built, so the tick takes its colour from it from
        // the start.
        QApplication::setPalette(given);
        ShortcutPane pane(*model, *prefs, dictation.appState);
        pane.resize(560, 900);
        pane.show();
        pane.refresh();
        QLabel* tick = nullptr;
        // More than one row may hold a label of this name; the visible one belongs to the key in
        // use.
        for (auto* label : pane.widget()->findChildren<QLabel*>("checkmark"))
            if (label->isVisible())
                tick = label;
        ASSERT_TRUE(tick) << "no tick by the key in use";
        const QImage drawn = tick->grab().toImage();
        const QColor ground = given.color(QPalette::Base);
        // The tick's own colour, where its strokes are whole.
        double strongest = 1;
        // Each pixel is laid over the row's base colour before comparing, as the smoothed edges
        // are partly transparent and look weaker. The highest contrast therefore comes from a full
        // stroke. The search starts at 1, the contrast of a colour with itself.
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                strongest = std::max(
                    strongest,
                    Contrast::contrast(Contrast::over(drawn.pixelColor(x, y), ground), ground));
        EXPECT_GE(strongest, 3) << "the tick fades into its row";
    }
    QApplication::setPalette(kept);
}

TEST_F(ShortcutPaneTest, TheRecorderEasesIntoTheRecordingLookAndOutAgain) {
    ShortcutPane pane(*model, *prefs, dictation.appState);
    model->makeMonitor = [](SettingsModel&) {
        return std::make_unique<QObject>();
    };
    // Refreshes and then looks the recorder up again, so the test does not rely on an earlier
    // pointer after the pane has been redrawn.
    const auto recorder = [&pane] {
        pane.refresh();
        return pane.widget()->findChild<ShortcutRecorder*>();
    };
    clock->advance(ShortcutRecorder::lookSeconds);
    EXPECT_EQ(recorder()->lookShown(), 0) << "a pane built at rest does not animate";

    model->startRecording();
    auto* shown = recorder();
    EXPECT_EQ(shown->lookShown(), 0);
    clock->advance(ShortcutRecorder::lookSeconds / 2);
    EXPECT_GT(shown->lookShown(), 0.5) << "ease-out: most of the change comes first";
    EXPECT_LT(shown->lookShown(), 1);
    clock->advance(ShortcutRecorder::lookSeconds);
    EXPECT_EQ(shown->lookShown(), 1);
    // Half and then one whole look time have passed since recording began. Adding half a pulse
    // less 1.5 look times puts the clock at exactly half a pulse, where the opacity is at its
    // lowest, 0.35.
    clock->advance(ShortcutRecorder::pulseSeconds / 2 - 1.5 * ShortcutRecorder::lookSeconds);
    EXPECT_NEAR(shown->symbolOpacity(), 0.35, 1e-9) << "the symbol keeps pulsing";

    model->stopRecording();
    shown = recorder();
    // Right after the stop the recording look is still whole, so the way out starts from 1 and
    // does not jump.
    EXPECT_EQ(shown->lookShown(), 1);
    // One frame more than the look time, so that the last frame falls after the end and settles at
    // 0.
    clock->advance(ShortcutRecorder::lookSeconds + ShortcutRecorder::frameInterval);
    EXPECT_EQ(shown->lookShown(), 0);
}

// Fn never reaches this desktop: it is no quick pick, and a stored Fn says so with its fix.
TEST_F(ShortcutPaneTest, FnOffersRightCtrlWhichEndsARecordingFirst) {
    // A default Hotkey is Fn, as the sentence expected below shows.
    prefs->setHotkey(Hotkey{});
    ShortcutPane pane(*model, *prefs, dictation.appState);
    QStringList picks;
    // Buttons without an accessible name are not picks and are left out. The order of the names is
    // checked as well.
    for (auto* button : all<QPushButton>(*pane.widget()))
        if (!button->accessibleName().isEmpty())
            picks << button->accessibleName().section(", ", 0, 0);
    EXPECT_EQ(picks, (QStringList{"Right Alt", "Right Super", "Right Ctrl", "Ctrl+Alt+D"}));
    EXPECT_TRUE(showsText(*pane.widget(),
                          SettingsViews::markdown("Fn never reaches this desktop, so Tavrin can't "
                                                  "hear it. Use **Right Ctrl** instead.")));
    model->makeMonitor = [](SettingsModel&) {
        return std::make_unique<QObject>();
    };
    model->startRecording();
    pane.refresh();
    QPushButton* use = nullptr;
    for (auto* button : pane.widget()->findChildren<QPushButton*>())
        if (button->text() == "Use Right Ctrl")
            use = button;
    ASSERT_TRUE(use);
    // The click must both end the recording and store Right Ctrl. The offer then goes, since the
    // key it names is in use.
    use->click();
    EXPECT_FALSE(model->recording());
    EXPECT_EQ(prefs->hotkey(), (Hotkey{Hotkey::Kind::modifier, KeyCode::rightControl, 0}));
    pane.refresh();
    EXPECT_FALSE(buttonTexts(*pane.widget()).contains("Use Right Ctrl"));
}

} // namespace
