#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>

class QVBoxLayout;

// The rows of a list, one per key, kept from one update to the next: a row whose key stays keeps
// its widget, and with it the keyboard focus; a new key gets a new row and a key that goes takes
// its row away, the focus moving on to the next control. Hidden while the list is empty.
class KeyedRows : public QWidget {
public:
    using Make = std::function<QWidget*(const QString& key)>;

    KeyedRows(Make make, int spacing, QWidget* parent = nullptr);

    // Shows a row for each key, in this order; a key listed twice shows once.
    void showKeys(const QStringList& keys);
    QWidget* row(const QString& key) const;

private:
    Make make;
    QVBoxLayout* column;
    std::map<QString, QWidget*> rows;
};
