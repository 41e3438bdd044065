/*
 * Turns the state of a model download into a small block of widgets and the sentences in it. Each
 * stateChanged signal leads to redraw(), which empties the column and builds it anew, so no widget
 * has to be updated in place. Only downloading, preparing and failed fill it; in other states it
 * stays empty. The wording comes from static functions that read the download and keep nothing,
 * and Try Again goes back to the download.
 */
#include "Settings/ModelStatusView.h"

#include "Dictation/ModelDownload.h"
#include "Platform/Workspace.h"
#include "Ui/NumberLabel.h"
#include "Ui/Symbols.h"
#include "Ui/TextStyles.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <cmath>

namespace {

// An invalid colour leaves the label's palette alone, which is what callers ask for with {}. The
// label has no parent yet: the layout it is added to gives it one.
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

// The sign is painted, not text, so the accessible name is what tells a screen reader of it.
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
    // Tested first because std::clamp hands a NaN back, and turning that into an int is undefined.
    // Other values are bounded: 1.2 becomes 1 and -0.1 becomes 0.
    if (std::isnan(fraction))
        return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

QString ModelStatusView::offlineLine(const ModelDownload& download) {
    // Without a reason for the missing model, the state's own message follows the first sentence.
    const QString& reason = download.missingReason();
    return "Dictation works offline. " +
           (reason.isEmpty() ? download.state().message
                             : "The larger speech model isn't here yet: " + reason + ".");
}

// Each phrase follows a colon and refusalLine() adds the full stop, so it starts in lower case and
// has none. The engine kind shares the last phrase with any value the switch does not list.
QString ModelStatusView::plainReason(Speech::RefusalKind kind) {
    using Speech::RefusalKind;
    switch (kind) {
    case RefusalKind::slow:
        return "it took far too long when tried";
    case RefusalKind::memory:
        return "it needed far more memory than a speech model should";
    case RefusalKind::crashed:
        return "it crashed when tried";
    case RefusalKind::deaf:
        return "it heard none of the words of a test recording";
    case RefusalKind::meaningless:
        return "it gave meaningless scores when tried";
    case RefusalKind::unknownMarks:
        return "it gave marks for unknown words instead of words";
    case RefusalKind::overlong:
        return "it heard far more words than were spoken";
    case RefusalKind::repeating:
        return "it heard one word over and over";
    case RefusalKind::wordless:
        return "twice it heard no words in what was said";
    case RefusalKind::endedFromOutside:
        return "another program ended it again and again";
    case RefusalKind::endedOutOfMemory:
        return "this computer ran out of memory again and again while it ran";
    case RefusalKind::missing:
        return "some of its files are missing or damaged";
    case RefusalKind::damaged:
        return "some of its files are damaged";
    case RefusalKind::mismatched:
        return "its files don't fit together as one model";
    case RefusalKind::engine:
        break;
    }
    return "the speech engine couldn't run it";
}

namespace {

// A folder in the user's home as people write it, from "~".
QString shownFolder(const QString& folder) {
    const QString home = QDir::homePath();
    // The slash keeps a neighbour such as /home/me2 from matching the home /home/me. The cut
    // leaves that slash in place: /home/me/Models becomes ~/Models.
    return folder.startsWith(home + "/") ? "~" + folder.mid(home.size()) : folder;
}

} // namespace

QString ModelStatusView::refusalLine(const ModelDownload& download) {
    // With no refusal recorded, the engine kind gives the most general reason.
    const auto kind = download.refusal() ? download.refusal()->kind : Speech::RefusalKind::engine;
    // Ended from outside, it is no worse than it was: it stopped for now, and its files stay.
    if (Speech::fromOutside(kind))
        return "The larger speech model stopped for now: " + plainReason(kind) +
               ". Its files are kept, and it is tried again when Tavrin next starts or at Try "
               "Again." +
               (download.hasUsableModel() ? " Dictation goes on with pocketsphinx meanwhile."
                                          : QString());
    const QString what = download.refusalFault() == ModelDownload::Fault::load
                             ? "couldn't be used"
                             : "failed on a dictation";
    QString line = "The larger speech model " + what + ": " + plainReason(kind) + ".";
    const auto& movedTo = download.refusedCopyMovedTo();
    if (movedTo)
        line += " Its files were moved to " + shownFolder(*movedTo) + ".";
    if (download.hasUsableModel())
        line += " Dictation goes on with pocketsphinx meanwhile.";
    // Trying again without the files fetches the whole model: that is said before it is chosen.
    if (movedTo && !download.refusedCopyKept())
        line += " Try Again uses the model's files put in " +
                shownFolder(Speech::defaultModelFolder(Speech::ModelKind::transducer)) +
                ", or downloads it again (about 630 MB).";
    return line;
}

QString ModelStatusView::percent(double fraction) {
    // Cutting instead of rounding keeps 100% for a full fraction: 0.999 shows 99%.
    return QString::number(int(std::trunc(shownFraction(fraction) * 100))) + "%";
}

ModelStatusView::ModelStatusView(ModelDownload& download, bool compact, ModelStatusLook look,
                                 QWidget* parent)
    : QWidget(parent), download(download), compact(compact), look(std::move(look)) {
    column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The download is held by reference and must outlive this view. The signal tells only of later
    // changes, so the present state is drawn by hand.
    connect(&download, &ModelDownload::stateChanged, this, &ModelStatusView::redraw);
    redraw();
}

void ModelStatusView::redraw() {
    // takeAt() hands over the layout item, which does not own its widget, so both are disposed of
    // here. The widget goes by deleteLater() because a redraw may run inside the click of a button
    // standing in this column; hiding it first keeps it from showing beside the new ones until
    // then.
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
        // Thousandths let the bar move between whole percents: 0.4237 sets 423 while the number
        // reads 42%.
        bar->setValue(int(shownFraction(state.fraction) * 1000));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        column->addWidget(bar);
        if (!compact)
            column->addWidget(text("You can try it as soon as it's done.", secondary));
    } else if (state.kind == Case::preparing) {
        // This is the only widget in the column, so the spacing left from an earlier state does
        // not matter.
        auto* top = new QWidget;
        auto* row = new QHBoxLayout(top);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* busy = new QProgressBar;
        // An empty range makes Qt draw a busy bar, as there is no fraction to show.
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
        // A refused model is explained even while dictation works, since refusalLine() mentions
        // the fallback itself; the bare state message is left for when nothing dictates.
        const bool refused = download.transducerRefused();
        auto* message = text(refused    ? refusalLine(download)
                             : dictates ? offlineLine(download)
                                        : state.message,
                             {});
        message->setAlignment(align);
        row->addWidget(message, 1);
        column->addWidget(top);
        auto* controls = new QWidget;
        auto* buttons = new QHBoxLayout(controls);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(8);
        // The folder is copied into the action, as the reference points into the download, whose
        // value may change before the click.
        if (const auto& movedTo = download.refusedCopyMovedTo(); refused && movedTo)
            buttons->addWidget(control("Show Folder", [folder = *movedTo] {
                Platform::workspace().openURL(QUrl::fromLocalFile(folder), [](auto) {});
            }));
        buttons->addWidget(control("Try Again", [this] { download.tryAgain(); }));
        column->addWidget(controls, 0, align);
    }
}

QWidget* ModelStatusView::control(const QString& title, std::function<void()> action) {
    // action is moved only on the path that returns, so it is still whole for the plain button
    // below.
    if (look.button)
        return look.button(title, std::move(action));
    auto* button = new QPushButton(title);
    connect(button, &QPushButton::clicked, this, std::move(action));
    return button;
}
