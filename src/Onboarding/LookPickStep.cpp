/*
 * Draws the choice chips and colour swatches and runs the page that offers them under a live
 * preview. A click writes the choice to the preferences and calls refresh(), which compares the
 * stored finish and colour with those last drawn. If they differ, it gives the stage the new look
 * and rebuilds the buttons, so the selected mark comes from the preferences and not from the
 * button that was clicked.
 */
#include "Onboarding/LookPickStep.h"

#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Onboarding/LookStage.h"
#include "Onboarding/OnboardingControls.h"
#include "Onboarding/OnboardingTheme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr double stageHeight = 104;
constexpr double stageScale = 1.3;
constexpr int stageWidth = 400;
// A swatch's circle, and the room round it for the ring that shows the keys and its gap.
constexpr int swatch = 32;
// Added on both sides of the circle, so a swatch widget measures 32 + 2 * 4 = 40 each way.
constexpr int ringRoom = 4;

// The stretches at both ends keep the items centred at their own widths. The holder adopts the
// items and is itself returned without a parent.
QWidget* row(const std::vector<QWidget*>& items, int spacing) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    for (auto* item : items)
        layout->addWidget(item);
    layout->addStretch(1);
    return holder;
}

} // namespace

// setChecked() works here because the ChoiceButton base has already made the button checkable, and
// it emits no click, so building a chip never runs its action. The action is called unchecked and
// must not be empty.
LookChip::LookChip(const QString& label, bool on, std::function<void()> action) {
    setText(label);
    setChecked(on);
    setFont(OnboardingTheme::font(13, QFont::Medium));
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

// Leaves 16 at each side of the words and 6 above and below.
QSize LookChip::sizeHint() const {
    const QSize label = QFontMetrics(font()).size(Qt::TextSingleLine, text());
    return {label.width() + 32, label.height() + 12};
}

void LookChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor border = OnboardingTheme::ink();
    border.setAlphaF(0.3f);
    p.setPen(isChecked() ? Qt::NoPen : QPen(border, 1));
    p.setBrush(isChecked() ? OnboardingTheme::ink() : QColor(255, 255, 255, 153));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(isChecked() ? QColor(Qt::white) : OnboardingTheme::ink());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
    // On a selected chip the ring is white and moved 3 inward, to stand out against the ink fill;
    // otherwise it follows the outer edge in the focus colour.
    drawFocusRing(p, *this, box, box.height() / 2, isChecked() ? 3 : 0,
                  isChecked() ? QColor(Qt::white) : OnboardingTheme::focus());
}

LookSwatch::LookSwatch(std::optional<Pastel> pastel, bool on, std::function<void()> action)
    : pastel(pastel) {
    setChecked(on);
    setFixedSize(swatch + 2 * ringRoom, swatch + 2 * ringRoom);
    // The swatch has no text of its own, so this name is what a screen reader has to go by.
    setAccessibleName(pastel ? capitalised(rawValue(*pastel)) : QStringLiteral("None"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void LookSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double ring = isChecked() ? 2.5 : 1;
    const QRectF circle = QRectF(rect()).adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
    // Moves the outline in by half its thickness, so the swatch's outer edge stays 32 across
    // whether the line is 1 or 2.5 thick.
    const QRectF box = circle.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
    p.setBrush(pastel ? OnboardingTheme::pageColor(*pastel) : QColor(Qt::white));
    p.setPen(QPen(isChecked() ? OnboardingTheme::ink() : OnboardingTheme::edge(), ring));
    p.drawEllipse(box);
    // The ring covers the outermost 2 of the 4 set aside, which leaves a gap of 2 before the
    // circle.
    drawFocusRing(p, *this, QRectF(rect()), width() / 2.0, 0, OnboardingTheme::focus());
    if (pastel)
        return;
    QColor slash = OnboardingTheme::ink();
    slash.setAlphaF(0.35f);
    // Puts the origin at the centre, so the bar turns about its middle and rises to the right. The
    // painter stays turned afterwards, so anything to be drawn upright has to come before this.
    p.translate(QRectF(rect()).center());
    p.rotate(-45);
    p.setPen(Qt::NoPen);
    p.setBrush(slash);
    p.drawRoundedRect(QRectF(-12.5, -0.75, 25, 1.5), 0.75, 0.75);
}

// The result keeps the order of the list below, which is also the order of the chips on the page.
std::vector<PillFinish> LookPickStep::finishes(const Preferences& prefs, const Usage& usage) {
    std::vector<PillFinish> offered;
    for (auto finish : {PillFinish::glass, PillFinish::solid, PillFinish::marshmallow}) {
        if (finish == PillFinish::marshmallow && prefs.faceShape() != FaceShape::tavrin)
            continue;
        if (usage.isUnlocked(finish))
            offered.push_back(finish);
    }
    return offered;
}

// Goes from one enum to the other by raw name, so the two must spell a shared colour alike. A
// pastel without a namesake would be stored as glass.
PillColor LookPickStep::stored(std::optional<Pastel> pastel) {
    if (!pastel)
        return PillColor::off;
    return lookFromRaw<PillColor>(rawValue(*pastel)).value_or(PillColor::glass);
}

// Both off and glass count as no pastel, so "None" shows selected for either, though clicking it
// stores off.
bool LookPickStep::selected(std::optional<Pastel> pastel, PillColor current) {
    if (!pastel)
        return current == PillColor::off || current == PillColor::glass;
    return current == stored(pastel);
}

LookPickStep::LookPickStep(OnboardingModel& model, Pick pick, Usage& usage, bool reduceMotion,
                           QWidget* parent)
    : OnboardingPage(model, parent), pick(pick), usage(usage) {
    stage = new LookStage(usage.look(model.prefs()), StageMoment{StageMoment::talking}, stageHeight,
                          stageScale, reduceMotion);
    stage->setFixedWidth(stageWidth);
    auto spec = pageSpec(model, stage, pick == Pick::material ? "Pick a material" : "Pick a color",
                         "There's lots more to change in Settings.");
    spec.disc = false;
    spec.artHeight = stageHeight;
    setLayoutView(new StepLayout(spec));
    // Last, since it needs the stage and the page's actions. `drawn` is still empty and equals no
    // state, so this first call always draws the choices.
    refresh();
}

void LookPickStep::refresh() {
    const auto state = std::make_pair(model.prefs().pillFinish(), model.prefs().pillColor());
    if (std::exchange(drawn, state) == state)
        return;
    stage->setLook(usage.look(model.prefs()));
    page->rebuildActions([this] { drawChoices(); });
}

void LookPickStep::drawChoices() {
    auto& prefs = model.prefs();
    std::vector<QWidget*> choices;
    if (pick == Pick::material) {
        for (auto finish : finishes(prefs, usage))
            choices.push_back(new LookChip(capitalised(rawValue(finish)),
                                           prefs.pillFinish() == finish, [this, finish] {
                                               // Stored first, because refresh() reads the
                                               // preferences again. If storing has already
                                               // refreshed the page, the call below finds the same
                                               // state and returns.
                                               model.prefs().setPillFinish(finish);
                                               refresh();
                                           }));
    } else {
        // The empty optional comes first and becomes the "None" swatch.
        for (std::optional<Pastel> pastel :
             {std::optional<Pastel>(), std::optional(Pastel::mint), std::optional(Pastel::sky),
              std::optional(Pastel::blush), std::optional(Pastel::peach)})
            choices.push_back(
                new LookSwatch(pastel, selected(pastel, prefs.pillColor()), [this, pastel] {
                    model.prefs().setPillColor(stored(pastel));
                    refresh();
                }));
    }
    // The swatches' circles stand 10 apart, their rooms for the ring meeting in between.
    page->actions()->addWidget(row(choices, pick == Pick::material ? 8 : 10 - 2 * ringRoom));
    page->actions()->addSpacing(4);
    // The choice was stored when it was clicked, so this button only moves on.
    page->actions()->addWidget(centred(new BigButton("Next", [this] { model.next(); })));
}
