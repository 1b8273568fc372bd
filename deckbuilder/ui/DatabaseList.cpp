#include "DatabaseList.h"

namespace quillmarch {

void TDatabaseListModel::SetNames(const QList<QByteArray> *names) {
    beginResetModel();
    names_ = names;
    endResetModel();
}

int TDatabaseListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() || !names_ ? 0 : int(names_->size());
}

int TDatabaseListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant TDatabaseListModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !names_ || index.row() < 0 || index.row() >= names_->size())
        return {};
    return QString::fromUtf8(names_->at(index.row()));
}

} // namespace quillmarch
