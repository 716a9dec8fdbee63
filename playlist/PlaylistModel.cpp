/*
 * Holds the track paths as a Qt list model and announces each change to the attached views. Every
 * edit of paths_ goes through a method here that emits the matching model signals, without which
 * views would keep stale rows.
 */
#include "playlist/PlaylistModel.h"

#include "playlist/PlaylistSort.h"
#include "texts/ShortName.h"
#include "texts/ShownName.h"

namespace tunelet {

int PlaylistModel::rowCount(const QModelIndex& parent) const {
    // The rows of a flat list have no children, so only the invalid root parent has a count.
    return parent.isValid() ? 0 : static_cast<int>(paths_.size());
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= paths_.size()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return BoundedName(ShortName(paths_[index.row()]), lengthMark_);
    case Qt::UserRole:
        return paths_[index.row()];
    default:
        return {};
    }
}

QStringList PlaylistModel::shortNames() const {
    QStringList names;
    names.reserve(paths_.size());
    for (const QString& path : paths_) {
        names.append(ShortName(path));
    }
    return names;
}

void PlaylistModel::setPaths(const QStringList& paths) {
    beginResetModel();
    paths_ = paths;
    endResetModel();
}

void PlaylistModel::insert(qsizetype row, const QString& path) {
    // The range is inclusive, so the same row twice means one row.
    beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
    paths_.insert(row, path);
    endInsertRows();
}

void PlaylistModel::remove(qsizetype row) {
    beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
    paths_.removeAt(row);
    endRemoveRows();
}

void PlaylistModel::swap(qsizetype a, qsizetype b) {
    paths_.swapItemsAt(a, b);
    // dataChanged wants the upper row first: swap(5, 2) reports rows 2 to 5, the untouched ones
    // between included.
    Q_EMIT dataChanged(index(static_cast<int>(std::min(a, b))),
                       index(static_cast<int>(std::max(a, b))));
}

void PlaylistModel::sortByShortName() {
    beginResetModel();
    // The names are taken before paths_ is rewritten, and sorting only reorders them, as
    // RealignFullNames requires.
    RealignFullNames(SortShortNames(shortNames()), paths_);
    endResetModel();
}

} // namespace tunelet
