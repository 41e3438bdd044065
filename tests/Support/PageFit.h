#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// The widgets of a scrolling page that reach past the left or right edge of what the page
// shows, each named with its class, its text and its rectangle. A page whose content is wider
// than its window cuts these off, since the pages never scroll sideways.
inline QStringList cutOffWidgets(const QAbstractScrollArea& page) {
    const QWidget* viewport = page.viewport();
    const auto insideAnotherScroller = [&](const QWidget* widget) {
        for (const QWidget* up = widget->parentWidget(); up && up != &page; up = up->parentWidget())
            if (qobject_cast<const QAbstractScrollArea*>(up))
                return true;
        return false;
    };
    const auto named = [](const QWidget* widget) {
        QString text = widget->accessibleName();
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text().isEmpty() ? text : button->text();
        return QString::fromUtf8(widget->metaObject()->className()) + " \"" + text.left(40) + "\"";
    };
    QStringList cut;
    for (const QWidget* widget : viewport->findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(viewport) || insideAnotherScroller(widget))
            continue;
        const QRect box(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        if (box.left() < 0 || box.right() >= viewport->width())
            cut << named(widget) + QString(" at %1..%2 of %3")
                                       .arg(box.left())
                                       .arg(box.right() + 1)
                                       .arg(viewport->width());
    }
    return cut;
}

// The texts of a scrolling page that their widgets show only in part: a label, a check box or a
// button given less room than its words take, wrapped where they wrap.
inline QStringList cutTexts(const QAbstractScrollArea& page) {
    const QWidget* viewport = page.viewport();
    QStringList cut;
    for (QWidget* widget : viewport->findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(viewport))
            continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        if (text.isEmpty())
            continue;
        const QSize needed = widget->minimumSizeHint();
        const bool tooSmall =
            widget->hasHeightForWidth()
                ? widget->heightForWidth(widget->width()) > widget->height()
                : needed.width() > widget->width() || needed.height() > widget->height();
        if (tooSmall)
            cut << QString::fromUtf8(widget->metaObject()->className()) + " \"" + text.left(40) +
                       QString("\" at %1x%2").arg(widget->width()).arg(widget->height());
    }
    return cut;
}
