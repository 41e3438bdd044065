/*
 * Runs the application under test as a separate process in a throwaway home and reads back what it
 * leaves there. The constructor writes the settings file, the environment and the look can then be
 * adjusted, and start launches the program named by TAVRIN_EXE with all of that applied. Settings,
 * log and captured output are read from disk afresh at every call, so a test can poll them while
 * the process runs.
 */
#include "RunningApp.h"

#include "Platform/KeyCodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

const QString suiteFile = "settings.json";

// The XDG variables take precedence over HOME, so any inherited from the session would lead the
// app back to the real user's files. The settings and log paths below rely on the .config and
// .local/state folders named here.
QProcessEnvironment userEnvironment(const QString& home) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_STATE_HOME", home + "/.local/state");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    return environment;
}

} // namespace

RunningApp::RunningApp(Settings settings) {
    writeSettings(settings);
}

RunningApp::~RunningApp() {
    // This runs before the temporary folders are removed, so that the process is not still writing
    // into a home being deleted.
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished(3000);
    }
}

QProcessEnvironment RunningApp::environment() const {
    auto environment = userEnvironment(user.path());
    // Applied last, so a variable set by a test wins over the inherited ones and over the home's
    // own.
    for (const auto& [name, value] : extra)
        environment.insert(name, value);
    return environment;
}

bool RunningApp::useDarkLook(double points) {
    const QString scheme = "/usr/share/qt6ct/colors/darker.conf";
    if (QStandardPaths::findExecutable("qt6ct").isEmpty() || !QFile::exists(scheme))
        return false;
    const QString folder = user.path() + "/.config/qt6ct";
    QDir().mkpath(folder);
    QFile config(folder + "/qt6ct.conf");
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // The quotes keep the commas from splitting the value into a list when it is read as INI: 11
    // points gives one string starting Monospace,11,-1,5,400.
    const auto font = [points](const QString& family) {
        return QString("\"%1,%2,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"").arg(family).arg(points);
    };
    config.write(QString("[Appearance]\ncolor_scheme_path=%1\ncustom_palette=true\nstyle=Fusion\n"
                         "\n[Fonts]\nfixed=%2\ngeneral=%3\n")
                     .arg(scheme, font("Monospace"), font("Sans Serif"))
                     .toUtf8());
    setEnvironment("QT_QPA_PLATFORMTHEME", "qt6ct");
    return true;
}

bool RunningApp::start() {
    app.setProcessEnvironment(environment());
    app.setProcessChannelMode(QProcess::MergedChannels);
    // With the channels merged, the file takes standard error too; output() can read it during the
    // run, and no pipe has to be emptied.
    app.setStandardOutputFile(work.filePath("app-output.txt"));
    app.start(qEnvironmentVariable("TAVRIN_EXE"), {});
    return app.waitForStarted(5000);
}

RunningApp::Ended RunningApp::runAgain(const QStringList& arguments, int milliseconds) const {
    QProcess again;
    again.setProcessEnvironment(environment());
    again.setProcessChannelMode(QProcess::MergedChannels);
    again.start(qEnvironmentVariable("TAVRIN_EXE"), arguments);
    // A process that could not be started ends up here too. A crash also gives -1, further down,
    // as its exit code means nothing.
    if (!again.waitForFinished(milliseconds)) {
        again.kill();
        again.waitForFinished(3000);
        return {-1, QString::fromUtf8(again.readAll())};
    }
    return {again.exitStatus() == QProcess::NormalExit ? again.exitCode() : -1,
            QString::fromUtf8(again.readAll())};
}

QString RunningApp::settingsPath() const {
    return user.filePath(".config/tavrin/" + suiteFile);
}

QJsonObject RunningApp::storedSettings() const {
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

QJsonObject RunningApp::storedHotkey() const {
    return storedSettings()["hotkey"].toObject();
}

void RunningApp::writeSettings(Settings chosen) const {
    // Leaves before the folder is made, so a first start finds neither the file nor its folder.
    if (chosen == Settings::none)
        return;
    QJsonObject settings{{"hasOnboarded", true}};
    if (chosen == Settings::talkKeyAndSetUpDone || chosen == Settings::rightShiftTalkKey) {
        const int keyCode = chosen == Settings::talkKeyAndSetUpDone
                                ? Platform::KeyCode::rightControl
                                : Platform::KeyCode::rightShift;
        settings["hotkey"] =
            QJsonObject{{"kind", "modifier"}, {"keyCode", keyCode}, {"modifiers", 0}};
    }
    QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
    QFile file(settingsPath());
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(settings).toJson());
}

QString RunningApp::logPath() const {
    return user.filePath(".local/state/tavrin/Tavrin.log");
}

QString RunningApp::log() const {
    QFile file(logPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString RunningApp::output() const {
    QFile file(work.filePath("app-output.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

std::string RunningApp::story() const {
    return "\nlog:\n" + log().right(3000).toStdString() + "\napp output:\n" +
           output().right(2000).toStdString();
}
