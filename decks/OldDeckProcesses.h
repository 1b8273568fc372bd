#pragma once
// Old .dec decks: a file of 46-byte records with scrambled card names, or,
// failing that, the plain text list the records replaced.
#include <QByteArray>
#include <QList>
#include <QString>

enum TDeckLineType : quint8 { dltNull = 0, dltComment = 1, dltCard = 2, dltSideboard = 3, dltDeckName = 4 };

constexpr int DeckLineTextLimit = 40; // the short string of a line
constexpr int DeckRecordSize = 46;

struct TDeckLine {
    quint8 LineType = dltNull; // a TDeckLineType; records may hold any byte
    qint16 Qty = 0;
    QString Text;
    quint8 Expansion = 0;
    int Source = 0; // where it was read: the text form's line or the record's number (1 is the first)
};

// Whether a file's bytes are the record form: a deck-name record first.
bool IsDeckRecordFile(const QByteArray &content);

// Text cut to 40 bytes of UTF-8, never inside a character.
QByteArray ShortDeckText(const QByteArray &utf8);
// Without leading and trailing characters of code 32 or below.
QString TrimString(const QString &text);

class OldDeck {
public:
    // Clears the lines, then reads the record form or, failing that, the text
    // form. False and a message for the user when the file is no deck.
    bool LoadFromFile(const QString &fileName, QString *error = nullptr);
    // Reads the text form, appending lines; a control byte other than line
    // ends and tabs refuses the whole file. Blank lines and the section
    // headers other programs write ("Deck", "Main", "Mainboard",
    // "Sideboard", a colon or none) give no line; cards below "Sideboard"
    // are sideboard cards.
    bool OldLoadFromFile(const QString &fileName, QString *error = nullptr);
    bool OldLoadFromBytes(const QByteArray &content, QString *error = nullptr);

    void AddLine(quint8 lineType, qint16 qty, const QString &text, quint8 expansion, int source = 0);
    void ClearLines() { FLines.clear(); }
    // 1 is the first line.
    const TDeckLine &GetLines(int index) const { return FLines.at(index - 1); }
    int GetLinesCount() const { return int(FLines.size()); }

    QList<TDeckLine> FLines;
    QString DeckName;     // never set, as in the files' own reader
    bool Records = false; // read from the record form
    // Where the text form could not be read: the line's number (1 is the
    // first; 0 when none failed) and its text, for a message that names it.
    int ErrorLine = 0;
    QString ErrorLineText;
};

// Security code over old deck lines: comments and deck names skipped, card
// lines at the main weight, every other line at the sideboard weight.
qint32 GetSecurityCode(const OldDeck &theDeck);

// One 46-byte record: type, padding, 16-bit quantity, length byte, 40 text
// bytes, expansion.
QByteArray DeckRecord(quint8 lineType, qint16 qty, const QByteArray &text, quint8 expansion);
// The record form of a deck: the deck-name record, then every line with its
// text scrambled under the name's key (names of up to 27 bytes fit).
QByteArray DeckRecordFile(const QString &deckName, const QList<TDeckLine> &lines);
