#pragma once
// A loaded deck as rows of zone code, quantity, card name and set code, the
// way the deck grids of the New Game dialog and the lobby show it.
#include <QList>
#include <QString>
#include <QStringList>

struct TDeckRow {
    QString Code;     // "MD", "SB", "CM", "MI", "DI" (or whatever a .deck holds)
    QString Quantity; // as read; "//" on comment rows
    QString Name;     // card name, unescaped
    QString SetCode;  // may be empty

    static TDeckRow Comment(const QString &text) {
        return {QStringLiteral("CM"), QStringLiteral("//"), text, QStringLiteral("//")};
    }
    QString Cell(int column) const;
    void SetCell(int column, const QString &value);
    bool operator==(const TDeckRow &) const = default;
};

// A .deck file keeps its deck's name in a comment row "CM", "//",
// "NAME: <name>", "//", as the text form does in a "//NAME: " line; a copy
// that does not know it shows a comment.
TDeckRow DeckNameRow(const QString &deckName);
// True for such a row, with the name it holds.
bool IsDeckNameRow(const TDeckRow &row, QString *deckName = nullptr);

// The first row of the deck builder's .csv export names its columns.
TDeckRow ExportHeaderRow();

// What a deck reader produces; the caller commits it to the grids at once, so
// a failed read leaves the previous deck, its name and code in place.
struct TDeckContents {
    QList<TDeckRow> MainRows; // main deck, comments, missions, dilemmas
    QList<TDeckRow> SideRows; // sideboard
    bool HasDeckName = false; // only formats with a name set it
    QString DeckName;
    qint32 SecurityCode = 0;
    QStringList Messages; // for the user, though the deck loaded
};

// Weights of the deck security code. Every instance must use the same two,
// since peers and saved games compare codes.
constexpr quint32 MainDeckWeight = 5;
constexpr quint32 SideboardWeight = 2;

// Adds name bytes x quantity x weight, wrapping modulo 2^32.
quint32 SecurityCodeTerm(const QString &name, qint32 quantity, quint32 weight);

// Code over grid rows: every main row that is no comment counts with the
// main weight, every such side row with the sideboard weight; a row with an
// empty name adds nothing. False (and error) when a counted row's quantity
// is not a whole number.
bool GetSecurityCodeFromRows(const QList<TDeckRow> &mainRows, const QList<TDeckRow> &sideRows, qint32 &code,
                             QString *error = nullptr);
