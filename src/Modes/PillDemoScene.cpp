/*
 * Draws demonstration scenes of pills and keeps them redrawing while they are visible. Showing the
 * widget starts a chain of one-shot timers, each of which requests a repaint and sets the next
 * one, and hiding or destroying the widget cancels the pending one. A paint fills the background,
 * moves the origin so that the scene sits centred, and has the subclass draw from the pill clock.
 * The pill and text helpers are what a scene draws with.
 */
#include "Modes/PillDemoScene.h"

#include "Orb/OrbEngine.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <utility>

namespace {
constexpr double displayFrame = 1.0 / 60;
} // namespace

DemoScene::DemoScene(QSizeF frame, std::optional<QColor> background, QWidget* parent)
    : QWidget(parent), sceneFrame(frame), background(background) {
    // Opaque painting is promised to Qt only with a background, because only then does paintEvent
    // cover every pixel; without one Qt must clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent, background.has_value());
    resize(frame.toSize());
}

DemoScene::~DemoScene() {
    stopFrames();
}

double DemoScene::frameInterval() const {
    return displayFrame;
}

void DemoScene::restartFrames() {
    // Without a pending timer there is nothing to restart; showEvent starts the chain with the
    // interval then in force.
    if (!timer)
        return;
    stopFrames();
    update();
    nextFrame();
}

void DemoScene::nextFrame() {
    timer = Runtime::scheduler().after(frameInterval(), [this] {
        timer.reset();
        update();
        nextFrame();
    });
}

void DemoScene::stopFrames() {
    if (timer)
        Runtime::scheduler().cancel(*timer);
    timer.reset();
}

void DemoScene::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!timer)
        nextFrame();
    shown();
}

void DemoScene::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopFrames();
    hidden();
}

void DemoScene::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The background reaches every edge of a window larger than the scene.
    if (background)
        painter.fillRect(rect(), *background);
    painter.translate((width() - sceneFrame.width()) / 2, (height() - sceneFrame.height()) / 2);
    draw(painter, OrbClock::animationTime());
    painter.end();
    // The callback is cleared before it is called, so it runs once even if it causes another
    // paint. A scene embedded in another widget is not a window and does not run it.
    if (firstPaint && isWindow() && isVisible())
        std::exchange(firstPaint, nullptr)();
}

DemoPill::DemoPill(const PillLook& look, std::optional<double> frozenAt)
    : view(PillInput{}, look, frozenAt, 60) {}

void DemoPill::draw(QPainter& painter, const QRectF& area, const PillInput& input, double t) {
    view.setInput(input, t);
    const PillFrame frame = view.step(t);
    view.paint(painter, area, frame);
}

QFont DemoText::font() const {
    QFont font = QApplication::font();
    font.setPixelSize(int(pixels));
    font.setWeight(weight);
    return font;
}

double DemoText::lineHeight() const {
    return QFontMetricsF(font()).height();
}

double DemoText::width(const QString& text) const {
    return QFontMetricsF(font()).horizontalAdvance(text);
}

void DemoText::draw(QPainter& painter, const QRectF& area, const QString& text, int flags) const {
    painter.save();
    painter.setFont(font());
    painter.setPen(QColor::fromRgbF(1, 1, 1, float(opacity)));
    painter.drawText(area, flags, text);
    painter.restore();
}

QString shownName(std::string_view raw) {
    QString name = QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

PillLook demoBaseLook() {
    PillLook look;
    look.cheeks = true;
    look.faceShape = FaceShape::pill;
    return look;
}
