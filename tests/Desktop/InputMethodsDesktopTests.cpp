#include "DesktopSupport.h"
#include "RunningApp.h"
#include "SpokenSentenceOnDesktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace DesktopSupport;

// What pocketsphinx hears of the sentence flite speaks.
const QString heard = "call me when you get";
constexpr unsigned spaceKeycode = 65;

// Dictations into Mousepad with an input method of the user's between the keys and the editor:
// the daemon started for the test with its own settings in the test's home, and the variables a
// session gives every application, Tavrin's too, to find it by.
class InputMethodsOnDesktop : public SpokenSentenceOnDesktop {
protected:
    void TearDown() override {
        for (const QByteArray& name : session)
            qunsetenv(name.constData());
        endInputMethod();
        SpokenSentenceOnDesktop::TearDown();
    }

    QString imHome() const { return work.filePath("im-home"); }

    // Ends the input method and the engines it started, as the end of a session does, before
    // the home they write to goes.
    void endInputMethod() {
        const pid_t group = pid_t(inputMethod.processId());
        if (group <= 0)
            return;
        ::kill(-group, SIGTERM);
        if (!inputMethod.waitForFinished(3000)) {
            ::kill(-group, SIGKILL);
            inputMethod.waitForFinished(3000);
        }
        if (!waitUntil([group] { return ::kill(-group, 0) != 0; }, 5000))
            ::kill(-group, SIGKILL);
    }

    void startInputMethod(const QString& program, const QStringList& arguments) {
        auto environment = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.remove(folder);
        environment.insert("HOME", imHome());
        inputMethod.setProcessEnvironment(environment);
        inputMethod.setProcessChannelMode(QProcess::MergedChannels);
        inputMethod.setStandardOutputFile(work.filePath("input-method.log"));
        // A group of its own, which the engines it starts join.
        inputMethod.setChildProcessModifier([] { ::setpgid(0, 0); });
        inputMethod.start(program, arguments);
    }
    void setSession(const QByteArray& name, const QByteArray& value) {
        qputenv(name.constData(), value);
        session.append(name);
    }
    // A command of the input method's, as the session runs it: whether it ended well.
    static bool run(const QString& program, const QStringList& arguments) {
        QProcess command;
        command.start(program, arguments);
        return command.waitForFinished(5000) && command.exitStatus() == QProcess::NormalExit &&
               command.exitCode() == 0;
    }
    static QString output(const QString& program, const QStringList& arguments) {
        QProcess command;
        command.start(program, arguments);
        command.waitForFinished(5000);
        return QString::fromUtf8(command.readAllStandardOutput()).trimmed();
    }

    // Tavrin, ready to dictate, and Mousepad in front: its process, 0 when either never got
    // there.
    pid_t startEditorAndTavrin() {
        if (!tavrin.start())
            return 0;
        const pid_t pid = launchInFront(editor, "mousepad", {}, work.filePath("mousepad-home"));
        const bool ready =
            waitUntil([&] { return tavrin.hasModel() && tavrin.logHas("launch v"); }, 60000);
        return ready ? pid : 0;
    }

    RunningApp tavrin;
    QProcess inputMethod;
    QList<QByteArray> session;
};

// fcitx5 closed, as people who write Chinese type English and code: it hands each key it does not
// take back to the application as a copy of an earlier press of the same keys, whose time the
// application's paste then gives. Every dictation lands, the first and those after it, in an
// editor and in a terminal.
TEST_F(InputMethodsOnDesktop, EveryDictationLandsWithFcitxClosed) {
    const QString profile = imHome() + "/.config/fcitx5/profile";
    QDir().mkpath(QFileInfo(profile).absolutePath());
    QFile file(profile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
               "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
               "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n[GroupOrder]\n0=Default\n");
    file.close();
    startInputMethod("fcitx5", {});
    // Asked by name before it has taken it, the bus would start another fcitx5 of its own.
    ASSERT_TRUE(waitUntil(
        [] {
            return output("dbus-send",
                          {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                           "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                           "string:org.fcitx.Fcitx5"})
                .contains("boolean true");
        },
        15000))
        << "fcitx5 never came on the bus";
    setSession("GTK_IM_MODULE", "fcitx");
    setSession("QT_IM_MODULE", "fcitx");
    setSession("XMODIFIERS", "@im=fcitx");
    const auto closeFcitx = [] {
        return run("fcitx5-remote", {"-c"}) &&
               waitUntil([] { return output("fcitx5-remote", {}) == "1"; }, 5000);
    };
    const pid_t pid = startEditorAndTavrin();
    ASSERT_NE(pid, 0) << tavrin.story();
    ASSERT_TRUE(closeFcitx()) << "fcitx5 never closed for the editor";
    for (int dictation = 1; dictation <= 5; ++dictation) {
        ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
        ASSERT_TRUE(waitUntil(
            [&] { return windowFieldText(pid).count(heard, Qt::CaseInsensitive) == dictation; },
            15000))
            << "dictation " << dictation << "; the editor holds "
            << windowFieldText(pid).toStdString() << tavrin.story();
    }

    // The terminal's program writes down every byte it is given as it comes.
    const QString typed = work.filePath("typed.txt");
    LaunchedApps terminal;
    ASSERT_NE(terminal.launch(
                  "xfce4-terminal",
                  {"--disable-server", "-x", "sh", "-c", "stty raw -echo; cat > '" + typed + "'"},
                  work.filePath("terminal-home")),
              0);
    ASSERT_TRUE(closeFcitx()) << "fcitx5 never closed for the terminal";
    const auto written = [&] {
        QFile file(typed);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    for (int dictation = 1; dictation <= 3; ++dictation) {
        ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
        ASSERT_TRUE(waitUntil(
            [&] { return written().count(heard, Qt::CaseInsensitive) == dictation; }, 15000))
            << "dictation " << dictation << "; the terminal's program got "
            << written().toStdString() << tavrin.story();
    }
}

// ibus with libpinyin, "ni" typed and still composing when the talk key is let go: the engine
// takes every key while it composes, the paste keys too. The words land all the same, and the
// word the user was composing is still theirs to finish after them.
TEST_F(InputMethodsOnDesktop, TheWordsLandBesideAWordIbusIsComposing) {
    startInputMethod("ibus-daemon", {"--panel=disable", "--emoji-extension=disable"});
    const QString buses = imHome() + "/.config/ibus/bus";
    ASSERT_TRUE(waitUntil([&] { return !QDir(buses).isEmpty(QDir::Files); }, 15000))
        << "ibus never said where it listens";
    setSession("IBUS_ADDRESS_FILE",
               QDir(buses).entryInfoList(QDir::Files).first().filePath().toLocal8Bit());
    ASSERT_TRUE(waitUntil([] { return output("ibus", {"address"}).startsWith("unix:"); }, 15000))
        << "ibus never came on its bus";
    setSession("GTK_IM_MODULE", "ibus");
    setSession("QT_IM_MODULE", "ibus");
    setSession("XMODIFIERS", "@im=ibus");
    const pid_t pid = startEditorAndTavrin();
    ASSERT_NE(pid, 0) << tavrin.story();
    // The command answers before the engine has started, which it tells as a failure.
    static_cast<void>(run("ibus", {"engine", "libpinyin"}));
    ASSERT_TRUE(waitUntil([] { return output("ibus", {"engine"}) == "libpinyin"; }, 15000))
        << "ibus never took libpinyin";
    keyboard.type("ni");
    ASSERT_TRUE(staysFalseFor([&] { return !windowFieldText(pid).isEmpty(); }, 1000))
        << "the letters were typed, not composed: " << windowFieldText(pid).toStdString();

    ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
    EXPECT_TRUE(
        waitUntil([&] { return windowFieldText(pid).contains(heard, Qt::CaseInsensitive); }, 15000))
        << "the editor holds " << windowFieldText(pid).toStdString() << tavrin.story();
    // A blank chooses the engine's first word for what was composed.
    keyboard.tap(spaceKeycode);
    static const QRegularExpression composed(heard + ".*(\\p{Han}|ni)",
                                             QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(waitUntil([&] { return composed.match(windowFieldText(pid)).hasMatch(); }, 5000))
        << "the editor holds " << windowFieldText(pid).toStdString();
}

} // namespace
