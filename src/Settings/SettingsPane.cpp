#include "Settings/SettingsPane.h"

#include <QScrollBar>
#include <QVBoxLayout>

SettingsPane::SettingsPane(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SettingsPane::scheduleRebuild() {
    if (std::exchange(queued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (queued)
                rebuild();
        },
        Qt::QueuedConnection);
}

void SettingsPane::rebuild() {
    queued = false;
    const int scrolled = verticalScrollBar()->value();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(18);
    build(column);
    column->addStretch(1);
    if (auto* old = takeWidget())
        old->deleteLater();
    setWidget(content);
    verticalScrollBar()->setValue(scrolled);
}
