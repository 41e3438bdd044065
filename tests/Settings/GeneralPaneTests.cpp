#include "Dictation/GameGuard.h"
#include "Dictation/ModelDownload.h"
#include "FakeXdgOpen.h"
#include "Model/Updates.h"
#include "OpenedUrls.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Sim/SimWorkspace.h"
#include "QtPrinters.h"
#include "ReportServer.h"
#include "Runtime/Resources.h"
#include "Settings/GeneralPane.h"
#include "Settings/ModelStatusView.h"
#include "Settings/SettingsViews.h"
#include "SettingsPanesFixture.h"
#include "Ui/LinkProblemLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPointer>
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

// A stored date reads in the language of the words round it, English, whatever the locale: the
// month and the order of a German or Hebrew date in an English pattern read as neither. Other
// text stays as it is.
TEST(GeneralDates, StoredDatesReadInEnglishWhateverTheLocaleOtherTextStays) {
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Hebrew, QLocale::Israel)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        EXPECT_EQ(GeneralPane::date("2025-03-04"), "Mar 4, 2025");
        EXPECT_EQ(GeneralPane::date("2026-12-13"), "Dec 13, 2026");
        EXPECT_EQ(GeneralPane::date("soon"), "soon");
        EXPECT_EQ(GeneralPane::date("2025-13-40"), "2025-13-40");
    }
    QLocale::setDefault(QLocale::system());
}

class GeneralPaneTest : public SettingsPanesFixture {};

// The About footer's links, in their order.
QList<LinkButton*> footerLinks(GeneralPane& pane) {
    auto* links = pane.widget()->findChild<QWidget*>("links");
    return links ? links->findChildren<LinkButton*>() : QList<LinkButton*>();
}

// The About footer's links as (label, the address a click on it opens).
QList<std::pair<QString, QString>> footerAddresses(GeneralPane& pane) {
    OpenedUrls opened({"https", "file"});
    QList<std::pair<QString, QString>> found;
    for (auto* link : footerLinks(pane)) {
        const QString label = link->text();
        link->click();
        found << std::pair(label,
                           opened.urls.isEmpty() ? QString() : opened.urls.last().toString());
    }
    return found;
}

QString noticesAddress() {
    return QUrl::fromLocalFile(
               Runtime::Resources::resourcePath("ThirdPartyNotices", "txt", {}).value_or(""))
        .toString();
}

// A refresh keeps what it does not change: the release notes, which hold no control, are made
// again only when their badge changes, not at every refresh, where each new word would be a
// change a screen reader hears.
TEST_F(GeneralPaneTest, ARefreshKeepsTheReleaseNotesAsTheyWere) {
    GeneralPane pane(*model, *prefs, Updates::shared());
    std::vector<QPointer<QLabel>> before;
    for (auto* label : all<QLabel>(*pane.widget()))
        before.emplace_back(label);
    ASSERT_FALSE(before.empty());
    prefs->setPlaySounds(!prefs->playSounds());
    pane.refresh();
    pane.refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto gone = std::count_if(before.begin(), before.end(),
                                    [](const QPointer<QLabel>& label) { return label.isNull(); });
    EXPECT_EQ(gone, 0) << "labels made again by a refresh";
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

// The microphone's row of the Permissions section: its detail line, and whether "Allow…" stands.
std::pair<QString, bool> microphoneRow(GeneralPane& pane) {
    pane.refresh();
    for (auto* label : pane.widget()->findChildren<QLabel*>())
        if (label->text() == "Microphone") {
            QWidget* row = label->parentWidget()->parentWidget();
            bool allow = false;
            for (auto* button : row->findChildren<QPushButton*>())
                allow = allow || (button->text() == "Allow…" && button->isVisibleTo(pane.widget()));
            const auto* detail = row->findChild<QLabel*>("detail");
            return {detail ? detail->text() : QString(), allow};
        }
    return {};
}

// With no input device at all there is nothing to allow: the row says that no microphone was
// found and what to do, and offers no "Allow…"; one plugged in, it asks again.
TEST_F(GeneralPaneTest, WithNoInputDeviceTheMicrophoneRowSaysNoneWasFound) {
    model->refreshPermissions();
    GeneralPane pane(*model, *prefs, Updates::shared());
    EXPECT_EQ(
        microphoneRow(pane),
        std::pair(QString("No microphone found. Plug one in; Tavrin finds it by itself."), false));
    hardware->add({.id = 7, .uid = "usb", .name = "USB Mic", .inputChannels = {1}});
    model->refreshPermissions();
    EXPECT_EQ(microphoneRow(pane),
              std::pair(QString("To hear you. Audio never leaves this computer."), true))
        << "a microphone that is not the input in use";
    hardware->defaultInput = 7;
    model->refreshPermissions();
    EXPECT_EQ(microphoneRow(pane).second, false) << "allowed";
}

// "Allow…" for the microphone opens the desktop's sound settings; where it has none, one line
// says where the input is chosen instead.
TEST_F(GeneralPaneTest, TheMicrophonesAllowOpensSoundSettingsOrSaysWhereToChoose) {
    const auto hint = [](GeneralPane& pane) {
        pane.refresh();
        auto* line = pane.widget()->findChild<QLabel*>("soundSettingsHint");
        return line && line->isVisibleTo(pane.widget()) ? line->text() : QString();
    };
    hardware->add({.id = 7, .uid = "usb", .name = "USB Mic", .inputChannels = {1}});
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
    const auto links = footerLinks(pane);
    ASSERT_FALSE(links.isEmpty());
    ASSERT_EQ(links.last()->text(), "Acknowledgements");
    links.last()->click();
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
    const QList<std::pair<QString, QString>> onlyNotices{{"Acknowledgements", noticesAddress()}};
    const std::pair<std::optional<QString>, QList<std::pair<QString, QString>>> cases[] = {
        {std::nullopt, onlyNotices},
        {"https://tavrin.invalid", onlyNotices},
        {"ftp://tavrin.example.org", onlyNotices},
        {"https://tavrin.example.org/app/",
         {{"Support", "https://tavrin.example.org/app/support"},
          {"Leave a Review", "https://tavrin.example.org/app/review"},
          {"Privacy Policy", "https://tavrin.example.org/app/privacy"},
          {"Terms", "https://tavrin.example.org/app/terms"},
          {"Acknowledgements", noticesAddress()}}},
    };
    for (const auto& [site, expected] : cases) {
        SCOPED_TRACE(site.value_or("no site").toStdString());
        if (site)
            app->info["TavrinSiteURL"] = *site;
        else
            app->info.remove("TavrinSiteURL");
        GeneralPane pane(*model, *prefs, Updates::shared());
        EXPECT_EQ(footerAddresses(pane), expected);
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
        auto* problem = pane.widget()->findChild<QLabel*>("linkProblem");
        ASSERT_TRUE(problem && !footerLinks(pane).isEmpty());
        EXPECT_TRUE(problem->isHidden());
        footerLinks(pane).front()->click();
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

// A link reads "Opening…" while what it opens is on its way: until the opener hands it over, and
// at the latest until the limit, when the line under the links says nothing showed it.
TEST_F(GeneralPaneTest, ALinkSaysItIsOpeningUntilThePageIsOnItsWay) {
    class HeldOpener : public Platform::Sim::SimWorkspace {
    public:
        void openURL(const QUrl& url, std::function<void(std::optional<QString>)> done) override {
            asked << url.toString();
            answer = std::move(done);
        }
        QStringList asked;
        std::function<void(std::optional<QString>)> answer;
    };
    auto* opener = install<HeldOpener>(Platform::setWorkspace);
    auto* app = install<Platform::Sim::SimApplication>(Platform::setApplication);
    app->info["TavrinSiteURL"] = "https://tavrin.example.org";
    GeneralPane pane(*model, *prefs, Updates::shared());
    LinkButton* review = nullptr;
    for (auto* link : footerLinks(pane))
        if (link->text() == "Leave a Review")
            review = link;
    ASSERT_NE(review, nullptr);
    auto* problem = pane.widget()->findChild<QLabel*>("linkProblem");
    ASSERT_NE(problem, nullptr);

    review->click();
    EXPECT_EQ(review->text(), "Opening…");
    review->click();
    EXPECT_EQ(opener->asked, QStringList{"https://tavrin.example.org/review"}) << "opened once";
    opener->answer(std::nullopt);
    EXPECT_EQ(review->text(), "Leave a Review");
    EXPECT_TRUE(problem->isHidden());

    review->click();
    clock->advance(LinkProblemLine::openingLimit - 0.1);
    EXPECT_EQ(review->text(), "Opening…");
    clock->advance(0.1);
    EXPECT_EQ(review->text(), "Leave a Review");
    EXPECT_FALSE(problem->isHidden());
    EXPECT_EQ(problem->text(), "Couldn't open https://tavrin.example.org/review: no browser "
                               "showed it within 10 s.");
}

// Run from the folder it was built in, no package manager keeps Tavrin up to date: the version
// row says how it is updated instead.
TEST_F(GeneralPaneTest, TheVersionRowSaysHowThisCopyIsUpdated) {
    ASSERT_TRUE(Runtime::Resources::runsFromBuildTree()) << "the tests run from the build tree";
    GeneralPane pane(*model, *prefs, Updates::shared());
    QStringList lines;
    for (auto* label : pane.widget()->findChildren<QLabel*>())
        if (label->text().startsWith("You have Tavrin "))
            lines << label->text();
    EXPECT_EQ(lines, QStringList{"You have Tavrin " + Updates::current() +
                                 ", run from its build folder. Build a newer version to update "
                                 "it."});
}

} // namespace
