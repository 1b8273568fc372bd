/*
 * Keeps a deck's rows as an editable Qt table of four columns, and adds, removes, moves and counts
 * cards in it. Each change to the rows is announced through the Qt model signals, which the
 * constructor chains to DeckChanged, so a listener needs only that one signal to notice an edit.
 * Adding cards raises the rows that match, and falls back on placing a new row when none does. The
 * methods rely on the list holding at least one row, so a deck is emptied by blanking its last
 * remaining row.
 */
#include "DeckModel.h"

#include "platform/Compat.h"

#include <limits>

namespace quillmarch {

namespace {

const QString kSideboard = QStringLiteral("SB");
const QString kMainDeck = QStringLiteral("MD");

// The three kinds differ in which zones count. Add takes a row of any zone but the sideboard, so a
// card under "MI" is raised there, while Add Four passes that row over and looks for one under
// "MD".
bool matches(TAddKind kind, const TDeckRow &row, const QString &card, const QString &cardSet) {
    if (row.Name != card)
        return false;
    switch (kind) {
    case TAddKind::Add:
        return row.Code != kSideboard && row.SetCode == cardSet;
    case TAddKind::AddFour:
        return row.Code == kMainDeck && row.SetCode == cardSet;
    case TAddKind::Sideboard:
        return row.Code == kSideboard; // any printing
    }
    return false;
}

// Quantities are 32-bit like every whole number the grid's cells are read as.
QString raised(const QString &quantity, qint64 amount) {
    // Summed in 64 bits so that the limit can be tested before anything wraps: 2147483647 plus 1
    // gives 2147483648 here and throws.
    const qint64 sum = qint64(StrToInt(quantity)) + amount;
    if (sum > std::numeric_limits<qint32>::max())
        throw EConvertError(
            QStringLiteral("%1 more copies of a row of %2 exceed the largest quantity.").arg(amount).arg(quantity));
    return QString::number(sum);
}

} // namespace

int PlaceDeckRow(QList<TDeckRow> &rows, const TDeckRow &row) {
    // A single blank row is overwritten, so the first card lands in row 0. With three rows the new
    // one is appended even if the last has no quantity.
    if (PlacingAppends(rows))
        rows.append(row);
    else
        rows.last() = row;
    return int(rows.size()) - 1;
}

// One blank row equals the initial saved_ list, so a new model reports no unsaved changes.
TDeckModel::TDeckModel(QObject *parent) : QAbstractTableModel(parent), rows_(1) {
    for (auto rowsSignal : {&TDeckModel::rowsInserted, &TDeckModel::rowsRemoved})
        connect(this, rowsSignal, this, &TDeckModel::DeckChanged);
    connect(this, &TDeckModel::dataChanged, this, &TDeckModel::DeckChanged);
    connect(this, &TDeckModel::modelReset, this, &TDeckModel::DeckChanged);
}

void TDeckModel::SetDeckName(const QString &name) {
    if (name == deckName_)
        return;
    deckName_ = name;
    // The name is no cell of the table, so no model signal would carry this change.
    emit DeckChanged();
}

void TDeckModel::MarkSaved() {
    saved_ = rows_;
    savedName_ = deckName_;
    emit DeckChanged();
}

int TDeckModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TDeckModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant TDeckModel::data(const QModelIndex &index, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid() || index.row() >= rows_.size())
        return {};
    return rows_[index.row()].Cell(index.column());
}

bool TDeckModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rows_.size())
        return false;
    rows_[index.row()].SetCell(index.column(), value.toString());
    emit dataChanged(index, index);
    // Sent only from here, so changes made by the model's own operations don't pass for the user's
    // typing.
    emit CellEdited(index.row(), index.column());
    return true;
}

Qt::ItemFlags TDeckModel::flags(const QModelIndex &index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

// Neither the deck's name nor the saved copy is touched. After a load, MarkSaved has to come last,
// or the new rows count as unsaved.
void TDeckModel::SetRows(const QList<TDeckRow> &rows) {
    beginResetModel();
    rows_ = rows.isEmpty() ? QList<TDeckRow>(1) : rows;
    endResetModel();
}

void TDeckModel::Clear() {
    SetRows({});
}

void TDeckModel::changedRow(int row) {
    emit dataChanged(index(row, 0), index(row, 3));
}

int TDeckModel::PlaceRow(const TDeckRow &row) {
    if (PlacingAppends(rows_)) {
        const int at = int(rows_.size());
        // Qt requires this call before the list grows, with the row numbers the new rows will
        // have.
        beginInsertRows({}, at, at);
        rows_.append(row);
        endInsertRows();
        return at;
    }
    const int at = int(rows_.size()) - 1;
    rows_[at] = row;
    changedRow(at);
    return at;
}

int TDeckModel::AddCards(TAddKind kind, const QString &card, const QString &cardSet, qint64 amount,
                         const std::function<QString()> &zoneOfNewRow) {
    if (card.isEmpty() || amount <= 0)
        return -1;
    // The sideboard takes one copy at a time, whatever amount was asked for.
    if (kind == TAddKind::Sideboard)
        amount = 1;
    QList<int> matched;
    for (int r = 0; r < rows_.size(); ++r)
        if (matches(kind, rows_[r], card, cardSet))
            matched.append(r);
    if (matched.isEmpty()) {
        // The first copy makes the row; every further copy would match it.
        const QString zone = kind == TAddKind::Add       ? zoneOfNewRow()
                             : kind == TAddKind::AddFour ? kMainDeck
                                                         : kSideboard;
        return PlaceRow({zone, QString::number(amount), card, cardSet});
    }
    // A bad quantity stops the first copy: the rows above it keep one copy.
    for (int i = 0; i < matched.size(); ++i) {
        qint32 q = 0;
        if (!TryStrToInt(rows_[matched[i]].Quantity, q)) {
            // With quantities "2" and "x" and an amount of 4, the first row becomes "3", not "6",
            // and then the exception leaves.
            for (int j = 0; j < i; ++j) {
                rows_[matched[j]].Quantity = raised(rows_[matched[j]].Quantity, 1);
                changedRow(matched[j]);
            }
            StrToInt(rows_[matched[i]].Quantity); // throws, naming the text
        }
    }
    // All sums are worked out before any row is written, so an overflow in a later row throws
    // while the earlier ones still have their old quantities.
    QStringList sums;
    for (int r : matched)
        sums.append(raised(rows_[r].Quantity, amount));
    for (int i = 0; i < matched.size(); ++i) {
        rows_[matched[i]].Quantity = sums[i];
        changedRow(matched[i]);
    }
    return matched.last();
}

bool TDeckModel::RemoveCard(int row) {
    if (IsEmptyDeck() || row < 0 || row >= rows_.size())
        return false;
    qint32 q = 0;
    // A quantity of 1, 0 or less, or one that is no number, can't be lowered, so the whole row
    // goes.
    if (TryStrToInt(rows_[row].Quantity, q) && q > 1) {
        rows_[row].Quantity = QString::number(q - 1);
        changedRow(row);
        return true;
    }
    return RemoveRowAt(row);
}

bool TDeckModel::RemoveRowAt(int row) {
    if (IsEmptyDeck() || row < 0 || row >= rows_.size())
        return false;
    // Removing the only row would break first() and last() elsewhere, so it is blanked in place.
    if (rows_.size() == 1) {
        rows_[0] = TDeckRow();
        changedRow(0);
        return true;
    }
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
    return true;
}

bool TDeckModel::MoveRow(int row, int step) {
    const int other = row + step;
    if (row < 0 || row >= rows_.size() || other < 0 || other >= rows_.size())
        return false;
    rows_.swapItemsAt(row, other);
    // Reported as two changed rows, not as a move, so a view's selection stays at its row number
    // and doesn't follow the card.
    changedRow(row);
    changedRow(other);
    return true;
}

void TDeckModel::AddComment(const QString &text) {
    // A deck whose first zone cell was blanked by an edit still counts as
    // empty; its last row is reused only when it holds nothing.
    if (!IsEmptyDeck() || rows_.last() != TDeckRow()) {
        const int at = int(rows_.size());
        beginInsertRows({}, at, at);
        rows_.append(TDeckRow());
        endInsertRows();
    }
    rows_.last() = TDeckRow::Comment(text);
    changedRow(int(rows_.size()) - 1);
}

TDeckTotals TDeckModel::Totals() const {
    TDeckTotals t;
    for (const TDeckRow &row : rows_) {
        qint32 q = 0;
        // Rows without a whole number are skipped, among them comment rows, whose quantity cell
        // holds "//". Numbers in other zones count nowhere: "MD" 4, "SB" 2 and "MI" 1 give 4 and
        // 2.
        if (!TryStrToInt(row.Quantity, q))
            continue;
        if (row.Code == kMainDeck)
            t.Deck += q;
        else if (row.Code == kSideboard)
            t.Sideboard += q;
    }
    return t;
}

QString TDeckModel::TotalsCaption(const TDeckTotals &totals) {
    return QStringLiteral("Deck: %1, Sideboard: %2").arg(totals.Deck).arg(totals.Sideboard);
}

} // namespace quillmarch
