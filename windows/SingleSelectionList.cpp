/*
 * Filters the selection flags QListView works out, so user input can move the selection but not
 * clear it.
 */
#include "windows/SingleSelectionList.h"

namespace tunelet {

SingleSelectionList::SingleSelectionList(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QItemSelectionModel::SelectionFlags
SingleSelectionList::selectionCommand(const QModelIndex& index, const QEvent* event) const {
    const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
    // An invalid index means the click hit no line.
    if (!index.isValid() || command.testFlag(QItemSelectionModel::Deselect)) {
        return QItemSelectionModel::NoUpdate;
    }
    return command;
}

} // namespace tunelet
