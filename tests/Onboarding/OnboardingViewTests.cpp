#include "Model/Usage.h"
#include "Onboarding/KeyStep.h"
#include "Onboarding/LoadingStep.h"
#include "Onboarding/OnboardingControls.h"
#include "Onboarding/OnboardingTheme.h"
#include "Onboarding/OnboardingView.h"
#include "Onboarding/ProgressDots.h"
#include "OnboardingPages.h"
#include "OnboardingSupport.h"
#include "Platform/KeyCodes.h"
#include "QtKeys.h"
#include "Settings/ModelStatusView.h"
#include "Ui/NumberLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

class OnboardingViewTest : public OnboardingPagesTest {};

TEST_F(OnboardingViewTest, DotsCountPlacesInTheOrderAndTheFooterFollowsTheStep) {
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
TEST_F(OnboardingViewTest, TheDotsAndTheDoneLineEaseIntoPlace) {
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

// The dots count the pages this user is shown: a page next() passes over for them (an allowed
// permission, a warm model's loading page, the taskbar question without a taskbar) has no dot,
// and a page once shown keeps its dot when its grant comes. Walking set-up through, each dot
// lights in turn and the count never changes.
TEST_F(OnboardingViewTest, TheDotsCountThePagesThisUserIsShownAndLightEachInTurn) {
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
            doWhatThePageAsksAndGoOn(*model);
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
TEST_F(OnboardingViewTest, OnlyADragOnTheBackgroundMovesTheWindow) {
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

// The keyboard walks the talk-key page as the mouse does: Tab brings the keys to a tile, Space
// picks it, and the keys stay on the tile picked, so the next Tab goes on from there.
TEST_F(OnboardingViewTest, SpaceOnAKeyTilePicksItAndTheKeysStayOnIt) {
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
    EXPECT_EQ(model->prefs().hotkey(),
              (Hotkey{Hotkey::Kind::modifier, Platform::KeyCode::rightOption, 0}));
    EXPECT_EQ(withKeys(), "Right Alt");
    auto* picked = qobject_cast<KeyChoice*>(QApplication::focusWidget());
    ASSERT_NE(picked, nullptr);
    EXPECT_TRUE(picked->selected());
    EXPECT_TRUE(picked->isVisible()) << "the new tile, not the one that went";
}

namespace {

// The name a person hears for the control with the keys.
QString withKeys() {
    const QWidget* focused = QApplication::focusWidget();
    const auto* control = qobject_cast<const QAbstractButton*>(focused);
    if (control && control->accessibleName().isEmpty())
        return control->text();
    return focused ? focused->accessibleName() : QString();
}

} // namespace

// Each page comes with the keys on its main control: the choice made, else the filled button
// that asks or leads on, else its first control. Tab then goes through the controls as a person
// reads them, the footer last, and round again; Space on a control that leads on takes the walk
// to the next page.
TEST_F(OnboardingViewTest, EachPageStartsOnItsMainControlAndTabGoesInReadingOrder) {
    grantNone();
    model->refresh();
    model->prefs().setHotkey({Hotkey::Kind::modifier, 62, 0});
    OnboardingView view(*model, *usage);
    view.show();
    QApplication::setActiveWindow(&view);
    settle();
    const std::map<Step, QStringList> tabs{
        {Step::welcome, {"Get Started", "Get Started"}},
        {Step::microphone, {"Allow Microphone", "Back", "Skip for now", "Allow Microphone"}},
        {Step::key,
         {"Right Ctrl", "Right Alt", "Right Super", "Key combination", "Continue", "Back", "Fn",
          "Right Ctrl"}},
        {Step::paste, {"Allow Accessibility", "Back", "Skip for now", "Allow Accessibility"}},
        {Step::material, {"Glass", "Marshmallow", "Next", "Back", "Glass"}},
        {Step::color, {"None", "Mint", "Sky", "Blush", "Peach", "Next", "Back", "None"}},
        {Step::loading, {"Skip", "Back", "Skip"}},
        {Step::dock, {"Yes", "No", "Back", "Yes"}},
        {Step::done, {"Done", "Customize Now", "Back", "Done"}},
    };
    std::vector<Step> walked;
    for (int page = 0; page < 12; ++page) {
        const Step step = model->step();
        walked.push_back(step);
        if (const auto found = tabs.find(step); found != tabs.end()) {
            QStringList heard{withKeys()};
            for (int press = 1; press < found->second.size(); ++press) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                heard << withKeys();
            }
            EXPECT_EQ(heard, found->second) << OnboardingModel::name(step).toStdString();
        }
        if (step == Step::done)
            break;
        model->next();
        settle();
    }
    EXPECT_EQ(walked.back(), Step::done);

    model->setStep(Step::welcome);
    settle();
    ASSERT_EQ(withKeys(), "Get Started");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    EXPECT_EQ(model->step(), Step::microphone);
    EXPECT_EQ(withKeys(), "Allow Microphone");
}

// Return does what the ring shows, as Space does: Back shows the page before, a choice is chosen
// and the page stays, an outlined or filled button does what it says. With the keys on no button,
// Return presses the page's filled button.
TEST_F(OnboardingViewTest, ReturnPressesTheControlWithTheKeys) {
    grantNone();
    model->refresh();
    model->prefs().setHotkey({Hotkey::Kind::modifier, Platform::KeyCode::rightControl, 0});
    struct Case {
        const char* name;
        Step step;
        QString keysOn; // empty: on no control
        std::function<bool(OnboardingView&)> happened;
    };
    const auto onStep = [this](Step step) {
        return [this, step](OnboardingView&) {
            return model->step() == step;
        };
    };
    const Case cases[] = {
        {"Back on the material page", Step::material, "Back", onStep(Step::paste)},
        {"Back on the last page", Step::done, "Back", onStep(Step::dock)},
        {"an unchosen key tile", Step::key, "Right Alt",
         [this](OnboardingView&) {
             return model->step() == Step::key &&
                    model->prefs().hotkey() ==
                        Hotkey{Hotkey::Kind::modifier, Platform::KeyCode::rightOption, 0};
         }},
        {"the key combination tile", Step::key, "Key combination",
         [this](OnboardingView& view) {
             auto* page = qobject_cast<KeyStep*>(view.page());
             return model->step() == Step::key && page && page->recording();
         }},
        {"a finish", Step::material, "Marshmallow",
         [this](OnboardingView&) {
             return model->step() == Step::material &&
                    model->prefs().pillFinish() == PillFinish::marshmallow;
         }},
        {"an outlined button", Step::dock, "No",
         [this](OnboardingView&) {
             return model->step() == Step::done && !model->prefs().showInDock();
         }},
        {"Continue once the try worked", Step::tryIt, "Continue", onStep(Step::dock)},
        {"no control", Step::welcome, "", onStep(Step::microphone)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->setStep(c.step);
        model->setTryWorked(c.step == Step::tryIt);
        model->prefs().setShowInDock(true);
        OnboardingView view(*model, *usage);
        view.show();
        QApplication::setActiveWindow(&view);
        settle();
        QWidget* target = &view;
        if (c.keysOn.isEmpty()) {
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
        } else {
            target = button(view, c.keysOn);
            ASSERT_NE(target, nullptr);
            target->setFocus();
        }
        QTest::keyClick(target, Qt::Key_Return);
        settle();
        EXPECT_TRUE(c.happened(view))
            << "now on " << OnboardingModel::name(model->step()).toStdString();
        if (auto* page = qobject_cast<KeyStep*>(view.page()); page && page->recording())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
}

// The focus ring of an unchosen key tile is blue, so it never looks like the ink frame of the
// chosen tile; the window opens with it where the keys are, it follows the keys, goes at a
// click and comes back when the window opens again.
TEST_F(OnboardingViewTest, TheFocusRingOnAKeyTileLooksUnlikeTheChosenFrame) {
    model->prefs().setHotkey({Hotkey::Kind::modifier, 62, 0});
    model->setStep(Step::key);
    OnboardingView view(*model, *usage);
    view.show();
    QApplication::setActiveWindow(&view);
    settle();
    const auto blue = [](QWidget& control) {
        const QImage drawn = control.grab().toImage();
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                count += pixel.blue() - pixel.red() > 80 ? 1 : 0;
            }
        return count;
    };
    auto* chosen = qobject_cast<KeyChoice*>(button(view, "Right Ctrl"));
    auto* next = qobject_cast<KeyChoice*>(button(view, "Right Alt"));
    ASSERT_TRUE(chosen && next);
    ASSERT_TRUE(chosen->selected());
    ASSERT_EQ(QApplication::focusWidget(), chosen);
    EXPECT_GT(blue(*chosen), 200) << "the window opened with no ring where the keys are";
    QTest::keyClick(chosen, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), next);
    EXPECT_GT(blue(*next), 200) << "a ring around the tile with the keys";
    EXPECT_EQ(blue(*chosen), 0);
    QTest::mouseClick(next, Qt::LeftButton);
    settle();
    auto* picked = qobject_cast<KeyChoice*>(QApplication::focusWidget());
    ASSERT_NE(picked, nullptr);
    EXPECT_TRUE(picked->selected());
    EXPECT_EQ(blue(*picked), 0) << "a click leaves no ring";
    // Set-up opened again from the tray: the keys are where they were, and the ring says so.
    view.hide();
    view.show();
    QApplication::setActiveWindow(&view);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), picked);
    EXPECT_GT(blue(*picked), 200) << "the window opened again with no ring where the keys are";
}

// Esc ends the recording of a combination with the keys back on its tile, and the ring shows
// them there.
TEST_F(OnboardingViewTest, EscEndsARecordingWithTheKeysOnItsTile) {
    model->setStep(Step::key);
    OnboardingView view(*model, *usage);
    view.show();
    QApplication::setActiveWindow(&view);
    settle();
    auto* page = qobject_cast<KeyStep*>(view.page());
    ASSERT_NE(page, nullptr);
    button(*page, "Key combination")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(page->recording());
    constexpr quint32 xEscape = 9;
    QKeyEvent escape = qtKey(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, xEscape);
    QApplication::sendEvent(QApplication::focusWidget(), &escape);
    settle();
    ASSERT_FALSE(page->recording());
    auto* tile = qobject_cast<KeyChoice*>(QApplication::focusWidget());
    ASSERT_NE(tile, nullptr) << "the keys are on no control";
    EXPECT_EQ(tile->text(), "Key combination");
    EXPECT_TRUE(tile->isVisible());
    EXPECT_TRUE(view.testAttribute(Qt::WA_KeyboardFocusChange));
}

// A choice of one among several stays chosen whatever key presses it again: Space or Return on
// the chosen finish, colour or key leaves it chosen and the setting as it was.
TEST_F(OnboardingViewTest, SpaceOrReturnOnTheChosenChoiceKeepsIt) {
    model->prefs().setHotkey({Hotkey::Kind::modifier, Platform::KeyCode::rightControl, 0});
    model->prefs().setPillFinish(PillFinish::glass);
    model->prefs().setPillColor(PillColor::mint);
    const std::vector<std::pair<Step, QString>> chosen{
        {Step::material, "Glass"}, {Step::color, "Mint"}, {Step::key, "Right Ctrl"}};
    for (const auto& [step, name] : chosen)
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
            SCOPED_TRACE(name.toStdString() + (key == Qt::Key_Space ? " by Space" : " by Return"));
            model->setStep(step);
            OnboardingView view(*model, *usage);
            view.show();
            QApplication::setActiveWindow(&view);
            settle();
            QAbstractButton* choice = button(view, name);
            ASSERT_NE(choice, nullptr);
            ASSERT_TRUE(choice->isChecked());
            choice->setFocus(Qt::TabFocusReason);
            QTest::keyClick(choice, key);
            settle();
            EXPECT_TRUE(button(view, name)->isChecked());
            EXPECT_EQ(model->prefs().pillFinish(), PillFinish::glass);
            EXPECT_EQ(model->prefs().pillColor(), PillColor::mint);
            EXPECT_EQ(model->prefs().hotkey(),
                      (Hotkey{Hotkey::Kind::modifier, Platform::KeyCode::rightControl, 0}));
        }
}

// While a combination is recorded every key is the recorder's: Return presses no Continue and
// Ctrl+V pastes nothing into the practice text.
TEST_F(OnboardingViewTest, TheWindowsShortcutsLeaveTheKeysToTheRecorder) {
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

TEST_F(OnboardingViewTest, DownloadPercentIsCutAndClampedAndNoNumberShowsNothing) {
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
TEST_F(OnboardingViewTest, PercentagesCountInDigitsOfOneWidth) {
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
TEST_F(OnboardingViewTest, AWrappedFailureLineKeepsItsFullHeight) {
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
