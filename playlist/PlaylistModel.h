#pragma once

// The track list: full paths in playing order, unsorted, duplicates allowed. Views show each
// entry by its short name (the display role); the full path is the user role.

#include <QAbstractListModel>
#include <QStringList>

namespace tunelet {

class PlaylistModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit PlaylistModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const QStringList& paths() const { return paths_; }
    qsizetype size() const { return paths_.size(); }
    bool isEmpty() const { return paths_.isEmpty(); }
    const QString& at(qsizetype row) const { return paths_[row]; }
    QStringList shortNames() const;
    // What stands for the part cut out of a short name too long to show (texts/ShownName).
    void setLengthMark(const QString& mark) { lengthMark_ = mark; }

    void setPaths(const QStringList& paths);
    void insert(qsizetype row, const QString& path);
    void append(const QString& path) { insert(paths_.size(), path); }
    void remove(qsizetype row);
    // Exchanges two entries.
    void swap(qsizetype a, qsizetype b);
    // Orders the entries by short name in the user's locale, letter case ignored (see
    // PlaylistSort.h for the order of entries that share a short name).
    void sortByShortName();

private:
    QStringList paths_;
    QString lengthMark_ = QStringLiteral("%1");
};

} // namespace tunelet
