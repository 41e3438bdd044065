#include "Ui/LinkProblemLine.h"

#include "Platform/Workspace.h"
#include "Ui/TextStyles.h"

#include <QPointer>

namespace {

// A mail message's address carries the whole message: the mailbox is what can be copied.
QString shownAddress(const QUrl& url) {
    if (url.scheme() == "mailto")
        return "a mail to " + url.path();
    if (url.isLocalFile())
        return url.toLocalFile();
    return url.toString();
}

} // namespace

LinkProblemLine::LinkProblemLine(QWidget* parent) : QLabel(parent) {
    setObjectName("linkProblem");
    setFont(TextStyles::sized(12));
    TextStyles::secondary(this);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    hide();
}

void LinkProblemLine::open(const QUrl& url) {
    hide();
    QPointer<LinkProblemLine> self(this);
    Platform::workspace().openURL(url, [self, url](std::optional<QString> failure) {
        if (self && failure)
            self->report(url, *failure);
    });
}

void LinkProblemLine::report(const QUrl& url, const QString& reason) {
    setText(text(url, reason));
    show();
}

QString LinkProblemLine::text(const QUrl& url, const QString& reason) {
    return "Couldn't open " + shownAddress(url) + ": " + reason + ".";
}
