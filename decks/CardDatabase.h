#pragma once
// The card database: one text file per card under Games/<game>/Database/,
// lines of "Field: value", the last line of a field winning, "Text" running
// to the end of the file. Every call reads the card's file again.
#include "GameFolder.h"

#include <QString>
#include <QStringList>

// Card name to file name: ":" ";"  "/" "]"  quote  "?" "~"  "!" "#".
// The deck builder writes the quote as "^", the table program as "`".
QString FixIllegalCharacters(const QString &name, QChar quoteEscape = QLatin1Char('`'));
QString RevertIllegalCharacters(const QString &fileName, QChar quoteEscape = QLatin1Char('`'));
// Reverted, then the five characters removed: the form of custom picture names.
QString RemoveIllegalCharacters(const QString &name);

// File name (without ".card") a lookup of this card uses: a split card A/B is
// "A ]] B", any other name is escaped.
QString CardLookupName(const QString &cardName);

// Full path of the card's file, or empty when there is none: the user's own
// card file, else the bundled one, else a token's made here. A name whose
// file part would still hold a "/" names no file, so no card name reaches
// outside the Database folder. A file whose name differs only in letter case
// is found too.
QString CardFilePath(const TGameFolder &folder, const QString &cardName);
inline bool CardFileExists(const TGameFolder &folder, const QString &cardName) {
    return !CardFilePath(folder, cardName).isEmpty();
}

// Value of a field from already read lines, by the file rules: a single
// blank when no line has it.
QString CardFieldFromLines(const QStringList &lines, const QString &field);
QString CardTextFromLines(const QStringList &lines);
// The file's lines; false when the card has no file, or (error set, when
// given) a file that cannot be read or is larger than any card file.
bool ReadCardLines(const TGameFolder &folder, const QString &cardName, QStringList &lines, QString *error = nullptr);

// Field value; "" when the card has no file, " " when the file lacks it.
QString GetCardInfo(const TGameFolder &folder, const QString &cardName, const QString &field);
// Rules text (continuation lines joined by blanks) and a line feed; "" when
// there is no file or no "Text:" line.
QString GetCardText(const TGameFolder &folder, const QString &cardName);

// A card's texts as its file gives them, each held to the rule every table
// card keeps: a text the rule refuses is left out, read as a file without
// that line reads, and its fault is named in Problems. A card without an
// other face has an empty Transform, not the blank other lines give. Found is false when
// the card has no file; Path is empty for a token's card held in memory.
struct TCardFileTexts {
    bool Found = false;
    QString Path;
    QString Text, Color, Cost, Kind, Points, Transform;
    QStringList Problems;
    // The set code a card made by name takes: the last three characters of
    // its "Sets" field, left out (and its fault kept here) when no card can
    // have it. Cards of a deck take the deck's set code instead.
    QString Set, SetProblem;
};
TCardFileTexts ReadCardFileTexts(const TGameFolder &folder, const QString &cardName);

// Fills a table card's descriptive fields from its file. Colour, points and
// the transform name a card already carries stay.
template <typename Card> void SetCardInfo(const TGameFolder &folder, Card &card) {
    const TCardFileTexts file = ReadCardFileTexts(folder, card.Name);
    if (!file.Found) {
        card.Text.clear();
        card.Cost.clear();
        card.Kind.clear();
        return;
    }
    card.Text = file.Text;
    if (card.Color.isEmpty())
        card.Color = file.Color;
    card.Cost = file.Cost;
    card.Kind = file.Kind;
    if (card.Points.isEmpty())
        card.Points = file.Points;
    if (card.Transform.isEmpty())
        card.Transform = file.Transform;
}

// The lines of a token's card file, as WriteTokenCardFile writes them, and
// the key TGameFolder::TokenCards holds them by.
QStringList TokenCardLines(const QString &name, const QString &color, const QString &cost, const QString &type,
                           const QString &power, const QString &text);
QString TokenCardKey(const QString &name);

// Writes a token's card file (Name, Color, Cost, "Sets: TK", Type, Power
// when given, Text) in the user's tokens folder, readable by the user only,
// where lookups of that name find it. False and a message
// when the name cannot be a file name or the file cannot be written.
bool WriteTokenCardFile(const TGameFolder &folder, const QString &name, const QString &color, const QString &cost,
                        const QString &type, const QString &power, const QString &text, QString *error = nullptr);

// Set code of an old deck line's expansion number: 0 takes the last three
// characters of the card's "Sets" field, n the first three of line n of
// Expansions.txt. An unreadable Expansions.txt or a number past its end gives
// "" and, when error is given, a message for the user.
QString ByteToSet(const TGameFolder &folder, quint8 expansion, const QString &cardName, QString *error = nullptr);

// Text files in the database and deck files are UTF-8; a file that is not
// valid UTF-8 is taken as Latin-1 (older tools wrote that).
QString DecodeText(const QByteArray &bytes);
// Why bytes are no deck text, or "": a control character other than line
// ends and tabs, named by its code and line ("it holds a control character
// (code 11) on line 3, ..."), as a picture, an archive or a saved game holds.
QString DeckTextProblem(const QByteArray &bytes);
// Larger than any card file, or any other small text file of a game's folder
// (its expansion list, the deck builder's filters): a card's longest texts
// take a few dozen KB.
inline constexpr qint64 MaxCardFileBytes = 256 * 1024;
// A file's lines (LF, CR or CR LF); false and a message when it cannot be
// read or is larger than MaxCardFileBytes.
bool ReadTextLines(const QString &path, QStringList &lines, QString *error = nullptr);
