/*
 * Hands a link to the system and turns a failure into a visible line of text. Both forms of open()
 * go through openThen(), which hides the last failure first. The form with `settled` also watches
 * for the app losing the front and for a time limit; whichever comes first runs the callback,
 * once.
 */
#include "Ui/LinkProblemLine.h"

#include "Platform/Workspace.h"
#include "Runtime/Scheduler.h"
#include "Ui/TextStyles.h"

#include <QGuiApplication>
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
    openThen(url, {});
}

void LinkProblemLine::openThen(const QUrl& url, std::function<void()> answered) {
    hide();
    // The answer may come after the label is gone: `answered` still runs then, but nothing is
    // reported.
    QPointer<LinkProblemLine> self(this);
    Platform::workspace().openURL(
        url, [self, url, answered = std::move(answered)](std::optional<QString> failure) {
            if (answered)
                answered();
            if (self && failure)
                self->report(url, *failure);
        });
}

void LinkProblemLine::open(const QUrl& url, std::function<void()> settled) {
    // Whichever way the opening ends first settles it; the others then find nothing to do.
    struct Opening {
        std::function<void()> settled;
        Runtime::Scheduler::TimerId limit = 0;
        QMetaObject::Connection away;
    };
    // Shared by the watcher, the timer and the answer, so it outlives this call.
    auto opening = std::make_shared<Opening>();
    opening->settled = std::move(settled);
    // Ends both watches, then empties `settled` before calling it, so a second call, even from
    // within the callback, does nothing.
    const auto settle = [opening] {
        QObject::disconnect(opening->away);
        Runtime::scheduler().cancel(opening->limit);
        if (auto done = std::exchange(opening->settled, nullptr))
            done();
    };
    opening->away = connect(qApp, &QGuiApplication::applicationStateChanged, this,
                            [settle](Qt::ApplicationState state) {
                                // Leaving the active state is taken as another application having
                                // come to the front.
                                if (state != Qt::ApplicationActive)
                                    settle();
                            });
    QPointer<LinkProblemLine> self(this);
    // Not bound to the label's life: `settled` still runs at the limit when the label is gone.
    // Both watches are set before the link is opened, so even an immediate answer finds them to
    // end.
    opening->limit = Runtime::scheduler().after(openingLimit, [self, url, opening, settle] {
        if (!opening->settled)
            return;
        settle();
        if (self)
            self->report(url,
                         "no browser showed it within " + QString::number(openingLimit) + " s");
    });
    // An answer after the limit still says why nothing opened the page.
    openThen(url, settle);
}

void LinkProblemLine::report(const QUrl& url, const QString& reason) {
    setText(text(url, reason));
    show();
}

QString LinkProblemLine::text(const QUrl& url, const QString& reason) {
    return "Couldn't open " + shownAddress(url) + ": " + reason + ".";
}
