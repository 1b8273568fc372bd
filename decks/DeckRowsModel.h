#pragma once
// The loaded deck that the New Game dialog's and the lobby's deck grids both
// show: one model per grid kind, shared by both windows' views.
#include "DeckRows.h"

#include <QAbstractTableModel>
#include <QObject>

// Rows of one grid: four columns, never fewer than one row (an empty grid
// shows a single row of empty cells).
class TDeckRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDeckRowsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The grid's rows, the single empty row of an empty grid included.
    const QList<TDeckRow> &Rows() const { return rows_; }
    const TDeckRow &Row(int row) const { return rows_.at(row); }
    // Replaces every row (an empty list leaves one empty row).
    void SetRows(const QList<TDeckRow> &rows);
    void SetRow(int row, const TDeckRow &value);
    void AppendRow(const TDeckRow &value);
    // Removes a row; the last row of a grid is emptied instead.
    void RemoveRowAt(int row);

private:
    QList<TDeckRow> rows_;
};

class TLoadedDeck : public QObject {
    Q_OBJECT
public:
    explicit TLoadedDeck(QObject *parent = nullptr);

    TDeckRowsModel *MainRows() { return &main_; } // DeckGrid
    TDeckRowsModel *SideRows() { return &side_; } // SBGrid
    const TDeckRowsModel *MainRows() const { return &main_; }
    const TDeckRowsModel *SideRows() const { return &side_; }

    QString DeckName() const { return deckName_; }
    void SetDeckName(const QString &name);
    // Code of the deck a reader loaded last; swaps do not change it.
    qint32 SecurityCode() const { return securityCode_; }

    // Shows a deck a reader produced: all rows replaced, its name taken when
    // the format has one, its code kept.
    void Assign(const TDeckContents &contents);

    // Code over the rows as the grids hold them now.
    bool GetSecurityCodeFromLoadedDeck(qint32 &code, QString *error = nullptr) const;

signals:
    void DeckNameChanged(const QString &name);

private:
    TDeckRowsModel main_;
    TDeckRowsModel side_;
    QString deckName_;
    qint32 securityCode_ = 0;
};

// Moves one copy of the card in row deckRow of the main-deck rows to the
// sideboard and one copy of the card in row sbRow of the sideboard rows to
// the main deck. Both rows must hold a card with a whole quantity above 0;
// otherwise nothing changes and the result is false.
bool StringGridSideboard(TDeckRowsModel &deckGrid, int deckRow, TDeckRowsModel &sbGrid, int sbRow);
