#pragma once

#include "Settings/SettingsTab.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class LinkProblemLine;
class QLabel;
class QPainter;
class QVBoxLayout;

// The small views the settings panes share.
namespace SettingsViews {

// A symbol from the resources' "Symbols" folder in one colour, `size` points square at the
// screen's pixel ratio; a transparent square for a symbol we have no drawing of.
QPixmap symbol(const QString& name, const QColor& color, int size, qreal pixelRatio = 2);

// The text with "**…**" spans in bold, as escaped rich text.
QString markdown(const QString& text);

// The secondary and tertiary text colours of the window's palette.
QColor secondary(const QWidget* widget);
QColor tertiary(const QWidget* widget);

QLabel* secondaryLabel(const QString& text, QWidget* parent = nullptr);
// Shows a switch on or off as a setting is, without the switch reporting a change of its own.
void showChecked(QAbstractButton* button, bool on);
// A ring in the accent colour, made to stand out from the window, round `shape` while `widget`
// has the focus that the keyboard moved; a control that draws itself shows its focus with it.
void drawFocusRing(QPainter& painter, const QWidget& widget, const QRectF& shape, qreal radius);
// A label whose text wraps over as many lines as it needs.
QLabel* wrappingLabel(const QString& text, QWidget* parent = nullptr);

} // namespace SettingsViews

// A borderless button of a settings row, such as a quick pick or a remove button.
class FlatButton : public QPushButton {
public:
    explicit FlatButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
};

// A link of a settings pane: its words underlined in the link colour and a Tab stop that shows
// the focus ring. It reads "Opening…" while what it opens is on its way; `problems` says when
// nothing opened it. `address` is what a click opens, nothing when there is nothing to open.
class LinkButton : public QAbstractButton {
public:
    LinkButton(const QString& title, std::function<std::optional<QUrl>()> address,
               LinkProblemLine* problems, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void open();

    QString title;
    std::function<std::optional<QUrl>()> address;
    QPointer<LinkProblemLine> problems;
    bool opening = false;
};

// A rounded tile filled with the tint's gradient and the symbol in white.
class IconTile : public QWidget {
public:
    IconTile(QString symbol, QColor tint, int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {tileSize, tileSize}; }
    // The tile as an image, for list rows and icons.
    static QPixmap pixmap(const QString& symbol, const QColor& tint, int size);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbolName;
    QColor tint;
    int tileSize;
};

// The first section of a pane: the tab's tile, title and subtitle, centred.
class PaneHeader : public QWidget {
public:
    explicit PaneHeader(SettingsTab tab, QWidget* parent = nullptr);
};

// A coloured symbol with a line of text.
class StatusLine : public QWidget {
public:
    StatusLine(const QColor& color, const QString& symbol, const QString& text,
               QWidget* parent = nullptr);
    QString text() const;
    void set(const QColor& color, const QString& symbol, const QString& text);

private:
    QLabel* icon;
    QLabel* label;
    QString shownSymbol;
    QColor shownColor;
};

// One rounded group of rows of a grouped form, with an optional header above and footer below.
class FormSection : public QWidget {
public:
    explicit FormSection(const QString& header = {}, QWidget* parent = nullptr);
    void addRow(QWidget* row);
    void addLayoutRow(QLayout* layout);
    void setFooter(const QString& text);
    // A switch with a title and, when given, a description line under it.
    class QCheckBox* addSwitch(const QString& title, const QString& description, bool on,
                               std::function<void(bool)> changed);

private:
    QFrame* box;
    QVBoxLayout* rows;
    QVBoxLayout* outer;
    bool hasRows = false;
};

// The first-visit tip laid over a pane until it is dismissed.
struct SettingsTip {
    QString id;
    SettingsTab tab;
    QString title;
    std::vector<std::pair<QString, QString>> lines;

    // The tip of a tab; nothing for tabs without one.
    static const SettingsTip* forTab(SettingsTab tab);
};

class TipCard : public QWidget {
public:
    // Covers `parent`, which cannot be used while the card shows.
    TipCard(const SettingsTip& tip, std::function<void()> dismiss, QWidget* parent);
    // Gives the keys to the card's button.
    void takeFocus();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* card;
    QPushButton* gotIt;
};
