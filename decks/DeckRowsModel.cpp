/*
 * Holds the main and sideboard rows behind two table models and tells attached views of changes
 * through the model signals. A loaded deck arrives through Assign, which replaces both grids;
 * afterwards StringGridSideboard edits them by taking a copy off one grid and adding it to the
 * other. The code stored by Assign stays as loaded, while GetSecurityCodeFromLoadedDeck computes
 * one from the current rows.
 */
#include "DeckRowsModel.h"

#include "platform/Compat.h"

namespace {

// A row that counts copies of a card: no comment, a whole quantity.
bool countedQuantity(const TDeckRow &row, qint32 &quantity) {
    return row.Code != QLatin1String("CM") && !row.Name.isEmpty() && TryStrToInt(row.Quantity, quantity);
}

void takeOne(TDeckRowsModel &grid, int row, qint32 quantity) {
    // The caller has checked that quantity is above 0, so the row either goes with its last copy
    // or keeps at least one.
    if (quantity == 1) {
        grid.RemoveRowAt(row);
        return;
    }
    TDeckRow changed = grid.Row(row);
    changed.Quantity = QString::number(quantity - 1);
    grid.SetRow(row, changed);
}

// The first counted row of the name gains a copy; comment rows that happen to
// carry the name are passed over.
void addOne(TDeckRowsModel &grid, const QString &code, const QString &name, const QString &set) {
    for (int i = 0; i < grid.rowCount(); ++i) {
        TDeckRow row = grid.Row(i);
        qint32 quantity = 0;
        if (row.Name == name && countedQuantity(row, quantity)) {
            // The matching row keeps its own zone and set code; the ones passed in serve only for
            // a new row.
            row.Quantity = QString::number(quantity + 1);
            grid.SetRow(i, row);
            return;
        }
    }
    const TDeckRow added{code, QStringLiteral("1"), name, set};
    // A grid emptied by the swap holds one blank row: the card takes its place.
    if (grid.rowCount() == 1 && grid.Row(0) == TDeckRow())
        grid.SetRow(0, added);
    else
        grid.AppendRow(added);
}

} // namespace

TDeckRowsModel::TDeckRowsModel(QObject *parent) : QAbstractTableModel(parent), rows_{TDeckRow()} {}

int TDeckRowsModel::rowCount(const QModelIndex &parent) const {
    // A flat table has no children, so a valid parent must be answered with 0.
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
    // An unchanged name sends no signal, so a listener that writes the same name back does not
    // start a loop.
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

bool StringGridSideboard(TDeckRowsModel &deckGrid, int deckRow, TDeckRowsModel &sbGrid, int sbRow) {
    if (deckRow < 0 || deckRow >= deckGrid.rowCount() || sbRow < 0 || sbRow >= sbGrid.rowCount())
        return false;
    // Copies, not references: takeOne may change or remove these rows, yet both names and set
    // codes are needed afterwards.
    const TDeckRow d = deckGrid.Row(deckRow);
    const TDeckRow s = sbGrid.Row(sbRow);
    qint32 dQuantity = 0, sQuantity = 0;
    if (!countedQuantity(d, dQuantity) || !countedQuantity(s, sQuantity) || dQuantity <= 0 || sQuantity <= 0)
        return false;
    // Both rows are checked before the first edit, so a refusal leaves both grids as they were.
    // With 3 of A as the main grid's only row and 1 of B as the sideboard's, the main grid ends
    // with 2 A and 1 B; the sideboard's row is blanked and then filled with 1 A.
    takeOne(deckGrid, deckRow, dQuantity);
    addOne(deckGrid, QStringLiteral("MD"), s.Name, s.SetCode);
    takeOne(sbGrid, sbRow, sQuantity);
    addOne(sbGrid, QStringLiteral("SB"), d.Name, d.SetCode);
    return true;
}
