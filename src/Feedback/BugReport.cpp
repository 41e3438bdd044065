#include "Feedback/BugReport.h"

#include "Feedback/ProductSite.h"
#include "Platform/Clipboard.h"
#include "Platform/Log.h"
#include "Platform/Screens.h"
#include "Ui/ControlLook.h"
#include "Ui/Flow.h"
#include "Ui/KeyboardFocus.h"
#include "Ui/LinkProblemLine.h"
#include "Ui/Popover.h"
#include "Ui/ScreenFit.h"
#include "Ui/TextStyles.h"
#include "Ui/WindowPlacement.h"
#include "Ui/WrappingCheckBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace {

const QString genericFailure = QStringLiteral("Couldn't send it. Check your internet connection.");
const QString insecureFailure =
    QStringLiteral("Not sent: the report address must start with https://.");
const QString noServiceFailure = QStringLiteral("Not sent: this build has no report service.");

// Why nothing can be sent from this build, and what to do instead; nothing where reports are
// sent. A report address that is not https is refused, not missing: the note names it.
QString noServiceNote() {
    if (BugReportPayload::hasService())
        return {};
    const QString instead = QStringLiteral(" Save the report or copy it to pass it on yourself.");
    const QUrl address = BugReportPayload::endpoint();
    if (ProductSite::isPlaceholder(address))
        return "This build has no report service." + instead;
    return "Reports can be sent only to an https:// address, and this build's report address is " +
           address.toString() + "." + instead;
}

QString failureText(BugReportPayload::Failure::Kind kind) {
    switch (kind) {
    case BugReportPayload::Failure::Kind::insecure:
        return insecureFailure;
    case BugReportPayload::Failure::Kind::noService:
        return noServiceFailure;
    case BugReportPayload::Failure::Kind::failed:
        break;
    }
    return genericFailure;
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Why the thing at `path`, as lstat found it in `found`, takes no report: only a regular file of
// the user's own, named directly or through a link, is written. A FIFO or a device would hold the
// whole application until something read it, a directory is no place for a report, and another
// user's file is theirs even when its mode lets anyone write it. On a link, `found` becomes what
// it leads to.
std::optional<QString> refusal(const QByteArray& name, const QString& shown, struct stat& found) {
    const bool link = S_ISLNK(found.st_mode);
    if (link && ::stat(name.constData(), &found) != 0)
        return errno == ENOENT ? shown + " is a link that leads nowhere" : systemError();
    if (!S_ISREG(found.st_mode))
        return shown + (link ? " is a link to something that is not a regular file"
                             : " is not a regular file");
    // The real user: an administrator's report never lands in someone else's file either.
    if (found.st_uid != ::getuid())
        return shown + (link ? " is a link to another user's file" : " is another user's file");
    return std::nullopt;
}

// Opens `path` for the report without waiting on anything, on the main thread. Answers the open
// file, or why there is none.
std::variant<int, QString> openForReport(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const QString shown = QFileInfo(path).fileName();
    struct stat found {};
    const bool exists = ::lstat(name.constData(), &found) == 0;
    if (!exists && errno != ENOENT)
        return systemError();
    const bool link = exists && S_ISLNK(found.st_mode);
    if (exists)
        if (auto why = refusal(name, shown, found))
            return *why;
    // A new file is made here and now, never through whatever appeared meanwhile.
    const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                      (exists ? 0 : O_CREAT | O_EXCL) | (link ? 0 : O_NOFOLLOW);
    const int file = ::open(name.constData(), flags, 0600);
    if (file < 0)
        return systemError();
    struct stat opened {};
    if (::fstat(file, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        (exists && (opened.st_dev != found.st_dev || opened.st_ino != found.st_ino))) {
        ::close(file);
        return shown + " is not a regular file";
    }
    // A file named directly is closed to others before a byte of the log goes in; the file a
    // link leads to keeps the mode its owner gave it.
    if (exists && !link && ::fchmod(file, 0600) != 0) {
        const QString why = systemError();
        ::close(file);
        return why;
    }
    return file;
}

// Writes `text` into `path` in place of what was there; why not, when it could not.
std::optional<QString> writeReport(const QString& path, const QByteArray& text) {
    const auto opened = openForReport(path);
    if (const auto* why = std::get_if<QString>(&opened))
        return *why;
    const int file = std::get<int>(opened);
    std::optional<QString> failure;
    if (::ftruncate(file, 0) != 0)
        failure = systemError();
    for (qsizetype done = 0; !failure && done < text.size();) {
        const ssize_t written = ::write(file, text.constData() + done, size_t(text.size() - done));
        if (written < 0 && errno != EINTR)
            failure = systemError();
        done += std::max<ssize_t>(written, 0);
    }
    if (::close(file) != 0 && !failure)
        failure = systemError();
    return failure;
}

// A name typed without an extension is saved as a text file, and the dialog asks before it
// replaces a file of that name; a name with an extension of its own is kept as typed.
std::optional<QString> askForFile(QWidget* parent, const QString& suggested) {
    QFileDialog dialog(parent, "Save Report", suggested, "Text files (*.txt)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("txt");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

struct Words {
    QString heading;
    QString line;
    QString placeholder;
};

// Where a report is sent, the line under the heading names the address it goes to. Without a
// report service nothing goes straight anywhere: the line leaves that out, and the note above the
// buttons says what to do instead.
Words words(bool feedback, bool service) {
    const QString straight = service ? " It goes to " + BugReportPayload::endpoint().toString() +
                                           ", straight to the person who makes Tavrin."
                                     : QString();
    if (feedback)
        return {"What would make Tavrin better?",
                "Something missing, annoying or confusing?" + straight,
                "For example: I wish it worked in Spanish."};
    return {"What went wrong?", "Tell us what you were doing and what happened." + straight,
            "For example: I held Right Ctrl in Slack and nothing was typed."};
}

QLabel* textLabel(const QString& text, const QFont& chosen, bool secondary) {
    auto* label = new QLabel(text);
    label->setFont(chosen);
    label->setWordWrap(true);
    if (secondary)
        TextStyles::secondary(label);
    return label;
}

QPushButton* linkButton(const QString& title) {
    auto* button = new QPushButton(title);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(TextStyles::sized(12));
    button->setStyleSheet("QPushButton { color: palette(link); border: none; padding: 0; }");
    return button;
}

// The note's editor takes the room the rest of the form leaves and would like no more than its
// least, so what it would like never makes the form taller than its window. It would like that
// least, not nothing: a form that would like to be shorter than its parts is squeezed to that
// height where it scrolls, its parts laid over each other.
// Its frame stands out from the window and the field on any palette, and turns into the ring
// while the keys are in it, as the window opens too. The colours come from the palette round it:
// its own is the style sheet's.
class NoteEditor : public QPlainTextEdit {
public:
    NoteEditor() { dress(); }
    QSize sizeHint() const override {
        return {QPlainTextEdit::sizeHint().width(), minimumHeight()};
    }

protected:
    void changeEvent(QEvent* event) override {
        QPlainTextEdit::changeEvent(event);
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
            dress();
    }

private:
    void dress() {
        if (dressing)
            return;
        const QPalette around =
            parentWidget() ? parentWidget()->palette() : QApplication::palette();
        const QString sheet = QString("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; "
                                      "background: palette(base); } "
                                      "QPlainTextEdit:focus { border: 2px solid %2; }")
                                  .arg(ControlLook::fieldEdge(around).name(),
                                       KeyboardFocus::ringColor(around).name());
        if (styleSheet() == sheet)
            return;
        dressing = true;
        setStyleSheet(sheet);
        dressing = false;
    }

    bool dressing = false;
};

// The two state symbols: a green circle with a white check, an orange warning triangle with
// a white exclamation mark.
class StateSymbol : public QWidget {
public:
    enum class Kind { sent, warning };
    StateSymbol(Kind kind, int pixels) : kind(kind) { setFixedSize(pixels, pixels); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = width();
        painter.setPen(Qt::NoPen);
        QPen mark(Qt::white, side * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        if (kind == Kind::sent) {
            painter.setBrush(QColor(52, 199, 89));
            painter.drawEllipse(QRectF(0, 0, side, side));
            painter.setPen(mark);
            painter.drawPolyline(QPolygonF{{side * 0.28, side * 0.52},
                                           {side * 0.44, side * 0.68},
                                           {side * 0.72, side * 0.36}});
            return;
        }
        painter.setBrush(QColor(255, 149, 0));
        painter.drawPolygon(QPolygonF{
            {side * 0.5, side * 0.04}, {side * 0.98, side * 0.92}, {side * 0.02, side * 0.92}});
        painter.setPen(mark);
        painter.drawLine(QPointF(side * 0.5, side * 0.38), QPointF(side * 0.5, side * 0.6));
        painter.drawPoint(QPointF(side * 0.5, side * 0.78));
    }

private:
    Kind kind;
};

} // namespace

BugReportView::BugReportView(bool feedback, std::function<void()> close, QWidget* parent)
    : QWidget(parent), chooseFile(askForFile), feedback(feedback), close(std::move(close)) {
    setAutoFillBackground(true);
    pages = new QStackedWidget(this);
    pages->addWidget(buildForm());
    pages->addWidget(buildThanks());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages);
    setState(SendState::editing);
}

QString BugReportView::title(bool feedback) {
    return feedback ? "Send Feedback" : "Report a Bug";
}

QString BugReportView::kind(bool feedback) {
    return feedback ? "feedback" : "bug";
}

QWidget* BugReportView::buildForm() {
    const Words text = words(feedback, BugReportPayload::hasService());
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(textLabel(text.heading, TextStyles::sized(15, QFont::DemiBold), false));
    heading->addWidget(textLabel(text.line, TextStyles::sized(13), true));
    column->addLayout(heading);

    message = new NoteEditor;
    message->setPlaceholderText(text.placeholder);
    // Named as the heading asks, for a screen reader: the placeholder goes once there is text.
    message->setAccessibleName(text.heading);
    message->setFont(TextStyles::sized(13));
    message->setMinimumHeight(130);
    message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    message->setTabChangesFocus(true);
    message->document()->setDocumentMargin(8);
    connect(message, &QPlainTextEdit::textChanged, this, &BugReportView::updateSendButton);
    column->addWidget(message, 1);

    email = new QLineEdit;
    email->setPlaceholderText("Your email (optional, so we can reply)");
    email->setAccessibleName(email->placeholderText());
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(email);

    auto* detailsColumn = new QVBoxLayout;
    detailsColumn->setSpacing(4);
    includeDetails = new WrappingCheckBox("Include technical details");
    includeDetails->setChecked(true);
    detailsColumn->addWidget(includeDetails);
    auto* what = textLabel("Version, system, computer model, a few settings and the recent log. "
                           "Never what you dictated.",
                           TextStyles::sized(12), true);
    what->setContentsMargins(20, 0, 0, 0);
    detailsColumn->addWidget(what);
    auto* links = new QHBoxLayout;
    links->setContentsMargins(20, 0, 0, 0);
    links->setSpacing(14);
    // The whole report can be read before it goes anywhere; where nothing is sent, it goes out
    // saved or copied.
    seeWhatIsSent = linkButton(BugReportPayload::hasService()
                                   ? QStringLiteral("See exactly what's sent")
                                   : QStringLiteral("See exactly what's in the report"));
    connect(seeWhatIsSent, &QPushButton::clicked, this, &BugReportView::showPreview);
    links->addWidget(seeWhatIsSent);
    linkProblem = new LinkProblemLine;
    // A page of the placeholder site would open nothing.
    if (const QUrl page = ProductSite::bugReportPrivacy(); !ProductSite::isPlaceholder(page)) {
        auto* privacy = linkButton("Privacy Policy");
        connect(privacy, &QPushButton::clicked, this, [this, page] { linkProblem->open(page); });
        links->addWidget(privacy);
    }
    links->addStretch();
    detailsColumn->addLayout(links);
    linkProblem->setContentsMargins(20, 0, 0, 0);
    detailsColumn->addWidget(linkProblem);
    column->addLayout(detailsColumn);

    failureRow = new QWidget;
    auto* failure = new QHBoxLayout(failureRow);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(10);
    failure->addWidget(new StateSymbol(StateSymbol::Kind::warning, 16));
    failureLabel = textLabel(QString(), TextStyles::sized(12), true);
    failure->addWidget(failureLabel, 1);
    mailButton = new QPushButton("Email It Instead");
    mailButton->setAutoDefault(false);
    // A placeholder mailbox receives nothing: the button would only lose the report.
    mailButton->setVisible(!ProductSite::isPlaceholderMailbox(ProductSite::supportEmail()));
    connect(mailButton, &QPushButton::clicked, this, &BugReportView::emailInstead);
    failure->addWidget(mailButton);
    column->addWidget(buildNoteRow());
    // A line of its own: beside them the buttons leave it too little room.
    column->addWidget(failureRow);
    // Side by side at the right, on more lines where a large font leaves them too little room.
    auto* buttons = new Flow(10, 8);
    buttons->setLines({Qt::AlignRight});
    cancelButton = new QPushButton("Cancel");
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, [this] { close(); });
    buttons->addWidget(cancelButton);
    // Where nothing can be sent, and after a send failed, the report can be kept another way.
    copyButton = new QPushButton("Copy Report");
    copyButton->setAutoDefault(false);
    connect(copyButton, &QPushButton::clicked, this, &BugReportView::copyReport);
    buttons->addWidget(copyButton);
    saveButton = new QPushButton("Save Report…");
    saveButton->setDefault(!BugReportPayload::hasService());
    connect(saveButton, &QPushButton::clicked, this, &BugReportView::saveReport);
    buttons->addWidget(saveButton);
    keepingOffered = !BugReportPayload::hasService();
    sendButtonWidget = new QPushButton("Send");
    sendButtonWidget->setDefault(BugReportPayload::hasService());
    sendButtonWidget->setMinimumWidth(64);
    connect(sendButtonWidget, &QPushButton::clicked, this, &BugReportView::send);
    // The button's label while the upload runs.
    sending = new QProgressBar(sendButtonWidget);
    sending->setRange(0, 0);
    sending->setTextVisible(false);
    sending->setFixedSize(40, 6);
    auto* label = new QHBoxLayout(sendButtonWidget);
    label->addWidget(sending, 0, Qt::AlignCenter);
    buttons->addWidget(sendButtonWidget);
    // Without a service there is nowhere to send to.
    sendButtonWidget->setVisible(BugReportPayload::hasService());
    column->addLayout(buttons);
    return form;
}

QWidget* BugReportView::buildNoteRow() {
    serviceLabel = textLabel(QString(), TextStyles::sized(12), true);
    serviceLabel->setObjectName("serviceNote");
    showNote(noServiceNote());
    return serviceLabel;
}

void BugReportView::showNote(const QString& note) {
    serviceLabel->setText(note);
    serviceLabel->setVisible(!note.isEmpty());
}

QWidget* BugReportView::buildThanks() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(new StateSymbol(StateSymbol::Kind::sent, 44), 0, Qt::AlignHCenter);
    auto* sent = textLabel("Sent. Thank you!", TextStyles::sized(15, QFont::DemiBold), false);
    sent->setAlignment(Qt::AlignHCenter);
    column->addWidget(sent);
    thanksLabel = textLabel(QString(), TextStyles::sized(13), true);
    thanksLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(thanksLabel);
    column->addSpacing(8);
    auto* closeButton = new QPushButton("Close");
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    column->addWidget(closeButton, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

void BugReportView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (sendState != SendState::sent)
        message->setFocus();
}

QString BugReportView::failureMessage() const {
    return sendState == SendState::failed ? failureLabel->text() : QString();
}

QString BugReportView::serviceNote() const {
    return serviceLabel->text();
}

bool BugReportView::keepsDraft() const {
    return sendState == SendState::failed || (saveFailed && sendState != SendState::sent);
}

BugReportView::Draft BugReportView::draft() const {
    return {message->toPlainText(), email->text(), includeDetails->isChecked()};
}

void BugReportView::restore(const Draft& kept) {
    message->setPlainText(kept.message);
    email->setText(kept.email);
    includeDetails->setChecked(kept.includeDetails);
}

QString BugReportView::thanksText() const {
    const QString address = email->text();
    return address.isEmpty()
               ? QStringLiteral("We read every report.")
               : "We read every report and will reply to " + address + " if we need more.";
}

void BugReportView::setState(SendState state, const QString& failure) {
    sendState = state;
    failureRow->setVisible(state == SendState::failed);
    failureLabel->setText(state == SendState::failed ? failure : QString());
    sendButtonWidget->setText(state == SendState::sending ? QString() : QStringLiteral("Send"));
    sending->setVisible(state == SendState::sending);
    keepingOffered = keepingOffered || state == SendState::failed;
    copyButton->setVisible(keepingOffered);
    saveButton->setVisible(keepingOffered);
    if (state == SendState::sent) {
        thanksLabel->setText(thanksText());
        pages->setCurrentIndex(1);
    }
    updateSendButton();
}

void BugReportView::updateSendButton() {
    const bool written = !message->toPlainText().trimmed().isEmpty();
    sendButtonWidget->setEnabled(sendState != SendState::sending && written);
    for (auto* button : {saveButton, copyButton})
        button->setEnabled(written);
}

std::optional<BugReportPayload::Details> BugReportView::chosenDetails() const {
    if (!includeDetails->isChecked())
        return std::nullopt;
    return BugReportPayload::details();
}

QString BugReportView::previewText() const {
    return BugReportPayload::preview(message->toPlainText(), email->text(), chosenDetails());
}

void BugReportView::send() {
    if (!sendButtonWidget->isEnabled())
        return;
    setState(SendState::sending);
    QPointer<BugReportView> self(this);
    BugReportPayload::send(message->toPlainText(), email->text(), chosenDetails(), kind(feedback),
                           [self](std::optional<BugReportPayload::Failure> failure) {
                               if (failure)
                                   Log::info("bug report failed: " + failure->description);
                               else
                                   Log::info("bug report sent");
                               // A window closed meanwhile shows nothing; the log above is all that
                               // remains.
                               if (!self)
                                   return;
                               if (!failure)
                                   self->setState(SendState::sent);
                               else
                                   self->setState(SendState::failed, failureText(failure->kind));
                           });
}

QUrl BugReportView::mailURL() const {
    std::optional<BugReportPayload::Details> details;
    if (includeDetails->isChecked()) {
        details = BugReportPayload::details();
        details->erase("log");
    }
    const QString body = BugReportPayload::preview(message->toPlainText(), email->text(), details);
    // Encoded by hand: a "%" the user typed must stay a "%", not start an escape.
    const QString query = "subject=" + QUrl::toPercentEncoding("Tavrin bug report") +
                          "&body=" + QUrl::toPercentEncoding(body);
    QUrl url;
    url.setScheme("mailto");
    url.setPath(ProductSite::supportEmail());
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

void BugReportView::emailInstead() {
    const QUrl url = mailURL();
    if (url.isValid())
        linkProblem->open(url);
}

QString BugReportView::reportText() const {
    return BugReportPayload::preview(message->toPlainText(), email->text(), chosenDetails());
}

void BugReportView::saveReport() {
    const QString name = feedback ? "Tavrin feedback.txt" : "Tavrin bug report.txt";
    if (const auto path = chooseFile(this, QDir::home().filePath(name)))
        saveReportTo(*path);
}

bool BugReportView::saveReportTo(const QString& path) {
    if (const auto why = writeReport(path, reportText().toUtf8())) {
        Log::info("bug report not saved: " + *why);
        saveFailed = true;
        // Only the latest outcome shows: an earlier "Saved to" would read as this one's.
        showPassedOn(noServiceNote(), false);
        setState(SendState::failed,
                 "Couldn't save the report: " + *why + ". Your text is still here.");
        return false;
    }
    Log::info("bug report saved");
    saveFailed = false;
    setState(SendState::editing);
    showPassedOn("Saved to " + QDir::toNativeSeparators(path) + ".", true);
    return true;
}

void BugReportView::copyReport() {
    auto& clipboard = Platform::clipboard();
    clipboard.clearContents();
    clipboard.setString(reportText(), Platform::ClipboardType::string);
    showPassedOn("Copied. Paste it into a mail or a message to pass it on.", true);
}

// Once the report is saved or copied, closing the window loses nothing: the button that closes
// it no longer reads as giving the report up.
void BugReportView::showPassedOn(const QString& note, bool passedOn) {
    showNote(note);
    cancelButton->setText(passedOn ? QStringLiteral("Close") : QStringLiteral("Cancel"));
}

namespace {

// The text of "See exactly what's sent": 460 x 340 points where the screen has the room.
class PreviewText : public QPlainTextEdit {
public:
    PreviewText() {
        setFixedWidth(460);
        setMinimumHeight(120);
    }
    QSize sizeHint() const override { return {460, 340}; }
};

} // namespace

void BugReportView::showPreview() {
    if (!previewPopup) {
        auto* text = new PreviewText;
        text->setReadOnly(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(11);
        text->setFont(mono);
        text->document()->setDocumentMargin(12);
        text->setFrameShape(QFrame::NoFrame);
        previewPopup = new Popover(text, this);
    }
    previewPopup->findChild<QPlainTextEdit*>()->setPlainText(previewText());
    previewPopup->popUp(seeWhatIsSent, window()->geometry());
}

BugReportWindowController& BugReportWindowController::shared() {
    static BugReportWindowController instance;
    return instance;
}

QWidget* BugReportWindowController::window(bool feedback) const {
    return windows[feedback ? 1 : 0].data();
}

BugReportView* BugReportWindowController::view(bool feedback) const {
    auto* open = window(feedback);
    return open ? open->findChild<BugReportView*>() : nullptr;
}

void BugReportWindowController::show(bool feedback) {
    auto& slot = windows[feedback ? 1 : 0];
    if (!slot) {
        auto* window =
            new QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                     Qt::CustomizeWindowHint);
        window->setWindowTitle(BugReportView::title(feedback));
        KeyboardFocus::attach(window);
        QPointer<QDialog> weak(window);
        auto* view = new BugReportView(
            feedback,
            [weak] {
                if (weak)
                    weak->close();
            },
            window);
        if (auto& kept = drafts[feedback ? 1 : 0])
            view->restore(*std::exchange(kept, std::nullopt));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(ScreenFit::scrolling(view));
        // The form grows with the desktop's font, and never leaves its words less room than
        // they take; the screen alone bounds it, and what it cannot hold scrolls.
        const QSize designed =
            TextStyles::grown(QSize(BugReportView::width, BugReportView::height));
        const int needed = view->hasHeightForWidth() ? view->heightForWidth(designed.width()) : 0;
        window->setFixedSize(designed.width(), std::max(designed.height(), needed));
        ScreenFit::keep(window);
        // Closed by its close box, Esc, "Cancel" or "Close": the next request starts afresh.
        // What a failure left unsent comes back in the next window.
        QObject::connect(window, &QDialog::finished, window, [this, feedback, window, view] {
            if (view->keepsDraft())
                drafts[feedback ? 1 : 0] = view->draft();
            if (windows[feedback ? 1 : 0] == window)
                windows[feedback ? 1 : 0] = nullptr;
            window->deleteLater();
        });
        slot = window;
    }
    const auto placed = Platform::windowFor(slot);
    WindowPlacement::present(*placed, false);
}
