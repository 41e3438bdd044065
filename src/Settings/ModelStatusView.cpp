#include "Settings/ModelStatusView.h"

#include "Dictation/ModelDownload.h"
#include "Ui/NumberLabel.h"
#include "Ui/Symbols.h"
#include "Ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>

namespace {

QLabel* text(const QString& words, const QColor& color) {
    auto* label = new QLabel(words);
    label->setFont(TextStyles::sized(12));
    label->setWordWrap(true);
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    return label;
}

class WarningIcon : public QWidget {
public:
    explicit WarningIcon(QColor color) : color(color) {
        setFixedSize(14, 14);
        setAccessibleName("Warning");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Symbols::draw(p, "exclamationmark.triangle.fill", QRectF(rect()), color);
    }

private:
    QColor color;
};

} // namespace

double ModelStatusView::shownFraction(double fraction) {
    if (std::isnan(fraction))
        return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

QString ModelStatusView::offlineLine(const ModelDownload& download) {
    const QString& reason = download.missingReason();
    return "Dictation works offline. " +
           (reason.isEmpty() ? download.state().message
                             : "The larger speech model isn't here yet: " + reason + ".");
}

QString ModelStatusView::plainReason(const QString& technical) {
    // First match wins: what went wrong when the model was tried comes before what its files
    // are, since a failed try may name a file.
    static const std::pair<QStringList, QString> reasons[]{
        {{"longer than", "too long", "timed out", "time-out"}, "it took far too long when tried"},
        {{"memory", "bad_alloc", "allocat"},
         "it needed far more memory than a speech model should"},
        {{"heard nothing", "no words", "nothing of"}, "it heard nothing of a test recording"},
        {{"finite"}, "it gave meaningless scores when tried"},
        {{"signal", "crash"}, "it crashed when tried"},
        {{"missing"}, "some of its files are missing or damaged"},
        {{"not a complete", "damaged", "not the file that was installed", "cut short"},
         "some of its files are damaged"},
        {{"failed on", "could not load", "refused"}, "the speech engine couldn't run it"},
        {{"tokens.txt", "blank token", "vocabulary", "not parts of one model", "not a transducer",
          "encoder", "decoder", "joiner"},
         "its files don't fit together as one model"},
    };
    for (const auto& [signs, words] : reasons)
        for (const auto& sign : signs)
            if (technical.contains(sign, Qt::CaseInsensitive))
                return words;
    return QStringLiteral("its files could not be used");
}

QString ModelStatusView::refusalLine(const ModelDownload& download) {
    const QString what = download.refusalFault() == ModelDownload::Fault::load
                             ? "couldn't be used"
                             : "failed on a dictation";
    const QString line = "The larger speech model " + what + ": " +
                         plainReason(download.refusal().value_or(QString())) + ".";
    return download.hasUsableModel() ? line + " Dictation goes on with pocketsphinx meanwhile."
                                     : line;
}

QString ModelStatusView::percent(double fraction) {
    return QString::number(int(std::trunc(shownFraction(fraction) * 100))) + "%";
}

ModelStatusView::ModelStatusView(ModelDownload& download, bool compact, ModelStatusLook look,
                                 QWidget* parent)
    : QWidget(parent), download(download), compact(compact), look(std::move(look)) {
    column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&download, &ModelDownload::stateChanged, this, &ModelStatusView::redraw);
    redraw();
}

void ModelStatusView::redraw() {
    while (auto* item = column->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QColor secondary =
        look.secondary.isValid() ? look.secondary : palette().color(QPalette::PlaceholderText);
    const auto& state = download.state();
    using Case = ModelDownload::State::Case;
    if (state.kind == Case::downloading) {
        column->setSpacing(6);
        auto* top = new QWidget;
        auto* row = new QHBoxLayout(top);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(text("Downloading the speech model (one time, about 630 MB)", {}));
        row->addStretch(1);
        auto* number = new NumberLabel(percent(state.fraction));
        number->setFont(TextStyles::sized(12));
        QPalette palette = number->palette();
        palette.setColor(QPalette::WindowText, secondary);
        number->setPalette(palette);
        row->addWidget(number);
        column->addWidget(top);
        auto* bar = new QProgressBar;
        bar->setRange(0, 1000);
        bar->setValue(int(shownFraction(state.fraction) * 1000));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        column->addWidget(bar);
        if (!compact)
            column->addWidget(text("You can try it as soon as it's done.", secondary));
    } else if (state.kind == Case::preparing) {
        auto* top = new QWidget;
        auto* row = new QHBoxLayout(top);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* busy = new QProgressBar;
        busy->setRange(0, 0);
        busy->setFixedSize(16, 6);
        busy->setTextVisible(false);
        row->addWidget(busy);
        row->addWidget(text("Setting up the speech model for this computer. Almost there…", {}));
        column->addWidget(top);
    } else if (state.kind == Case::failed) {
        column->setSpacing(8);
        const Qt::Alignment align = compact ? Qt::AlignLeft : Qt::AlignHCenter;
        auto* top = new QWidget;
        auto* row = new QHBoxLayout(top);
        row->setContentsMargins(0, 0, 0, 0);
        // While the offline model dictates, the larger one's absence is news, not a warning.
        const bool dictates = download.hasUsableModel();
        if (!dictates)
            row->addWidget(new WarningIcon(look.warning), 0, Qt::AlignTop);
        const bool refused = download.transducerRefused();
        auto* message = text(refused    ? refusalLine(download)
                             : dictates ? offlineLine(download)
                                        : state.message,
                             {});
        message->setAlignment(align);
        row->addWidget(message, 1);
        column->addWidget(top);
        auto retry = [this] {
            download.tryAgain();
        };
        // A refused copy that was set aside comes back only by downloading it.
        const QString title =
            refused && !download.refusedCopyKept() ? "Download Again" : "Try Again";
        QWidget* control = nullptr;
        if (look.button)
            control = look.button(title, retry);
        else {
            auto* button = new QPushButton(title);
            connect(button, &QPushButton::clicked, this, retry);
            control = button;
        }
        column->addWidget(control, 0, align);
    }
}
