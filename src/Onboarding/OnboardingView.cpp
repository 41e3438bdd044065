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

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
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
    setFixedSize(width, height);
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
    current->show();
    refresh();
}

QRect OnboardingView::pageArea() const {
    const int top = dotsTop + int(ProgressDots::dotSize);
    const int bottom = height - footerBottom - footerHeight;
    return QRect(sideInset, top, width - 2 * sideInset, bottom - top);
}

void OnboardingView::resizeEvent(QResizeEvent*) {
    dots->move((width - dots->width()) / 2, dotsTop);
    host->setGeometry(pageArea());
    if (current)
        current->setGeometry(host->rect());
    const int footerTop = height - footerBottom - footerHeight;
    backLink->setGeometry(24, footerTop, backLink->sizeHint().width(), footerHeight);
    const int skipWidth = skipLink->sizeHint().width();
    skipLink->setGeometry(width - 24 - skipWidth, footerTop, skipWidth, footerHeight);
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QApplication::instance()->installEventFilter(this);
    if (!current)
        return;
    // The first page comes without a slide.
    if (!std::exchange(everShown, true))
        current->arrived();
    // The window opens, the first time and every time after, with the keys on a control where
    // Return or Space would act at once: the ring shows it before any key is pressed, also when
    // a click had hidden it before the window last closed.
    keepFocus();
    showKeys(true);
}

void OnboardingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    QApplication::instance()->removeEventFilter(this);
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

bool OnboardingView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::ShortcutOverride;
    if (!key && type != QEvent::MouseButtonPress)
        return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window())
        return false;
    if (!key) {
        showKeys(false);
        return false;
    }
    auto* pressed = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress && pressWithReturn(watched, *pressed)) {
        showKeys(true);
        return true;
    }
    // A talk key held alone is no sign of someone going through the window by keyboard.
    switch (pressed->key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return false;
    default:
        showKeys(true);
        return false;
    }
}

// Return and Enter press the button with the keys, as Space does. With the keys on no button,
// or on a control that leaves Return alone, they reach the window and press the page's main
// button; a control that takes Return itself (the practice box, the recorder) keeps it.
bool OnboardingView::pressWithReturn(QObject* watched, const QKeyEvent& key) {
    if ((key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) ||
        (key.modifiers() & ~Qt::KeypadModifier))
        return false;
    QAbstractButton* target = nullptr;
    if (auto* button = qobject_cast<QAbstractButton*>(watched); button && isAncestorOf(button))
        target = button;
    else if (watched == window() && current)
        target = current->defaultButton();
    if (!target)
        return false;
    // Held down, the key would press the button over and over.
    if (!key.isAutoRepeat() && target->isVisible() && target->isEnabled())
        target->click();
    return true;
}

void OnboardingView::showKeys(bool shown) {
    QWidget* frame = window();
    if (frame->testAttribute(Qt::WA_KeyboardFocusChange) == shown)
        return;
    frame->setAttribute(Qt::WA_KeyboardFocusChange, shown);
    if (QWidget* focused = frame->focusWidget())
        focused->update();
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
    current->setGeometry(host->rect());
    current->show();
    if (leaving) {
        leaving->setEnabled(false);
        slide(leaving, -slideDistance, false, [leaving] {
            if (leaving)
                leaving->deleteLater();
        });
    }
    slide(current, slideDistance, true, [page = current] {
        if (page)
            page->arrived();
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
