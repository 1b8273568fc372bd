#include "DeckFiles.h"

#include "CardReader.h"
#include "DeckModel.h"
#include "decks/CardDatabase.h"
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
    const QString database = DatabaseFolderFor(folder, cardName);
    return quillmarch::GetCardInfo(database, CardFileName(database, cardName), field);
}

// Expansion 0 is the card's last set, read the way this program reads cards;
// any other number comes from Expansions.txt.
QString setOfExpansion(const TGameFolder &folder, quint8 expansion, const QString &cardName, QStringList &messages) {
    if (expansion == 0)
        return QString::fromUtf8(cardField(folder, cardName, "Sets").right(3));
    QString message;
    const QString set = ByteToSet(folder, expansion, cardName, &message);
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
    if (path.contains(QLatin1String(".deck")))
        return TGridDeckReader::Tessarolde2;
    if (path.contains(QLatin1String(".dec")))
        return TGridDeckReader::Old;
    return TGridDeckReader::None;
}

QString ZoneOfCard(const TGameFolder &folder, const QString &cardName) {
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
        return ReadTessarolde2GridDeck(path, deck, error);
    case TGridDeckReader::Old:
        return ReadOldGridDeck(folder, path, deck, error);
    case TGridDeckReader::None:
        break;
    }
    error = QStringLiteral("%1 is no deck file this program reads (.deck, .dec, .mwDeck or .cod).").arg(path);
    return false;
}

namespace {

// A line of a file as a message may quote it: control characters shown as
// "?", long lines cut.
QString ShownLine(const QString &line) {
    constexpr qsizetype Longest = 60;
    QString shown = line.left(Longest);
    for (QChar &c : shown)
        if (c.unicode() < 32 || c.unicode() == 127 || c == QChar::ReplacementCharacter)
            c = u'?';
    return line.size() > Longest ? shown + QStringLiteral("...") : shown;
}

// Why the bytes are no deck text, or "" when they may be one: a deck file is
// UTF-8 text without NUL bytes whose rows are comma text (an empty file is
// an empty deck).
QString NotDeckText(const QByteArray &bytes) {
    if (bytes.contains('\0'))
        return QStringLiteral("it holds binary data");
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QStringLiteral("it is not UTF-8 text");
    bool anyLine = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        anyLine = true;
        if (line.contains(u','))
            return {};
    }
    return anyLine ? QStringLiteral("none of its lines is a comma-separated row") : QString();
}

} // namespace

bool ReadTessarolde2GridDeck(const QString &path, TGridDeck &deck, QString &error) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QString why = NotDeckText(file.readAll());
        if (!why.isEmpty()) {
            error = QStringLiteral("\"%1\" is not a deck file: %2.").arg(path, why);
            return false;
        }
    }
    QStringList lines;
    if (!ReadTextLines(path, lines, &error))
        return false;
    TGridDeck read;
    read.Rows.clear();
    for (const QString &line : lines)
        read.Rows.append(Tessarolde2Row(line));
    if (read.Rows.isEmpty())
        read.Rows.append(TDeckRow());
    deck = read;
    return true;
}

bool ReadOldGridDeck(const TGameFolder &folder, const QString &path, TGridDeck &deck, QString &error) {
    OldDeck old;
    if (!old.LoadFromFile(path, &error)) {
        if (old.ErrorLine > 0)
            error = QStringLiteral("The deck \"%1\" was not loaded: line %2 (\"%3\") is not a number of copies and a "
                                   "card name, as in \"4 Forest\" (%4).")
                        .arg(path)
                        .arg(old.ErrorLine)
                        .arg(ShownLine(old.ErrorLineText), error.endsWith('.') ? error.chopped(1) : error);
        return false;
    }
    TGridDeck read;
    const int count = old.GetLinesCount();
    for (int i = 1; i <= count; ++i) {
        const TDeckLine &line = old.GetLines(i);
        TDeckRow &row = read.Rows.last();
        switch (line.LineType) {
        case dltCard:
            row = {ZoneOfCard(folder, line.Text), QString::number(line.Qty), line.Text,
                   setOfExpansion(folder, line.Expansion, line.Text, read.Messages)};
            break;
        case dltSideboard:
            row = {QStringLiteral("SB"), QString::number(line.Qty), line.Text,
                   setOfExpansion(folder, line.Expansion, line.Text, read.Messages)};
            break;
        case dltComment:
            row = TDeckRow::Comment(line.Text);
            break;
        case dltDeckName:
            read.DeckName = line.Text;
            continue; // uses no row
        default:
            break;
        }
        if (i < count)
            read.Rows.append(TDeckRow());
    }
    if (read.Rows.size() > 1 && read.Rows.last().Code.isEmpty())
        read.Rows.removeLast();
    deck = read;
    return true;
}

bool ReadMagicWorkstationGridDeck(const TGameFolder &folder, const QString &path, TGridDeck &deck, QString &error) {
    QStringList lines;
    if (!ReadTextLines(path, lines, &error))
        return false;
    TGridDeck read;
    for (const QString &line : lines) {
        const TMagicWorkstationLine parsed = ParseMagicWorkstationLine(folder, line);
        if (parsed.Known)
            PlaceDeckRow(read.Rows, {parsed.Sideboard ? QStringLiteral("SB") : QStringLiteral("MD"), parsed.Quantity,
                                     parsed.Name, parsed.SetCode});
        else // a card the database lacks stays visible
            PlaceDeckRow(read.Rows, TDeckRow::Comment(parsed.Comment.isEmpty() ? parsed.Name : parsed.Comment));
    }
    deck = read;
    return true;
}

bool ReadCockatriceGridDeck(const TGameFolder &folder, const QString &path, TGridDeck &deck, QString &error) {
    QList<TDeckRow> rows;
    TGridDeck read;
    if (!ReadCockatriceRows(folder, path, rows, read.DeckName, read.Messages, error))
        return false;
    for (const TDeckRow &row : rows)
        PlaceDeckRow(read.Rows, row);
    deck = read;
    return true;
}

QByteArray DeckFileBytes(const QList<TDeckRow> &rows) {
    QByteArray bytes;
    for (const TDeckRow &row : rows)
        bytes += WriteCommaText({row.Code, row.Quantity, row.Name, row.SetCode}).toUtf8() + '\n';
    return bytes;
}

QString DeckPathWithExtension(const QString &path, const QString &extension) {
    return path.toLower().contains(extension) ? path : path + extension;
}

QString DeckDialogStart(const QString &deckInHand, const QString &lastDeck, const QString &gameDecks,
                        const QString &fileName) {
    QString folder = gameDecks;
    for (const QString &deck : {deckInHand, lastDeck})
        if (!deck.isEmpty() && QFileInfo(deck).absoluteDir().exists()) {
            folder = QFileInfo(deck).absolutePath();
            break;
        }
    if (!folder.endsWith('/'))
        folder += '/';
    return folder + fileName;
}

bool WriteDeckFile(const QString &path, const QList<TDeckRow> &rows, QString &error) {
    // Written beside the old file and renamed over it, so a failed write
    // leaves the old deck whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(DeckFileBytes(rows)) < 0 || !file.commit()) {
        error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace quillmarch
