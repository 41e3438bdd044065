/*
 * Keeps a column of widgets in step with a list of keys: rows whose key has gone are taken out
 * first, then the new list is walked, making missing rows and moving misplaced ones.
 */
#include "Settings/KeyedRows.h"

#include <QSet>
#include <QVBoxLayout>

KeyedRows::KeyedRows(Make make, int spacing, QWidget* parent)
    : QWidget(parent), make(std::move(make)) {
    column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    hide();
}

void KeyedRows::showKeys(const QStringList& listed) {
    // A key listed twice has one row, where it first stands.
    QStringList keys = listed;
    keys.removeDuplicates();
    const QSet<QString> wanted(keys.begin(), keys.end());
    for (auto it = rows.begin(); it != rows.end();) {
        if (wanted.contains(it->first)) {
            ++it;
            continue;
        }
        QWidget* gone = it->second;
        // Hidden first, so that a focus inside it moves on to the next control.
        gone->hide();
        column->removeWidget(gone);
        // Leaves the widget tree at once, while deletion waits for the event loop, so code still
        // running inside the row can finish.
        gone->setParent(nullptr);
        gone->deleteLater();
        it = rows.erase(it);
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QWidget*& shown = rows[keys[i]];
        if (!shown)
            shown = make(keys[i]);
        // A new row has index -1 and is inserted. Going from a, b, c to c, a, b moves c alone.
        if (column->indexOf(shown) != i) {
            column->removeWidget(shown);
            column->insertWidget(int(i), shown);
        }
    }
    setVisible(!keys.isEmpty());
}

QWidget* KeyedRows::row(const QString& key) const {
    const auto found = rows.find(key);
    return found == rows.end() ? nullptr : found->second;
}
