#pragma once

#include <QScrollArea>

class QVBoxLayout;

// A pane of the settings window: a scrolling column of sections, built afresh whenever what it
// shows changes. Rebuilds are queued, so a control may change a setting from its own signal.
class SettingsPane : public QScrollArea {
public:
    explicit SettingsPane(QWidget* parent = nullptr);

    // Queues a rebuild; several requests before it runs give one.
    void scheduleRebuild();
    // Builds now (first showing, tests).
    void rebuild();

protected:
    // Adds the pane's sections to `column`, top to bottom.
    virtual void build(QVBoxLayout* column) = 0;

private:
    bool queued = false;
};
