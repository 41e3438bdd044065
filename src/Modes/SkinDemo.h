#pragma once

#include "Modes/PillDemoScene.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// The skin sheet: six skins, every inner effect and every thinking animation, all rehearsing
// together except the thinking row, which never stops thinking.
class SkinDemoView : public DemoScene {
public:
    static constexpr QSizeF baseSize{760, 820};

    explicit SkinDemoView(double zoom, QWidget* parent = nullptr);
    SkinDemoView(double zoom, double start, std::vector<PillColor> skins,
                 QWidget* parent = nullptr);
    void draw(QPainter& painter, double t) override;

    const PillView& thinkingPill(std::size_t index) const { return thinking[index].pill->pill(); }

private:
    struct Tile {
        std::unique_ptr<DemoPill> pill;
        QString caption;
    };
    double drawHeading(QPainter& painter, double y, const QString& text) const;
    // A row of tiles each `cellWidth` wide from the left of the column; the height drawn.
    double drawRow(QPainter& painter, double left, double y, std::vector<Tile>& row,
                   double cellWidth, const PillInput& input, double t);
    // One pill framed 90 points high over its caption, 2 points apart.
    double labelled(QPainter& painter, const QRectF& cell, Tile& tile, const PillInput& input,
                    double t);

    double zoom;
    double start;
    std::vector<Tile> skins;
    std::vector<Tile> effects;
    std::vector<Tile> thinking;
};

// A table of pills under column headers, with a label before each row; scaled down, when it is
// larger than its frame, so that no row or column is cut.
class PillTable : public DemoScene {
public:
    static constexpr double labelWidth = 110;
    static constexpr double rowGap = 4;
    static constexpr double padding = 24;

    // The size the table takes before it is fitted into its frame.
    QSizeF contentSize() const;
    // Where the pill of `row` and `column` is drawn, in the scene's frame.
    QRectF cellRect(std::size_t row, std::size_t column) const;
    void draw(QPainter& painter, double t) override;

protected:
    PillTable(QSizeF frame, QSizeF cell, QStringList columns, QStringList rows, QWidget* parent);
    // The pill of one cell; made once, then kept.
    virtual PillLook look(std::size_t row, std::size_t column) const = 0;
    virtual PillInput input(std::size_t column, double t) const = 0;
    void makePills();

private:
    double fitScale() const;
    QPointF origin() const;

    QSizeF cell;
    QStringList columns;
    QStringList rows;
    std::vector<std::vector<std::unique_ptr<DemoPill>>> pills;
};

// Each inner effect on four skins, listening without end to the scripted voice.
class EffectDemoView : public PillTable {
public:
    static constexpr QSizeF baseSize{880, 560};

    explicit EffectDemoView(QWidget* parent = nullptr);
    EffectDemoView(double start, std::vector<PillEffect> effects, std::vector<PillColor> skins,
                   QWidget* parent = nullptr);

protected:
    PillLook look(std::size_t row, std::size_t column) const override;
    PillInput input(std::size_t column, double t) const override;

private:
    double start;
    std::vector<PillEffect> effects;
    std::vector<PillColor> skins;
};

// Each inner effect through a dictation: plain, with words, and hands-free.
class EffectCasesDemoView : public PillTable {
public:
    static constexpr QSizeF baseSize{880, 560};

    EffectCasesDemoView(double start, std::vector<PillEffect> effects, QWidget* parent = nullptr);

protected:
    PillLook look(std::size_t row, std::size_t column) const override;
    PillInput input(std::size_t column, double t) const override;

private:
    double start;
    std::vector<PillEffect> effects;
};

// Each face style in white, in sunset colours, and in aurora colours with words.
class FaceDemoView : public PillTable {
public:
    static constexpr QSizeF baseSize{880, 660};

    explicit FaceDemoView(double start, QWidget* parent = nullptr);

protected:
    PillLook look(std::size_t row, std::size_t column) const override;
    PillInput input(std::size_t column, double t) const override;

private:
    double start;
};

// A dictation that ends in a celebration, or with `updated` in the update or rename notice, on
// an 8-second loop.
class CelebrateDemoView : public DemoScene {
public:
    static constexpr QSizeF baseSize{520, 200};

    // `rainbow`: an update notice on the rainbow pill.
    CelebrateDemoView(double start, std::optional<QString> updated, bool rainbow,
                      QWidget* parent = nullptr);
    void draw(QPainter& painter, double t) override;

    // The rung celebrated: the one rung with a skin of its own.
    static std::optional<Milestone> celebrated();
    PillInput input(double t) const;
    PillLook look(double t) const;

private:
    bool unlockedRows(double t) const;

    double start;
    std::optional<QString> updated;
    bool rainbow;
    DemoPill pill;
};

// Seven small tiles that play together and, every 1.6 real seconds, freeze together at one
// clock value and then play on: a pill given a frozen time holds still in every look.
class TilePauseDemoView : public DemoScene {
public:
    static constexpr QSizeF baseSize{880, 300};
    static constexpr double pauseRhythm = 1.6;

    explicit TilePauseDemoView(QWidget* parent = nullptr);
    ~TilePauseDemoView() override;
    void draw(QPainter& painter, double t) override;

    bool paused() const { return frozenAt.has_value(); }
    // Where tile `index` is drawn, in the scene's frame.
    QRectF tileRect(std::size_t index) const;
    const std::vector<PillLook>& tileLooks() const { return looks; }

protected:
    double frameInterval() const override;
    void shown() override;
    void hidden() override;

private:
    void toggle();

    double start;
    std::optional<double> frozenAt;
    std::vector<PillLook> looks;
    std::vector<std::unique_ptr<DemoPill>> tiles;
    std::optional<Runtime::Scheduler::TimerId> rhythm;
};
