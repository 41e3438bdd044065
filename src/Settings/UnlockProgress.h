#pragma once

#include "Milestone.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class PillStage;
class QLabel;
class QPushButton;
class Usage;

// A bar filled to a fraction with a gradient of colours.
class ProgressTrack : public QWidget {
public:
    explicit ProgressTrack(QWidget* parent = nullptr);
    void setFraction(double fraction);
    void setColors(const QList<QColor>& colors);
    double fraction() const { return filled; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double filled = 0;
    QList<QColor> colors;
};

// A tiny stage on which a pill wears a rung's reward.
class RewardPreview : public QWidget {
public:
    // `scale` shrinks the whole stage, pill and all.
    RewardPreview(const Milestone& rung, double scale, QWidget* parent = nullptr);
    void setMilestone(const Milestone& rung);
    const Milestone& milestone() const { return rung; }

private:
    Milestone rung;
    PillStage* stage;
};

// Every rung of the ladder, the reached ones ticked and the new ones marked.
class UnlockList : public QFrame {
public:
    explicit UnlockList(Usage& usage, QWidget* parent = nullptr);
    // Shown under `anchor` as a popup.
    void popUp(QWidget* anchor);

private:
    QWidget* row(const Milestone& rung);

    Usage& usage;
};

// The rewards panel: the next reward's preview, the way to it and the totals, with the list of
// every reward behind a button.
class UnlockProgress : public QFrame {
public:
    UnlockProgress(Usage& usage, QList<QColor> theme, QWidget* parent = nullptr);

    void setTheme(const QList<QColor>& theme);
    // The fraction the bar is moving to.
    double target() const;
    bool showingAll() const { return list != nullptr; }
    QPushButton* allUnlocksButton() const { return allButton; }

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
    QLabel* totals;
    QPushButton* allButton;
    QLabel* newBadge;
    QPointer<UnlockList> list;
    QVariantAnimation shown;
    bool appeared = false;
};

// The pink "New" capsule.
QLabel* newBadge(QWidget* parent = nullptr);
