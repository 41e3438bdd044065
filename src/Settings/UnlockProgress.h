#pragma once

#include "Model/Milestone.h"
#include "Ui/FrameTicker.h"
#include "Ui/Popover.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>
#include <vector>

class PillStage;
class QLabel;
class QPushButton;
class QScrollArea;
class Usage;

// A bar filled to a fraction with a gradient of colours. Its glow is drawn by the panel behind
// it, which has room for it.
class ProgressTrack : public QWidget {
public:
    explicit ProgressTrack(QWidget* parent = nullptr);
    void setFraction(double fraction);
    void setColors(const QList<QColor>& colors);
    double fraction() const { return filled; }
    // The filled part, in the track's coordinates; empty before the bar starts.
    QRectF filledRect() const;
    // The colours the filled part is drawn in: the given ones, made to stand out from the track.
    QList<QColor> inkColors() const;
    // The glow's colour: the last colour at 55 %, or none.
    std::optional<QColor> glow() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double filled = 0;
    QList<QColor> colors;
};

// A tiny stage on which a pill wears a rung's reward. The panel shows the whole 76 × 44 stage;
// a row of the list shows it at 0.6 times its size, centred in a 44 × 26 frame with rounded
// corners.
class RewardPreview : public QWidget {
public:
    enum class Frame { panel, listRow };
    static constexpr QSizeF stageSize{76, 44};

    RewardPreview(const Milestone& rung, Frame frame, QWidget* parent = nullptr);
    ~RewardPreview() override;
    void setMilestone(const Milestone& rung);
    const Milestone& milestone() const { return rung; }
    // Drawn at 55 % for a rung not reached yet.
    void setDimmed(bool on);
    // The stage as drawn, in the preview's own coordinates.
    QRectF stageRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    Milestone rung;
    Frame frame;
    bool dimmed = false;
    std::unique_ptr<PillStage> stage;
    FrameTicker ticker;
};

// Every rung of the ladder, the reached ones ticked and the new ones marked. It follows the word
// count while it is open.
class UnlockList : public QWidget {
public:
    static constexpr QSize preferred{380, 440};

    explicit UnlockList(Usage& usage, QWidget* parent = nullptr);
    QSize sizeHint() const override { return preferred; }

private:
    void refresh();
    // Which rungs are reached and which are new, as the rows show them.
    QString shows() const;
    QWidget* row(const Milestone& rung);

    Usage& usage;
    QScrollArea* scroll;
    QString shown;
};

// The rewards panel: the next reward's preview, the way to it and the totals, with the list of
// every reward behind a button.
class UnlockProgress : public QFrame {
public:
    UnlockProgress(Usage& usage, QList<QColor> theme, QWidget* parent = nullptr);

    void setTheme(const QList<QColor>& theme);
    // The fraction the bar is moving to.
    double target() const;
    bool showingAll() const { return list && list->isVisible(); }
    // The open list, if any.
    Popover* allUnlocks() const { return list; }
    QPushButton* allUnlocksButton() const { return allButton; }
    ProgressTrack* progressTrack() const { return track; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void refresh();
    void toggleList();

    Usage& usage;
    QList<QColor> theme;
    RewardPreview* preview;
    QLabel* title;
    QLabel* toGo;
    ProgressTrack* track;
    QWidget* totals;
    std::vector<QLabel*> totalParts;
    QPushButton* allButton;
    QLabel* newBadge;
    QPointer<Popover> list;
    QVariantAnimation shown;
    bool appeared = false;
};

// The pink "New" capsule.
QLabel* newBadge(QWidget* parent = nullptr);
