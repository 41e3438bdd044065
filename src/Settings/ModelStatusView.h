#pragma once

#include "Speech/SpeechRecognition.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>

class ModelDownload;
class QVBoxLayout;

// How the status block is dressed by the window that shows it. Left empty, it follows the
// widget's palette and a plain push button.
struct ModelStatusLook {
    QColor secondary;
    QColor warning = QColor(255, 149, 0);
    // Makes a control ("Try Again", "Show Folder") that calls `action`.
    std::function<QWidget*(const QString& title, std::function<void()> action)> button;
};

// The speech model's download as a status block: the bar and percentage while downloading,
// a spinner line while preparing, the failure with "Try Again", nothing otherwise. A failure
// while the offline model dictates reads as one calm line saying so, without the warning sign.
// A model on disk that could not be used says so in plain words; when its copy was set aside,
// it says where the files went, with "Show Folder" that opens it, and what "Try Again" does
// without them.
class ModelStatusView : public QWidget {
    Q_OBJECT
public:
    // A download fraction as the bar and the percentage show it: 0 when it is no number,
    // clamped to 0...1.
    static double shownFraction(double fraction);
    // "42%": the fraction's percentage cut toward zero.
    static QString percent(double fraction);
    // The failure as it reads while the offline model dictates.
    static QString offlineLine(const ModelDownload& download);
    // Why a model could not be used, by the kind of its refusal, in words for people; the
    // engine's own words stay in the log.
    static QString plainReason(Speech::RefusalKind kind);
    // The line for a refused model: why, where its files went when they were set aside, what
    // dictates meanwhile, and what trying again does when the files are not in place.
    static QString refusalLine(const ModelDownload& download);

    ModelStatusView(ModelDownload& download, bool compact, ModelStatusLook look = {},
                    QWidget* parent = nullptr);

private:
    void redraw();
    // A button dressed by the look.
    QWidget* control(const QString& title, std::function<void()> action);

    ModelDownload& download;
    bool compact;
    ModelStatusLook look;
    QVBoxLayout* column;
};
