#pragma once

#include "Model/PillStyle.h"
#include "Onboarding/OnboardingControls.h"
#include "Onboarding/OnboardingPage.h"

#include <optional>
#include <vector>

class LookStage;
class Usage;

// A finish chip: a capsule, filled ink when selected.
class LookChip : public ChoiceButton {
    Q_OBJECT
public:
    LookChip(const QString& label, bool on, std::function<void()> action);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A colour swatch; none draws "None", white with a slash. Chosen, its edge is the ink; the ring
// that shows the keys stands a gap outside it, so the one is never taken for the other.
class LookSwatch : public ChoiceButton {
    Q_OBJECT
public:
    LookSwatch(std::optional<Pastel> pastel, bool on, std::function<void()> action);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<Pastel> pastel;
};

// The pages that pick the pill's first finish and colour over a live preview of the look.
class LookPickStep : public OnboardingPage {
    Q_OBJECT
public:
    enum class Pick { material, color };

    // The finishes offered: marshmallow only on the marshmallow shape, and only unlocked ones.
    static std::vector<PillFinish> finishes(const Preferences& prefs, const Usage& usage);
    // The colour a swatch stores, and whether it shows selected for `current`.
    static PillColor stored(std::optional<Pastel> pastel);
    static bool selected(std::optional<Pastel> pastel, PillColor current);

    LookPickStep(OnboardingModel& model, Pick pick, Usage& usage, bool reduceMotion,
                 QWidget* parent = nullptr);
    void refresh() override;

private:
    void drawChoices();

    Pick pick;
    Usage& usage;
    LookStage* stage;
    std::optional<std::pair<PillFinish, PillColor>> drawn;
};
