#include "Onboarding/LoadingStep.h"
#include "Onboarding/TryItStep.h"
#include "OnboardingPages.h"
#include "Platform/KeyCodes.h"
#include "Settings/ModelStatusView.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

namespace KeyCode = Platform::KeyCode;

class LoadingStepTest : public OnboardingPagesTest {};

// The tip cards on show, left to right, with how far each stands from its place and how opaque.
std::vector<std::pair<int, double>> tipCards(const LoadingStep& page) {
    settle();
    std::vector<std::pair<int, double>> shown;
    for (const auto* card : page.findChildren<QWidget*>("tip card"))
        if (card->isVisibleTo(&page)) {
            const auto* fade = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
            shown.emplace_back(card->x(), fade ? fade->opacity() : 1.0);
        }
    std::sort(shown.begin(), shown.end());
    return shown;
}

// A turn slides the new tip in from 40 points to the right while it fades in, and the old one
// out to the left, over 0.45 s; with reduce motion on the new tip simply takes the old one's
// place.
TEST_F(LoadingStepTest, ATipTurnsBySlidingAndFading) {
    model->setStep(Step::loading);
    LoadingStep page(*model, *usage, false, false);
    page.resize(464, 540);
    page.show();
    EXPECT_EQ(tipCards(page), (std::vector<std::pair<int, double>>{{0, 1.0}}));
    clock->advance(4.5 + 0.225);
    const auto midway = tipCards(page);
    ASSERT_EQ(midway.size(), 2u);
    EXPECT_GT(midway[0].first, -40);
    EXPECT_LT(midway[0].first, 0) << "the old tip leaves to the left";
    EXPECT_GT(midway[1].first, 0);
    EXPECT_LT(midway[1].first, 40) << "the new tip comes from the right";
    EXPECT_NEAR(midway[0].second + midway[1].second, 1, 0.01);
    EXPECT_NEAR(midway[1].second, 0.5, 0.1) << "halfway, eased in and out";
    clock->advance(0.25);
    EXPECT_EQ(tipCards(page), (std::vector<std::pair<int, double>>{{0, 1.0}}));
    EXPECT_EQ(page.current().title, "Hands-free");

    LoadingStep still(*model, *usage, true, false);
    still.resize(464, 540);
    still.show();
    clock->advance(4.5);
    EXPECT_EQ(tipCards(still), (std::vector<std::pair<int, double>>{{0, 1.0}}));
}

// Tips turn by themselves every 4.5 s, or by click instead while a screen reader runs.
TEST_F(LoadingStepTest, TipsTurnByTimeOrByClickWithAScreenReader) {
    model->setStep(Step::loading);
    for (bool reader : {false, true}) {
        LoadingStep page(*model, *usage, true, reader);
        page.show();
        clock->advance(4.5 * 7);
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, {});
        QCoreApplication::sendEvent(&page, &click);
        EXPECT_EQ(page.index(), reader ? 1 : 7);
        EXPECT_EQ(page.current().title, reader ? "Hands-free" : "Hold to talk");
        EXPECT_EQ(page.rotating(), !reader);
        page.hide();
        EXPECT_FALSE(page.rotating());
    }
    prefs->setHotkey(Hotkey{Hotkey::Kind::modifier, KeyCode::rightControl, 0});
    EXPECT_EQ(LoadingStep::slides(prefs->hotkey())[0].line,
              "Hold Right Ctrl and talk. Let go and Tavrin types it.");
}

// The first two tips name the talk key only when Tavrin can hear it here: a stored Fn, which
// never reaches this desktop and leaves Tavrin listening to no key, is not one to hold.
TEST_F(LoadingStepTest, TheTipsNameATalkKeyTavrinCanHear) {
    const Hotkey fn{Hotkey::Kind::modifier, KeyCode::fn, 0};
    struct Case {
        Hotkey key;
        bool fnHeard;
        QString hold;
        QString doubleTap;
    };
    const Case cases[]{
        {{Hotkey::Kind::modifier, KeyCode::rightControl, 0},
         false,
         "Hold Right Ctrl and talk. Let go and Tavrin types it.",
         "Double-tap Right Ctrl. Tap once more when you're done."},
        {{Hotkey::Kind::combo, KeyCode::d, Hotkey::control | Hotkey::shift},
         false,
         "Hold Ctrl+Shift+D and talk. Let go and Tavrin types it.",
         "Double-tap Ctrl+Shift+D. Tap once more when you're done."},
        {fn, true, "Hold Fn and talk. Let go and Tavrin types it.",
         "Double-tap Fn. Tap once more when you're done."},
        {fn, false, "Tavrin can't hear Fn here. Pick another key, then hold it and talk.",
         "Double-tap your talk key. Tap once more when you're done."},
    };
    model->setStep(Step::loading);
    for (const auto& c : cases) {
        keys->unseenKeys.clear();
        if (!c.fnHeard)
            keys->unseenKeys.insert(KeyCode::fn);
        prefs->setHotkey(c.key);
        LoadingStep page(*model, *usage, true, false);
        EXPECT_TRUE(texts(page).contains(c.hold)) << texts(page).join(" | ").toStdString();
        const auto tips = LoadingStep::slides(c.key);
        EXPECT_EQ(tips[0].line, c.hold);
        EXPECT_EQ(tips[1].line, c.doubleTap);
    }
}

class ModelStatusViewTest : public OnboardingPagesTest {};

// Offline, the transducer's download fails while pocketsphinx dictates: the loading page and the
// General pane's status say so calmly, with the reason and Try Again, and without the warning
// sign; the try-it box opens at once. Without the offline model the failure is a warning.
TEST_F(ModelStatusViewTest, OfflineIsAStateTheModelStatusStatesCalmly) {
    using Speech::ModelKind;
    auto& offline = models->scripts[ModelKind::transducer];
    offline.ending = Speech::Sim::SimSpeechModels::Ending::failure;
    offline.failure = Speech::ModelFailure::noConnection;
    struct Case {
        bool offlineModel;
        QString line;
        bool warning;
    };
    const Case cases[]{
        {true,
         "Dictation works offline. The larger speech model isn't here yet: no internet "
         "connection.",
         false},
        {false, "No internet connection. Tavrin needs it once to download its speech model.", true},
    };
    for (const auto& c : cases) {
        models->present[ModelKind::transducer] = false;
        models->present[ModelKind::transcriber] = c.offlineModel;
        models->scripts[ModelKind::transcriber].ending =
            c.offlineModel ? Speech::Sim::SimSpeechModels::Ending::success
                           : Speech::Sim::SimSpeechModels::Ending::failure;
        download = std::make_unique<ModelDownload>();
        model = makeModel();
        download->ensure();
        clock->runUntilIdle();
        ASSERT_EQ(download->state().kind, ModelDownload::State::Case::failed);

        model->setStep(Step::loading);
        LoadingStep page(*model, *usage, true, false);
        ModelStatusView pane(*download, true);
        for (QWidget* shown : {static_cast<QWidget*>(&page), static_cast<QWidget*>(&pane)}) {
            EXPECT_TRUE(texts(*shown).contains(c.line)) << texts(*shown).join(" | ").toStdString();
            EXPECT_TRUE(button(*shown, "Try Again"));
            const auto signs = shown->findChildren<QWidget*>();
            EXPECT_EQ(std::any_of(signs.begin(), signs.end(),
                                  [](QWidget* sign) {
                                      return sign->accessibleName() == "Warning" &&
                                             !sign->isHidden();
                                  }),
                      c.warning);
        }
        EXPECT_EQ(TryItStep::boxOpens(download->state(), download->hasUsableModel()),
                  c.offlineModel);
        model.reset();
    }

    // Try Again starts the download once more.
    const int started = models->downloadsStarted[ModelKind::transducer];
    button(ModelStatusView(*download, true), "Try Again")->click();
    EXPECT_EQ(models->downloadsStarted[ModelKind::transducer], started + 1);
}
// A transducer on disk that could not be used: the loading page and the General pane's status
// say so in plain words, with where its files went when they were set aside and what dictates
// meanwhile, and without the engine's own words, which stay in the log. A copy that was set aside
// is fetched afresh by "Try Again", as the line says, and its folder is opened by "Show Folder";
// a copy still in place is loaded once more by "Try Again".
TEST_F(ModelStatusViewTest, ARefusedModelSaysWhyInPlainWordsAndOffersWhatHelps) {
    using Speech::ModelKind;
    const QString folder = Speech::defaultModelFolder(ModelKind::transducer);
    const QString shown = "~" + folder.mid(QDir::homePath().size()) + ".damaged";
    for (const bool setAside : {true, false}) {
        SCOPED_TRACE(setAside ? "its copy set aside" : "its copy in place");
        models->present[ModelKind::transcriber] = true;
        models->present[ModelKind::transducer] = true;
        if (setAside)
            models->setAside(ModelKind::transducer, folder);
        download = std::make_unique<ModelDownload>();
        model = makeModel();
        download->refuseTransducer(
            {Speech::RefusalKind::mismatched, "tokens.txt does not end with the blank token"});
        const QString line =
            "The larger speech model couldn't be used: its files don't fit together as one "
            "model. " +
            (setAside ? "Its files were moved to " + shown + ". " : QString()) +
            "Dictation goes on with pocketsphinx meanwhile." +
            (setAside ? " Try Again uses the model's files put in ~" +
                            folder.mid(QDir::homePath().size()) +
                            ", or downloads it again (about 630 MB)."
                      : QString());
        const QString action = "Try Again";

        model->setStep(Step::loading);
        LoadingStep page(*model, *usage, true, false);
        ModelStatusView pane(*download, true);
        for (QWidget* shown : {static_cast<QWidget*>(&page), static_cast<QWidget*>(&pane)}) {
            EXPECT_TRUE(texts(*shown).contains(line)) << texts(*shown).join(" | ").toStdString();
            EXPECT_FALSE(texts(*shown).join(" ").contains("tokens.txt"));
            EXPECT_TRUE(button(*shown, action)) << buttons(*shown).join(" | ").toStdString();
            EXPECT_EQ(button(*shown, "Show Folder") != nullptr, setAside);
            for (auto* sign : shown->findChildren<QWidget*>())
                EXPECT_FALSE(sign->accessibleName() == "Warning" && !sign->isHidden());
        }
        const int started = models->downloadsStarted[ModelKind::transducer];
        auto* offered = button(pane, action);
        ASSERT_TRUE(offered);
        offered->click();
        EXPECT_EQ(models->downloadsStarted[ModelKind::transducer], started + (setAside ? 1 : 0));
        EXPECT_EQ(download->state().kind, setAside ? ModelDownload::State::Case::downloading
                                                   : ModelDownload::State::Case::ready);
        EXPECT_FALSE(download->transducerRefused());
        EXPECT_FALSE(download->refusedCopyMovedTo());
        model.reset();
    }
}

// The failure shown before the offline model arrived reads calmly once it dictates.
TEST_F(ModelStatusViewTest, TheStatusTurnsCalmWhenTheOfflineModelArrivesAfterTheFailure) {
    using Speech::ModelKind;
    models->present[ModelKind::transducer] = false;
    models->present[ModelKind::transcriber] = false;
    models->scripts[ModelKind::transducer].ending = Speech::Sim::SimSpeechModels::Ending::failure;
    models->scripts[ModelKind::transcriber].endAfter = 5;
    download = std::make_unique<ModelDownload>();
    ModelStatusView pane(*download, true);
    download->ensure();
    clock->advance(1);
    ASSERT_EQ(download->state().kind, ModelDownload::State::Case::failed);
    EXPECT_FALSE(texts(pane).join(" ").startsWith("Dictation works offline."));
    clock->advance(5);
    EXPECT_TRUE(texts(pane).join(" ").startsWith("Dictation works offline."))
        << texts(pane).join(" | ").toStdString();
}

} // namespace
