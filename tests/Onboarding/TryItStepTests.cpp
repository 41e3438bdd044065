#include "Onboarding/OnboardingView.h"
#include "Onboarding/TryItStep.h"
#include "OnboardingPages.h"
#include "Platform/KeyCodes.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

namespace KeyCode = Platform::KeyCode;

class TryItTest : public OnboardingPagesTest {
protected:
    void SetUp() override {
        OnboardingPagesTest::SetUp();
        grantAll();
        keys->listenAccess = true;
        prefs->setHotkey(Hotkey{Hotkey::Kind::modifier, KeyCode::rightControl, 0});
        model->refresh();
        model->setStep(Step::tryIt);
    }
    std::unique_ptr<TryItStep> open() {
        auto page = std::make_unique<TryItStep>(*model, true);
        page->show();
        return page;
    }
    // A dictation that ends with `text` as the last text.
    void dictate(const QString& text, Phase end = Phase::idle) {
        auto& state = engine.appState;
        state.setPhase(Phase::listening);
        state.setPhase(Phase::transcribing);
        state.setLastText(text);
        state.setPhase(end);
    }
    // The paste a dictation delivered into set-up's window: its text on the clipboard, then
    // Ctrl+V arriving where the window's keys are.
    static void pasteInto(QWidget& window, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
    }
};

TEST_F(TryItTest, ThePageWarmsUpThenInvitesATry) {
    auto page = open();
    EXPECT_EQ(page->title(), "Try it");
    EXPECT_EQ(page->message(), "");
    EXPECT_TRUE(texts(*page).contains("Getting ready…"));
    engine.answer(true);
    EXPECT_TRUE(model->modelWarm());
    EXPECT_EQ(page->message(), "Hold Right Ctrl and say hello.");
    ASSERT_NE(page->box(), nullptr);
    EXPECT_EQ(buttons(*page), QStringList{"Skip"});
}

// What the 1.2 s check and the phases make of a practice dictation.
TEST_F(TryItTest, EachTryEndsWithItsTroubleOrSuccess) {
    struct Case {
        const char* name;
        QString said;
        Phase end;
        bool typed;
        bool paste;
        QString message;
    };
    const std::vector<Case> cases{
        {"landed", "hello there", Phase::idle, true, true, ""},
        {"nothing heard", "", Phase::idle, false, true,
         "Tavrin didn't catch that, so hold the key the whole time you talk."},
        {"typed elsewhere", "hello", Phase::idle, false, true,
         "Click inside the box, then try again."},
        {"copied", "hello", Phase::copied, false, true,
         "Your words were copied, so press Ctrl+V to paste them."},
    };
    std::vector<std::unique_ptr<TryItStep>> pages;
    for (const auto& c : cases) {
        model->setTryWorked(false);
        model->setPracticeText("");
        engine.appState.setLastText("");
        pages.push_back(open());
        auto& page = pages.back();
        if (engine.unanswered() > 0)
            engine.answer(true);
        if (c.typed)
            page->box()->setPlainText("  " + c.said + "\n");
        dictate(c.said, c.end);
        if (c.typed)
            page->box()->setPlainText(c.said + " ");
        clock->advance(1.19);
        if (c.end == Phase::idle && !c.typed) {
            EXPECT_EQ(page->trouble(), std::nullopt) << c.name;
        }
        clock->advance(0.02);
        EXPECT_EQ(page->message(), c.message) << c.name;
        EXPECT_EQ(model->tryWorked(), c.typed) << c.name;
        EXPECT_EQ(page->title(), c.typed ? "It works!" : "Try it") << c.name;
        EXPECT_FALSE(page->layoutView()->done()) << c.name << ": the title alone says it works";
        EXPECT_EQ(buttons(*page).last(), c.typed ? "Continue" : "Skip") << c.name;
        if (!c.typed) {
            EXPECT_TRUE(buttons(*page).contains("Try again")) << c.name;
        }
    }
    EXPECT_TRUE(prefs->hasOnboarded());
}

TEST_F(TryItTest, AMissingGrantOrAnUnheardFnKeyShowsItsNeedCardAndDetours) {
    ax->trusted = false;
    keys->listenAccess = false;
    model->refresh();
    auto page = open();
    EXPECT_EQ(page->firstNeed()->text, "Tavrin can't notice your key yet.");
    EXPECT_EQ(page->message(), "");
    button(*page, "Turn it on")->click();
    EXPECT_EQ(model->step(), Step::paste);
    EXPECT_EQ(model->returnTo(), Step::tryIt);

    grantAll();
    model->refresh();
    keys->unseenKeys = {KeyCode::fn};
    prefs->setHotkey(Hotkey{});
    model->setStep(Step::tryIt);
    auto again = open();
    EXPECT_EQ(again->firstNeed()->text, "Tavrin can't hear Fn here.");
    button(*again, "Pick another key")->click();
    EXPECT_EQ(model->step(), Step::key);
    model->next();
    EXPECT_EQ(model->step(), Step::tryIt);
}

// Arriving with the model warm, the box takes the keys once the page has slid in, so the first
// try lands without a click; it takes them again when the box comes back after a need card.
// A dictation our own window receives while the box has lost the keys goes into the box.
TEST_F(TryItTest, TheBoxHasTheKeysForATryWithoutAClick) {
    engine.warmAlready = true;
    model->setStep(Step::dock);
    OnboardingView view(*model, *usage);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(view.isActiveWindow());
    model->setStep(Step::tryIt);
    clock->advance(0.3);
    auto* page = qobject_cast<TryItStep*>(view.page());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->warmed());
    EXPECT_EQ(QApplication::focusWidget(), page->box()) << "after the slide";

    ax->trusted = false;
    model->refresh();
    ASSERT_TRUE(page->firstNeed());
    ax->trusted = true;
    model->refresh();
    EXPECT_EQ(QApplication::focusWidget(), page->box()) << "back from the need card";

    // While the window is in front, words land in the box wherever the keys are in it: only
    // with another window in front does the page ask for a click in the box.
    button(*page, "Skip")->setFocus();
    engine.appState.setPhase(Phase::listening);
    EXPECT_EQ(page->message(), "Hold Right Ctrl and say hello.");
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(page->message(), "Click the box first.");
    EXPECT_EQ(page->layoutView()->message(), "Click the box first.") << "the page says so";
    QApplication::setActiveWindow(&view);
    EXPECT_EQ(page->layoutView()->message(), "Hold Right Ctrl and say hello.");
    engine.appState.setPhase(Phase::idle);
    dictate("Hello there.");
    pasteInto(view, "Hello there.");
    EXPECT_EQ(page->box()->toPlainText(), "Hello there.");
    EXPECT_TRUE(model->tryWorked());

    // Typed into another application: nothing is put into the box.
    model->setTryWorked(false);
    dictate("Elsewhere.");
    EXPECT_EQ(page->box()->toPlainText(), "Hello there.");
}

// Tab in the practice box goes on to Skip instead of typing a tab.
TEST_F(TryItTest, TabLeavesThePracticeBox) {
    auto page = open();
    engine.answer(true);
    QApplication::setActiveWindow(page.get());
    page->box()->setPlainText("hello");
    page->box()->setFocus();
    ASSERT_TRUE(page->boxFocused());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, {}, "\t");
    QCoreApplication::sendEvent(page->box(), &tab);
    EXPECT_EQ(page->box()->toPlainText(), "hello");
    EXPECT_EQ(QApplication::focusWidget(), button(*page, "Skip"));
}

// The loading page invites a first try. Its words are pasted into set-up's window, where no
// field takes them yet: they wait in the practice text, and the try-it page shows them in its
// box and counts them as its first try, with no trouble line, also when they arrive only once the
// try-it page is there. The loading page still stays its minimum time.
TEST_F(TryItTest, ADictationOnTheLoadingPageIsTheTryItPagesFirstTry) {
    const QString said = "Hello from the loading page.";
    for (bool arrivesLate : {false, true}) {
        SCOPED_TRACE(arrivesLate ? "words arrive on the try-it page" : "words arrive at once");
        engine.warmAlready = false;
        model = makeModel();
        model->setStep(Step::color);
        model->start();
        OnboardingView view(*model, *usage);
        view.show();
        QApplication::setActiveWindow(&view);
        model->next();
        ASSERT_EQ(model->step(), Step::loading);
        const double entered = clock->now();
        clock->advance(2);
        engine.answer(true);
        // Once warm, the try-it page's own warm-up answers at once.
        engine.warmAlready = true;

        auto& state = engine.appState;
        clock->advance(arrivesLate ? 5 : 0.5);
        state.setPhase(Phase::listening);
        state.setPhase(Phase::transcribing);
        if (!arrivesLate) {
            state.setLastText(said);
            state.setPhase(Phase::idle);
            pasteInto(view, said);
        }
        clock->advance(entered + OnboardingModel::loadingMinimum - 0.05 - clock->now());
        EXPECT_EQ(model->step(), Step::loading) << "the loading page keeps its minimum";
        clock->advance(0.1 + 0.3);
        ASSERT_EQ(model->step(), Step::tryIt);
        auto* page = qobject_cast<TryItStep*>(view.page());
        ASSERT_NE(page, nullptr);
        if (arrivesLate) {
            state.setLastText(said);
            state.setPhase(Phase::idle);
            pasteInto(view, said);
        }
        clock->advance(TryItStep::checkDelay + 0.1);
        EXPECT_EQ(page->box()->toPlainText(), said);
        EXPECT_TRUE(page->box()->textCursor().atEnd()) << "a next try goes after the words";
        EXPECT_TRUE(model->tryWorked());
        EXPECT_EQ(page->title(), "It works!");
        EXPECT_EQ(page->message(), "");
        EXPECT_EQ(page->trouble(), std::nullopt);
        EXPECT_EQ(buttons(*page), QStringList{"Continue"});
        model->stop();
    }
}

TEST_F(TryItTest, AWarmUpThatNeverAnswersOpensTheBoxAfterTheLimit) {
    auto page = open();
    clock->advance(119.9);
    EXPECT_FALSE(page->warmed());
    clock->advance(0.2);
    EXPECT_TRUE(page->warmed());
    EXPECT_TRUE(model->loadGaveUp());
    EXPECT_FALSE(model->modelWarm());
    engine.answer(true);
    EXPECT_TRUE(model->modelWarm());
    page.reset();
    auto next = open();
    EXPECT_TRUE(next->warmed());
    EXPECT_EQ(engine.warmUps, 1);
}

// Closing the window with every wait pending, then running the clock: nothing touches the
// closed window or the replaced pages.
TEST_F(TryItTest, ClosingWithEverythingPendingLeavesNothingToRun) {
    auto& state = engine.appState;
    {
        OnboardingView view(*model, *usage);
        view.show();
        state.setPhase(Phase::listening);
        state.setPhase(Phase::idle);
        model->setStep(Step::loading);
        model->setStep(Step::paste);
        model->setAskedForCurrentStep(true);
        model->fixStuckPermission("Accessibility");
        model->start();
    }
    model->stop();
    model.reset();
    clock->advance(300);
    EXPECT_FALSE(clock->hasPendingWork());
}

} // namespace
