#include "DeckRowsModel.h"

TDeckRowsModel::TDeckRowsModel(QObject *parent) : QAbstractTableModel(parent), rows_{TDeckRow()} {}

int TDeckRowsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TDeckRowsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant TDeckRowsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return rows_.at(index.row()).Cell(index.column());
}

void TDeckRowsModel::SetRows(const QList<TDeckRow> &rows) {
    beginResetModel();
    rows_ = rows.isEmpty() ? QList<TDeckRow>{TDeckRow()} : rows;
    endResetModel();
}

void TDeckRowsModel::SetRow(int row, const TDeckRow &value) {
    if (row < 0 || row >= rows_.size())
        return;
    rows_[row] = value;
    emit dataChanged(index(row, 0), index(row, 3));
}

void TDeckRowsModel::AppendRow(const TDeckRow &value) {
    const int row = int(rows_.size());
    beginInsertRows(QModelIndex(), row, row);
    rows_.append(value);
    endInsertRows();
}

void TDeckRowsModel::RemoveRowAt(int row) {
    if (row < 0 || row >= rows_.size())
        return;
    if (rows_.size() == 1) {
        SetRow(0, TDeckRow());
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

TLoadedDeck::TLoadedDeck(QObject *parent) : QObject(parent) {}

void TLoadedDeck::SetDeckName(const QString &name) {
    if (name == deckName_)
        return;
    deckName_ = name;
    emit DeckNameChanged(name);
}

void TLoadedDeck::Assign(const TDeckContents &contents) {
    main_.SetRows(contents.MainRows);
    side_.SetRows(contents.SideRows);
    if (contents.HasDeckName)
        SetDeckName(contents.DeckName);
    securityCode_ = contents.SecurityCode;
}

bool TLoadedDeck::GetSecurityCodeFromLoadedDeck(qint32 &code, QString *error) const {
    return GetSecurityCodeFromRows(main_.Rows(), side_.Rows(), code, error);
}
