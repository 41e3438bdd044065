#pragma once

#include "Model/Milestone.h"
#include "Model/PillStyle.h"
#include "Pill/StageMoment.h"
#include "Runtime/Scheduler.h"

#include <QString>
#include <functional>
#include <optional>

// What a look tile previews and does, as the row fills it in.
struct TileSpec {
    QString title;
    PillLook look;
    StageMoment moment;
    bool selected = false;
    std::optional<Milestone> lock;
    double height = 64;
    std::function<void()> action;
};

// A tile's life apart from its drawing: it plays for a moment after it appears, then rests on
// a still frame until the pointer brings it back to life.
class LookTileState {
public:
    LookTileState(TileSpec spec, std::function<void()> onLocked);
    ~LookTileState();
    LookTileState(const LookTileState&) = delete;
    LookTileState& operator=(const LookTileState&) = delete;

    // Runs whenever what the tile draws or how often it redraws changes.
    std::function<void()> changed;

    const TileSpec& spec() const { return tile; }
    double start() const { return started; }
    bool settled() const { return isSettled; }
    bool hovering() const { return isHovering; }
    const std::optional<double>& frozenAt() const { return frozen; }
    int nudges() const { return nudgeCount; }

    // The clock time the preview shows.
    double time() const;
    // Seconds between redraws: often while playing, rarely while resting.
    double frameInterval() const;
    double opacity() const;
    double scale() const;
    QString toolTip() const;
    QString accessibleValue() const;

    void setHovering(bool over);
    void click();
    // What the row now says of the tile; its clock, rest and shake go on.
    void setSpec(TileSpec spec);

private:
    void settle();
    void restChanged();

    TileSpec tile;
    std::function<void()> onLocked;
    double started;
    bool isSettled = false;
    bool isHovering = false;
    std::optional<double> frozen;
    int nudgeCount = 0;
    std::optional<Runtime::Scheduler::TimerId> settleTask;
};
