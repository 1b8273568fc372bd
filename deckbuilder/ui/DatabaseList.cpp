/*
 * Serves card names to the table view from a list that names_ points to, either the caller's or
 * the model's own found_. Each switch of lists is wrapped in a model reset, so the view drops its
 * old rows.
 */
#include "DatabaseList.h"

namespace quillmarch {

void TDatabaseListModel::SetNames(const QList<QByteArray> *names) {
    beginResetModel();
    names_ = names;
    blankRows_ = 0;
    found_.clear();
    endResetModel();
}

void TDatabaseListModel::SetFound(QList<QByteArray> names) {
    // Counted before found_ is replaced, since names_ may point to it. After 300 rows an empty
    // result still reports 300, and Name gives "" for each.
    const int rows = rowCount();
    beginResetModel();
    found_ = std::move(names);
    names_ = &found_;
    blankRows_ = found_.isEmpty() ? rows : 0;
    endResetModel();
}

QString TDatabaseListModel::Name(int row) const {
    if (!names_ || row < 0 || row >= names_->size())
        return {};
    return QString::fromUtf8(names_->at(row));
}

int TDatabaseListModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    return qMax(blankRows_, names_ ? int(names_->size()) : 0);
}

int TDatabaseListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant TDatabaseListModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    return Name(index.row());
}

} // namespace quillmarch
