#include "Model/Usage.h"
#include "Onboarding/BasicSteps.h"
#include "Onboarding/KeyStep.h"
#include "Onboarding/LoadingStep.h"
#include "Onboarding/LookPickStep.h"
#include "Onboarding/OnboardingControls.h"
#include "Onboarding/OnboardingTheme.h"
#include "Onboarding/OnboardingView.h"
#include "Onboarding/PermissionStep.h"
#include "Onboarding/ProgressDots.h"
#include "Onboarding/TryItStep.h"
#include "OnboardingPages.h"
#include "OnboardingSupport.h"
#include "Platform/Linux/DesktopPrivacyAccess.h"
#include "Platform/Linux/VirtualKeyCodes.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "Settings/ModelStatusView.h"
#include "Ui/NumberLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>

TEST_F(OnboardingPagesTest, DotsCountPlacesInTheOrderAndTheFooterFollowsTheStep) {
    grantNone();
    model->refresh();
    const std::vector<Step> everyPage = model->shownSteps();
    ASSERT_EQ(everyPage.size(), 10u) << "nothing allowed, a taskbar: every page is shown";
    const std::vector<std::pair<Step, QString>> labels{
        {Step::welcome, "Step 1 of 10"}, {Step::privacy, "Step 1 of 10"},
        {Step::listen, "Step 1 of 10"},  {Step::paste, "Step 4 of 10"},
        {Step::loading, "Step 7 of 10"}, {Step::done, "Step 10 of 10"}};
    for (const auto& [step, label] : labels)
        EXPECT_EQ(OnboardingView::progressLabel(everyPage, step), label);

    OnboardingView view(*model, *usage);
    view.show();
    EXPECT_FALSE(buttons(view).contains("Back"));
    model->setStep(Step::microphone);
    EXPECT_TRUE(buttons(view).contains("Back"));
    EXPECT_TRUE(buttons(view).contains("Skip for now"));
    privacy->microphone = Platform::PrivacyAccess::MicrophoneStatus::authorized;
    model->refresh();
    EXPECT_FALSE(buttons(view).contains("Skip for now"));
    EXPECT_TRUE(buttons(view).contains("Back"));
    EXPECT_EQ(view.shownStep(), Step::microphone);
}

// A change of step eases the dots over 0.22 s, and a page's done line grows in over 0.2 s.
TEST_F(OnboardingPagesTest, TheDotsAndTheDoneLineEaseIntoPlace) {
    grantNone();
    model->refresh();
    model->setStep(Step::microphone);
    OnboardingView view(*model, *usage);
    view.show();
    const auto* dots = view.findChild<ProgressDots*>();
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->shown(), ProgressDots::dotsFor(model->shownSteps(), Step::microphone));
    model->setStep(Step::key);
    clock->advance(0.11);
    const auto& midway = dots->shown();
    EXPECT_GT(midway[1].width, ProgressDots::dotSize);
    EXPECT_LT(midway[1].width, ProgressDots::wideDot);
    EXPECT_GT(midway[2].width, ProgressDots::dotSize);
    EXPECT_GT(midway[1].width + midway[2].width, ProgressDots::wideDot + ProgressDots::dotSize - 1)
        << "the row keeps its length";
    clock->advance(0.15);
    EXPECT_EQ(dots->shown(), ProgressDots::dotsFor(model->shownSteps(), Step::key));

    model->setStep(Step::microphone);
    clock->advance(1);
    const StepLayout* page = view.page()->layoutView();
    EXPECT_EQ(page->doneShown(), 0);
    privacy->microphone = Platform::PrivacyAccess::MicrophoneStatus::authorized;
    model->refresh();
    EXPECT_TRUE(page->done());
    clock->advance(0.1);
    EXPECT_GT(page->doneShown(), 0.5) << "quick first";
    EXPECT_LT(page->doneShown(), 1);
    clock->advance(0.15);
    EXPECT_EQ(page->doneShown(), 1);
}

// The welcome page promises permissions only to a user who will be asked for one, and keeps its
// word when a grant arrives while it is shown.
TEST_F(OnboardingPagesTest, WelcomePromisesPermissionsOnlyWhenAPermissionPageFollows) {
    const QString permissions = "We'll walk you through a few quick permissions to get started.";
    const QString steps = "We'll walk you through a few quick steps to get started.";
    struct Case {
        const char* name;
        bool microphone;
        bool typing;
        QString message;
    };
    const Case cases[]{
        {"nothing allowed", false, false, permissions},
        {"the microphone allowed", true, false, permissions},
        {"typing allowed", false, true, permissions},
        {"everything allowed", true, true, steps},
    };
    for (const auto& c : cases) {
        grantNone();
        if (c.microphone)
            privacy->microphone = Platform::PrivacyAccess::MicrophoneStatus::authorized;
        ax->trusted = c.typing;
        model = makeModel();
        model->refresh();
        OnboardingView view(*model, *usage);
        view.show();
        EXPECT_EQ(view.page()->layoutView()->message(), c.message) << c.name;
    }
    grantNone();
    model = makeModel();
    model->refresh();
    OnboardingView view(*model, *usage);
    view.show();
    grantAll();
    model->refresh();
    EXPECT_EQ(view.page()->layoutView()->message(), steps);
    EXPECT_EQ(buttons(view), QStringList{"Get Started"});
}

// The dots count the pages this user is shown: a page next() passes over for them (an allowed
// permission, a warm model's loading page, the taskbar question without a taskbar) has no dot,
// and a page once shown keeps its dot when its grant comes. Walking set-up through, each dot
// lights in turn and the count never changes.
TEST_F(OnboardingPagesTest, TheDotsCountThePagesThisUserIsShownAndLightEachInTurn) {
    struct Case {
        const char* name;
        bool taskbar;
        bool allowed;
        bool warm;
        int pages;
    };
    const Case cases[]{
        {"nothing allowed, a taskbar", true, false, false, 10},
        {"nothing allowed, no taskbar", false, false, false, 9},
        {"everything allowed, no taskbar", false, true, false, 7},
        {"everything allowed, a warm model, no taskbar", false, true, true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->dock = c.taskbar;
        c.allowed ? grantAll() : grantNone();
        model = makeModel();
        model->setModelWarm(c.warm);
        OnboardingView view(*model, *usage);
        view.show();
        const auto* dots = view.findChild<ProgressDots*>();
        ASSERT_NE(dots, nullptr);
        QStringList labels;
        std::vector<int> lit;
        for (int page = 0; page < 12; ++page) {
            clock->advance(1);
            labels << dots->accessibleName();
            const auto& shown = dots->shown();
            EXPECT_EQ(int(shown.size()), c.pages);
            const auto wide = std::find_if(shown.begin(), shown.end(), [](const auto& dot) {
                return dot.width == ProgressDots::wideDot;
            });
            lit.push_back(int(wide - shown.begin()));
            if (model->step() == Step::done)
                break;
            // What the user does on the page: allow what it asks for; the model warms up while
            // the loading page is shown.
            if (model->step() == Step::microphone)
                privacy->microphone = Platform::PrivacyAccess::MicrophoneStatus::authorized;
            if (model->step() == Step::paste)
                ax->trusted = true;
            if (model->step() == Step::loading)
                model->setModelWarm(true);
            model->refresh();
            model->next();
        }
        QStringList expectedLabels;
        std::vector<int> expectedLit;
        for (int page = 1; page <= c.pages; ++page) {
            expectedLabels << QString("Step %1 of %2").arg(page).arg(c.pages);
            expectedLit.push_back(page - 1);
        }
        EXPECT_EQ(labels, expectedLabels);
        EXPECT_EQ(lit, expectedLit);
    }
}

// A click on the window's background leaves the window where it is, also when its press and
// release arrive together, as a touchpad's tap sends them; only a drag hands the window to the
// window manager to move.
TEST_F(OnboardingPagesTest, OnlyADragOnTheBackgroundMovesTheWindow) {
    OnboardingView view(*model, *usage);
    view.show();
    int moves = 0;
    view.moveWindow = [&moves](QWindow&) {
        ++moves;
    };
    struct Mouse {
        QEvent::Type type;
        QPoint at;
        Qt::MouseButtons held;
    };
    const QPoint at(20, 300);
    const Mouse press{QEvent::MouseButtonPress, at, Qt::LeftButton};
    const auto release = [](QPoint where) {
        return Mouse{QEvent::MouseButtonRelease, where, Qt::NoButton};
    };
    const auto moveTo = [](QPoint where, Qt::MouseButtons held) {
        return Mouse{QEvent::MouseMove, where, held};
    };
    const std::vector<std::tuple<const char*, std::vector<Mouse>, int>> cases{
        {"a click", {press, release(at)}, 0},
        {"a tap, then the pointer goes on its way",
         {press, release(at), moveTo(at + QPoint(120, 40), Qt::NoButton)},
         0},
        {"a press that trembles by a pixel",
         {press, moveTo(at + QPoint(1, 1), Qt::LeftButton), release(at + QPoint(1, 1))},
         0},
        {"a drag",
         {press, moveTo(at + QPoint(30, 0), Qt::LeftButton),
          moveTo(at + QPoint(60, 10), Qt::LeftButton), release(at + QPoint(60, 10))},
         1},
    };
    for (const auto& [name, events, expected] : cases) {
        moves = 0;
        for (const Mouse& mouse : events) {
            const Qt::MouseButton button =
                mouse.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(mouse.type, QPointF(mouse.at), view.mapToGlobal(QPointF(mouse.at)),
                              button, mouse.held, {});
            QCoreApplication::sendEvent(&view, &event);
        }
        EXPECT_EQ(moves, expected) << name;
    }
}

TEST_F(OnboardingPagesTest, MicrophonePageGoesFromAskingToItsHintToAllowed) {
    grantNone();
    privacy->microphoneAnswer = false;
    model->setStep(Step::microphone);
    OnboardingView view(*model, *usage);
    view.show();
    EXPECT_EQ(buttons(*view.page()), QStringList{"Allow Microphone"});
    button(*view.page(), "Allow Microphone")->click();
    clock->runUntilIdle();
    EXPECT_TRUE(texts(*view.page()).contains("Said no before? Switch Tavrin on in the list."));

    privacy->privacyLists = false;
    std::unique_ptr<OnboardingPage> desktopPage(BasicSteps::microphone(*model));
    EXPECT_TRUE(
        texts(*desktopPage)
            .contains(
                "No microphone answered. Plug one in or choose an input in your sound settings."));

    privacy->microphone = Platform::PrivacyAccess::MicrophoneStatus::authorized;
    model->refresh();
    EXPECT_EQ(buttons(*view.page()), QStringList{"Continue"});
    EXPECT_TRUE(view.page()->layoutView()->done());
}

// Nobody on this desktop is asked for the microphone: without one, the first "Allow Microphone"
// opens the desktop's sound settings through the platform's microphone pane, the call General's
// "Allow…" makes.
TEST_F(OnboardingPagesTest, AllowMicrophoneOpensTheDesktopsSoundSettingsAtTheFirstClick) {
    QTemporaryDir bin;
    QFile program(bin.filePath("pavucontrol"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([&path] {
        qputenv("PATH", path);
        Platform::setAudioHardware(nullptr);
    });
    qputenv("PATH", bin.path().toUtf8());
    install<Platform::Sim::SimAudioHardware>(Platform::setAudioHardware)->clear();
    Platform::setPrivacyAccess(std::make_unique<Platform::Linux::DesktopPrivacyAccess>());
    model->refresh();
    ASSERT_FALSE(model->micGranted()) << "no default input";
    model->setStep(Step::microphone);
    std::unique_ptr<OnboardingPage> page(BasicSteps::microphone(*model));
    button(*page, "Allow Microphone")->click();
    clock->runUntilIdle();
    const QList<QStringList> opened{{bin.filePath("pavucontrol"), "--tab=4"}};
    EXPECT_EQ(app->processes, opened);
    EXPECT_TRUE(texts(*page).contains(
        "No microphone answered. Plug one in or choose an input in your sound settings."));
}

// The closing page says all is loaded only when it is: warm, and with the larger model here, not
// only the offline one.
TEST_F(OnboardingPagesTest, TheClosingPageSaysAllIsLoadedOnlyWithTheLargerModelWarm) {
    const QString lives = "It lives in your tray, and more looks are in Settings.";
    const std::vector<std::tuple<const char*, bool, ModelDownload::State, QString>> cases{
        {"warm, the larger model here", true, ModelDownload::State::ready(),
         "Tavrin is all loaded up. " + lives},
        {"the offline model warm, the larger one failed", true,
         ModelDownload::State::failed("No internet connection."), lives},
        {"the offline model warm, the larger one coming", true,
         ModelDownload::State::downloading(0.4), lives},
        {"not warm", false, ModelDownload::State::ready(), lives},
    };
    for (const auto& [name, warm, state, message] : cases) {
        download->setState(state);
        model->setModelWarm(warm);
        model->setStep(Step::done);
        std::unique_ptr<OnboardingPage> page(BasicSteps::done(*model, true));
        EXPECT_TRUE(texts(*page).contains(message))
            << name << ": " << texts(*page).join(" | ").toStdString();
    }
}

// The typing page's waiting state: the system's card and links where privacy lists exist, the
// accessibility bus's own words where they do not, and the repair only with a tool for it.
TEST_F(OnboardingPagesTest, TypingPageWaitsInTheDesktopsOwnWords) {
    grantNone();
    model->refresh();
    model->setStep(Step::paste);
    for (bool lists : {true, false}) {
        privacy->privacyLists = lists;
        privacy->resetTool = lists;
        PermissionStep page(*model, PermissionStep::typing());
        EXPECT_EQ(buttons(page), QStringList{"Allow Accessibility"});
        button(page, "Allow Accessibility")->click();
        EXPECT_EQ(privacy->accessibilityRequests, lists ? 1 : 2);
        if (lists) {
            EXPECT_EQ(buttons(page),
                      (QStringList{"No box? Open Settings", "Switched on but not working?"}));
            EXPECT_TRUE(texts(page).contains("Waiting for the system…"));
            EXPECT_EQ(page.findChildren<InstructionCard*>().size(), 1);
            button(page, "No box? Open Settings")->click();
            EXPECT_EQ(privacy->panesOpened, QStringList{"Privacy_Accessibility"});
        } else {
            EXPECT_TRUE(buttons(page).isEmpty());
            EXPECT_TRUE(texts(page).contains("Waiting for the accessibility bus…"));
            EXPECT_TRUE(texts(page).contains(
                "Tavrin types through your desktop's accessibility bus, and it isn't answering "
                "yet. Turn on assistive technologies in your desktop's settings, then log out "
                "and back in."));
        }
        model->setAskedForCurrentStep(false);
    }
}

TEST_F(OnboardingPagesTest, TheHelpCardsSwitchBlinksEveryMomentWhileShown) {
    InstructionCard card;
    card.show();
    EXPECT_FALSE(card.on());
    clock->advance(1.2);
    EXPECT_TRUE(card.on());
    clock->advance(1.2);
    EXPECT_FALSE(card.on());
    card.hide();
    clock->advance(5);
    EXPECT_FALSE(card.on());
    EXPECT_FALSE(clock->hasPendingWork());
}

// Where Fn can be heard it is offered first; where it cannot, right Control leads, a stored Fn
// selects nothing and says why.
TEST_F(OnboardingPagesTest, KeyPageOffersTheKeysThisKeyboardCanSend) {
    for (bool fnHeard : {true, false}) {
        keys->unseenKeys.clear();
        if (!fnHeard)
            keys->unseenKeys.insert(63);
        QStringList names;
        for (const auto& offer : KeyStep::offers())
            names << offer.line;
        QStringList expected{"Bottom-right key", "Easy reach", "Right thumb", "Your own keys"};
        if (fnHeard)
            expected.prepend("Bottom-left key");
        EXPECT_EQ(names, expected);
    }
    prefs->setHotkey(Hotkey{});
    model->setStep(Step::key);
    KeyStep page(*model);
    for (auto* tile : page.findChildren<KeyChoice*>())
        EXPECT_FALSE(tile->selected()) << tile->text().toStdString();
    EXPECT_TRUE(texts(page).contains(
        "Fn never reaches this desktop, so Tavrin can't hear it. Pick another key."));
    EXPECT_EQ(buttons(page), (QStringList{"Right Ctrl", "Right Alt", "Right Super",
                                          "Key combination", "Continue"}));

    button(page, "Right Alt")->click();
    EXPECT_EQ(prefs->hotkey(), (Hotkey{Hotkey::Kind::modifier, 61, 0}));
    EXPECT_EQ(engine.hotkeysApplied, 1);
    EXPECT_TRUE(static_cast<KeyChoice*>(button(page, "Right Alt"))->selected());
    EXPECT_FALSE(texts(page).join(" ").contains("Fn never"));
}

// The key tiles stand in even rows, each centred on the page: four two over two, five three
// over two, never one tile alone at the left.
TEST_F(OnboardingPagesTest, KeyTilesStandInEvenCentredRows) {
    model->setStep(Step::key);
    for (const auto& [fnHeard, rows] :
         {std::pair{false, std::vector<int>{2, 2}}, std::pair{true, std::vector<int>{3, 2}}}) {
        SCOPED_TRACE(fnHeard ? "with Fn" : "without Fn");
        keys->unseenKeys.clear();
        if (!fnHeard)
            keys->unseenKeys.insert(63);
        KeyStep page(*model);
        page.resize(464, 560);
        page.show();
        settle();
        std::map<int, std::vector<QRect>> byRow;
        for (auto* tile : page.findChildren<KeyChoice*>())
            byRow[tile->mapTo(&page, QPoint(0, 0)).y()].push_back(
                QRect(tile->mapTo(&page, QPoint(0, 0)), tile->size()));
        std::vector<int> counts;
        for (const auto& [top, tiles] : byRow) {
            counts.push_back(int(tiles.size()));
            QRect span;
            for (const auto& tile : tiles)
                span |= tile;
            EXPECT_NEAR(span.center().x(), page.width() / 2, 1) << "row at " << top;
        }
        EXPECT_EQ(counts, rows);
    }
}

TEST_F(OnboardingPagesTest, AKeyCombinationIsRecordedFromTheNextPressWithAModifier) {
    model->setStep(Step::key);
    KeyStep page(*model);
    page.show();
    button(page, "Key combination")->click();
    EXPECT_TRUE(page.recording());
    const auto press = [&page](std::uint16_t keyCode, Qt::KeyboardModifiers held) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, held,
                        Platform::Linux::xKeycodeFor(keyCode).value(), 0, 0);
        QCoreApplication::sendEvent(&page, &event);
    };
    press(9, Qt::ControlModifier);
    EXPECT_TRUE(
        texts(page).contains("Ctrl+V is used for typing or switching apps. Press another key."));
    EXPECT_TRUE(page.recording());
    press(2, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(page.recording());
    EXPECT_EQ(prefs->hotkey(), (Hotkey{Hotkey::Kind::combo, 2, Hotkey::control | Hotkey::shift}));
    EXPECT_TRUE(static_cast<KeyChoice*>(button(page, "Key combination"))->selected());

    button(page, "Key combination")->click();
    press(53, {});
    EXPECT_FALSE(page.recording());
    EXPECT_EQ(prefs->hotkey().keyCode, 2);
}

// While a combination is recorded its tile is the marked one, and no other.
TEST_F(OnboardingPagesTest, TheCombinationTileIsMarkedWhileItIsRecorded) {
    prefs->setHotkey(Hotkey{Hotkey::Kind::modifier, 62, 0});
    model->setStep(Step::key);
    KeyStep page(*model);
    page.show();
    const auto marked = [&page] {
        settle();
        QStringList names;
        for (auto* tile : page.findChildren<KeyChoice*>())
            if (tile->isVisibleTo(&page) && tile->selected())
                names << tile->text();
        return names;
    };
    EXPECT_EQ(marked(), QStringList{"Right Ctrl"});
    button(page, "Key combination")->click();
    ASSERT_TRUE(page.recording());
    EXPECT_EQ(marked(), QStringList{"Key combination"});
    const QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, {},
                        Platform::Linux::xKeycodeFor(53).value(), 0, 0);
    QCoreApplication::sendEvent(&page, const_cast<QKeyEvent*>(&esc));
    EXPECT_EQ(marked(), QStringList{"Right Ctrl"}) << "cancelled, the stored key is marked again";
}

// The keyboard walks the talk-key page as the mouse does: Tab brings the keys to a tile, Space
// picks it, and the keys stay on the tile picked, so the next Tab goes on from there.
TEST_F(OnboardingPagesTest, SpaceOnAKeyTilePicksItAndTheKeysStayOnIt) {
    model->setStep(Step::key);
    OnboardingView view(*model, *usage);
    view.show();
    QApplication::setActiveWindow(&view);
    settle();
    const auto withKeys = [] {
        auto* control = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        return control ? control->accessibleName() : QString();
    };
    for (int press = 0; press < 8 && withKeys() != "Right Alt"; ++press)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view,
                        Qt::Key_Tab);
    ASSERT_EQ(withKeys(), "Right Alt");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    EXPECT_EQ(model->prefs().hotkey(), (Hotkey{Hotkey::Kind::modifier, 61, 0}));
    EXPECT_EQ(withKeys(), "Right Alt");
    auto* picked = qobject_cast<KeyChoice*>(QApplication::focusWidget());
    ASSERT_NE(picked, nullptr);
    EXPECT_TRUE(picked->selected());
    EXPECT_TRUE(picked->isVisible()) << "the new tile, not the one that went";
}

// While a combination is recorded every key is the recorder's: Return presses no Continue and
// Ctrl+V pastes nothing into the practice text.
TEST_F(OnboardingPagesTest, TheWindowsShortcutsLeaveTheKeysToTheRecorder) {
    model->setStep(Step::key);
    OnboardingView view(*model, *usage);
    view.show();
    QApplication::setActiveWindow(&view);
    QGuiApplication::clipboard()->setText("on the clipboard");
    auto* page = qobject_cast<KeyStep*>(view.page());
    ASSERT_NE(page, nullptr);
    button(*page, "Key combination")->click();
    ASSERT_TRUE(page->recording());
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // A shortcut presses its button at once and clicks it a moment later.
    EXPECT_FALSE(button(*page, "Continue")->isDown());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(model->practiceText(), "");
    EXPECT_TRUE(page->recording());
}

// The registered talk key is let go while a key is recorded, so pressing it then does not
// dictate; every way out of the recording brings back exactly one key.
TEST_F(OnboardingPagesTest, RecordingSuspendsTheTalkKeyUntilAKeyIsBackInPlace) {
    model->setStep(Step::key);
    const auto press = [](QWidget& page, std::uint16_t keyCode, Qt::KeyboardModifiers held) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, held,
                        Platform::Linux::xKeycodeFor(keyCode).value(), 0, 0);
        QCoreApplication::sendEvent(&page, &event);
    };
    struct Way {
        const char* name;
        std::function<void(KeyStep&)> leave;
        Hotkey kept;
    };
    const Hotkey before = prefs->hotkey();
    const std::vector<Way> ways{
        {"Esc", [&](KeyStep& page) { press(page, 53, {}); }, before},
        {"a combination",
         [&](KeyStep& page) { press(page, 2, Qt::ControlModifier | Qt::AltModifier); },
         Hotkey{Hotkey::Kind::combo, 2, Hotkey::control | Hotkey::option}},
        {"a tile", [&](KeyStep& page) { button(page, "Right Super")->click(); },
         Hotkey{Hotkey::Kind::modifier, 54, 0}},
    };
    for (const auto& way : ways) {
        prefs->setHotkey(before);
        KeyStep page(*model);
        page.show();
        const int applied = engine.hotkeysApplied;
        button(page, "Key combination")->click();
        EXPECT_TRUE(engine.suspended) << way.name;
        way.leave(page);
        EXPECT_FALSE(engine.suspended) << way.name;
        EXPECT_EQ(engine.hotkeysApplied, applied + 1) << way.name;
        EXPECT_EQ(prefs->hotkey(), way.kept) << way.name;
    }
    {
        KeyStep page(*model);
        page.show();
        button(page, "Key combination")->click();
        ASSERT_TRUE(engine.suspended);
    }
    EXPECT_FALSE(engine.suspended) << "a page closed mid-recording left no talk key";
}

TEST_F(OnboardingPagesTest, MaterialChipsAndColourSwatchesFollowTheSettings) {
    const auto names = [](const std::vector<PillFinish>& finishes) {
        QStringList raw;
        for (auto finish : finishes)
            raw << QString::fromUtf8(rawValue(finish).data());
        return raw;
    };
    EXPECT_TRUE(names(LookPickStep::finishes(*prefs, *usage)).contains("glass"));
    prefs->setFaceShape(FaceShape::pill);
    EXPECT_FALSE(names(LookPickStep::finishes(*prefs, *usage)).contains("marshmallow"));

    struct Swatch {
        std::optional<Pastel> pastel;
        PillColor stores;
        std::vector<PillColor> selectedFor;
    };
    const std::vector<Swatch> swatches{
        {std::nullopt, PillColor::off, {PillColor::off, PillColor::glass}},
        {Pastel::mint, PillColor::mint, {PillColor::mint}},
        {Pastel::peach, PillColor::peach, {PillColor::peach}}};
    for (const auto& swatch : swatches) {
        EXPECT_EQ(LookPickStep::stored(swatch.pastel), swatch.stores);
        for (auto color : {PillColor::off, PillColor::glass, PillColor::mint, PillColor::peach,
                           PillColor::galaxy}) {
            const bool on = std::find(swatch.selectedFor.begin(), swatch.selectedFor.end(),
                                      color) != swatch.selectedFor.end();
            EXPECT_EQ(LookPickStep::selected(swatch.pastel, color), on);
        }
    }

    model->setStep(Step::color);
    LookPickStep page(*model, LookPickStep::Pick::color, *usage, true);
    button(page, "None")->click();
    EXPECT_EQ(prefs->pillColor(), PillColor::off);
    button(page, "Sky")->click();
    EXPECT_EQ(prefs->pillColor(), PillColor::sky);
    EXPECT_TRUE(button(page, "Sky")->isChecked());
    EXPECT_FALSE(button(page, "None")->isChecked());
}

TEST_F(OnboardingPagesTest, DownloadPercentIsCutAndClampedAndNoNumberShowsNothing) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, QString>> cases{
        {0.427, "42%"}, {0.999, "99%"}, {0.37, "37%"}, {std::nan(""), "0%"},
        {inf, "100%"},  {-inf, "0%"},   {-0.5, "0%"},  {1.7, "100%"}};
    for (const auto& [fraction, shown] : cases) {
        EXPECT_EQ(ModelStatusView::percent(fraction), shown) << fraction;
        const double bar = ModelStatusView::shownFraction(fraction);
        EXPECT_TRUE(bar >= 0 && bar <= 1) << fraction;
    }
    download->setState(ModelDownload::State::downloading(std::nan("")));
    model->setStep(Step::loading);
    LoadingStep page(*model, *usage, true, false);
    EXPECT_TRUE(texts(page).contains("0%"));
    download->setState(ModelDownload::State::downloading(0.37));
    EXPECT_TRUE(texts(page).contains("37%"));
    EXPECT_TRUE(texts(page).contains("Downloading Tavrin's fluff…"));
    download->setState(ModelDownload::State::preparing());
    EXPECT_TRUE(texts(page).contains("Installing Tavrin's fluff…"));
}

// The download percentage counts up in the pages' own type with digits in equal cells, so it
// keeps its width: shown here in a face whose digits differ in width.
TEST_F(OnboardingPagesTest, PercentagesCountInDigitsOfOneWidth) {
    download->setState(ModelDownload::State::downloading(0.37));
    model->setStep(Step::loading);
    LoadingStep loading(*model, *usage, true, false);
    ModelStatusView status(*download, false, modelStatusLook());
    for (QWidget* shown : std::initializer_list<QWidget*>{&loading, &status}) {
        settle();
        NumberLabel* number = nullptr;
        for (auto* label : shown->findChildren<QLabel*>())
            if (label->text() == "37%")
                number = qobject_cast<NumberLabel*>(label);
        ASSERT_NE(number, nullptr) << shown->metaObject()->className();
        EXPECT_EQ(number->font().family(), OnboardingTheme::callout().family());
    }

    QFont uneven("D050000L");
    uneven.setPixelSize(12);
    const QFontMetricsF metrics(uneven);
    ASSERT_NE(metrics.horizontalAdvance('1'), metrics.horizontalAdvance('8'))
        << "the case this guards: digits of different widths";
    NumberLabel ones("11%");
    NumberLabel eights("88%");
    for (auto* label : {&ones, &eights})
        label->setFont(uneven);
    EXPECT_EQ(ones.sizeHint().width(), eights.sizeHint().width());
    EXPECT_EQ(ones.characterStarts(), eights.characterStarts());
}

// A failure message that wraps keeps every line in view, also when a new failure replaces a
// shorter one on the page.
TEST_F(OnboardingPagesTest, AWrappedFailureLineKeepsItsFullHeight) {
    download->setState(ModelDownload::State::failed("No network."));
    model->setStep(Step::loading);
    OnboardingView view(*model, *usage);
    view.show();
    settle();
    const QString longer = "Couldn't reach the model server. Some work networks block it, so try "
                           "another network, or try again in a little while.";
    download->setState(ModelDownload::State::failed(longer));
    settle();
    QLabel* message = nullptr;
    for (auto* label : view.findChildren<QLabel*>())
        if (label->isVisibleTo(&view) && label->text().contains(longer))
            message = label;
    ASSERT_NE(message, nullptr);
    ASSERT_GT(message->heightForWidth(message->width()), QFontMetrics(message->font()).height())
        << "the case this guards: a message over several lines";
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
}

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
TEST_F(OnboardingPagesTest, ATipTurnsBySlidingAndFading) {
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

// Offline, the transducer's download fails while pocketsphinx dictates: the loading page and the
// General pane's status say so calmly, with the reason and Try Again, and without the warning
// sign; the try-it box opens at once. Without the offline model the failure is a warning.
TEST_F(OnboardingPagesTest, OfflineIsAStateTheModelStatusStatesCalmly) {
    using Platform::ModelKind;
    auto& offline = models->scripts[ModelKind::transducer];
    offline.ending = Platform::Sim::SimSpeechModels::Ending::failure;
    offline.failure = Platform::ModelFailure::noConnection;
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
            c.offlineModel ? Platform::Sim::SimSpeechModels::Ending::success
                           : Platform::Sim::SimSpeechModels::Ending::failure;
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

// The failure shown before the offline model arrived reads calmly once it dictates.
TEST_F(OnboardingPagesTest, TheStatusTurnsCalmWhenTheOfflineModelArrivesAfterTheFailure) {
    using Platform::ModelKind;
    models->present[ModelKind::transducer] = false;
    models->present[ModelKind::transcriber] = false;
    models->scripts[ModelKind::transducer].ending = Platform::Sim::SimSpeechModels::Ending::failure;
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

// Tips turn by themselves every 4.5 s, or by click instead while a screen reader runs.
TEST_F(OnboardingPagesTest, TipsTurnByTimeOrByClickWithAScreenReader) {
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
    prefs->setHotkey(Hotkey{Hotkey::Kind::modifier, 62, 0});
    EXPECT_EQ(LoadingStep::slides(prefs->hotkey())[0].line,
              "Hold Right Ctrl and talk. Let go and Tavrin types it.");
}

// The first two tips name the talk key only when Tavrin can hear it here: a stored Fn, which
// never reaches this desktop and leaves Tavrin listening to no key, is not one to hold.
TEST_F(OnboardingPagesTest, TheTipsNameATalkKeyTavrinCanHear) {
    const Hotkey fn{Hotkey::Kind::modifier, 63, 0};
    struct Case {
        Hotkey key;
        bool fnHeard;
        QString hold;
        QString doubleTap;
    };
    const Case cases[]{
        {{Hotkey::Kind::modifier, 62, 0},
         false,
         "Hold Right Ctrl and talk. Let go and Tavrin types it.",
         "Double-tap Right Ctrl. Tap once more when you're done."},
        {{Hotkey::Kind::combo, 2, Hotkey::control | Hotkey::shift},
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
            keys->unseenKeys.insert(63);
        prefs->setHotkey(c.key);
        LoadingStep page(*model, *usage, true, false);
        EXPECT_TRUE(texts(page).contains(c.hold)) << texts(page).join(" | ").toStdString();
        const auto tips = LoadingStep::slides(c.key);
        EXPECT_EQ(tips[0].line, c.hold);
        EXPECT_EQ(tips[1].line, c.doubleTap);
    }
}
