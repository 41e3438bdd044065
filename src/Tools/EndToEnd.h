#pragma once

#include "Dictation/DictationPipeline.h"
#include "Runtime/Task.h"
#include "Text/AppCategory.h"
#include "Tools/QualityCorpus.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <sys/types.h>
#include <vector>

// The end-to-end test ("--e2e"): synthesised speech dictated into real applications through
// the whole dictation chain and the product's own paste, with what lands read back and judged.
// It types into the user's own desktop, so it stops the moment the user touches the keyboard or
// mouse or another application comes forward, and it puts back what it borrowed on every way
// out. This header holds what its steps share.
namespace EndToEnd {

// One test application.
struct App {
    QString key;      // what --apps names
    QString name;     // as the user sees it
    QString bundleID; // how the workspace knows it: its desktop file
    // How the workspace knows it when its window names no desktop file: its window class.
    QString windowClass;
    AppCategory expected = AppCategory::other;
    std::vector<AppCategory> cases; // the corpus cases it runs
};

// Whether the workspace's identity of a running application is this one, by either name.
bool knownAs(const App& app, const std::optional<QString>& identity);

// Ends work on one application, or with `all` the whole run.
struct Stop : std::exception {
    Stop(QString why, bool all) : why(std::move(why)), all(all), text(this->why.toUtf8()) {}
    const char* what() const noexcept override { return text.constData(); }

    QString why; // lower case, no full stop
    bool all = false;

private:
    QByteArray text;
};

// The application whose box holds a test document rather than a chat.
inline constexpr char documentKey[] = "textedit";

// The test applications, in the order they run.
const std::vector<App>& apps();

// When the run began and when the test last produced input itself, on the steady clock, so a
// wall-clock step neither trips the guard nor hides the user's input from it.
double& started();
double& lastOwnInput();

// The application that may still hold pasted test text, read by the stop handler too.
std::optional<QString> leftText();
void setLeftText(std::optional<QString> name);

// The whole-tree attributes found on each changed process before the test switched them on.
using PageValues = std::map<QString, bool>;
// Keeps the values of the first switch only; whether they were kept.
bool rememberPage(pid_t pid, PageValues values);
// The values of `pid`, forgotten as they are handed out.
std::optional<PageValues> takePage(pid_t pid);
std::vector<pid_t> changedPages();

// The corpus cases the application runs: its first `count` cases, and for a chat application
// a list case when none of those is one, then the spoken-Enter case.
std::vector<QualityCheck::Case> sentencesFor(const App& app, const QualityCheck::Corpus& corpus,
                                             int count);
// The note of a stop or of the end when test text may be left in a box (naming `name`, else
// the application recorded); empty when none may be.
QString leftTextNote(const std::optional<QString>& name = std::nullopt);

// Set once a signal has stopped the run: no step acts any more.
bool& stopping();

// How a run makes its test audio and dictates it.
struct Dictation {
    // The room recording of `say` spoken into `file`; nothing when it could not be made.
    std::function<Task<std::optional<std::vector<float>>>(QString say, QString file)> record;
    std::function<Task<DictationPipeline::Result>(std::vector<float>, AppCategory, InsertionContext,
                                                  const Preferences&)>
        dictate;
};
// The default voice into a file, the file loaded and laid into room noise; one speech engine
// for every sentence.
Dictation realDictation();

// The run: the corpus at `corpusPath`, the applications named in `only` (every one when
// absent), `count` sentences each. Whether at least one sentence passed and nothing failed.
Task<bool> run(QString corpusPath, std::optional<QStringList> only, int count, Dictation dictation);

// The mode's entry: its options read from `arguments`; the exit status.
Task<int> mode(QStringList arguments);

} // namespace EndToEnd
