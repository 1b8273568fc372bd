#pragma once
// The deck being edited: the rows of the deck grid (zone code, quantity, card
// name, set code), never fewer than one row, and the deck's name. Every
// operation that changes them lives here, so it runs without a window.
#include "decks/DeckRows.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <functional>

namespace quillmarch {

struct TDeckTotals {
    qint64 Deck = 0;      // "MD" quantities
    qint64 Sideboard = 0; // "SB" quantities
    bool operator==(const TDeckTotals &) const = default;
};

// The row-append rule over plain rows (never empty): with more than two rows,
// or a last row whose quantity is filled, the row is appended; otherwise it
// overwrites the last row. Returns the row filled.
int PlaceDeckRow(QList<TDeckRow> &rows, const TDeckRow &row);
inline bool PlacingAppends(const QList<TDeckRow> &rows) {
    return rows.size() > 2 || !rows.last().Quantity.isEmpty();
}

// What Add, Add Four and Sideboard raise or create.
enum class TAddKind { Add, AddFour, Sideboard };

class TDeckModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDeckModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QList<TDeckRow> &Rows() const { return rows_; }
    const TDeckRow &Row(int row) const { return rows_.at(row); }
    // Replaces every row; an empty list leaves one empty row.
    void SetRows(const QList<TDeckRow> &rows);
    // One row of empty cells.
    void Clear();
    // The deck counts as empty while its first row has no zone code.
    bool IsEmptyDeck() const { return rows_.first().Code.isEmpty(); }

    // The name the deck name box shows; saved with the deck.
    const QString &DeckName() const { return deckName_; }
    void SetDeckName(const QString &name);

    // The rows and the name as they now stand are in a file (loaded or
    // saved), or are the empty deck of New Deck.
    void MarkSaved();
    // The rows or the name differ from those last marked saved (an edit
    // undone by hand counts as no change).
    bool HasUnsavedChanges() const { return rows_ != saved_ || deckName_ != savedName_; }

    // PlaceDeckRow on the grid's rows.
    int PlaceRow(const TDeckRow &row);

    // Adds amount copies of a card in one pass: every matching row is raised
    // by amount, or one new row gets it. zoneOfNewRow gives the zone code of
    // a new Add row. Returns the row the highlight moves to, -1 when nothing
    // was added. A matching quantity that is no whole number throws
    // EConvertError after the rows above it got their first copy.
    int AddCards(TAddKind kind, const QString &card, const QString &cardSet, qint64 amount,
                 const std::function<QString()> &zoneOfNewRow);
    // One copy off the row: lowered while above 1, else the row goes (an only
    // row is emptied). False when the deck is empty or the row does not exist.
    bool RemoveCard(int row);
    // Removes the row whatever its quantity.
    bool RemoveRowAt(int row);
    // Exchanges a row with its neighbour; false when either does not exist.
    bool MoveRow(int row, int step);
    // "CM", "//", text, "//" in a row appended after the others, or in the
    // last row of an empty deck when that row is blank.
    void AddComment(const QString &text);

    TDeckTotals Totals() const;
    static QString TotalsCaption(const TDeckTotals &totals);

signals:
    // The user finished editing a cell in place.
    void CellEdited(int row, int column);
    // The rows, the name or what counts as saved changed: the window's title
    // follows.
    void DeckChanged();

private:
    void changedRow(int row);

    QList<TDeckRow> rows_;
    QList<TDeckRow> saved_{TDeckRow()};
    QString deckName_;
    QString savedName_;
};

} // namespace quillmarch
