#pragma once

#include <QWidget>

class ModelDownload;
class QVBoxLayout;

// The speech model's download as a status block: the bar and percentage while downloading,
// a spinner line while preparing, the failure with "Try Again", nothing otherwise. A failure
// while the offline model dictates reads as one calm line saying so, without the warning sign.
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

    ModelStatusView(ModelDownload& download, bool compact, bool themed, QWidget* parent = nullptr);

private:
    void redraw();

    ModelDownload& download;
    bool compact;
    bool themed;
    QVBoxLayout* column;
};
