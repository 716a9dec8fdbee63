#pragma once

// Drops a text/uri-list on a widget as a file manager's drag does: the enter, then the drop.

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace tunelet::testing {

// The list's bytes as a file manager writes them: one URL a line, CR LF after each.
inline QByteArray UriList(std::initializer_list<QByteArray> urls) {
    QByteArray list;
    for (const QByteArray& url : urls) {
        list += url + "\r\n";
    }
    return list;
}

// True when the widget accepted both the enter and the drop.
inline bool DropUriList(QWidget& target, const QByteArray& uriList) {
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    const QPoint point = target.rect().center();
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

} // namespace tunelet::testing
