#pragma once

#include "Feedback/BugReportPayload.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class LinkProblemLine;
class Popover;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The form in which the user writes a bug report or a feedback note, optionally with the
// technical details, and sends it to the address it names; a thank-you page once sent, a warning
// when sending failed, with a mail fallback and the report to save or copy. A build without a
// report service says so at once and offers to save or copy the report instead of sending it.
// Main thread only.
class BugReportView : public QWidget {
    Q_OBJECT

public:
    enum class SendState { editing, sending, sent, failed };

    // What the user typed, kept when a window closes after a failure.
    struct Draft {
        QString message;
        QString email;
        bool includeDetails = true;
    };

    BugReportView(bool feedback, std::function<void()> close, QWidget* parent = nullptr);

    static constexpr int width = 500;
    static constexpr int height = 470;
    static QString title(bool feedback);
    static QString kind(bool feedback);

    SendState state() const { return sendState; }
    // The warning shown after a failed upload or save.
    QString failureMessage() const;
    // The note above the buttons: that this build has no report service, or where the report was
    // saved or copied; empty where there is nothing to say.
    QString serviceNote() const;
    // Whether closing the window now would lose what a failure left unsent.
    bool keepsDraft() const;
    Draft draft() const;
    void restore(const Draft& draft);
    QPlainTextEdit* messageEditor() const { return message; }
    QLineEdit* emailField() const { return email; }
    QCheckBox* detailsBox() const { return includeDetails; }
    QPushButton* sendButton() const { return sendButtonWidget; }
    // The text under "See exactly what's sent" ("…what's in the report" where nothing is sent),
    // worked out now.
    QString previewText() const;
    // The thank-you page's line about replies.
    QString thanksText() const;

    // Uploads the report; the outcome reaches this view only while it exists.
    void send();
    // The same report without the log, as a new mail message.
    void emailInstead();
    // The mail message "Email It Instead" opens.
    QUrl mailURL() const;
    void showPreview();
    // Asks for a file and writes the report into it; a new file, or one of the user's named
    // directly, is made readable by the user alone.
    void saveReport();
    // Writes the report to `path`, a regular file of the user's or a link to one, without waiting
    // on anything; false, with the warning shown, when it could not.
    bool saveReportTo(const QString& path);
    // Puts the report on the clipboard.
    void copyReport();
    // The report as saved and copied: what the upload would carry, as readable text.
    QString reportText() const;

    // Asks where to save; nothing when the user cancels. Replaceable.
    std::function<std::optional<QString>(QWidget* parent, const QString& suggested)> chooseFile;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildForm();
    QWidget* buildThanks();
    // The note above the buttons: why nothing can be sent, or where the report went.
    QWidget* buildNoteRow();
    void showNote(const QString& note);
    void setState(SendState state, const QString& failure = {});
    void updateSendButton();
    void showPassedOn(const QString& note, bool passedOn);
    std::optional<BugReportPayload::Details> chosenDetails() const;

    bool feedback;
    std::function<void()> close;
    SendState sendState = SendState::editing;
    QStackedWidget* pages = nullptr;
    QPlainTextEdit* message = nullptr;
    QLineEdit* email = nullptr;
    QCheckBox* includeDetails = nullptr;
    QPushButton* sendButtonWidget = nullptr;
    QProgressBar* sending = nullptr;
    QPushButton* seeWhatIsSent = nullptr;
    QWidget* failureRow = nullptr;
    QLabel* failureLabel = nullptr;
    QPushButton* mailButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* copyButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QLabel* serviceLabel = nullptr;
    // Save Report… and Copy Report are there: nothing can be sent, or a send failed.
    bool keepingOffered = false;
    LinkProblemLine* linkProblem = nullptr;
    bool saveFailed = false;
    QLabel* thanksLabel = nullptr;
    QPointer<Popover> previewPopup;
};

// Opens the bug-report and feedback windows: one window per kind, built on first use, brought
// forward while it is open, and made afresh with an empty form once it was closed.
class BugReportWindowController {
public:
    static BugReportWindowController& shared();

    void show(bool feedback);
    // The open window of that kind, if any.
    QWidget* window(bool feedback) const;
    BugReportView* view(bool feedback) const;

private:
    QPointer<QWidget> windows[2];
    std::optional<BugReportView::Draft> drafts[2];
};
