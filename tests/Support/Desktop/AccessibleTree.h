#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <vector>

// Another application's objects as its accessibility bus shows them, read afresh each time as a
// screen reader would.
namespace AccessibleTree {

struct Shown {
    QString name;
    QString description;
    QString role;
    QRect frame; // in screen pixels
    QString text;
    bool checked = false;
    bool focused = false; // it has the keys
    bool focusable = false;
    bool enabled = false; // it answers a click (a leaving page's controls do not)
    bool selected = false;
    bool onScreen = false; // it says it is showing
    QString window;        // the name of the application's window it is in
};

// Everything the application `pid` is showing on screen now, parents before children.
std::vector<Shown> showing(pid_t pid);

// Every item the application `pid` lists, hidden ones and those under them too, parents before
// children: what a screen reader may come across on its own.
std::vector<Shown> everything(pid_t pid);

// Whether any item the application `pid` shows holds `words` in its text, in any case.
bool showsText(pid_t pid, const QString& words);

// The first item on screen called `name` (of `role`, when one is given).
std::optional<Shown> named(const std::vector<Shown>& shown, const QString& name,
                           const QString& role = {});

// Does the action called `action` (as "Toggle", "Press") of the first item on screen that the
// application `pid` calls `name` and gives `role`, as a screen reader or voice control does:
// whether the item was there and offered that action.
bool act(pid_t pid, const QString& name, const QString& role, const QString& action);

// The first item on screen called `name` that answers a click: a page sliding away stays on
// screen a moment with its controls disabled, named as the new page's.
std::optional<Shown> usable(const std::vector<Shown>& shown, const QString& name);

// The events of kinds such as "object:announcement" or "object:property-change:accessible-name"
// that the application `pid` sends a screen reader, from the moment this listens until it goes.
class Heard {
public:
    struct Event {
        QString kind;
        QString role; // of the item that sent it
        QString name;
        QString words; // what it carries as text, as the words of an announcement
    };

    Heard(pid_t pid, const QStringList& kinds);
    ~Heard();
    Heard(const Heard&) = delete;
    Heard& operator=(const Heard&) = delete;

    // What came so far, the events waiting on the bus taken in first.
    std::vector<Event> events();
    void clear();

private:
    struct Shared {
        pid_t pid = 0;
        std::mutex lock;
        std::vector<Event> events;
    };
    static void received(void* event, void* shared);

    std::shared_ptr<Shared> shared;
    QStringList kinds;
    void* listener = nullptr;
};

} // namespace AccessibleTree
