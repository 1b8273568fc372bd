/*
 * Turns one in-memory card list into the bytes of five deck formats, one independent function
 * each, with no shared state and nothing written to disk. Each output keeps only what its format
 * has room for: the comma rows drop the deck name, and the Cockatrice and old text forms drop the
 * set.
 */
#pragma once
// Writes one deck list in every deck format the programs read, as the
// outside programs lay them out, for tests and benchmarks.
#include "decks/OldDeckProcesses.h"
#include "platform/Compat.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct SampleDeckCard {
    int Quantity;
    QString Name;
    QString SetCode;
    bool Sideboard;
    // Only the record format stores this number, and nothing here checks it against SetCode, so
    // the caller keeps the two in step.
    quint8 Expansion; // line of Expansions.txt holding SetCode
};

inline QByteArray SampleDeckFile(const QList<SampleDeckCard> &cards) {
    QByteArray out;
    for (const SampleDeckCard &c : cards)
        out +=
            WriteCommaText({c.Sideboard ? "SB" : "MD", QString::number(c.Quantity), c.Name, c.SetCode}).toUtf8() + "\n";
    return out;
}

inline QByteArray SampleMagicWorkstationDeck(const QString &deckName, const QList<SampleDeckCard> &cards) {
    QByteArray out =
        "// Deck file for Magic Workstation (http://www.magicworkstation.com)\r\n\r\n// NAME : " + deckName.toUtf8() +
        "\r\n// CREATOR : tests\r\n";
    // Four Forest from BAS become "4 [BAS] Forest" after eight spaces, or after "SB:" and two
    // spaces in the sideboard.
    for (const SampleDeckCard &c : cards)
        out += QByteArray(c.Sideboard ? "SB:  " : "        ") + QByteArray::number(c.Quantity) + " [" +
               c.SetCode.toUtf8() + "] " + c.Name.toUtf8() + "\r\n";
    return out;
}

inline QByteArray SampleCockatriceDeck(const QString &deckName, const QList<SampleDeckCard> &cards) {
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cockatrice_deck version=\"1\">\n    <deckname>" +
                     deckName.toHtmlEscaped().toUtf8() + "</deckname>\n    <comments></comments>\n";
    // Cards are grouped by zone, so the list is walked twice; an empty zone is still written.
    for (bool side : {false, true}) {
        out += side ? "    <zone name=\"side\">\n" : "    <zone name=\"main\">\n";
        for (const SampleDeckCard &c : cards)
            if (c.Sideboard == side)
                out += "        <card number=\"" + QByteArray::number(c.Quantity) + "\" price=\"0\" name=\"" +
                       c.Name.toHtmlEscaped().toUtf8() + "\"/>\n";
        out += "    </zone>\n";
    }
    return out + "</cockatrice_deck>\n";
}

inline QByteArray SampleOldTextDeck(const QString &deckName, const QList<SampleDeckCard> &cards) {
    QByteArray out = "//NAME: " + deckName.toUtf8() + "\n";
    for (const SampleDeckCard &c : cards)
        out += QByteArray(c.Sideboard ? "SB: " : "") + QByteArray::number(c.Quantity) + " " + c.Name.toUtf8() + "\n";
    return out;
}

inline QByteArray SampleOldRecordDeck(const QString &deckName, const QList<SampleDeckCard> &cards) {
    QList<TDeckLine> lines;
    // The quantity is narrowed to 16 bits: 32767 is the largest that survives, and 40000 would
    // turn into -25536.
    for (const SampleDeckCard &c : cards)
        lines.append({quint8(c.Sideboard ? dltSideboard : dltCard), qint16(c.Quantity), c.Name, c.Expansion});
    return DeckRecordFile(deckName, lines);
}
