// A stand-in chat application for the desktop tests: one window with a multi-line message box
// showing "Ask anything". Ctrl+N starts a new chat (a new box replaces the old one and takes the
// focus); Return sends the message, which here means appending it to the log file the test
// reads. Run as `tavrin_chat_window --app-id ID [--log FILE]`: ID is both its desktop file name
// and its window class, so the desktop knows it by that identity.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

QString argAfter(const QStringList& arguments, const QString& flag) {
    const auto index = arguments.indexOf(flag);
    return index >= 0 && index + 1 < arguments.size() ? arguments[index + 1] : QString();
}

class MessageBox : public QPlainTextEdit {
public:
    explicit MessageBox(QString log) : log(std::move(log)) {
        setPlaceholderText("Ask anything");
        setAccessibleName("Message");
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        QFile sent(log);
        if (sent.open(QIODevice::Append | QIODevice::Text))
            sent.write((toPlainText() + "\n").toUtf8());
        clear();
    }

private:
    QString log;
};

class ChatWindow : public QWidget {
public:
    explicit ChatWindow(QString log) : log(std::move(log)) {
        setWindowTitle("Chat");
        resize(640, 420);
        layout = new QVBoxLayout(this);
        layout->addStretch();
        newChat();
        auto* shortcut = new QShortcut(QKeySequence::New, this);
        connect(shortcut, &QShortcut::activated, this, [this] { newChat(); });
    }

private:
    void newChat() {
        if (box)
            box->deleteLater();
        box = new MessageBox(log);
        box->setFixedHeight(90);
        layout->addWidget(box);
        // A widget added to a shown window stays hidden until shown, and a hidden one cannot
        // take the focus.
        box->show();
        box->setFocus();
    }

    QString log;
    QVBoxLayout* layout = nullptr;
    MessageBox* box = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString id = argAfter(arguments, "--app-id");
    if (id.isEmpty()) {
        std::fputs("usage: tavrin_chat_window --app-id ID [--log FILE]\n", stderr);
        return 2;
    }
    qputenv("RESOURCE_NAME", id.toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(id);
    QApplication::setDesktopFileName(id);
    QString log = argAfter(arguments, "--log");
    if (log.isEmpty())
        log = QDir::tempPath() + "/" + id + "-sent.txt";
    ChatWindow window(log);
    window.show();
    return app.exec();
}
