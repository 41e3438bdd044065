#include "Onboarding/KeyStep.h"

#include "Model/HotkeyCapture.h"
#include "Model/PCKeyNames.h"
#include "Model/Preferences.h"
#include "Onboarding/OnboardingControls.h"
#include "Onboarding/OnboardingTheme.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyEvents.h"
#include "Ui/Flow.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

namespace KeyCode = Platform::KeyCode;

constexpr int maxColumns = 3;
// The tile's least size, and the room between its edge and its words, the focus ring's included.
constexpr QSize leastTile(128, 70);
constexpr int wordsInset = 12;
constexpr int lineGap = 6;
constexpr int tileGap = 10;

Hotkey alone(std::uint16_t keyCode) {
    return {Hotkey::Kind::modifier, keyCode, 0};
}

bool isFn(const Hotkey& hotkey) {
    return hotkey == alone(KeyCode::fn);
}

// The tiles in centred rows of at most three, as even as they can be (four stand two over two,
// five three over two), on more rows where a large font leaves too little room; each as large as
// the largest needs, so their words show whole.
QWidget* tileRows(const std::vector<QWidget*>& tiles) {
    auto* grid = new QWidget;
    auto* rows = new Flow(tileGap, tileGap, grid);
    rows->setLines({Qt::AlignHCenter, maxColumns});
    QSize largest;
    for (QWidget* tile : tiles)
        largest = largest.expandedTo(tile->sizeHint());
    for (QWidget* tile : tiles) {
        tile->setFixedSize(largest);
        rows->addWidget(tile);
    }
    return grid;
}

} // namespace

KeyChoice::KeyChoice(const QString& name, const QString& line, bool selected,
                     std::function<void()> action, QWidget* parent)
    : ChoiceButton(parent), secondLine(line) {
    setText(name);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name);
    setAccessibleDescription(line);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void KeyChoice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const double border = on ? 2 : 1;
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(on ? OnboardingTheme::ink() : OnboardingTheme::edge(), border));
    p.setBrush(on ? QColor(Qt::white) : QColor(255, 255, 255, 140));
    p.drawRoundedRect(box, 12, 12);
    const int nameHeight = QFontMetrics(nameFont()).height();
    const int lineHeight = QFontMetrics(lineFont()).height();
    const int top = (height() - nameHeight - lineGap - lineHeight) / 2;
    p.setFont(nameFont());
    p.setPen(OnboardingTheme::ink());
    p.drawText(QRect(0, top, width(), nameHeight), Qt::AlignCenter, text());
    p.setFont(lineFont());
    p.setPen(OnboardingTheme::dim());
    p.drawText(QRect(0, top + nameHeight + lineGap, width(), lineHeight), Qt::AlignCenter,
               secondLine);
    drawFocusRing(p, *this, rect(), 12, 4, OnboardingTheme::focus());
}

QFont KeyChoice::nameFont() {
    return OnboardingTheme::font(17, QFont::DemiBold);
}

QFont KeyChoice::lineFont() {
    return OnboardingTheme::caption();
}

// Room for both lines of words at the theme's sizes, which grow with the desktop's font.
QSize KeyChoice::sizeHint() const {
    const QFontMetrics name(nameFont());
    const QFontMetrics line(lineFont());
    const int across = std::max(name.horizontalAdvance(text()), line.horizontalAdvance(secondLine));
    return leastTile.expandedTo(
        QSize(across + 2 * wordsInset, name.height() + lineGap + line.height() + 2 * wordsInset));
}

std::vector<KeyStep::Offer> KeyStep::offers() {
    std::vector<Offer> made;
    if (Platform::keyEvents().canSeeKey(KeyCode::fn))
        made.push_back({alone(KeyCode::fn), "Bottom-left key"});
    made.push_back({alone(KeyCode::rightControl), "Bottom-right key"});
    made.push_back({alone(KeyCode::rightOption), "Easy reach"});
    made.push_back({alone(KeyCode::rightCommand), "Right thumb"});
    made.push_back({std::nullopt, "Your own keys"});
    return made;
}

KeyStep::KeyStep(OnboardingModel& model, QWidget* parent) : OnboardingPage(model, parent) {
    setLayoutView(new StepLayout(
        pageSpec(model, new OnboardingTile("hand.point.down.fill", 76), "Pick your talk key")));
    // The page takes the keys itself only while it records; Tab stops at its controls alone.
    setFocusPolicy(Qt::NoFocus);
    refresh();
}

void KeyStep::refresh() {
    const Hotkey current = model.prefs().hotkey();
    const auto state = std::make_tuple(current, listening, refusal);
    if (std::exchange(drawn, state) == state)
        return;
    page->rebuildActions([this, current] { drawActions(current); });
}

void KeyStep::drawActions(const Hotkey& current) {
    std::vector<QWidget*> tiles;
    for (const auto& offer : offers()) {
        const bool combination = !offer.hotkey;
        // While a combination is recorded its tile is the one being chosen.
        const bool selected = combination ? current.kind == Hotkey::Kind::combo || listening
                                          : current == *offer.hotkey && !listening;
        QString line = offer.line;
        if (combination && current.kind == Hotkey::Kind::combo)
            line = PCKeyNames::display(current);
        const QString name =
            combination ? QStringLiteral("Key combination") : PCKeyNames::display(*offer.hotkey);
        std::function<void()> action = [this] {
            record();
        };
        if (!combination)
            action = [this, key = *offer.hotkey] {
                // The suspended key stays off until the picked one is applied.
                stopListening();
                model.pickKey(key);
            };
        tiles.push_back(new KeyChoice(name, line, selected, action));
    }
    page->actions()->addWidget(tileRows(tiles));
    if (listening) {
        page->actions()->addWidget(centred(new Hint(
            refusal.isEmpty() ? "Press the keys you want, with Ctrl, Alt or Super. Esc cancels."
                              : refusal)));
    } else if (isFn(current)) {
        page->actions()->addWidget(centred(new Hint(
            Platform::keyEvents().canSeeKey(KeyCode::fn)
                ? QStringLiteral("Set Fn to do nothing in the keyboard settings.")
                : QStringLiteral("Fn never reaches this desktop, so Tavrin can't hear it. Pick "
                                 "another key."))));
    }
    page->actions()->addSpacing(4);
    page->actions()->addWidget(centred(new BigButton("Continue", [this] { model.next(); })));
}

KeyStep::~KeyStep() {
    // Leaving the page mid-recording must not leave the user without a talk key.
    if (listening)
        model.controller().applyHotkey();
}

void KeyStep::record() {
    // The key being recorded may be the registered one: while it is held it must not dictate.
    if (!listening)
        model.controller().suspendHotkey();
    listening = true;
    refusal.clear();
    setFocus(Qt::OtherFocusReason);
    grabKeyboard();
    refresh();
}

void KeyStep::stopListening() {
    listening = false;
    releaseKeyboard();
}

void KeyStep::endRecording() {
    if (!listening)
        return;
    stopListening();
    model.controller().applyHotkey();
    showRecordingOver();
}

void KeyStep::showRecordingOver() {
    const QList<KeyChoice*> old = findChildren<KeyChoice*>();
    refresh();
    for (auto* tile : findChildren<KeyChoice*>())
        if (!old.contains(tile) && tile->text() == QStringLiteral("Key combination")) {
            tile->show();
            tile->setFocus(Qt::OtherFocusReason);
            return;
        }
}

bool KeyStep::event(QEvent* event) {
    // While recording, every key is the recorder's: none presses a button or pastes.
    if (event->type() == QEvent::ShortcutOverride && listening) {
        event->accept();
        return true;
    }
    return OnboardingPage::event(event);
}

void KeyStep::keyPressEvent(QKeyEvent* event) {
    if (!listening) {
        OnboardingPage::keyPressEvent(event);
        return;
    }
    using Kind = HotkeyCapture::Outcome::Kind;
    const auto outcome = HotkeyCapture::press(*event);
    switch (outcome.kind) {
    case Kind::waiting:
        return;
    case Kind::cancelled:
        endRecording();
        return;
    case Kind::refused:
        refusal = outcome.reason;
        refresh();
        return;
    case Kind::captured:
        stopListening();
        model.pickKey(outcome.hotkey);
        showRecordingOver();
    }
}
