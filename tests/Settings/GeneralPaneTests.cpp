#include "Dictation/GameGuard.h"
#include "Dictation/ModelDownload.h"
#include "FakeXdgOpen.h"
#include "Model/Updates.h"
#include "OpenedUrls.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "QtPrinters.h"
#include "ReportServer.h"
#include "Settings/GeneralPane.h"
#include "Settings/ModelStatusView.h"
#include "SettingsPanesFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(GeneralSections, WhatsNewMovesUpAfterAnUpdate) {
    EXPECT_EQ(GeneralPane::sections(false, false),
              (QStringList{"header", "permissions", "behavior", "games", "whatsNew", "bugReport",
                           "about"}));
    EXPECT_EQ(GeneralPane::sections(true, true),
              (QStringList{"header", "whatsNew", "permissions", "speechModel", "behavior", "games",
                           "bugReport", "about"}));
}

TEST(GeneralDates, StoredDatesReadInTheLocaleOtherTextStays) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(GeneralPane::date("2025-03-04"), "Mar 4, 2025");
    EXPECT_EQ(GeneralPane::date("soon"), "soon");
    EXPECT_EQ(GeneralPane::date("2025-13-40"), "2025-13-40");
    QLocale::setDefault(QLocale::system());
}

class GeneralPaneTest : public SettingsPanesFixture {};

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

TEST_F(GeneralPaneTest, PauseAppsAreAddedOnceAndRemovedEverywhere) {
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

TEST_F(GeneralPaneTest, ChoosingAMicHidesPreferBuiltInAndAutomaticBringsItBack) {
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
TEST_F(GeneralPaneTest, ShowInDockStandsOnlyWhereThereIsADock) {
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
TEST_F(GeneralPaneTest, TheMicrophonesAllowOpensSoundSettingsOrSaysWhereToChoose) {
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

TEST_F(GeneralPaneTest, AcknowledgementsOpensTheThirdPartyNotices) {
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

// A page of the placeholder site would open nothing, so it is not offered; a real site's pages
// are, and "Acknowledgements" always is.
TEST_F(GeneralPaneTest, TheAboutLinksLeaveOutPagesOfThePlaceholderSite) {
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
TEST_F(GeneralPaneTest, ALinkNothingOpensSaysSoUnderTheLinks) {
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
        if (status) {
            EXPECT_EQ(opener.opened(), support);
        }
    }
}

// With no report service nothing goes straight to anyone: the row says the report is saved or
// copied to be sent.
TEST_F(GeneralPaneTest, TheReportRowSaysWhereTheReportGoes) {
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
TEST_F(GeneralPaneTest, TheGamesFooterNamesWhatTheGuardRecognises) {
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

TEST_F(GeneralPaneTest, TheSpeechModelSectionIsTheSharedStatusViewWhileTheDownloadIsBusy) {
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

} // namespace
