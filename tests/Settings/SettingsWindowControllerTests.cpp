#include "Model/Updates.h"
#include "Model/Usage.h"
#include "PageFit.h"
#include "QtPrinters.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsViews.h"
#include "Settings/SettingsWindowController.h"
#include "SettingsPanesFixture.h"
#include "VocabWords.h"

#include <QApplication>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

using C = AppCategory;

class SettingsWindowControllerTest : public SettingsPanesFixture {};

TEST_F(SettingsWindowControllerTest, ShowBringsTheSameWindowForwardOnTheAskedTab) {
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    auto owned = std::make_unique<IdleDictation>();
    SettingsWindowController settings(std::move(owned), nullptr,
                                      {prefs.get(), &usage, &Updates::shared(), store});
    settings.show(SettingsTab::writing);
    QWidget* first = settings.window();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "Tavrin");
    EXPECT_EQ(first->size(), SettingsWindowController::contentSize);
    EXPECT_EQ(settings.view()->sidebar()->currentRow(), int(SettingsTab::writing));
    first->close();
    settings.show(SettingsTab::general);
    EXPECT_EQ(settings.window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(settings.model().tab(), SettingsTab::general);
    EXPECT_EQ(settings.view()->sidebar()->currentRow(), int(SettingsTab::general));
}

// Every tab filled as a long-time user fills it, at the window's smallest size and at a size
// between that and the default: nothing of it may reach past the page's visible width.
TEST_F(SettingsWindowControllerTest, EveryTabFitsTheWindowFromItsSmallestSizeUp) {
    auto counts = std::make_shared<Platform::Sim::MemorySettingsStore>();
    counts->set("usageWords", qint64(1500));
    counts->set("usageStreak", qint64(12));
    Usage usage(counts);
    prefs->setPillColor(PillColor::mint);
    prefs->setFaceShape(FaceShape::pill);
    prefs->setPillEffects({PillEffect::face});
    prefs->setFaceStyle(FaceStyle::cool);
    prefs->setVocabulary({word("Parakeet", "para keet, pair a keet, parra keat", true,
                               std::vector{C::messaging, C::email})});
    prefs->setAppOverrides({{"org.xfce.mousepad", C::documents}});
    // A microphone named as this computer's sound server names its built-in one.
    Platform::Sim::SimAudioDevice mic;
    mic.id = 7;
    mic.uid = "alsa_input.pci-0000_0a_00.6.analog-stereo";
    mic.name = "Family 17h/19h HD Audio Controller Analog Stereo";
    mic.inputChannels = {2};
    hardware->add(mic);
    QSet<QString> seen;
    for (const SettingsTab tab : allSettingsTabs)
        if (const SettingsTip* tip = SettingsTip::forTab(tab))
            seen.insert(tip->id);
    prefs->setSeenTips(seen);
    SettingsWindowController settings(std::make_unique<IdleDictation>(), nullptr,
                                      {prefs.get(), &usage, &Updates::shared(), store});
    settings.show(SettingsTab::shortcut);
    for (const QSize size : {SettingsWindowController::minimumSize, QSize(720, 580)})
        for (const SettingsTab tab : allSettingsTabs) {
            settings.show(tab);
            settings.window()->resize(size);
            for (int i = 0; i < 4; ++i)
                QApplication::processEvents();
            auto* page = qobject_cast<QAbstractScrollArea*>(settings.view()->detail());
            ASSERT_TRUE(page) << rawValue(tab).toStdString();
            EXPECT_EQ(cutOffWidgets(*page), QStringList())
                << rawValue(tab).toStdString() << " at " << size.width() << "x" << size.height();
        }
}

TEST_F(SettingsWindowControllerTest, ClosingTheWindowEndsThePollAndTheRecording) {
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    SettingsWindowController settings(std::make_unique<IdleDictation>(), nullptr,
                                      {prefs.get(), &usage, &Updates::shared(), store});
    settings.show(SettingsTab::shortcut);
    EXPECT_TRUE(settings.model().polling());
    settings.model().makeMonitor = [](SettingsModel&) {
        return std::make_unique<QObject>();
    };
    settings.model().startRecording();
    settings.window()->close();
    EXPECT_FALSE(settings.model().polling());
    EXPECT_FALSE(settings.model().recording());
}

} // namespace
