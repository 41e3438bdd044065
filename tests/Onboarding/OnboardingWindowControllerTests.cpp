#include "Model/Usage.h"
#include "Onboarding/OnboardingView.h"
#include "Onboarding/OnboardingWindowController.h"
#include "Onboarding/TryItStep.h"
#include "OnboardingPages.h"
#include "PageFit.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "QtPrinters.h"
#include "Ui/Contrast.h"
#include "WidgetProbes.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

class OnboardingWindowTest : public OnboardingDesktop {
protected:
    Usage usage{std::make_shared<Platform::Sim::MemorySettingsStore>()};
};

// Set-up run again once it was finished starts from the first page; closed on any other page it
// opens where it was.
TEST_F(OnboardingWindowTest, RunAgainOnceFinishedStartsFromTheFirstPage) {
    OnboardingWindowController setUp(engine, *prefs, *download, usage);
    setUp.show();
    setUp.model().setStep(Step::color);
    setUp.window()->close();
    setUp.show();
    EXPECT_EQ(setUp.view()->shownStep(), Step::color);
    setUp.model().setStep(Step::done);
    setUp.model().onDone();
    ASSERT_FALSE(setUp.window()->isVisible());
    setUp.show();
    EXPECT_EQ(setUp.model().step(), Step::welcome);
    EXPECT_EQ(setUp.view()->shownStep(), Step::welcome);
}

// Under a desktop's dark palette the set-up window keeps its light one: the practice box, drawn
// white, writes its words in ink.
TEST_F(OnboardingWindowTest, ThePracticeBoxWritesInInkUnderADarkPalette) {
    const QPalette kept = QApplication::palette();
    QApplication::setPalette(darkPalette(QColor("#222020")));
    {
        OnboardingWindowController setUp(engine, *prefs, *download, usage);
        setUp.model().setStep(Step::tryIt);
        setUp.show();
        settle();
        auto* box = setUp.window()->findChild<QPlainTextEdit*>();
        ASSERT_TRUE(box);
        EXPECT_GE(Contrast::contrast(box->palette().color(QPalette::Text), Qt::white), 4.5)
            << box->palette().color(QPalette::Text).name().toStdString();
        EXPECT_GE(Contrast::contrast(box->palette().color(QPalette::PlaceholderText), Qt::white),
                  3);
    }
    QApplication::setPalette(kept);
}

// Under a 16-point desktop font set-up's words grow with it and every page shows them whole,
// wrapped where they wrap, in a window grown with them as far as the screen lets it, whose page
// scrolls where the screen is too small.
TEST_F(OnboardingWindowTest, UnderALargeFontEveryPageShowsItsWordsWhole) {
    const QFont kept = QApplication::font();
    QFont large = kept;
    large.setPointSizeF(16);
    QApplication::setFont(large);
    {
        OnboardingWindowController setUp(engine, *prefs, *download, usage);
        setUp.show();
        const QRect room = setUp.window()->screen()->availableGeometry();
        auto* view = setUp.window()->findChild<QScrollArea*>();
        ASSERT_TRUE(view);
        for (const Step step : setUp.model().shownSteps()) {
            SCOPED_TRACE(OnboardingModel::name(step).toStdString());
            setUp.model().setStep(step);
            clock->advance(1);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (int i = 0; i < 4; ++i)
                QApplication::processEvents();
            EXPECT_GT(setUp.window()->width(), OnboardingView::width) << "it kept its width";
            EXPECT_TRUE(room.contains(setUp.window()->frameGeometry()));
            EXPECT_TRUE(cutTexts(*view).isEmpty()) << cutTexts(*view).join(" | ").toStdString();
            EXPECT_TRUE(cutOffWidgets(*view).isEmpty())
                << cutOffWidgets(*view).join(" | ").toStdString();
        }
    }
    QApplication::setFont(kept);
}

} // namespace
