#pragma once

// A single-selection list box as the platform's: once a line is selected, some line stays
// selected. Neither Ctrl with a click on the selected line nor a click below the last line
// clears it; only the program does.

#include <QListView>

namespace tunelet {

class SingleSelectionList : public QListView {
public:
    explicit SingleSelectionList(QWidget* parent);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
};

} // namespace tunelet
