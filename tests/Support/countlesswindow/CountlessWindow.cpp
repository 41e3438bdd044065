// A window for the desktop tests whose accessible tree holds what a spreadsheet's does: above a
// one-line field that has the keyboard, a sheet that reports 2147483647 children and makes each
// as it is asked for. It says nothing of managing its descendants, so only a walk that counts
// and caps children gets past it. The window's title is "Countless;" and what the field holds.
// Run as `tavrin_countless_window`; it joins the accessibility bus by itself.
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <climits>
#include <vector>

namespace {

class Sheet : public QWidget {
public:
    Sheet() {
        setMinimumSize(560, 260);
        setAccessibleName("Sheet");
    }
};

// Every child of the sheet is one of a few cells, made once: what matters is how many the sheet
// reports and how many a reader asks for.
class CellAccessible : public QAccessibleObject {
public:
    CellAccessible(QObject* cell, QAccessibleInterface* sheet)
        : QAccessibleObject(cell), sheet(sheet) {}

    QAccessibleInterface* parent() const override { return sheet; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? QStringLiteral("Cell") : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override { return {}; }

private:
    QAccessibleInterface* sheet;
};

class SheetAccessible : public QAccessibleWidget {
public:
    explicit SheetAccessible(QWidget* sheet) : QAccessibleWidget(sheet, QAccessible::Table) {
        for (int index = 0; index < 8; ++index) {
            auto* cell = new QObject(sheet);
            cells.push_back(new CellAccessible(cell, this));
            QAccessible::registerAccessibleInterface(cells.back());
        }
    }

    int childCount() const override { return INT_MAX; }
    QAccessibleInterface* child(int index) const override {
        return index < 0 ? nullptr : cells[std::size_t(index) % cells.size()];
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t index = 0; index < cells.size(); ++index)
            if (cells[index] == child)
                return int(index);
        return -1;
    }

private:
    std::vector<QAccessibleInterface*> cells;
};

QAccessibleInterface* sheetFactory(const QString&, QObject* object) {
    if (auto* sheet = dynamic_cast<Sheet*>(object))
        return new SheetAccessible(sheet);
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    QAccessible::installFactory(sheetFactory);
    QWidget window;
    window.setWindowTitle("Countless;");
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new Sheet);
    auto* field = new QLineEdit;
    field->setAccessibleName("Entry");
    layout->addWidget(field);
    QObject::connect(field, &QLineEdit::textChanged, &window, [&window](const QString& text) {
        window.setWindowTitle("Countless;" + text);
    });
    window.resize(640, 400);
    window.show();
    field->setFocus();
    return app.exec();
}
