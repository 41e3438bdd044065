// A window for the desktop tests whose field holds what a long document does: twenty million
// characters, made as they are asked for on the accessibility bus, so that each answer costs time
// in proportion to the text it gives. After them stands what was typed or pasted, the caret at
// its end. The window's title is "Long text;" then the most characters one answer gave, ";" and
// what was typed or pasted, so a test sees what a reader asked of it. Run as
// `tavrin_long_text_window [TEXT]`, TEXT standing typed at the start; it joins the accessibility
// bus by itself.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace {

constexpr int madeCharacters = 20'000'000;

class LongText : public QWidget {
public:
    explicit LongText(const QString& typed) : typed(typed) {
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName("Document");
        setMinimumSize(600, 300);
    }

    int characterCount() const { return madeCharacters + int(typed.size()); }
    // The characters from `start` to `end`, made one by one; the longest answer is noted.
    QString text(int start, int end) {
        start = std::clamp(start, 0, characterCount());
        end = std::clamp(end, start, characterCount());
        longestAnswer = std::max(longestAnswer, end - start);
        showState();
        static const QString line = QStringLiteral("the quick brown fox jumps over the lazy dog\n");
        QString made;
        made.reserve(end - start);
        for (int offset = start; offset < end; ++offset)
            made += offset < madeCharacters ? line[offset % line.size()]
                                            : typed[offset - madeCharacters];
        return made;
    }
    void showState() {
        window()->setWindowTitle(QStringLiteral("Long text;%1;%2").arg(longestAnswer).arg(typed));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Paste))
            insert(QApplication::clipboard()->text());
        else if (event->key() == Qt::Key_Backspace && !typed.isEmpty())
            erase();
        else if (!event->text().isEmpty() && event->text()[0].isPrint())
            insert(event->text());
        else
            QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, typed);
    }

private:
    void insert(const QString& text) {
        const int at = characterCount();
        typed += text;
        changed(QAccessibleTextInsertEvent(this, at, text));
    }
    void erase() {
        const QString gone = typed.right(1);
        typed.chop(1);
        changed(QAccessibleTextRemoveEvent(this, characterCount(), gone));
    }
    void changed(QAccessibleEvent&& event) {
        QAccessible::updateAccessibility(&event);
        QAccessibleTextCursorEvent moved(this, characterCount());
        QAccessible::updateAccessibility(&moved);
        showState();
        update();
    }

    QString typed;
    int longestAnswer = 0;
};

// The field as the accessibility bus shows it: an editable text whose caret stands at its end.
class LongTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LongTextAccessible(LongText* field)
        : QAccessibleWidget(field, QAccessible::EditableText), field(field) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.editable = true;
        shown.multiLine = true;
        return shown;
    }

    QString text(int start, int end) const override { return field->text(start, end); }
    int characterCount() const override { return field->characterCount(); }
    int cursorPosition() const override { return field->characterCount(); }
    void setCursorPosition(int) override {}
    int selectionCount() const override { return 0; }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType, int* start,
                             int* end) const override {
        return character(offset - 1, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType, int* start,
                            int* end) const override {
        return character(offset + 1, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType, int* start,
                         int* end) const override {
        return character(offset, start, end);
    }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return characterCount(); }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    // One character at a time: a reader that asks by boundaries gets no more for it.
    QString character(int offset, int* start, int* end) const {
        *start = std::clamp(offset, 0, characterCount());
        *end = std::min(*start + 1, characterCount());
        return field->text(*start, *end);
    }

    LongText* field;
};

QAccessibleInterface* longTextFactory(const QString&, QObject* object) {
    if (auto* field = dynamic_cast<LongText*>(object))
        return new LongTextAccessible(field);
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    QAccessible::installFactory(longTextFactory);
    LongText field(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    field.resize(640, 400);
    field.show();
    field.showState();
    field.setFocus();
    return app.exec();
}
