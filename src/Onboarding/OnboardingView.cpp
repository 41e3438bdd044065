#include "Onboarding/OnboardingView.h"

#include "Model/PCKeyNames.h"
#include "Model/Preferences.h"
#include "Onboarding/BasicSteps.h"
#include "Onboarding/KeyStep.h"
#include "Onboarding/LoadingStep.h"
#include "Onboarding/LookPickStep.h"
#include "Onboarding/Motion.h"
#include "Onboarding/OnboardingControls.h"
#include "Onboarding/OnboardingPage.h"
#include "Onboarding/OnboardingTheme.h"
#include "Onboarding/PermissionStep.h"
#include "Onboarding/ProgressDots.h"
#include "Onboarding/ReadingOrder.h"
#include "Onboarding/TryItStep.h"
#include "Platform/PrivacyAccess.h"
#include "Ui/KeyboardFocus.h"
#include "Ui/ScreenFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QWindow>
#include <cmath>
#include <utility>

using Step = OnboardingModel::Step;

namespace {

constexpr int sideInset = 48;
constexpr int dotsTop = 22;
constexpr int footerHeight = 22;
constexpr int footerBottom = 20;
constexpr int slideDistance = 24;
constexpr double pageMoveSeconds = 0.25;
const QString slideName = QStringLiteral("slide");

// Slides `page` in from `from` points beside its place while it fades in, or out to there while
// it fades out; `done` follows.
void slide(QWidget* page, int from, bool fadingIn, std::function<void()> done) {
    // A page leaving before it has come in stops coming in.
    delete page->findChild<Motion*>(slideName, Qt::FindDirectChildrenOnly);
    auto* fade = new QGraphicsOpacityEffect(page);
    page->setGraphicsEffect(fade);
    auto* motion = new Motion(pageMoveSeconds, Motion::Curve::easeOut, page);
    motion->setObjectName(slideName);
    motion->start(
        [page, fade, from, fadingIn](double e) {
            const double at = fadingIn ? 1 - e : e;
            page->move(int(std::lround(at * from)), 0);
            fade->setOpacity(1 - at);
        },
        [page, fadingIn, done = std::move(done)] {
            if (fadingIn)
                page->setGraphicsEffect(nullptr);
            done();
        });
}

} // namespace

int OnboardingView::position(const std::vector<Step>& shown, Step step) {
    const auto found = std::find(shown.begin(), shown.end(), step);
    return found == shown.end() ? 0 : int(found - shown.begin());
}

QString OnboardingView::progressLabel(const std::vector<Step>& shown, Step step) {
    return QStringLiteral("Step %1 of %2").arg(position(shown, step) + 1).arg(shown.size());
}

bool OnboardingView::stepDone(const OnboardingModel& model) {
    switch (model.step()) {
    case Step::microphone:
        return model.micGranted();
    case Step::listen:
        return model.listenGranted();
    case Step::paste:
        return model.pasteGranted();
    default:
        return true;
    }
}

OnboardingView::OnboardingView(OnboardingModel& model, Usage& usage, QWidget* parent)
    : QWidget(parent), moveWindow([](QWindow& window) { window.startSystemMove(); }), model(model),
      usage(usage), shown(model.step()) {
    // A dictation pastes into the window in front. Outside the practice box, which takes its own
    // pastes, no page has a field for it, so the words would be lost.
    auto* paste = new QShortcut(QKeySequence::Paste, this);
    paste->setContext(Qt::WindowShortcut);
    connect(paste, &QShortcut::activated, this, &OnboardingView::pasteIntoPractice);
    dots = new ProgressDots(model);
    dots->setParent(this);
    host = new QWidget(this);
    backLink = new QuietLink(
        "Back", [&model] { model.back(); }, this, false);
    backLink->setFont(OnboardingTheme::font(13));
    skipLink = new QuietLink(
        "Skip for now", [&model] { model.next(); }, this, false);
    skipLink->setFont(OnboardingTheme::font(13));
    connect(&model, &OnboardingModel::stepChanged, this, &OnboardingView::showStep);
    connect(&model, &OnboardingModel::changed, this, &OnboardingView::refresh);
    current = makePage(shown);
    current->setParent(host);
    current->installEventFilter(this);
    current->show();
    refresh();
    fitPage();
}

int OnboardingView::footerLine() const {
    return std::max(footerHeight, backLink->sizeHint().height());
}

QRect OnboardingView::pageArea() const {
    const int top = dotsTop + int(ProgressDots::dotSize);
    const int bottom = rect().height() - footerBottom - footerLine();
    return QRect(sideInset, top, rect().width() - 2 * sideInset, bottom - top);
}

int OnboardingView::neededHeight(int across) const {
    int page = 0;
    if (current) {
        const int pageWidth = across - 2 * sideInset;
        page = current->hasHeightForWidth() ? current->heightForWidth(pageWidth)
                                            : current->sizeHint().height();
    }
    return dotsTop + int(ProgressDots::dotSize) + page + footerBottom + footerLine();
}

QSize OnboardingView::sizeHint() const {
    return {width, std::max(height, neededHeight(width))};
}

// A page taller than the window's room, under a large font, makes the view taller: the window
// scrolls it.
void OnboardingView::fitPage() {
    const int across = rect().width() > 0 && isVisible() ? rect().width() : width;
    setMinimumHeight(std::max(height, neededHeight(across)));
}

bool OnboardingView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == current && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &OnboardingView::fitPage, Qt::QueuedConnection);
    return false;
}

void OnboardingView::resizeEvent(QResizeEvent*) {
    const int across = rect().width();
    dots->move((across - dots->width()) / 2, dotsTop);
    host->setGeometry(pageArea());
    if (current)
        current->setGeometry(host->rect());
    const int footerTop = rect().height() - footerBottom - footerLine();
    backLink->setGeometry(24, footerTop, backLink->sizeHint().width(), footerLine());
    const int skipWidth = skipLink->sizeHint().width();
    skipLink->setGeometry(across - 24 - skipWidth, footerTop, skipWidth, footerLine());
    fitPage();
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window this view shows in keeps the keyboard's rules; Return, with the keys on no
    // control, presses the page's main button.
    if (!keys || keys->parent() != window())
        keys = KeyboardFocus::attach(window(), [this]() -> QAbstractButton* {
            return current ? current->defaultButton() : nullptr;
        });
    if (!current)
        return;
    // The first page comes without a slide.
    if (!std::exchange(everShown, true))
        current->arrived();
    // The window opens, the first time and every time after, with the keys on a control where
    // Return or Space would act at once.
    keepFocus();
}

bool OnboardingView::focusNextPrevChild(bool next) {
    QWidget* from = window()->focusWidget();
    // Called also for a control with the keys that is being hidden: the page is rebuilding its
    // controls, and its new ones take the keys once they are there.
    if (from && isAncestorOf(from) && !from->isVisible()) {
        QMetaObject::invokeMethod(this, &OnboardingView::keepFocus, Qt::QueuedConnection);
        return true;
    }
    const std::vector<QWidget*> order = ReadingOrder::controls(*this);
    if (order.empty())
        return false;
    const auto at = std::find(order.begin(), order.end(), from);
    const std::size_t count = order.size();
    QWidget* to = next ? order.front() : order.back();
    if (at != order.end())
        to = order[(std::size_t(at - order.begin()) + (next ? 1 : count - 1)) % count];
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void OnboardingView::focusMainControl() {
    if (!current)
        return;
    if (QWidget* control = current->mainControl())
        control->setFocus(Qt::OtherFocusReason);
}

void OnboardingView::keepFocus() {
    const QWidget* now = window()->focusWidget();
    if (now && now->isVisible() && now->isEnabled() && isAncestorOf(now))
        return;
    focusMainControl();
}

// A page taller than the view it scrolls in comes with its controls in sight, Back and Skip
// among them, as many as the view holds, and always the one with the keys.
void OnboardingView::revealControls() {
    QRect controls;
    for (const QWidget* control : ReadingOrder::controls(*this))
        controls |= QRect(control->mapTo(this, QPoint()), control->size());
    if (!controls.isEmpty())
        ScreenFit::bringIntoView(this, controls);
    if (QWidget* keys = window()->focusWidget(); keys && isAncestorOf(keys))
        ScreenFit::bringIntoView(keys);
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), OnboardingTheme::background(model.step()));
}

// Dragging the background moves the window. The move starts only once the pointer has gone
// a drag's distance: a move started on the press itself outlives a click whose release arrives
// with it, and the window then follows the pointer until the next click.
void OnboardingView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        pressedAt = event->position().toPoint();
}

void OnboardingView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint travelled = event->position().toPoint() - *pressedAt;
    if (travelled.manhattanLength() < QApplication::startDragDistance())
        return;
    pressedAt.reset();
    if (auto* handle = window()->windowHandle())
        moveWindow(*handle);
}

void OnboardingView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        pressedAt.reset();
}

// Read from the clipboard the practice box pastes from, so a paste lands the same wherever the
// keys are.
void OnboardingView::pasteIntoPractice() {
    model.addToPractice(QGuiApplication::clipboard()->text());
}

OnboardingPage* OnboardingView::makePage(Step step) {
    const bool still = Platform::privacyAccess().reduceMotion();
    switch (step) {
    case Step::welcome:
        return BasicSteps::welcome(model, still);
    case Step::privacy:
        return BasicSteps::privacy(model);
    case Step::microphone:
        return BasicSteps::microphone(model);
    case Step::key:
        return new KeyStep(model);
    case Step::listen:
        return new PermissionStep(
            model, PermissionStep::listening(PCKeyNames::display(model.prefs().hotkey())));
    case Step::paste:
        return new PermissionStep(model, PermissionStep::typing());
    case Step::tryIt:
        return new TryItStep(model, still);
    case Step::material:
        return new LookPickStep(model, LookPickStep::Pick::material, usage, still);
    case Step::color:
        return new LookPickStep(model, LookPickStep::Pick::color, usage, still);
    case Step::dock:
        return BasicSteps::dock(model);
    case Step::done:
        return BasicSteps::done(model, still);
    case Step::loading:
        return new LoadingStep(model, usage, still,
                               Platform::privacyAccess().screenReaderRunning());
    }
    return nullptr;
}

void OnboardingView::showStep(Step, bool) {
    if (model.step() == shown && current)
        return;
    shown = model.step();
    QPointer<OnboardingPage> leaving = current;
    current = makePage(shown);
    current->setParent(host);
    current->installEventFilter(this);
    current->setGeometry(host->rect());
    current->show();
    fitPage();
    if (leaving) {
        leaving->setEnabled(false);
        slide(leaving, -slideDistance, false, [leaving] {
            if (leaving)
                leaving->deleteLater();
        });
    }
    slide(current, slideDistance, true, [this, page = current] {
        if (!page)
            return;
        page->arrived();
        revealControls();
    });
    focusMainControl();
    dots->setAccessibleName(progressLabel(model.shownSteps(), shown));
    dots->follow();
    update();
}

void OnboardingView::refresh() {
    const Step step = model.step();
    dots->setAccessibleName(progressLabel(model.shownSteps(), step));
    dots->follow();
    backLink->setVisible(step != Step::welcome);
    const bool skippable = step == Step::microphone || step == Step::listen || step == Step::paste;
    skipLink->setVisible(skippable && !stepDone(model));
    // A page rebuilds its controls after this, from the same change.
    QMetaObject::invokeMethod(this, &OnboardingView::keepFocus, Qt::QueuedConnection);
}
