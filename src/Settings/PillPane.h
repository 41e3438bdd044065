#pragma once

#include "Pill/StageBackdrop.h"
#include "Pill/StageMoment.h"
#include "Settings/LookRows.h"
#include "Settings/PillPaneModel.h"

#include <QColor>
#include <QList>
#include <QScrollArea>
#include <functional>
#include <memory>
#include <vector>

class PillStage;
class SegmentedPicker;
class Preferences;
class QAbstractButton;
class QVBoxLayout;
class StageBadge;
class CaptionLine;
class UnlockProgress;
class Usage;

// The Look tab: the live stage at the top, the rows of look choices under it, the rewards panel
// and the reset at the foot. Pointing at a choice tries it on the stage; clicking an earned one
// wears it.
class PillPane : public QScrollArea {
    Q_OBJECT
public:
    PillPane(Preferences& prefs, Usage& usage, QWidget* parent = nullptr);
    ~PillPane() override;

    PillPaneModel& model() { return *state; }
    PillStage* stage() const { return stageView; }
    QString badgeText() const;
    bool badgeLocked() const;
    // 1 once the badge's text stands alone; less while a new one fades in over the old.
    double badgeProgress() const;
    QString caption() const;
    StageMoment moment() const { return playing; }
    StageBackdrop backdrop() const { return behind; }
    void setMoment(StageMoment moment);
    void setBackdrop(StageBackdrop backdrop);
    // The colours the controls are tinted with.
    QList<QColor> theme() const;
    UnlockProgress* rewards() const { return rewardsPanel; }

    // Brings every control up to the stored settings and the rewards now (first showing,
    // tests); later changes do so queued. Controls are updated, never replaced, so the one
    // under the pointer stays there.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Bound;
    struct Paint;
    struct Rows;

    void makeModel();
    QWidget* makeStageArea();
    void scheduleRefresh();
    void scheduleRefit();
    void refit();
    // Lays the stage over the rows' page, which begins below it.
    void pinStage();
    // Tells every control whether it lies under the pointer at `global` now.
    void pointerRestsAt(QPoint global);
    void refreshStage();
    // A click on a row's choice.
    void choose(const LookChoice& choice, bool mix = false);
    LookContext context();

    Preferences& prefs;
    Usage& usage;
    std::unique_ptr<PillPaneModel> state;
    StageMoment playing{StageMoment::loop};
    StageBackdrop behind{StageBackdrop::dark};
    PillStage* stageView = nullptr;
    StageBadge* badge = nullptr;
    CaptionLine* captionLine = nullptr;
    SegmentedPicker* backdropPicker = nullptr;
    SegmentedPicker* momentPicker = nullptr;
    // The stage area and its divider, above the scrolling rows.
    QWidget* pinned = nullptr;
    QVBoxLayout* column = nullptr;
    UnlockProgress* rewardsPanel = nullptr;
    // Each brings one row, or one part of a row, up to date.
    std::vector<std::function<void(const Paint&)>> refreshers;
    // The controls that follow the pointer, each with how to tell it that it lies under the
    // pointer or not.
    std::vector<std::pair<QWidget*, std::function<void(bool)>>> pointables;
    // After the first refresh, parts that come and go fade.
    bool built = false;
    bool refreshQueued = false;
    bool refitQueued = false;
};
