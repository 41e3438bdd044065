/*
 * Builds the pane where the talk key is picked, by recording a press or by choosing a ready-made
 * one, and shows whether that key can be heard. What changes in a row sits in a closure handed to
 * follow, which reads the model, the preferences and the app state afresh. A click on a key goes
 * to the model and not to the row, so ticks, texts and visibility change only once the new state
 * is read back. The recorder button runs its own animation on the scheduler, apart from those
 * refreshes.
 */
#include "Settings/ShortcutPane.h"

#include "Model/AppState.h"
#include "Model/PCKeyNames.h"
#include "Model/Preferences.h"
#include "Runtime/Scheduler.h"
#include "Settings/SettingsModel.h"
#include "Settings/SettingsViews.h"
#include "Ui/AccessibleControls.h"
#include "Ui/Contrast.h"
#include "Ui/Flow.h"
#include "Ui/OpacityFade.h"
#include "Ui/TextStyles.h"
#include "Ui/WrappingCheckBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QColor green(0x34, 0xC7, 0x59);
const QColor orange(0xFF, 0x95, 0x00);
const QColor gray(0x8E, 0x8E, 0x93);
const QColor red(0xFF, 0x3B, 0x30);

// The text colour at an opacity, as style-sheet text.
QString primaryAt(const QWidget* widget, double opacity) {
    const QColor text = widget->palette().color(QPalette::WindowText);
    // The alpha is written from 0 to 255, not as a fraction: an opacity of 0.07 becomes 18 and
    // 0.12 becomes 31.
    return QString("rgba(%1,%2,%3,%4)")
        .arg(text.red())
        .arg(text.green())
        .arg(text.blue())
        .arg(qRound(opacity * 255));
}

QLabel* keyCap(const QString& text, QWidget* parent) {
    auto* cap = new QLabel(text, parent);
    cap->setFont(TextStyles::sized(12, QFont::DemiBold));
    cap->setAlignment(Qt::AlignCenter);
    // Caps of short key names all come out at this width, so the descriptions beside them line up.
    cap->setMinimumWidth(64);
    cap->setStyleSheet(QString("QLabel { padding: 3px 7px; border-radius: 5px;"
                               " background: %1; border: 1px solid %2; }")
                           .arg(primaryAt(cap, 0.07), primaryAt(cap, 0.12)));
    return cap;
}

QWidget* gestureRow(const QString& symbol, const QString& title, const QString& detail,
                    QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* icon = new QLabel(row);
    icon->setFixedWidth(22);
    icon->setPixmap(SettingsViews::symbol(symbol, SettingsViews::secondary(row), 18));
    line->addWidget(icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(new QLabel(title, row));
    column->addWidget(SettingsViews::secondaryLabel(detail, row));
    line->addLayout(column, 1);
    return row;
}

QLabel* richLabel(const QString& markdownText, QWidget* parent) {
    auto* label = new QLabel(SettingsViews::markdown(markdownText), parent);
    // The text is already escaped. Left to guess the format, Qt would take a text without tags as
    // plain and show its entities as they are written.
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    return label;
}

} // namespace

const std::array<ShortcutPane::QuickPick, 4>& ShortcutPane::quickPicks() {
    // Made on the first call and kept for the rest of the run, so references to the picks stay
    // valid.
    static const std::array<QuickPick, 4> picks{{
        {Hotkey{Hotkey::Kind::modifier, Platform::KeyCode::rightOption, 0},
         "Easy to reach, rarely used on its own."},
        {Hotkey{Hotkey::Kind::modifier, Platform::KeyCode::rightCommand, 0},
         "Right-thumb friendly."},
        {rightControl, "For full-size keyboards."},
        {controlOptionD, "Combo. Works where a single key isn't passed on."},
    }};
    return picks;
}

QString ShortcutPane::description(const Hotkey& hotkey) {
    for (const auto& pick : quickPicks())
        if (pick.hotkey == hotkey)
            return pick.description;
    return {};
}

ShortcutPane::ShortcutPane(SettingsModel& model, Preferences& prefs, AppState& state)
    : model(model), prefs(prefs), state(state),
      stateShown(state.pausedFor(), state.hotkeyListening()) {
    connect(&model, &SettingsModel::changed, this, [this] { scheduleRefresh(); });
    connect(&prefs, &Preferences::changed, this, [this] { scheduleRefresh(); });
    // The level moves many times a second while dictating: only what the status row shows
    // refreshes the pane.
    connect(&state, &AppState::changed, this, [this] {
        // The exchange stores the new pair and hands back the old one. A level change with no
        // pause and the key heard both before and after compares equal and stops here; a pause
        // that begins makes the pairs differ and refreshes once.
        const auto shown = std::pair(this->state.pausedFor(), this->state.hotkeyListening());
        if (std::exchange(stateShown, shown) != shown)
            scheduleRefresh();
    });
    // Called from here because a virtual build called in the base constructor would not reach this
    // class's override.
    assemble();
}

void ShortcutPane::build(QVBoxLayout* column) {
    column->addWidget(new PaneHeader(SettingsTab::shortcut));
    column->addWidget(keySection());
    auto* picks = new FormSection("Quick picks");
    for (const auto& pick : quickPicks())
        picks->addRow(quickPickRow(pick, picks));
    column->addWidget(picks);
    column->addWidget(gestureSection());
    column->addWidget(fnSection());
}

QWidget* ShortcutPane::keySection() {
    auto* key = new FormSection;
    auto* holdRow = new QHBoxLayout;
    auto* holdLabel = new QLabel("Hold to talk");
    holdRow->addWidget(holdLabel);
    holdRow->addStretch(1);
    auto* recorder = new ShortcutRecorder(model);
    holdLabel->setBuddy(recorder);
    holdRow->addWidget(recorder);
    key->addLayoutRow(holdRow);
    // One closure serves both sources: a change of the stored key, and a recording that starts or
    // ends, which the recorder reads from the model itself.
    follow(recorder, [this, recorder] { recorder->present(prefs.hotkey()); });
    auto* why = new StatusLine(orange, "exclamationmark.triangle.fill", {}, key);
    why->setObjectName("recorderRefusal");
    key->addRow(why);
    follow(why, [this, why] {
        const auto& refusal = model.recorderRefusal();
        // The text is set even without a refusal, so an old reason does not linger in the hidden
        // line.
        why->set(orange, "exclamationmark.triangle.fill", refusal.value_or(QString()));
        why->setVisible(refusal.has_value());
    });
    key->addRow(statusRow(key));
    key->setFooter("Click the shortcut, then press the key you want. A single modifier like Right "
                   "Ctrl or Right Alt works as a hold key, or use a combo like Ctrl+Shift+Space. "
                   "Esc cancels.");
    return key;
}

// The first match wins: paused, ready, or the key cannot be heard, with the ways out.
QWidget* ShortcutPane::statusRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setSpacing(8);
    auto* line = new StatusLine(gray, "pause.circle.fill", {}, row);
    column->addWidget(line);
    auto* why = SettingsViews::secondaryLabel(
        "Another program may hold this key, or this desktop never passes it on. Pick another key "
        "or a combo.",
        row);
    column->addWidget(why);
    auto* buttons = new QWidget(row);
    // The buttons wrap onto a second line where the pane is too narrow for both.
    auto* buttonRow = new Flow(6, 6, buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    auto* allow = new QPushButton(buttons);
    connect(allow, &QPushButton::clicked, this, [this] {
        // One button serves two permissions in turn. Without accessibility it opens that page and
        // stops; once that is granted, the same button opens the input monitoring page and reveals
        // the app. The label set below follows the same test, so the two must change together.
        if (!model.accessibilityGranted()) {
            model.open("Privacy_Accessibility");
            return;
        }
        model.open("Privacy_ListenEvent");
        model.revealApp();
    });
    buttonRow->addWidget(allow);
    auto* combo =
        new QPushButton("Use " + PCKeyNames::display(controlOptionD) + " instead", buttons);
    combo->setToolTip("A combo works where a single key isn't passed on");
    connect(combo, &QPushButton::clicked, this, [this] { model.pickHotkey(controlOptionD); });
    buttonRow->addWidget(combo);
    column->addWidget(buttons);
    follow(row, [this, column, line, why, buttons, allow] {
        const QString keyName = PCKeyNames::display(prefs.hotkey());
        // A pause outranks everything: while paused, the explanation and the buttons stay hidden
        // even if the key is not being listened to.
        const bool unheard = !state.pausedFor() && !state.hotkeyListening();
        if (const auto& reason = state.pausedFor())
            line->set(gray, "pause.circle.fill", "Paused while " + *reason + " is running.");
        else if (state.hotkeyListening())
            line->set(green, "checkmark.circle.fill",
                      "Ready. Hold " + keyName + " anywhere to dictate.");
        else
            line->set(orange, "exclamationmark.triangle.fill",
                      "Tavrin can't hear " + keyName + " yet.");
        column->setContentsMargins(0, unheard ? 2 : 0, 0, unheard ? 2 : 0);
        why->setVisible(unheard);
        buttons->setVisible(unheard);
        allow->setText(model.accessibilityGranted() ? "Allow Input Monitoring…"
                                                    : "Allow Accessibility…");
        // With both permissions granted and the key still unheard, only the combo button is left
        // to offer.
        allow->setVisible(!model.accessibilityGranted() || !model.inputMonitoringGranted());
    });
    return row;
}

QWidget* ShortcutPane::quickPickRow(const QuickPick& pick, QWidget* parent) {
    auto* row = new FlatButton(parent);
    // One key among the picks, the tick on the one in use; the row itself stays unpressed.
    AccessibleControls::oneOfSeveral(row);
    // Read as it is seen, key and description: the recorder above shows the key alone.
    row->setAccessibleName(PCKeyNames::display(pick.hotkey) + ", " + pick.description);
    row->setMinimumHeight(30);
    // As tall as its description wraps to.
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 2, 4, 2);
    line->addWidget(keyCap(PCKeyNames::display(pick.hotkey), row), 0, Qt::AlignVCenter);
    line->addWidget(SettingsViews::secondaryLabel(pick.description, row), 1);
    auto* check = new QLabel(row);
    check->setObjectName("checkmark");
    // In the accent, made to stand out from the row where a palette's highlight does not.
    const QPalette& colours = row->palette();
    const QColor accent =
        Contrast::legible(colours.color(QPalette::Highlight),
                          {colours.color(QPalette::Base), colours.color(QPalette::Window)});
    check->setPixmap(SettingsViews::symbol("checkmark", accent, 14));
    line->addWidget(check);
    // A copy for the closures below, which outlive this call and its reference.
    const Hotkey hotkey = pick.hotkey;
    follow(check, [this, row, check, hotkey] {
        // A stored key that is none of the picks leaves every row without a tick. A click does not
        // move the tick itself; it moves when the stored key has changed.
        const bool chosen = hotkey == prefs.hotkey();
        check->setVisible(chosen);
        AccessibleControls::setChosen(row, chosen);
    });
    connect(row, &QPushButton::clicked, this, [this, hotkey] { model.pickHotkey(hotkey); });
    return row;
}

QWidget* ShortcutPane::gestureSection() {
    auto* gestures = new FormSection("How it works");
    gestures->addRow(gestureRow("hand.point.down.fill", "Hold",
                                "Talk while holding, let go to type it.", gestures));
    gestures->addRow(gestureRow("hand.tap.fill", "Double-tap",
                                "Hands-free. Press once more to finish.", gestures));
    auto* escRow = new QHBoxLayout;
    escRow->addWidget(
        gestureRow("escape", "Esc", "Cancel while recording. Nothing gets typed.", gestures), 1);
    auto* escSwitch = new WrappingCheckBox({});
    // Read as the row reads, not as the key alone.
    escSwitch->setAccessibleName("Esc cancels while recording");
    escSwitch->setAccessibleDescription("Nothing gets typed.");
    // A toggle writes the preference, whose change refreshes the pane. The closure below then sets
    // the switch without a toggle signal, or the two would call each other.
    connect(escSwitch, &QCheckBox::toggled, this, [this](bool on) { prefs.setEscToCancel(on); });
    follow(escSwitch,
           [this, escSwitch] { SettingsViews::showChecked(escSwitch, prefs.escToCancel()); });
    escRow->addWidget(escSwitch);
    gestures->addLayoutRow(escRow);
    return gestures;
}

// Fn never reaches this desktop: a stored Fn says so, with its fix.
QWidget* ShortcutPane::fnSection() {
    auto* section = new FormSection;
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* globe = new QLabel;
    globe->setPixmap(SettingsViews::symbol("globe", SettingsViews::secondary(section), 20));
    row->addWidget(globe);
    row->addWidget(richLabel("Fn never reaches this desktop, so Tavrin can't hear it. Use "
                             "**Right Ctrl** instead.",
                             section),
                   1);
    auto* use = new QPushButton("Use Right Ctrl");
    connect(use, &QPushButton::clicked, this, [this] { model.pickHotkey(rightControl); });
    row->addWidget(use);
    section->addLayoutRow(row);
    // Picking Right Ctrl changes the stored key, so the next refresh hides this section along with
    // its button.
    follow(section, [this, section] { section->setVisible(prefs.hotkey() == fn); });
    return section;
}

// One cosine wave per period, scaled to run from 0.35 to 1. At 0.25 seconds the cosine is 0, which
// gives 0.35 + 0.65 * 0.5 = 0.675; 1.75 seconds is three quarters into the second period and gives
// the same. Times before the start count as 0.
double ShortcutRecorder::pulseOpacity(double seconds) {
    const double phase = std::fmod(std::max(seconds, 0.0), pulseSeconds) / pulseSeconds;
    return 0.35 + 0.65 * (0.5 + 0.5 * std::cos(2 * M_PI * phase));
}

// The initialisers build on one another in the order the members are declared. A button made
// during a recording starts in the full recording look, with nothing to ease.
ShortcutRecorder::ShortcutRecorder(SettingsModel& model, QWidget* parent)
    : QPushButton(parent), model(model), recordingShown(model.recording()),
      look(recordingShown ? 1 : 0), lookFrom(look), started(Runtime::scheduler().now()) {
    // Only the model is told. The button's text and look follow when present is next called.
    connect(this, &QPushButton::clicked, this, [&model] {
        if (model.recording())
            model.stopRecording();
        else
            model.startRecording();
    });
}

void ShortcutRecorder::present(const Hotkey& hotkey) {
    const bool recording = model.recording();
    // Text and tip are set on every call, before the early return, because the key can change
    // while the recording state does not.
    setText(recording ? QString("Press a key…") : PCKeyNames::display(hotkey));
    setToolTip(recording ? "Press Esc to cancel" : "Click to record a new shortcut");
    updateGeometry();
    // Easing starts only on a real change, otherwise each refresh would restart it. It sets out
    // from the look now on screen: a recording cancelled at look 0.6 eases from 0.6 to 0 without a
    // jump.
    if (std::exchange(recordingShown, recording) == recording)
        return;
    lookFrom = look;
    started = Runtime::scheduler().now();
    tick();
}

double ShortcutRecorder::symbolOpacity() const {
    return pulseOpacity(Runtime::scheduler().now() - started);
}

void ShortcutRecorder::tick() {
    const double target = recordingShown ? 1 : 0;
    // Progress is taken from the clock and not from counted frames, so a late frame does not slow
    // the change: 0.05 seconds in, it is a third.
    const double progress =
        std::clamp((Runtime::scheduler().now() - started) / lookSeconds, 0.0, 1.0);
    look = lookFrom + (target - lookFrom) * OpacityFade::eased(progress);
    update();
    // Back in idle, the frames end once the look has arrived. While recording they go on, because
    // the symbol keeps pulsing after the look is complete. The scheduler may call after the button
    // is gone, hence the guarded pointer.
    if (progress < 1 || recordingShown)
        Runtime::scheduler().after(frameInterval, [self = QPointer(this)] {
            if (self)
                self->tick();
        });
}

// Measuring and painting must both use this font, or the text would not fit the rectangle worked
// out for it.
QFont ShortcutRecorder::labelFont() const {
    QFont medium = font();
    medium.setWeight(QFont::Medium);
    return medium;
}

int ShortcutRecorder::iconWidth() const {
    // The symbol's 14 points and a gap of 6, taken only while recording.
    return model.recording() ? 14 + 6 : 0;
}

QSize ShortcutRecorder::sizeHint() const {
    const QFontMetrics metrics(labelFont());
    const int content = iconWidth() + metrics.horizontalAdvance(text());
    // An idle text 60 wide needs 80 with its insets and gets the least width, 110. A text 100 wide
    // while recording needs 20 + 100 + 20 = 140.
    return {std::max(leastWidth, content + 2 * sideInset), metrics.height() + 2 * edgeInset};
}

QRect ShortcutRecorder::textRect() const {
    const int textWidth = QFontMetrics(labelFont()).horizontalAdvance(text());
    // Symbol and text are centred as one block. In a button 140 wide with a text of 60 while
    // recording, the text starts at 50 and the symbol at 30, which leaves 30 free on either side.
    const int x = (width() - textWidth - iconWidth()) / 2 + iconWidth();
    return {x, 0, textWidth, height()};
}

void ShortcutRecorder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    QColor text = palette().color(QPalette::ButtonText);
    // Mixes two colours by the current look, opacity included. Halfway, at look 0.5, the edge has
    // an opacity of 0.56, between 0.12 and 1.
    const auto blend = [this](QColor idle, float idleAlpha, QColor busy, float busyAlpha) {
        idle.setAlphaF(idleAlpha);
        busy.setAlphaF(busyAlpha);
        const auto mix = [this](float a, float b) {
            return float(a + (b - a) * look);
        };
        return QColor::fromRgbF(mix(idle.redF(), busy.redF()), mix(idle.greenF(), busy.greenF()),
                                mix(idle.blueF(), busy.blueF()), mix(idle.alphaF(), busy.alphaF()));
    };
    const QColor fill = blend(text, 0.06f, accent, 0.15f);
    const QColor edge = blend(text, 0.12f, accent, 1.0f);
    QPainterPath shape;
    // Half a point in, so that the line of width 1 lies wholly inside the button and is not cut at
    // its border.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(shape);
    SettingsViews::drawFocusRing(painter, *this, rect(), 6);
    painter.setFont(labelFont());
    const QRect label = textRect();
    if (model.recording()) {
        painter.setOpacity(symbolOpacity());
        painter.drawPixmap(label.left() - iconWidth(), (height() - 14) / 2,
                           SettingsViews::symbol("record.circle", red, 14));
        // Without this the text would pulse along with the symbol.
        painter.setOpacity(1);
    }
    painter.setPen(text);
    // Two spare points on the right give room to a last letter that reaches past its measured
    // width.
    painter.drawText(label.adjusted(0, 0, 2, 0), Qt::AlignVCenter, this->text());
}
