#pragma once
// The pure parts of starting a game from the loaded deck: which cards go to
// which zone, where each card lies in its pile, and the card command sent.
#include "core/TableRecords.h"
#include "decks/DeckRows.h"

#include <QPoint>
#include <QStringList>

// One entry per card copy; entry i of a name list and of its set list
// describe the same copy.
struct TSetupLists {
    QStringList DeckList, DeckSetList;       // library: "MD" rows
    QStringList SideList, SideSetList;       // sideboard: "MI" rows, then "SB" rows
    QStringList DilemmaList, DilemmaSetList; // exile in "Star Trek": "DI" rows
    // One line per counted row whose quantity is no whole number.
    QStringList Messages;
};

// Rows are read from the first down; a row adds as many copies as its
// quantity when that is a whole number above 0. Codes are compared exactly.
// At most MaxCardsPerDeck copies in all: the rest is left out, said once.
TSetupLists BuildSetupLists(const QList<TDeckRow> &deckRows, const QList<TDeckRow> &sbRows);

// Pile layout: eight cards per column, the first card in the rightmost
// column; the width never drops below 160 pixels.
qint32 PileWidth(qint32 cards);
QPoint PilePosition(qint32 width, qint32 index);

// "CreateCard|" with the card's twenty fields; the zone is mapped by the
// receiver with the sender's player number.
QString CreateCardCommand(qint32 playerNumber, qint32 zone, const TCard &card);
// The same with the player whose zone files the card (the receiver maps the
// zone with it) apart from the player named first: a card filed in a pile of
// the other player names that pile's owner.
QString CreateCardCommand(qint32 playerNumber, qint32 zone, const TCard &card, qint32 filedBy);
