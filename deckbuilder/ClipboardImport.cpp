/*
 * Turns pasted text into deck rows, line by line. Each line is scanned into digits and a built
 * name, the name goes to the lookup, and a hit becomes a card row while a miss with name
 * characters becomes a comment row. The lookup is passed in, so the row logic does not touch the
 * disk; DatabaseCard has the matching job of finding the card file and reading name, set and zone
 * from it.
 */
#include "ClipboardImport.h"

#include "CardReader.h"
#include "DeckFiles.h"
#include "core/Strings.h"
#include "decks/CardDatabase.h"
#include "platform/Compat.h"
#include "platform/DataFolder.h"

#include <QFileInfo>

namespace quillmarch {

namespace {

const QString kMarker = QStringLiteral("sb:");

bool isNameCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == 0x00C6 /* Æ */ || u == ',' || u == '\'' || u == '-';
}

} // namespace

TClipboardLine ScanClipboardLine(const QString &line) {
    TClipboardLine r;
    bool blankBefore = false;
    for (QChar c : line) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            r.Quantity += c;
            r.HadDigit = true;
        } else if (isNameCharacter(c)) {
            // A blank is added only when a name character directly follows one, so runs of blanks
            // shrink to one and none is left at the end.
            if (!r.Name.isEmpty() && blankBefore)
                r.Name += QLatin1Char(' ');
            r.Name += c;
            // Drops the "x" of a quantity such as "4x Forest": the name grows from "x" to "x F",
            // and the removal then leaves "F".
            r.Name.remove(QLatin1String("x "));
            r.HadName = true;
        }
        blankBefore = c == QLatin1Char(' ');
    }
    return r;
}

QList<TDeckRow> ClipboardRows(const QString &text, TClipboardImport kind, const TImportCardLookup &lookup) {
    QList<TDeckRow> rows;
    bool sideboard = false;
    for (QString line : SplitLines(text)) {
        // The marker is cut out before the scan, or "sb: 2 Forest" would build the name "sb
        // Forest". The flag is not reset, so it holds for the lines below as well.
        if (kind == TClipboardImport::WholeDeck && line.contains(kMarker)) {
            line = Replace(kMarker, QString(), line);
            sideboard = true;
        }
        const TClipboardLine scanned = ScanClipboardLine(line);
        if (const std::optional<TImportedCard> card = lookup(scanned.Name)) {
            const QString zone = kind == TClipboardImport::MainDeck    ? QStringLiteral("MD")
                                 : kind == TClipboardImport::Sideboard ? QStringLiteral("SB")
                                 : sideboard                           ? QStringLiteral("SB")
                                                                       : card->Zone;
            rows.append({zone, scanned.HadDigit ? scanned.Quantity : QStringLiteral("1"), card->Name, card->SetCode});
        } else if (scanned.HadName) {
            rows.append(TDeckRow::Comment(scanned.HadDigit ? scanned.Quantity + QLatin1Char(' ') + scanned.Name
                                                           : scanned.Name));
            // A heading such as "Sideboard" keeps its comment row and also switches the zone for
            // the cards after it. Lines with neither a card nor a name character give no row.
            if (kind == TClipboardImport::WholeDeck && scanned.Name.toLower().contains(QLatin1String("sideboard")))
                sideboard = true;
        }
    }
    return rows;
}

std::optional<TImportedCard> DatabaseCard(const TGameFolder &folder, const QString &builtName) {
    // Blank lines and lines of digits alone arrive here with an empty name.
    if (builtName.isEmpty())
        return std::nullopt;
    // The built name holds only letters, blanks and ",'-": it cannot leave
    // the Database folder.
    const QString path = CardFilePath(folder, builtName);
    // A token made at the table is no card of the database.
    if (path.isEmpty() || path.startsWith(TokensFolder(folder)))
        return std::nullopt;
    const QFileInfo file(path);
    QString fileName = file.fileName();
    // The name is taken from the path that was found, so it has the letter case of the file and
    // not that of the pasted text.
    fileName.chop(int(QStringLiteral(".card").size()));
    const QString database = WithTrailingSlash(file.path());
    TCardFile card;
    ReadCardFile(database, fileName, card);
    const QList<QByteArray> fields = card.Infos({"Name", "Sets"});
    TImportedCard found;
    found.Name = QString::fromUtf8(fields[0]);
    found.SetCode = QString::fromUtf8(fields[1].right(3));
    // The type is read under the name the card file gives.
    found.Zone = ZoneOfCard(folder, found.Name);
    return found;
}

} // namespace quillmarch
