#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <string>

// The menu-bar application as a user runs it on the test desktop: its own process and home,
// started by default with a settings file that holds a right-Control talk key and set-up done, as
// the settings window would have left them, and everything else at its default. Judged only by
// what it leaves in its log, its output and the desktop.
class RunningApp {
public:
    enum class Settings {
        talkKeyAndSetUpDone,
        rightShiftTalkKey, // set-up done with right Shift, a key no quick pick offers
        setUpDoneOnly,     // {"hasOnboarded":true} and nothing else
        none,              // a first start
    };

    static constexpr unsigned talkKeycode =
        105; // right Control, by keycode: a keysym would press Control_L too

    explicit RunningApp(Settings settings = Settings::talkKeyAndSetUpDone);
    ~RunningApp();

    // Set before start: a variable of the app's environment (a local model hub, say).
    void setEnvironment(const QString& name, const QString& value) { extra[name] = value; }
    // Before start: the look a Debian user gives Qt applications with qt6ct, Fusion with its
    // darker colour scheme and a desktop font of `points`; false where qt6ct is not installed.
    [[nodiscard]] bool useDarkLook(double points);
    [[nodiscard]] bool start();
    // Starts the application once more as the same user, with `arguments`, and waits for that
    // second process to end: its exit status (-1 if it did not end in time) and its output.
    struct Ended {
        int status = -1;
        QString output;
    };
    Ended runAgain(const QStringList& arguments = {}, int milliseconds = 20000) const;
    QProcess& process() { return app; }
    pid_t pid() const { return pid_t(app.processId()); }

    // The user's home the app runs in, where a test can put files before the start.
    QString home() const { return user.path(); }
    QString settingsPath() const;
    // The settings file as the app last wrote it (empty when unreadable), and the talk key in it
    // decoded from its data form.
    QJsonObject storedSettings() const;
    QJsonObject storedHotkey() const;
    QString logPath() const;
    QString log() const;
    bool logHas(const QString& text) const { return log().contains(text); }
    int logCount(const QString& text) const { return int(log().count(text)); }
    // A model to dictate with: the one fetched, or the offline one when there is no network.
    bool hasModel() const {
        return logHas("model: downloaded") || logHas("model: offline model installed");
    }
    // What the app printed on its standard output and error.
    QString output() const;
    // The log's and the output's last lines, for a failure's message.
    std::string story() const;

private:
    void writeSettings(Settings settings) const;
    QProcessEnvironment environment() const;

    QTemporaryDir work;
    QTemporaryDir user;
    QProcess app;
    std::map<QString, QString> extra;
};
