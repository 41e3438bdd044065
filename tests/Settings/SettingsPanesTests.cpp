#include "Dictation/GameGuard.h"
#include "Dictation/ModelDownload.h"
#include "DrawnText.h"
#include "FakeXdgOpen.h"
#include "IdleDictation.h"
#include "Model/PCKeyNames.h"
#include "Model/Preferences.h"
#include "Model/Updates.h"
#include "Model/Usage.h"
#include "Modes/SettingsPreview.h"
#include "OpenedUrls.h"
#include "PageFit.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/ScriptedLanguageModel.h"
#include "Platform/SettingsStore.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimApplication.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "Platform/Sim/SimLoginItems.h"
#include "QtPrinters.h"
#include "ReportServer.h"
#include "Settings/AppKinds.h"
#include "Settings/DictionaryPane.h"
#include "Settings/GeneralPane.h"
#include "Settings/MicrophonePicker.h"
#include "Settings/ModelStatusView.h"
#include "Settings/OpacityFade.h"
#include "Settings/SettingsModel.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsViews.h"
#include "Settings/SettingsWindowController.h"
#include "Settings/ShortcutPane.h"
#include "Settings/WritingPane.h"
#include "SimDesktop.h"
#include "VocabWords.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

using Scope = AppScope;
using C = AppCategory;

class SettingsPanesTest : public SimDesktop {
public:
    void SetUp() override {
        SimDesktop::SetUp();
        hardware = install<Platform::Sim::SimAudioHardware>(Platform::setAudioHardware);
        hardware->clear();
        install<Platform::Sim::SimLoginItems>(Platform::setLoginItems);
        language = install<Platform::ScriptedLanguageModel>(Platform::setLanguageModel);
        store = std::make_shared<Platform::Sim::MemorySettingsStore>();
        prefs = std::make_unique<Preferences>(store);
        model = std::make_unique<SettingsModel>(dictation, nullptr, *prefs);
        model->openPage = [this](const QString& anchor) {
            pages << anchor;
            return pagesExist;
        };
    }
    void TearDown() override {
        model.reset();
        Platform::setApplication(nullptr);
        Platform::setLanguageModel(nullptr);
        Platform::setLoginItems(nullptr);
        Platform::setAudioHardware(nullptr);
        SimDesktop::TearDown();
    }

    template <class W> QList<W*> all(QWidget& root) { return root.findChildren<W*>(); }

    Platform::Sim::SimAudioHardware* hardware = nullptr;
    Platform::ScriptedLanguageModel* language = nullptr;
    std::shared_ptr<Platform::Sim::MemorySettingsStore> store;
    std::unique_ptr<Preferences> prefs;
    IdleDictation dictation;
    std::unique_ptr<SettingsModel> model;
    QStringList pages;
    bool pagesExist = true;
};

TEST_F(SettingsPanesTest, WordEmptiedInPlaceIsNotStoredAndComesBackOnLeaving) {
    prefs->setVocabulary({word("Parakeet", "para keet")});
    DictionaryPane pane(*prefs);
    auto* written = pane.widget()->findChild<QLineEdit*>("written");
    ASSERT_TRUE(written);
    written->setText("  ");
    emit written->textEdited("  ");
    emit written->editingFinished();
    EXPECT_EQ(written->text(), "Parakeet");
    Preferences reloaded(store);
    ASSERT_EQ(reloaded.vocabulary().size(), 1u);
    EXPECT_EQ(reloaded.vocabulary()[0].written, "Parakeet");
    EXPECT_EQ(reloaded.vocabulary()[0].spoken, "para keet");

    // A real edit is stored at once, as typed.
    emit written->textEdited("Parakeets");
    EXPECT_EQ(prefs->vocabulary()[0].written, "Parakeets");
}

TEST_F(SettingsPanesTest, AWordRowShowsItsTextFromTheStartAndItsScopeWithItsArrowBeside) {
    prefs->setVocabulary(
        {word("Parakeet", "para keet, pair a keet, parra keat, perry kit, para kit", true,
              Scope{std::vector{C::messaging, C::email}})});
    DictionaryPane pane(*prefs);
    pane.resize(452, 900);
    pane.show();
    QApplication::processEvents();
    auto* spoken = pane.widget()->findChild<QLineEdit*>("spoken");
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->cursorPosition(), 0) << "the field shows the end of its text";
    spoken->end(false);
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(spoken, &left);
    EXPECT_EQ(spoken->cursorPosition(), 0) << "left, the field goes back to its start";
    for (AppScopeMenu* menu : all<AppScopeMenu>(*pane.widget())) {
        const std::string summary = menu->text().toStdString();
        EXPECT_FALSE(menu->textRect().intersects(menu->arrowRect())) << summary;
        EXPECT_GE(menu->textRect().width(), menu->fontMetrics().horizontalAdvance(menu->text()))
            << summary;
        EXPECT_TRUE(menu->rect().contains(menu->arrowRect())) << summary;
        // The kinds read as their titles: an "&" is not taken for a keyboard mnemonic.
        QStringList kinds;
        for (QAction* action : menu->menu()->actions())
            if (!action->isSeparator() && action->text() != "Everywhere")
                kinds << action->iconText();
        QStringList titles;
        for (const AppCategory kind : allAppCategories)
            titles << AppKinds::naming(kind).title;
        EXPECT_EQ(kinds, titles);
        EXPECT_TRUE(titles.contains("Messages & chat"));
    }
}

TEST_F(SettingsPanesTest, ReturnInAWordRowNeverAddsTheFormsWord) {
    prefs->setVocabulary({word("Parakeet", "")});
    DictionaryPane pane(*prefs);
    pane.written = "Loom";
    pane.refresh();
    auto* spoken = pane.widget()->findChild<QLineEdit*>("spoken");
    ASSERT_TRUE(spoken);
    emit spoken->returnPressed();
    EXPECT_EQ(prefs->vocabulary().size(), 1u);
    // Return in the form adds it, and the form starts afresh.
    emit pane.writtenField()->returnPressed();
    ASSERT_EQ(prefs->vocabulary().size(), 2u);
    EXPECT_EQ(prefs->vocabulary()[0].written, "Loom");
    EXPECT_TRUE(pane.written.isEmpty());
}

TEST_F(SettingsPanesTest, WritingShowsDefaultsAndStoresAChosenDefault) {
    WritingPane pane(*prefs);
    const std::pair<const char*, QString> shown[] = {
        {"messaging", "Casual"}, {"email", "Formal"},         {"documents", "Formal"},
        {"code", "Casual"},      {"terminal", "Very casual"}, {"aiChat", "Prompt"},
        {"other", "Formal"}};
    for (const auto& [kind, title] : shown) {
        auto* picker = pane.widget()->findChild<QComboBox*>(kind);
        ASSERT_TRUE(picker) << kind;
        EXPECT_EQ(picker->currentText(), title) << kind;
    }
    auto* email = pane.widget()->findChild<QComboBox*>("email");
    emit email->activated(int(WritingStyle::formal));
    EXPECT_EQ(prefs->styles().count(C::email), 1u);
}

TEST_F(SettingsPanesTest, PolishIsOffAndDisabledWithTheModelsReasonAndKeepsItsValue) {
    const QString reason =
        "Linux has no system language model, so Tavrin tidies your words with its own rules.";
    language->setStatus({Platform::LanguageModel::Availability::unavailable,
                         Platform::LanguageModel::UnavailableReason::other, reason});
    prefs->setAiPolish(true);
    WritingPane pane(*prefs);
    QCheckBox* polish = nullptr;
    for (auto* box : all<QCheckBox>(*pane.widget()))
        if (box->text() == "Polish with the on-device language model")
            polish = box;
    ASSERT_TRUE(polish);
    EXPECT_FALSE(polish->isEnabled());
    EXPECT_FALSE(polish->isChecked());
    EXPECT_TRUE(prefs->aiPolish());
    bool reasonShown = false;
    for (auto* label : all<QLabel>(*pane.widget()))
        reasonShown = reasonShown || label->text() == reason;
    EXPECT_TRUE(reasonShown);
}

TEST_F(SettingsPanesTest, AddedOverridesTakeTheKindTheAppWouldHave) {
    WritingPane pane(*prefs);
    const std::pair<QString, C> cases[] = {{"org.xfce.terminal", C::terminal},
                                           {"com.jetbrains.pycharm", C::code},
                                           {"org.example.unknown", C::other}};
    for (const auto& [id, kind] : cases) {
        pane.choose = [id] {
            return std::optional(id);
        };
        pane.addOverride();
        EXPECT_EQ(prefs->appOverrides().at(id), kind) << id.toStdString();
    }
    // Adding one again resets it to its automatic kind; cancelling changes nothing.
    auto overrides = prefs->appOverrides();
    overrides["org.xfce.terminal"] = C::email;
    prefs->setAppOverrides(overrides);
    pane.choose = [] {
        return std::optional<QString>("org.xfce.terminal");
    };
    pane.addOverride();
    EXPECT_EQ(prefs->appOverrides().at("org.xfce.terminal"), C::terminal);
    pane.choose = [] {
        return std::nullopt;
    };
    pane.addOverride();
    EXPECT_EQ(prefs->appOverrides().size(), 3u);
}

TEST_F(SettingsPanesTest, PauseAppsAreAddedOnceAndRemovedEverywhere) {
    GeneralPane pane(*model, *prefs, Updates::shared());
    pane.choose = [] {
        return std::optional<QString>("org.kde.kdenlive");
    };
    pane.addPauseApp();
    pane.addPauseApp();
    EXPECT_EQ(prefs->pauseApps(), QStringList{"org.kde.kdenlive"});
    prefs->setPauseApps({"a", "b", "a"});
    pane.removePauseApp("a");
    EXPECT_EQ(prefs->pauseApps(), QStringList{"b"});
}

TEST_F(SettingsPanesTest, MicrophoneHintsAndTheChosenMicThatIsGone) {
    using Microphones::Device;
    Device wired{1, "usb", "USB Mic", false, false, true};
    Device headset{2, "bt", "Headset", false, true, false};
    const std::vector devices{wired, headset};
    using P = MicrophonePicker;
    EXPECT_EQ(P::hint(devices, "bt", true),
              "Headphones switch to call-quality sound while their mic is on.");
    EXPECT_EQ(P::hint(devices, "usb", true), "Always this mic, when it’s connected.");
    EXPECT_EQ(P::hint({}, "bt", true), "Always this mic, when it’s connected.");
    EXPECT_EQ(P::hint(devices, "", true),
              "A mic you plugged in, otherwise this computer's mic. With the lid closed, your "
              "Bluetooth headset.");
    EXPECT_EQ(P::hint(devices, "", false),
              "A Bluetooth headset when it’s on, this computer’s mic when it’s not.");

    using Items = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(P::items(devices, "usb"),
              (Items{{"Automatic", ""}, {"USB Mic", "usb"}, {"Headset", "bt"}}));
    EXPECT_EQ(P::items({wired}, "bt"),
              (Items{{"Automatic", ""}, {"USB Mic", "usb"}, {"Chosen mic (not connected)", "bt"}}));
    EXPECT_EQ(P::items({wired}, ""), (Items{{"Automatic", ""}, {"USB Mic", "usb"}}));
}

TEST_F(SettingsPanesTest, ChoosingAMicHidesPreferBuiltInAndAutomaticBringsItBack) {
    const auto preferShown = [this](GeneralPane& pane) {
        pane.refresh();
        for (auto* box : all<QCheckBox>(*pane.widget()))
            if (box->text() == "Prefer this computer's mic" && box->isVisibleTo(pane.widget()))
                return true;
        return false;
    };
    GeneralPane pane(*model, *prefs, Updates::shared());
    EXPECT_TRUE(preferShown(pane));
    prefs->setMicrophoneUID("usb");
    EXPECT_FALSE(preferShown(pane));
    auto* picker = pane.widget()->findChild<QComboBox*>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->currentText(), "Chosen mic (not connected)");
    emit picker->activated(0);
    EXPECT_EQ(prefs->microphoneUID(), "");
    EXPECT_TRUE(preferShown(pane));
}

// "Show in taskbar" needs a desktop that can keep Tavrin there, so elsewhere it is not shown.
TEST_F(SettingsPanesTest, ShowInDockStandsOnlyWhereThereIsADock) {
    auto* app = install<Platform::Sim::SimApplication>(Platform::setApplication);
    for (const bool dock : {true, false}) {
        app->dock = dock;
        GeneralPane pane(*model, *prefs, Updates::shared());
        QStringList switches;
        for (auto* box : all<QCheckBox>(*pane.widget()))
            switches << box->text();
        EXPECT_EQ(switches.contains("Show in taskbar"), dock) << switches.join(" | ").toStdString();
        EXPECT_TRUE(switches.contains("Launch at login"));
    }
    Platform::setApplication(nullptr);
}

// "Allow…" for the microphone opens the desktop's sound settings; where it has none, one line
// says where the input is chosen instead.
TEST_F(SettingsPanesTest, TheMicrophonesAllowOpensSoundSettingsOrSaysWhereToChoose) {
    const auto hint = [](GeneralPane& pane) {
        pane.refresh();
        auto* line = pane.widget()->findChild<QLabel*>("soundSettingsHint");
        return line && line->isVisibleTo(pane.widget()) ? line->text() : QString();
    };
    model->refreshPermissions();
    ASSERT_EQ(model->micStatus(), SettingsModel::MicStatus::denied) << "no default input";
    GeneralPane pane(*model, *prefs, Updates::shared());
    QPushButton* allow = nullptr;
    for (auto* button : all<QPushButton>(*pane.widget()))
        if (button->text() == "Allow…" && !allow)
            allow = button;
    ASSERT_TRUE(allow);
    allow->click();
    EXPECT_EQ(pages, QStringList{"Privacy_Microphone"});
    EXPECT_EQ(hint(pane), "");

    pagesExist = false;
    model->requestMic();
    EXPECT_EQ(hint(pane), "Choose your microphone as the input in your desktop's sound settings.");
}

TEST_F(SettingsPanesTest, AcknowledgementsOpensTheThirdPartyNotices) {
    OpenedUrls opened({"file"});
    GeneralPane pane(*model, *prefs, Updates::shared());
    auto* links = pane.widget()->findChild<QLabel*>("links");
    ASSERT_TRUE(links);
    ASSERT_TRUE(links->text().contains(">Acknowledgements<"));
    emit links->linkActivated("notices:");
    ASSERT_EQ(opened.urls.size(), 1);
    const QString path = opened.urls[0].toLocalFile();
    EXPECT_TRUE(path.endsWith("/ThirdPartyNotices.txt")) << path.toStdString();
    QFile notices(path);
    ASSERT_TRUE(notices.open(QIODevice::ReadOnly));
    EXPECT_TRUE(notices.readAll().startsWith("Third-party notices for Tavrin"));
}

// The About footer's links as (label, address).
QList<std::pair<QString, QString>> footerLinks(GeneralPane& pane) {
    auto* links = pane.widget()->findChild<QLabel*>("links");
    QList<std::pair<QString, QString>> found;
    if (!links)
        return found;
    static const QRegularExpression anchor(R"re(<a href="([^"]*)">([^<]*)</a>)re");
    for (const auto& match : anchor.globalMatch(links->text()))
        found << std::pair(match.captured(2), match.captured(1));
    return found;
}

// A page of the placeholder site would open nothing, so it is not offered; a real site's pages
// are, and "Acknowledgements" always is.
TEST_F(SettingsPanesTest, TheAboutLinksLeaveOutPagesOfThePlaceholderSite) {
    auto* app = install<Platform::Sim::SimApplication>(Platform::setApplication);
    const QList<std::pair<QString, QString>> onlyNotices{{"Acknowledgements", "notices:"}};
    const std::pair<std::optional<QString>, QList<std::pair<QString, QString>>> cases[] = {
        {std::nullopt, onlyNotices},
        {"https://tavrin.invalid", onlyNotices},
        {"ftp://tavrin.example.org", onlyNotices},
        {"https://tavrin.example.org/app/",
         {{"Support", "https://tavrin.example.org/app/support"},
          {"Leave a Review", "https://tavrin.example.org/app/review"},
          {"Privacy Policy", "https://tavrin.example.org/app/privacy"},
          {"Terms", "https://tavrin.example.org/app/terms"},
          {"Acknowledgements", "notices:"}}},
    };
    for (const auto& [site, expected] : cases) {
        SCOPED_TRACE(site.value_or("no site").toStdString());
        if (site)
            app->info["TavrinSiteURL"] = *site;
        else
            app->info.remove("TavrinSiteURL");
        GeneralPane pane(*model, *prefs, Updates::shared());
        EXPECT_EQ(footerLinks(pane), expected);
    }
}

// A link that xdg-open cannot open says so under the links, with the address to copy.
TEST_F(SettingsPanesTest, ALinkNothingOpensSaysSoUnderTheLinks) {
    auto* app = install<Platform::Sim::SimApplication>(Platform::setApplication);
    app->info["TavrinSiteURL"] = "https://tavrin.example.org";
    Platform::setWorkspace(std::make_unique<Platform::Linux::EwmhWorkspace>());
    const QString support = "https://tavrin.example.org/support";
    const std::pair<std::optional<int>, QString> cases[] = {
        {3, "Couldn't open " + support + ": no application here opens it."},
        {4, "Couldn't open " + support + ": the application that opens it failed."},
        {std::nullopt, "Couldn't open " + support + ": xdg-open isn't installed."},
    };
    for (const auto& [status, line] : cases) {
        SCOPED_TRACE(line.toStdString());
        FakeXdgOpen opener(status);
        GeneralPane pane(*model, *prefs, Updates::shared());
        auto* links = pane.widget()->findChild<QLabel*>("links");
        auto* problem = pane.widget()->findChild<QLabel*>("linkProblem");
        ASSERT_TRUE(links && problem);
        EXPECT_TRUE(problem->isHidden());
        emit links->linkActivated(footerLinks(pane).front().second);
        ASSERT_TRUE(runUntil([&] { return !problem->isHidden(); }));
        EXPECT_EQ(problem->text(), line);
        EXPECT_TRUE(problem->textInteractionFlags() & Qt::TextSelectableByMouse);
        if (status)
            EXPECT_EQ(opener.opened(), support);
    }
}

// With no report service nothing goes straight to anyone: the row says the report is saved or
// copied to be sent.
TEST_F(SettingsPanesTest, TheReportRowSaysWhereTheReportGoes) {
    auto* app = install<Platform::Sim::SimApplication>(Platform::setApplication);
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, "Save or copy a report to send it yourself."},
        {"http://reports.example.org", "Save or copy a report to send it yourself."},
        {"https://reports.example.org", "Send a note straight to the person who makes Tavrin."},
    };
    for (const auto& [service, line] : cases) {
        if (service)
            app->info["TavrinReportURL"] = *service;
        GeneralPane pane(*model, *prefs, Updates::shared());
        auto* row = pane.widget()->findChild<QWidget*>("bugReport");
        ASSERT_TRUE(row);
        QStringList texts;
        for (auto* label : row->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_EQ(texts, (QStringList{"Something not working?", line}));
    }
}

// The games footer names what the guard really knows: the Linux launchers it recognises, each
// by an identity in the guard's table, and its emulators.
TEST_F(SettingsPanesTest, TheGamesFooterNamesWhatTheGuardRecognises) {
    GeneralPane pane(*model, *prefs, Updates::shared());
    QString footer;
    for (auto* label : pane.widget()->findChildren<QLabel*>())
        if (label->text().startsWith("Games are spotted by"))
            footer = label->text();
    ASSERT_FALSE(footer.isEmpty());
    const std::pair<const char*, const char*> launchers[] = {
        {"Steam,", "steam"},
        {"Lutris", "lutris"},
        {"Heroic", "heroic"},
        {"Bottles", "bottles"},
        {"Prism Launcher", "PrismLauncher"},
        {"Minecraft launcher", "minecraft-launcher"}};
    for (const auto& [named, identity] : launchers) {
        EXPECT_TRUE(footer.contains(named)) << named;
        EXPECT_TRUE(GameGuard::launchers().contains(identity)) << identity;
    }
    EXPECT_TRUE(footer.contains("emulator like RetroArch"));
    EXPECT_TRUE(GameGuard::knownDemanding().contains("retroarch"));
}

TEST_F(SettingsPanesTest, TheSpeechModelSectionIsTheSharedStatusViewWhileTheDownloadIsBusy) {
    auto& download = ModelDownload::shared();
    const auto before = download.state();
    const auto shownTexts = [](QWidget& root) {
        QStringList texts;
        for (auto* label : root.findChildren<QLabel*>())
            if (!label->isHidden())
                texts << label->text();
        for (auto* button : root.findChildren<QPushButton*>())
            if (!button->isHidden())
                texts << button->text();
        return texts;
    };
    const auto section = [](GeneralPane& pane) -> QWidget* {
        QCoreApplication::processEvents();
        auto* shown = pane.widget()->findChild<QWidget*>("speechModel");
        return shown && shown->isVisibleTo(pane.widget()) ? shown : nullptr;
    };

    download.setState(ModelDownload::State::downloading(0.427));
    GeneralPane pane(*model, *prefs, Updates::shared());
    auto* shown = section(pane);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->findChild<ModelStatusView*>());
    const QStringList downloading = shownTexts(*shown);
    EXPECT_TRUE(downloading.contains("Downloading the speech model (one time, about 630 MB)"))
        << downloading.join(" | ").toStdString();
    EXPECT_TRUE(downloading.contains("42%"));
    EXPECT_FALSE(downloading.contains("You can try it as soon as it's done."));

    download.setState(ModelDownload::State::failed("The network went away."));
    shown = section(pane);
    ASSERT_TRUE(shown);
    const QStringList failed = shownTexts(*shown);
    EXPECT_TRUE(failed.contains("The network went away."));
    EXPECT_TRUE(failed.contains("Try Again"));

    download.setState(ModelDownload::State::ready());
    EXPECT_FALSE(section(pane));
    download.setState(before);
}

TEST_F(SettingsPanesTest, FakeUpdateIsTheVersionUpdatesOffers) {
    Updates updates(std::make_shared<Platform::Sim::MemorySettingsStore>());
    SettingsPreview::offerFakeUpdate({"--settingspreview", "general", "--fakeupdate"}, updates);
    EXPECT_EQ(updates.available(), std::nullopt);
    SettingsPreview::offerFakeUpdate({"--settingspreview", "general"}, updates);
    EXPECT_EQ(updates.available(), std::nullopt);

    SettingsPreview::offerFakeUpdate({"--settingspreview", "general", "--fakeupdate", "9.9"},
                                     updates);
    EXPECT_EQ(updates.available(), QString("9.9"));
    GeneralPane pane(*model, *prefs, updates);
    auto* ready = pane.widget()->findChild<QWidget*>("updateRow");
    ASSERT_TRUE(ready);
    QStringList texts;
    for (auto* label : ready->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Tavrin 9.9 is ready to install"))
        << texts.join(" | ").toStdString();
}

TEST_F(SettingsPanesTest, LeavingGeneralEndsTheUpdateMarks) {
    auto defaults = std::make_shared<Platform::Sim::MemorySettingsStore>();
    defaults->set("updatedTo", QString("0.1.0"));
    Updates updates(defaults);
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    SettingsView view(*model, *prefs, usage, updates);
    model->setTab(SettingsTab::general);
    EXPECT_EQ(view.badge(SettingsTab::general), "New");
    model->setTab(SettingsTab::writing);
    EXPECT_FALSE(defaults->has("updatedTo"));
    EXPECT_EQ(updates.justUpdated(), std::nullopt);
    EXPECT_EQ(view.badge(SettingsTab::general), std::nullopt);
}

TEST_F(SettingsPanesTest, AWaitingUpdateIsNamedFirstAndBadgedUpdate) {
    Updates updates(std::make_shared<Platform::Sim::MemorySettingsStore>());
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    SettingsView view(*model, *prefs, usage, updates);
    GeneralPane pane(*model, *prefs, updates);
    // The sections shown, as they are laid out down the page.
    const auto order = [&pane] {
        QStringList ids;
        QLayout* column = pane.widget()->layout();
        for (int i = 0; i < column->count(); ++i)
            if (QWidget* widget = column->itemAt(i)->widget();
                widget && widget->isVisibleTo(pane.widget()) && !widget->objectName().isEmpty())
                ids << widget->objectName();
        return ids;
    };
    EXPECT_EQ(order().indexOf("whatsNew"), order().indexOf("games") + 1);
    updates.setAvailable(QString("9.9"));
    pane.refresh();
    EXPECT_EQ(order().indexOf("whatsNew"), 1);
    EXPECT_EQ(view.badge(SettingsTab::general), "Update");
    bool named = false;
    for (auto* label : pane.widget()->findChildren<QLabel*>())
        named = named || label->text() == "Tavrin 9.9 is ready to install";
    EXPECT_TRUE(named);
}

TEST_F(SettingsPanesTest, TipShowsUntilDismissedAlsoAfterAReload) {
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    {
        SettingsView view(*model, *prefs, usage, Updates::shared());
        model->setTab(SettingsTab::dictionary);
        ASSERT_TRUE(view.tipCard());
        QPointer<QWidget> card = view.tipCard();
        clock->advance(SettingsView::tipFadeSeconds + OpacityFade::frameInterval);
        EXPECT_FALSE(card->graphicsEffect()) << "a card fully faded in keeps no effect";
        auto seen = prefs->seenTips();
        seen.insert("dictionary");
        prefs->setSeenTips(seen);
        EXPECT_FALSE(view.tipCard());
        const auto opacity = [&card] {
            return qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect())->opacity();
        };
        ASSERT_TRUE(card && !card->isHidden());
        EXPECT_DOUBLE_EQ(opacity(), 1);
        clock->advance(SettingsView::tipFadeSeconds / 2);
        ASSERT_TRUE(card && !card->isHidden());
        EXPECT_GT(opacity(), 0);
        EXPECT_LT(opacity(), 0.5) << "an ease-out does most of the fade early";
        clock->advance(SettingsView::tipFadeSeconds / 2 + OpacityFade::frameInterval);
        EXPECT_TRUE(!card || card->isHidden());
    }
    Preferences reloaded(store);
    SettingsModel again(dictation, nullptr, reloaded);
    SettingsView view(again, reloaded, usage, Updates::shared());
    again.setTab(SettingsTab::dictionary);
    EXPECT_FALSE(view.tipCard());
    again.setTab(SettingsTab::pill);
    EXPECT_TRUE(view.tipCard());
}

TEST_F(SettingsPanesTest, ShowBringsTheSameWindowForwardOnTheAskedTab) {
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
TEST_F(SettingsPanesTest, EveryTabFitsTheWindowFromItsSmallestSizeUp) {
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

TEST_F(SettingsPanesTest, ClosingTheWindowEndsThePollAndTheRecording) {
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

// In a pane as narrow as the smallest window gives it, a text too long for its place stays
// inside the page, ends with "…" and shows whole in a tooltip; a text that fits shows whole.
TEST_F(SettingsPanesTest, CutTextEndsWithAnEllipsisAndShowsWholeInATooltip) {
    const QString spokenForms = "tav rin, tav reen, tavin, tavran, tavren, tovrin";
    const QString deviceName = "Family 17h/19h HD Audio Controller Analog Stereo";
    const QString appID = "org.example.SomeApplicationWithAVeryLongIdentifier";
    prefs->setVocabulary({word("Tavrin", spokenForms)});
    Platform::Sim::SimAudioDevice mic;
    mic.id = 7;
    mic.uid = "alsa_input.pci-0000_0a_00.6.analog-stereo";
    mic.name = deviceName;
    mic.inputChannels = {2};
    hardware->add(mic);
    prefs->setMicrophoneUID(*mic.uid);
    prefs->setPauseApps({appID});
    DictionaryPane dictionary(*prefs);
    GeneralPane general(*model, *prefs, Updates::shared());
    for (QScrollArea* pane : std::initializer_list<QScrollArea*>{&dictionary, &general}) {
        pane->resize(452, 700);
        pane->show();
    }
    QApplication::processEvents();

    const auto field = [&](const QString& name) -> QWidget* {
        return dictionary.widget()->findChild<QLineEdit*>(name);
    };
    const auto picker = [&]() -> QWidget* {
        for (auto* menu : general.widget()->findChildren<QComboBox*>())
            if (menu->currentText() == deviceName)
                return menu;
        return nullptr;
    };
    const auto appName = [&]() -> QWidget* {
        for (auto* label : general.widget()->findChildren<QLabel*>())
            if (label->text() == appID)
                return label;
        return nullptr;
    };
    struct Place {
        const char* name;
        QScrollArea* pane;
        QString whole;
        std::function<QWidget*()> widget;
        bool cut;
    };
    const Place places[] = {
        {"a written form that fits", &dictionary, "Tavrin", [&] { return field("written"); },
         false},
        {"the spoken forms", &dictionary, spokenForms, [&] { return field("spoken"); }, true},
        {"the microphone picker's device", &general, deviceName, picker, true},
        {"a paused app's name", &general, appID, appName, true},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        QWidget* shown = place.widget();
        ASSERT_TRUE(shown);
        QWidget* page = place.pane->viewport();
        const QRect box(shown->mapTo(page, QPoint(0, 0)), shown->size());
        EXPECT_LE(box.right(), page->width()) << "reaches past the page";
        const QString drawn = drawnTexts(*shown).join("");
        if (!place.cut) {
            EXPECT_EQ(drawn, place.whole);
            continue;
        }
        EXPECT_TRUE(drawn.endsWith("…")) << drawn.toStdString();
        EXPECT_TRUE(drawn.size() > 1 && place.whole.startsWith(drawn.chopped(1)))
            << drawn.toStdString();
        const QPoint middle = shown->rect().center();
        QHelpEvent ask(QEvent::ToolTip, middle, shown->mapToGlobal(middle));
        QApplication::sendEvent(shown, &ask);
        EXPECT_EQ(QToolTip::text(), place.whole);
        QToolTip::hideText();
    }
}

// Prompt needs the on-device language model: where there is none it is no kind's default, the
// picker's list says what it needs, and a kind the user set to Prompt keeps it and says what it
// gives. Choosing a style stores that kind alone, so the others go on following their default.
TEST_F(SettingsPanesTest, AStyleThatNeedsTheMissingLanguageModelIsNoDefaultAndSaysSo) {
    using Style = WritingStyle;
    const auto modelThere = [this](bool there) {
        language->setStatus({there ? Platform::LanguageModel::Availability::available
                                   : Platform::LanguageModel::Availability::unavailable,
                             Platform::LanguageModel::UnavailableReason::other,
                             there ? QString() : "Linux has no system language model."});
    };
    struct Case {
        const char* name;
        bool model;
        std::optional<Style> chosen;
        Style effective;
        QString shown;
        bool saysWhatItGives;
    };
    const Case cases[] = {
        {"model, nothing chosen", true, std::nullopt, Style::prompt, "Prompt", false},
        {"no model, nothing chosen", false, std::nullopt, Style::formal, "Formal", false},
        {"no model, Prompt chosen", false, Style::prompt, Style::prompt, "Prompt", true},
        {"model, Prompt chosen", true, Style::prompt, Style::prompt, "Prompt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modelThere(c.model);
        auto suite = std::make_shared<Platform::Sim::MemorySettingsStore>();
        if (c.chosen)
            suite->set("styles", QByteArray(R"(["aiChat","prompt"])"));
        Preferences stored(suite);
        EXPECT_EQ(stored.style(AppCategory::aiChat), c.effective);
        EXPECT_EQ(stored.textOptions(AppCategory::aiChat).style, c.effective);
        WritingPane pane(stored);
        auto* picker = pane.widget()->findChild<QComboBox*>("aiChat");
        ASSERT_TRUE(picker);
        EXPECT_EQ(drawnTexts(*picker).join(""), c.shown);
        const QString offered = picker->itemText(int(Style::prompt));
        EXPECT_EQ(offered.contains("needs the on-device language model"), !c.model)
            << offered.toStdString();
        bool says = false;
        for (auto* label : picker->parentWidget()->findChildren<QLabel*>())
            says = says || (label->isVisibleTo(pane.widget()) &&
                            label->text().contains("written as Formal"));
        EXPECT_EQ(says, c.saysWhatItGives);
    }

    modelThere(false);
    auto suite = std::make_shared<Platform::Sim::MemorySettingsStore>();
    Preferences fresh(suite);
    WritingPane pane(fresh);
    auto* email = pane.widget()->findChild<QComboBox*>("email");
    ASSERT_TRUE(email);
    emit email->activated(int(Style::casual));
    Preferences reread(suite);
    EXPECT_EQ(reread.style(AppCategory::email), Style::casual);
    EXPECT_EQ(reread.style(AppCategory::aiChat), Style::formal) << "a default was stored";
    modelThere(true);
    EXPECT_EQ(reread.style(AppCategory::aiChat), Style::prompt);
}

// A change of a setting, from the pane or from elsewhere, updates the pane's controls in place:
// the switch is the same widget, shows the new value, and the page stays scrolled where it was.
TEST_F(SettingsPanesTest, AChangeKeepsThePanesControlsAndItsScroll) {
    prefs->setVocabulary({word("Parakeet", "para keet"), word("Loom", "")});
    struct Case {
        const char* name;
        std::function<QScrollArea*()> make;
        QString control;
        std::function<bool()> value;
        std::function<void(bool)> change;
    };
    const Case cases[] = {
        {"General", [&] { return new GeneralPane(*model, *prefs, Updates::shared()); },
         "Play sounds", [&] { return prefs->playSounds(); },
         [&](bool on) {
             prefs->setPlaySounds(on);
         }},
        {"Shortcut", [&] { return new ShortcutPane(*model, *prefs, dictation.appState); }, "Esc",
         [&] { return prefs->escToCancel(); },
         [&](bool on) {
             prefs->setEscToCancel(on);
         }},
        {"Writing", [&] { return new WritingPane(*prefs); }, "Lists",
         [&] { return prefs->smartLists(); },
         [&](bool on) {
             prefs->setSmartLists(on);
         }},
        {"Dictionary", [&] { return new DictionaryPane(*prefs); }, "Learn from my fixes",
         [&] { return prefs->learnFromFixes(); },
         [&](bool on) {
             prefs->setLearnFromFixes(on);
         }},
    };
    const auto check = [](const Case& c) {
        std::unique_ptr<QScrollArea> pane(c.make());
        pane->resize(452, 260);
        pane->show();
        QApplication::processEvents();
        QPointer<QCheckBox> control;
        for (auto* box : pane->widget()->findChildren<QCheckBox*>())
            if (box->text() == c.control || box->accessibleName() == c.control)
                control = box;
        ASSERT_TRUE(control);
        QScrollBar* bar = pane->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 200);
        bar->setValue(200);
        const bool before = c.value();
        for (const bool on : {!before, before}) {
            c.change(on);
            QApplication::processEvents();
            EXPECT_EQ(bar->value(), 200);
            ASSERT_TRUE(control) << "the pane made its controls anew";
            EXPECT_EQ(control->isChecked(), on);
        }
        // The pane's own switch changes the setting the same way.
        control->click();
        QApplication::processEvents();
        EXPECT_EQ(c.value(), !before);
        EXPECT_EQ(bar->value(), 200);
        EXPECT_TRUE(control) << "the pane made its controls anew";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

// A word added comes first in "Your words" and first to Tab among them, before the older words.
TEST_F(SettingsPanesTest, TabFollowsTheWordsAsTheyStandAlsoAfterOneIsAdded) {
    prefs->setVocabulary({word("Parakeet", "para keet")});
    DictionaryPane pane(*prefs);
    pane.resize(452, 900);
    pane.show();
    pane.written = "Loom";
    pane.add();
    QApplication::processEvents();
    QList<QLineEdit*> fields;
    for (auto* edit : pane.widget()->findChildren<QLineEdit*>("written"))
        fields << edit;
    ASSERT_EQ(fields.size(), 2);
    QLineEdit* loom = fields[0]->text() == "Loom" ? fields[0] : fields[1];
    QLineEdit* parakeet = loom == fields[0] ? fields[1] : fields[0];
    EXPECT_EQ(parakeet->text(), "Parakeet");
    EXPECT_LT(loom->mapTo(pane.widget(), QPoint()).y(),
              parakeet->mapTo(pane.widget(), QPoint()).y());
    int steps = 0;
    QWidget* reached = loom;
    while (reached != parakeet && steps < 20) {
        reached = reached->nextInFocusChain();
        steps += reached->focusPolicy() & Qt::TabFocus ? 1 : 0;
    }
    EXPECT_EQ(reached, parakeet) << "Tab goes from the new word elsewhere first";
    EXPECT_LE(steps, 4) << "Tab goes from the new word elsewhere first";
}

} // namespace

namespace {

// The texts of the buttons that show.
QStringList buttonTexts(QWidget& root) {
    QStringList texts;
    for (auto* button : root.findChildren<QPushButton*>())
        if (button->isVisibleTo(&root))
            texts << button->text();
    return texts;
}

bool showsText(QWidget& root, const QString& text) {
    for (auto* label : root.findChildren<QLabel*>())
        if (label->text() == text && label->isVisibleTo(&root))
            return true;
    return false;
}

TEST_F(SettingsPanesTest, ShortcutStatusSaysWhetherTheKeyIsHeardAndHowToFixIt) {
    prefs->setHotkey(Hotkey{Hotkey::Kind::modifier, 62, 0});
    auto& state = dictation.appState;
    ShortcutPane pane(*model, *prefs, state);
    EXPECT_TRUE(showsText(*pane.widget(), "Tavrin can't hear Right Ctrl yet."));
    EXPECT_TRUE(buttonTexts(*pane.widget()).contains("Allow Accessibility…"));
    EXPECT_TRUE(buttonTexts(*pane.widget()).contains("Use Ctrl+Alt+D instead"));

    ax->trusted = true;
    keys->listenAccess = false;
    model->refreshPermissions();
    pane.refresh();
    EXPECT_TRUE(buttonTexts(*pane.widget()).contains("Allow Input Monitoring…"));
    EXPECT_FALSE(buttonTexts(*pane.widget()).contains("Allow Accessibility…"));

    state.setHotkeyListening(true);
    pane.refresh();
    EXPECT_TRUE(showsText(*pane.widget(), "Ready. Hold Right Ctrl anywhere to dictate."));
    state.setPausedFor(QString("Minecraft"));
    pane.refresh();
    EXPECT_TRUE(showsText(*pane.widget(), "Paused while Minecraft is running."));
    EXPECT_FALSE(buttonTexts(*pane.widget()).contains("Use Right Ctrl"));
}

// A widget as drawn on a white page.
QImage onWhite(QWidget& widget) {
    const QPixmap drawn = widget.grab();
    QImage page(drawn.size(), QImage::Format_RGB32);
    page.setDevicePixelRatio(drawn.devicePixelRatio());
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawPixmap(0, 0, drawn);
    return page;
}

// The columns of an image that hold ink darker than `level`, as a range; empty when none.
std::pair<int, int> inkColumns(const QImage& image, int level) {
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < level) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

int darkestGray(const QImage& image) {
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

// The quick picks' key caps in 12-pixel semibold, their descriptions in the secondary colour,
// and ten pixels of room on each side of the recorder's text.
TEST_F(SettingsPanesTest, ShortcutKeyCapsDescriptionsAndRecorderAreDrawnToMeasure) {
    prefs->setHotkey(Hotkey{Hotkey::Kind::combo, 49,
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
        for (auto* row : all<QPushButton>(*pane.widget()))
            if (row->accessibleName() == name)
                for (auto* label : row->findChildren<QLabel*>()) {
                    if (label->text() == name)
                        cap = label;
                    if (label->text() == pick.description)
                        description = label;
                }
        ASSERT_TRUE(cap && description);
        EXPECT_EQ(cap->fontInfo().pixelSize(), 12);
        EXPECT_GE(cap->fontInfo().weight(), QFont::DemiBold);
        EXPECT_GT(darkestGray(onWhite(*description)), 70)
            << "the description is drawn in the primary colour";
    }

    auto* recorder = pane.widget()->findChild<ShortcutRecorder*>();
    ASSERT_TRUE(recorder);
    ASSERT_EQ(recorder->text(), "Ctrl+Alt+Shift+Super+Space");
    const QImage shot = onWhite(*recorder);
    const auto [left, right] = inkColumns(shot, 100);
    ASSERT_LE(left, right) << "no text drawn";
    const double ratio = shot.devicePixelRatio();
    EXPECT_GE(left / ratio, 9.5) << "the text starts too near the left edge";
    EXPECT_GE((shot.width() - 1 - right) / ratio, 9.5) << "the text ends too near the right edge";
}

TEST_F(SettingsPanesTest, TheRecorderEasesIntoTheRecordingLookAndOutAgain) {
    ShortcutPane pane(*model, *prefs, dictation.appState);
    model->makeMonitor = [](SettingsModel&) {
        return std::make_unique<QObject>();
    };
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
    clock->advance(ShortcutRecorder::pulseSeconds / 2 - 1.5 * ShortcutRecorder::lookSeconds);
    EXPECT_NEAR(shown->symbolOpacity(), 0.35, 1e-9) << "the symbol keeps pulsing";

    model->stopRecording();
    shown = recorder();
    EXPECT_EQ(shown->lookShown(), 1);
    clock->advance(ShortcutRecorder::lookSeconds + ShortcutRecorder::frameInterval);
    EXPECT_EQ(shown->lookShown(), 0);
}

// Fn never reaches this desktop: it is no quick pick, and a stored Fn says so with its fix.
TEST_F(SettingsPanesTest, FnOffersRightCtrlWhichEndsARecordingFirst) {
    prefs->setHotkey(Hotkey{});
    ShortcutPane pane(*model, *prefs, dictation.appState);
    QStringList picks;
    for (auto* button : all<QPushButton>(*pane.widget()))
        if (!button->accessibleName().isEmpty())
            picks << button->accessibleName();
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
    use->click();
    EXPECT_FALSE(model->recording());
    EXPECT_EQ(prefs->hotkey(), (Hotkey{Hotkey::Kind::modifier, 62, 0}));
    pane.refresh();
    EXPECT_FALSE(buttonTexts(*pane.widget()).contains("Use Right Ctrl"));
}

} // namespace
