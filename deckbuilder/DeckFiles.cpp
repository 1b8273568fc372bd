/*
 * Reads deck files of several formats into one grid deck, and writes decks and exports back out.
 * ReadGridDeck picks a reader by the path's extension; the readers check the file limits first,
 * fill a local deck, pass it through finishDeck for the card limit and the notes, and only then
 * assign it to the caller's. A refused file therefore leaves the caller's deck as it was and gives
 * a reason in error. The rest builds the saved bytes, the paths for the file dialogs and the
 * window title.
 */
#include "DeckFiles.h"

#include "CardReader.h"
#include "DeckModel.h"
#include "decks/CardDatabase.h"
#include "decks/DeckLimits.h"
#include "decks/DeckNotes.h"
#include "decks/DeckReaders.h"
#include "decks/OldDeckProcesses.h"
#include "platform/Compat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace quillmarch {

namespace {

QByteArray cardField(const TGameFolder &folder, const QString &cardName, const QByteArray &field) {
    // The folder has to be settled first, because the file name depends on which escaped form
    // exists in that folder.
    const QString database = DatabaseFolderFor(folder, cardName);
    return quillmarch::GetCardInfo(database, CardFileName(database, cardName), field);
}

// Expansion 0 is the card's last set, read the way this program reads cards;
// any other number comes from Expansions.txt.
QString setOfExpansion(const TGameFolder &folder, quint8 expansion, const QString &cardName, QStringList &messages) {
    // The set is the last three bytes of the field: "AAA,BBB" gives "BBB", and an empty field
    // gives "".
    if (expansion == 0)
        return QString::fromUtf8(cardField(folder, cardName, "Sets").right(3));
    QString message;
    const QString set = ByteToSet(folder, expansion, cardName, &message);
    // Many cards can run into the same problem, so each message is kept once per deck.
    if (!message.isEmpty() && !messages.contains(message))
        messages.append(message);
    return set;
}

} // namespace

TGridDeckReader GridDeckReader(const QString &path) {
    if (path.contains(QLatin1String(".mwDeck")))
        return TGridDeckReader::MagicWorkstation;
    if (path.contains(QLatin1String(".cod")))
        return TGridDeckReader::Cockatrice;
    // This test must stay ahead of the ".dec" one, since ".deck" contains ".dec" and such files
    // would otherwise go to the old reader.
    if (path.contains(QLatin1String(".deck")))
        return TGridDeckReader::Tessarolde2;
    if (path.contains(QLatin1String(".dec")) || path.contains(QLatin1String(".txt")))
        return TGridDeckReader::Old;
    if (path.contains(QLatin1String(".csv")))
        return TGridDeckReader::Export;
    return TGridDeckReader::None;
}

QString ZoneOfCard(const TGameFolder &folder, const QString &cardName) {
    // Only these two exact types have zones of their own. Any other type, and the empty one of a
    // card that is not in the database, gives "MD".
    const QByteArray type = cardField(folder, cardName, "Type");
    return type == "Mission" ? QStringLiteral("MI") : type == "Dilemma" ? QStringLiteral("DI") : QStringLiteral("MD");
}

bool ReadGridDeck(const TGameFolder &folder, const QString &path, TGridDeck &deck, QString &error) {
    switch (GridDeckReader(path)) {
    case TGridDeckReader::MagicWorkstation:
        return ReadMagicWorkstationGridDeck(folder, path, deck, error);
    case TGridDeckReader::Cockatrice:
        return ReadCockatriceGridDeck(folder, path, deck, error);
    case TGridDeckReader::Tessarolde2:
        return ReadTessarolde2GridDeck(folder, path, deck, error);
    case TGridDeckReader::Old:
        return ReadOldGridDeck(folder, path, deck, error);
    case TGridDeckReader::Export:
        error = QStringLiteral("\"%1\" is an export for other programs: Export Deck is one-way, and this program "
                               "does not load .csv files. Load the deck's .deck file (written by Save Deck) instead.")
                    .arg(path);
        return false;
    case TGridDeckReader::None:
        break;
    }
    error = QStringLiteral("\"%1\" is no deck file this program reads: it loads .deck, .dec, .txt, .mwDeck and .cod "
                           "files.")
                .arg(path);
    return false;
}

namespace {

// The sentence brings its own full stop, so one at the end of the reason is cut: "it is empty."
// does not end in two.
QString notLoaded(const QString &path, const QString &reason) {
    return QStringLiteral("The deck \"%1\" was not loaded: %2.")
        .arg(path, reason.endsWith('.') ? reason.chopped(1) : reason);
}

// Why the bytes are no deck text, or "" when they may be one: a deck file is
// UTF-8 text without control bytes whose rows are comma text (an empty file
// is an empty deck).
QString NotDeckText(const QByteArray &bytes) {
    const QString controls = DeckTextProblem(bytes);
    if (!controls.isEmpty())
        return controls;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QStringLiteral("it is not UTF-8 text");
    bool anyLine = false;
    // Trimming also takes the CR of CR LF files, so a line with nothing else on it counts as
    // blank.
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        anyLine = true;
        // One line with a comma is enough to accept the file; lines without one are not held
        // against it.
        if (line.contains(u','))
            return {};
    }
    return anyLine ? QStringLiteral("none of its lines is a comma-separated row") : QString();
}

// The limits of a deck file, the table program's own: a file past one is
// refused before it is read whole.
bool withinDeckLimits(const QString &path, bool xml, QString &error) {
    const QString problem = DeckFileProblem(path, xml);
    if (!problem.isEmpty())
        error = notLoaded(path, problem);
    return problem.isEmpty();
}

// What every reader ends with: a deck asking for more cards than a table
// takes is refused; else the notes of cards kept in the deck that the
// database lacks (the table shows them blank), and of a deck without cards.
bool finishDeck(const TGameFolder &folder, const QString &path, TGridDeck &deck, bool unknownCardsKept,
                QString &error) {
    // Checked before the notes, so a refused deck costs no search for unknown cards in the
    // database.
    if (const QString problem = DeckCardsProblem(deck.Rows); !problem.isEmpty()) {
        error = notLoaded(path, problem);
        return false;
    }
    // The .mwDeck reader passes false because it turns unknown cards into comment rows and has
    // already noted them itself.
    if (unknownCardsKept)
        deck.Messages.append(
            UnknownCardsNote(path, folder.GameName, UnknownCards(folder, deck.Rows), TUnknownCardFate::BlankOnTable));
    deck.Messages.append(EmptyDeckNote(path, deck.Rows));
    // A note with nothing to tell is an empty string. Removing them here, after the last append,
    // also clears those the readers added before the call.
    deck.Messages.removeAll(QString());
    return true;
}

} // namespace

bool ReadTessarolde2GridDeck(const TGameFolder &folder, const QString &path, TGridDeck &deck, QString &error) {
    QByteArray bytes;
    if (!withinDeckLimits(path, false, error))
        return false;
    if (!ReadDeckFileBytes(path, bytes, error))
        return false;
    // Checked on the raw bytes, before they are decoded and split into rows.
    const QString why = NotDeckText(bytes);
    if (!why.isEmpty()) {
        error = notLoaded(path, why);
        return false;
    }
    TGridDeck read;
    // Rows are appended below, so the list must start empty. The readers that go through
    // PlaceDeckRow leave it as constructed.
    read.Rows.clear();
    const QStringList lines = SplitLines(DecodeText(bytes));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The export header is skipped only as the first line, while a deck name row is taken out
        // wherever it stands and its name kept in DeckName.
        const TDeckRow row = Tessarolde2Row(lines[i]);
        // An export renamed to .deck reads as the deck it holds.
        if ((i == 0 && row == ExportHeaderRow()) || IsDeckNameRow(row, &read.DeckName))
            continue;
        read.Rows.append(row);
    }
    // The grid keeps at least one row, so a file without rows gives a single blank one.
    if (read.Rows.isEmpty())
        read.Rows.append(TDeckRow());
    if (!finishDeck(folder, path, read, true, error))
        return false;
    deck = read;
    return true;
}

bool ReadOldGridDeck(const TGameFolder &folder, const QString &path, TGridDeck &deck, QString &error) {
    if (!withinDeckLimits(path, false, error))
        return false;
    OldDeck old;
    if (!old.LoadFromFile(path, &error)) {
        // ErrorLine is 0 when no single line is to blame, and the reason then stands alone.
        // Otherwise the message quotes the line and puts the reader's own reason in brackets.
        if (old.ErrorLine == 0)
            error = notLoaded(path, error);
        else
            error = notLoaded(
                path, QStringLiteral("line %1 (\"%2\") is not a number of copies and a card name, as in "
                                     "\"4 Forest\" (%3)")
                          .arg(old.ErrorLine)
                          .arg(ShownDeckText(old.ErrorLineText), error.endsWith('.') ? error.chopped(1) : error));
        return false;
    }
    // One row per line but the deck name; a card no table could hold is left
    // out and named, as the table program does.
    TGridDeck read;
    read.Rows.clear();
    // Lines count from 1 here, so the count itself is the last valid index.
    for (int i = 1; i <= old.GetLinesCount(); ++i) {
        const TDeckLine &line = old.GetLines(i);
        const QString where = QStringLiteral("%1 %2").arg(old.Records ? "Record" : "Line").arg(line.Source);
        TDeckRow row;
        switch (line.LineType) {
        case dltCard:
        case dltSideboard:
            // The name is checked before it is looked up.
            row = {QString(), QString::number(line.Qty), line.Text, QString()};
            if (!AcceptableDeckRow(row, path, where, read.Messages))
                continue;
            row.Code = line.LineType == dltCard ? ZoneOfCard(folder, line.Text) : QStringLiteral("SB");
            row.SetCode = setOfExpansion(folder, line.Expansion, line.Text, read.Messages);
            break;
        case dltComment:
            row = TDeckRow::Comment(line.Text);
            break;
        case dltDeckName:
            read.DeckName = line.Text;
            continue; // uses no row
        // Other line types fall through with the row still blank, and it is appended so that the
        // line keeps its place in the grid.
        default:
            break;
        }
        read.Rows.append(row);
    }
    // One trailing row without a zone code is dropped, provided another row remains. Blank rows
    // further up stay.
    if (read.Rows.size() > 1 && read.Rows.last().Code.isEmpty())
        read.Rows.removeLast();
    if (read.Rows.isEmpty())
        read.Rows.append(TDeckRow());
    if (!finishDeck(folder, path, read, true, error))
        return false;
    deck = read;
    return true;
}

bool ReadMagicWorkstationGridDeck(const TGameFolder &folder, const QString &path, TGridDeck &deck, QString &error) {
    if (!withinDeckLimits(path, false, error))
        return false;
    QStringList lines;
    if (!ReadDeckText(path, lines, error)) {
        error = notLoaded(path, error);
        return false;
    }
    TGridDeck read;
    QStringList unknown;
    for (const QString &line : lines) {
        const TMagicWorkstationLine parsed = ParseMagicWorkstationLine(folder, line);
        // Each unknown name is listed once, however many lines repeat it.
        if (parsed.UnknownCard && !unknown.contains(parsed.Name))
            unknown.append(parsed.Name);
        // The zone comes from the line's sideboard mark alone; the card's type is not looked up,
        // so this reader gives only "SB" or "MD" to known cards.
        if (parsed.Known)
            PlaceDeckRow(read.Rows, {parsed.Sideboard ? QStringLiteral("SB") : QStringLiteral("MD"), parsed.Quantity,
                                     parsed.Name, parsed.SetCode});
        else // a card the database lacks stays visible
            PlaceDeckRow(read.Rows, TDeckRow::Comment(parsed.Comment.isEmpty() ? parsed.Name : parsed.Comment));
    }
    // Added before finishDeck, which removes the note again if it is empty.
    read.Messages.append(UnknownCardsNote(path, folder.GameName, unknown, TUnknownCardFate::CommentRow));
    if (!finishDeck(folder, path, read, false, error))
        return false;
    deck = read;
    return true;
}

bool ReadCockatriceGridDeck(const TGameFolder &folder, const QString &path, TGridDeck &deck, QString &error) {
    if (!withinDeckLimits(path, true, error))
        return false;
    QList<TDeckRow> rows;
    TGridDeck read;
    // The deck name and messages go straight into the local deck, while the rows are collected
    // apart and then placed one at a time.
    if (!ReadCockatriceRows(folder, path, rows, read.DeckName, read.Messages, error)) {
        error = notLoaded(path, error);
        return false;
    }
    for (const TDeckRow &row : rows)
        PlaceDeckRow(read.Rows, row);
    if (!finishDeck(folder, path, read, false, error))
        return false;
    deck = read;
    return true;
}

namespace {
// Saved decks and exports share this one row format: four fields as comma text in UTF-8, ended by
// a single LF. The order of the fields must match what Tessarolde2Row reads back.
QByteArray rowLine(const TDeckRow &row) {
    return WriteCommaText({row.Code, row.Quantity, row.Name, row.SetCode}).toUtf8() + '\n';
}
} // namespace

QByteArray DeckFileBytes(const QList<TDeckRow> &rows, const QString &deckName) {
    // The name row goes first and is left out when the deck has no name. An export passes no name,
    // so it holds just the header and the card rows.
    QByteArray bytes;
    if (!deckName.isEmpty())
        bytes += rowLine(DeckNameRow(deckName));
    for (const TDeckRow &row : rows)
        bytes += rowLine(row);
    return bytes;
}

QByteArray DeckExportBytes(const QList<TDeckRow> &rows) {
    return rowLine(ExportHeaderRow()) + DeckFileBytes(rows);
}

QString DeckPathWithExtension(const QString &path, const QString &extension) {
    // Only the path is lowered, so the extension must be passed in lower case. With ".deck",
    // "Elves.DECK" stays as it is and "Elves" becomes "Elves.deck".
    return path.toLower().contains(extension) ? path : path + extension;
}

QString DeckDialogStart(const QString &deckInHand, const QString &lastDeck, const QString &gameDecks,
                        const QString &fileName) {
    QString folder = gameDecks;
    // The deck in hand goes before the last one used. Only the folder has to exist, so a deck file
    // that was since deleted still points the dialog to its place; with neither usable, the game's
    // own deck folder stays.
    for (const QString &deck : {deckInHand, lastDeck})
        if (!deck.isEmpty() && QFileInfo(deck).absoluteDir().exists()) {
            folder = QFileInfo(deck).absolutePath();
            break;
        }
    // Added only when absent, since the path of a root folder already ends in a slash.
    if (!folder.endsWith('/'))
        folder += '/';
    return folder + fileName;
}

bool WriteDeckFile(const QString &path, const QByteArray &content, QString &error) {
    // Written beside the old file and renamed over it, so a failed write
    // leaves the old deck whole.
    QSaveFile file(path);
    // The steps stop at the first failure, so errorString() tells of that one. Without a
    // successful commit() the temporary file is discarded and the file at path is not replaced.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) < 0 || !file.commit()) {
        error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString DeckWindowTitle(const QString &deckName, const QString &path) {
    const QFileInfo file(path);
    QString name = deckName.trimmed();
    QString beside;
    // The file name is added only when it says something new: "Elves" in Elves.deck gives
    // "Elves[*]", but in old.deck "Elves[*] (old.deck)". Without a deck name the file name takes
    // its place, and with neither it is "New Deck".
    if (name.isEmpty())
        name = path.isEmpty() ? QStringLiteral("New Deck") : file.fileName();
    else if (!path.isEmpty() && name != file.completeBaseName())
        beside = QStringLiteral(" (%1)").arg(ShownDeckText(file.fileName()));
    // "[*]" in a name is shown as it is, not taken for the mark.
    const QString shown = ShownDeckText(name).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    // Qt shows "[*]" in a window title as the mark for unsaved changes, or as nothing when there
    // are none, so exactly one single "[*]" is placed right after the name.
    return shown + QStringLiteral("[*]") + beside + QStringLiteral(" - Quillmarch");
}

} // namespace quillmarch
