#include "Speech/Linux/BoundedChild.h"
#include "Speech/Linux/ModelTrial.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

namespace Child = Speech::Linux::BoundedChild;
namespace Trial = Speech::Linux::ModelTrial;
using Kind = Speech::RefusalKind;
using namespace std::chrono_literals;

// How a child that ran the model ended, from what a real child wrote: its own refusal keeps its
// kind and reason, however long the line it wrote, and a child that says nothing readable is
// told by how it ended.
TEST(ModelTrial, AChildsEndIsReadAsARefusalOfItsKind) {
    QTemporaryDir dir;
    const QString megabyte(1 << 20, 'x');
    // What the child writes of a megabyte reason, and the same as a line of its own making.
    QFile line(dir.filePath("line"));
    ASSERT_TRUE(line.open(QIODevice::WriteOnly));
    line.write(Trial::refusalLine({Kind::memory, megabyte}));
    line.close();
    const QString cut = QString(Child::readableLength - 1, 'x') + QChar(0x2026);
    struct Case {
        const char* what;
        QString script;
        Speech::Refusal refusal;
    };
    const Case cases[]{
        {"its own refusal",
         "echo; echo 'refused: mismatched: tokens.txt has no blank'; exit 1",
         {Kind::mismatched, "tokens.txt has no blank"}},
        {"its refusal of a megabyte reason, as it writes it",
         "echo; cat " + line.fileName(),
         {Kind::memory, QString(Child::readableLength - 1 - 17, 'x') + QChar(0x2026)}},
        {"a megabyte line of its own making, coloured output on its errors",
         "printf '\\nrefused: engine: '; head -c 1048576 /dev/zero | tr '\\0' x; echo; "
         "printf '\\033[1;31merror\\033[0m: the runtime gave up\\n\\033[m\\n' >&2; exit 1",
         {Kind::engine, QString(Child::readableLength - 1 - 17, 'x') + QChar(0x2026)}},
        {"a kind this program does not name",
         "echo 'refused: sleepy: it dozed off'; exit 1",
         {Kind::engine, "sleepy: it dozed off"}},
        {"the library's own exit, its words coloured",
         "printf '\\033[0;31mvocab_size: 4 != 9\\033[0m\\n\\033[m\\n' >&2; exit 255",
         {Kind::crashed, "its trial load ended with status 255 (it said: vocab_size: 4 != 9)"}},
        {"a crash",
         "kill -SEGV $$",
         {Kind::crashed, "its trial load was ended by signal 11 (Segmentation fault)"}},
        {"an abort",
         "kill -ABRT $$",
         {Kind::crashed, "its trial load was ended by signal 6 (Aborted)"}},
        // Such a signal comes from another process: this program sends none.
        {"killed from outside",
         "kill -KILL $$",
         {Kind::endedFromOutside, "its trial load was ended from outside by signal 9 (Killed)"}},
        {"terminated from outside",
         "kill -TERM $$",
         {Kind::endedFromOutside,
          "its trial load was ended from outside by signal 15 (Terminated)"}},
        {"no end in time", "exec sleep 60", {Kind::slow, "its trial load took longer than 60 s"}},
    };
    for (const auto& c : cases) {
        Child::Child child("/bin/sh", {"-c", c.script}, qint64(1) << 30);
        const auto outcome = child.end(QDeadlineTimer(c.refusal.kind == Kind::slow ? 100ms : 20s));
        EXPECT_EQ(Trial::reasonFor(outcome, "its trial load", Trial::timeLimit), c.refusal)
            << c.what << ": "
            << Trial::reasonFor(outcome, "its trial load", Trial::timeLimit)
                   .reason.left(80)
                   .toStdString();
    }
}

// A process the system ends as the computer runs out of memory ends by SIGKILL: the system's
// count of such ends says whether that is what ended the child.
TEST(ModelTrial, AKillWhileTheComputerRanOutOfMemoryIsReadAsThat) {
    Child::Outcome outcome;
    outcome.ending = Child::Outcome::Ending::signalled;
    outcome.code = SIGKILL;
    outcome.memoryRanOut = true;
    EXPECT_EQ(Trial::reasonFor(outcome, "its pass over 3.0 s of speech", Trial::timeLimit),
              (Speech::Refusal{Kind::endedOutOfMemory,
                               "its pass over 3.0 s of speech was ended by signal 9 (Killed) as "
                               "this computer ran out of memory"}));
    // A fault of its own stays its own, whatever else the system ended meanwhile.
    outcome.code = SIGSEGV;
    EXPECT_EQ(Trial::reasonFor(outcome, "its pass over 3.0 s of speech", Trial::timeLimit).kind,
              Kind::crashed);
}

} // namespace
