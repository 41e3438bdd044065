/*
 * Shows a form for a bug report or feedback, sends what was typed and tells the user how that
 * went. The window controller keeps at most one open dialog per kind, each holding a view with two
 * pages, the form and the thanks. The view's state passes from editing to sending and then to sent
 * or failed, and setState() brings the widgets in line with each change. Sending, preview and mail
 * take their text from the same fields through BugReportPayload. The answer to a send may arrive
 * after the view is gone, so the callback checks for that before touching it.
 */
#include "BugReport.h"

#include "Log.h"
#include "Platform/Screens.h"
#include "ProductSite.h"
#include "TextStyles.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString genericFailure = QStringLiteral("Couldn't send it. Check your internet connection.");
const QString insecureFailure =
    QStringLiteral("Not sent: the report address must start with https://.");

struct Words {
    QString heading;
    QString line;
    QString placeholder;
};

Words words(bool feedback) {
    if (feedback)
        return {"What would make Tavrin better?",
                "Something missing, annoying or confusing? It goes straight to the person who "
                "makes Tavrin.",
                "For example: I wish it worked in Spanish."};
    return {"What went wrong?",
            "Tell us what you were doing and what happened. It goes straight to the person who "
            "makes Tavrin.",
            "For example: I held Fn in Slack and nothing was typed."};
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
    // Push buttons in a dialog are auto-default, so one with focus would take the Return key over
    // from Send.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(TextStyles::sized(12));
    button->setStyleSheet("QPushButton { color: palette(link); border: none; padding: 0; }");
    return button;
}

// The symbol of a state: a coloured circle or triangle with a white mark.
QLabel* symbol(QStyle::StandardPixmap kind, int pixels) {
    auto* label = new QLabel;
    label->setPixmap(QApplication::style()->standardIcon(kind).pixmap(pixels, pixels));
    return label;
}

} // namespace

BugReportView::BugReportView(bool feedback, std::function<void()> close, QWidget* parent)
    : QWidget(parent), feedback(feedback), close(std::move(close)) {
    setFixedSize(width, height);
    setAutoFillBackground(true);
    pages = new QStackedWidget(this);
    // The order matters: the form is page 0 and the thanks page 1, the index setState() switches
    // to. Both must be built before setState() runs, since it touches widgets created in them.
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
    const Words text = words(feedback);
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(textLabel(text.heading, TextStyles::sized(15, QFont::DemiBold), false));
    heading->addWidget(textLabel(text.line, TextStyles::sized(13), true));
    column->addLayout(heading);

    message = new QPlainTextEdit;
    message->setPlaceholderText(text.placeholder);
    message->setFont(TextStyles::sized(13));
    message->setMinimumHeight(130);
    message->setTabChangesFocus(true);
    message->document()->setDocumentMargin(8);
    message->setStyleSheet("QPlainTextEdit { border: 1px solid rgba(128, 128, 128, 0.4); "
                           "border-radius: 8px; background: palette(base); }");
    // updateSendButton() uses sendButtonWidget, which is created further down, so any text put
    // into the message by code must wait until the whole form is built.
    connect(message, &QPlainTextEdit::textChanged, this, &BugReportView::updateSendButton);
    column->addWidget(message, 1);

    email = new QLineEdit;
    email->setPlaceholderText("Your email (optional, so we can reply)");
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(email);

    auto* detailsColumn = new QVBoxLayout;
    detailsColumn->setSpacing(4);
    includeDetails = new QCheckBox("Include technical details");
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
    seeWhatIsSent = linkButton("See exactly what's sent");
    connect(seeWhatIsSent, &QPushButton::clicked, this, &BugReportView::showPreview);
    links->addWidget(seeWhatIsSent);
    auto* privacy = linkButton("Privacy Policy");
    connect(privacy, &QPushButton::clicked, this,
            [] { ProductSite::open(ProductSite::bugReportPrivacy()); });
    links->addWidget(privacy);
    links->addStretch();
    detailsColumn->addLayout(links);
    column->addLayout(detailsColumn);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    failureRow = new QWidget;
    auto* failure = new QHBoxLayout(failureRow);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(10);
    failure->addWidget(symbol(QStyle::SP_MessageBoxWarning, 16));
    failureLabel = textLabel(QString(), TextStyles::sized(12), true);
    // Room for two lines and 2 pixels more: with a line spacing of 15 that is 32. A longer failure
    // text is cut off and doesn't push the form apart.
    failureLabel->setMaximumHeight(2 * failureLabel->fontMetrics().lineSpacing() + 2);
    failure->addWidget(failureLabel, 1);
    auto* mail = new QPushButton("Email It Instead");
    mail->setAutoDefault(false);
    connect(mail, &QPushButton::clicked, this, &BugReportView::emailInstead);
    failure->addWidget(mail);
    // The row takes the spare width while visible. When it is hidden the layout skips it, and the
    // stretch after it keeps Cancel and Send at the right.
    buttons->addWidget(failureRow, 1);
    buttons->addStretch();
    auto* cancel = new QPushButton("Cancel");
    cancel->setAutoDefault(false);
    // This calls the stored callback, not QWidget::close(): the member of the same name hides it.
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    buttons->addWidget(cancel);
    sendButtonWidget = new QPushButton("Send");
    sendButtonWidget->setDefault(true);
    sendButtonWidget->setMinimumWidth(64);
    connect(sendButtonWidget, &QPushButton::clicked, this, &BugReportView::send);
    buttons->addWidget(sendButtonWidget);
    column->addLayout(buttons);
    return form;
}

QWidget* BugReportView::buildThanks() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(symbol(QStyle::SP_DialogApplyButton, 44), 0, Qt::AlignHCenter);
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

QString BugReportView::thanksText() const {
    const QString address = email->text();
    return address.isEmpty()
               ? QStringLiteral("We read every report.")
               : "We read every report and will reply to " + address + " if we need more.";
}

// Failure text is shown for failed only and cleared otherwise, so a retry doesn't carry the old
// message along. Reaching sent switches to the thanks page and nothing switches back; a new report
// comes with a new view. The button is updated last because its test reads sendState.
void BugReportView::setState(SendState state, const QString& failure) {
    sendState = state;
    failureRow->setVisible(state == SendState::failed);
    failureLabel->setText(state == SendState::failed ? failure : QString());
    sendButtonWidget->setText(state == SendState::sending ? QStringLiteral("…")
                                                          : QStringLiteral("Send"));
    if (state == SendState::sent) {
        thanksLabel->setText(thanksText());
        pages->setCurrentIndex(1);
    }
    updateSendButton();
}

// Text of spaces or line breaks alone counts as empty. Trimming serves this test only; the message
// is sent as typed.
void BugReportView::updateSendButton() {
    sendButtonWidget->setEnabled(sendState != SendState::sending &&
                                 !message->toPlainText().trimmed().isEmpty());
}

// No value means the box is unticked. Details are asked for at each call, not kept, so a change of
// the box takes effect in the next preview or send.
std::optional<BugReportPayload::Details> BugReportView::chosenDetails() const {
    if (!includeDetails->isChecked())
        return std::nullopt;
    return BugReportPayload::details();
}

QString BugReportView::previewText() const {
    return BugReportPayload::preview(message->toPlainText(), email->text(), chosenDetails());
}

void BugReportView::send() {
    // The button's state is the gate: with an empty message or a send already under way, the call
    // ends here, even if it didn't come from a click.
    if (!sendButtonWidget->isEnabled())
        return;
    setState(SendState::sending);
    // The view can be destroyed before the answer comes, so the callback holds a guarded pointer,
    // which turns null by then, and not a plain this.
    QPointer<BugReportView> self(this);
    BugReportPayload::send(message->toPlainText(), email->text(), chosenDetails(), kind(feedback),
                           [self](std::optional<BugReportPayload::Failure> failure) {
                               // An empty failure means success. Logging uses nothing of the view,
                               // so it can stand before the check of self.
                               if (failure)
                                   Log::info("bug report failed: " + failure->description);
                               else
                                   Log::info("bug report sent");
                               // A window closed meanwhile shows nothing; the log above is all that
                               // remains.
                               if (!self)
                                   return;
                               // Only the insecure kind gets its own wording; other failures share
                               // the generic text, while the log line has the description. After a
                               // failure the button works again, so the user can retry with the
                               // text still in place.
                               if (!failure)
                                   self->setState(SendState::sent);
                               else
                                   self->setState(SendState::failed,
                                                  failure->kind ==
                                                          BugReportPayload::Failure::Kind::insecure
                                                      ? insecureFailure
                                                      : genericFailure);
                           });
}

// Builds the same text as the preview, but leaves the log out of the details. With the box
// unticked there are no details to erase from.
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
    // A typed "50%" arrives here as "50%25", which StrictMode takes as already encoded. An "&" in
    // the message has been escaped too, so it can't end the body early and begin another field.
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

void BugReportView::emailInstead() {
    const QUrl url = mailURL();
    if (url.isValid())
        ProductSite::open(url);
}

// Builds the popup on first use and keeps it; as a child of the view it is deleted along with it.
// A click outside only hides it, so later calls fill in the current text and show it again.
void BugReportView::showPreview() {
    if (!previewPopup) {
        auto* popup = new QWidget(this, Qt::Popup);
        popup->setFixedSize(460, 340);
        auto* text = new QPlainTextEdit(popup);
        text->setReadOnly(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(11);
        text->setFont(mono);
        text->document()->setDocumentMargin(12);
        text->setFrameShape(QFrame::NoFrame);
        auto* layout = new QVBoxLayout(popup);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(text);
        previewPopup = popup;
    }
    previewPopup->findChild<QPlainTextEdit*>()->setPlainText(previewText());
    // A popup is a window of its own, so its position must be in screen coordinates: here the
    // link's lower left corner.
    previewPopup->move(seeWhatIsSent->mapToGlobal(QPoint(0, seeWhatIsSent->height())));
    previewPopup->show();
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

// Opens a window of the given kind, or reuses the one already open with its typed text intact.
void BugReportWindowController::show(bool feedback) {
    auto& slot = windows[feedback ? 1 : 0];
    if (!slot) {
        auto* window =
            new QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                     Qt::CustomizeWindowHint);
        window->setWindowTitle(BugReportView::title(feedback));
        // The callback holds a guarded pointer, so calling it after the dialog is gone does
        // nothing.
        QPointer<QDialog> weak(window);
        auto* view = new BugReportView(
            feedback,
            [weak] {
                if (weak)
                    weak->close();
            },
            window);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window->setFixedSize(BugReportView::width, BugReportView::height);
        // Closed by its close box, Esc, "Cancel" or "Close": the next request starts afresh.
        QObject::connect(window, &QDialog::finished, window, [this, feedback, window] {
            // The slot is cleared at once, while deletion waits for the event loop: the dialog is
            // still emitting finished and must not be destroyed in the middle of that. A show() in
            // between builds a new dialog, and the comparison keeps the old one from clearing the
            // new one's slot.
            if (windows[feedback ? 1 : 0] == window)
                windows[feedback ? 1 : 0] = nullptr;
            window->deleteLater();
        });
        slot = window;
    }
    const auto placed = Platform::windowFor(slot);
    WindowPlacement::present(*placed, false);
}
