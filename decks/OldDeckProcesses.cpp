/*
 * Reads old decks into a list of typed lines, writes their record form and computes their security
 * code. LoadFromFile looks at the first bytes and either unpacks fixed-size records or hands the
 * content to OldLoadFromBytes, which parses it line by line. In the record form the deck name is
 * stored unscrambled in the first record, and the key for the other texts is made from it, so it
 * has to be read or written first. Both forms add their lines through AddLine, which limits the
 * text length.
 */
#include "OldDeckProcesses.h"

#include "CardDatabase.h"
#include "DeckLimits.h"
#include "DeckRows.h"
#include "OldEncryption.h"
#include "platform/Compat.h"

namespace {

const QString kReadError = QStringLiteral("Error in reading deck.");

void setError(QString *error, const QString &message) {
    if (error)
        *error = message;
}

// Quantity and name of "qty name"; false with the user's message otherwise.
bool splitCardLine(const QString &text, qint16 &qty, QString &name, QString *error) {
    // Pos and Copy count from 1, and Pos gives 0 when there is no blank. The callers pass trimmed
    // text, so the first blank ends the quantity: "3 Red Gate" gives 3 and "Red Gate".
    const int blank = Pos(QStringLiteral(" "), text);
    if (blank == 0) {
        setError(error, kReadError);
        return false;
    }
    try {
        qty = qint16(StrToInt(Copy(text, 1, blank - 1))); // low 16 bits, as stored
    } catch (const EConvertError &e) {
        setError(error, e.Message());
        return false;
    }
    name = TrimString(Copy(text, blank + 1, int(text.size())));
    return true;
}

bool readDeck(const QString &fileName, QByteArray &content, QString *error) {
    QString reason;
    if (ReadDeckFileBytes(fileName, content, reason))
        return true;
    setError(error, reason);
    return false;
}

// A header line other programs write above a list: "Deck", "Main",
// "Mainboard" or "Sideboard", in any letter case, with or without a colon.
// Sets sideboard for the cards below it.
bool isSectionHeader(const QString &line, bool &sideboard) {
    // Has to be asked before a line is split as a card, because a lone word such as "Sideboard"
    // has no blank and would stop the whole read as an error.
    QString word = line;
    if (word.endsWith(QLatin1Char(':')))
        word = TrimString(word.chopped(1));
    for (const char *main : {"deck", "main", "mainboard"})
        if (word.compare(QLatin1String(main), Qt::CaseInsensitive) == 0) {
            sideboard = false;
            return true;
        }
    if (word.compare(QLatin1String("sideboard"), Qt::CaseInsensitive) == 0) {
        sideboard = true;
        return true;
    }
    return false;
}

} // namespace

bool IsDeckRecordFile(const QByteArray &content) {
    // The size is tested first, so an empty or short file is never indexed and falls to the text
    // form.
    return content.size() >= DeckRecordSize && quint8(content[0]) == dltDeckName;
}

QByteArray ShortDeckText(const QByteArray &utf8) {
    if (utf8.size() <= DeckLineTextLimit)
        return utf8;
    qsizetype cut = DeckLineTextLimit;
    // utf8[cut] is the first byte to be dropped; if it continues a character, the cut lies inside
    // one. With 39 ASCII bytes followed by a two-byte character, byte 40 is a continuation, so cut
    // drops to 39 and the whole character goes.
    while (cut > 0 && (quint8(utf8[cut]) & 0xC0) == 0x80) // continuation byte: back off
        --cut;
    return utf8.left(cut);
}

QString TrimString(const QString &text) {
    qsizetype start = 0, end = text.size();
    while (start < end && text[start].unicode() <= 32)
        ++start;
    while (end > start && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

void OldDeck::AddLine(quint8 lineType, qint16 qty, const QString &text, quint8 expansion, int source) {
    FLines.append({lineType, qty, QString::fromUtf8(ShortDeckText(text.toUtf8())), expansion, source});
}

bool OldDeck::LoadFromFile(const QString &fileName, QString *error) {
    ClearLines();
    Records = false;
    QByteArray content;
    if (!readDeck(fileName, content, error))
        return false;
    if (!IsDeckRecordFile(content))
        return OldLoadFromBytes(content, error);

    auto recordText = [&content](qsizetype at) {
        // The length byte can hold up to 255; capped at 40, the text ends at offset 44, just
        // before the expansion byte, and cannot run into the next record.
        const int length = qMin<int>(quint8(content[at + 4]), DeckLineTextLimit);
        return content.mid(at + 5, length);
    };
    const QByteArray storedName = recordText(0);
    // Made from the stored bytes, not from the decoded name, because DeckRecordFile derives its
    // key from those same bytes. An empty stored name still gives the key, though the file name is
    // shown in its place.
    const quint16 key = CreateKey(storedName);
    const QString deckName = storedName.isEmpty() ? fileName.left(DeckLineTextLimit) : DecodeText(storedName);
    Records = true;
    AddLine(dltDeckName, 0, deckName, quint8(content[45]), 1);
    // Bytes after the last whole record are no record.
    for (qsizetype at = DeckRecordSize; at + DeckRecordSize <= content.size(); at += DeckRecordSize) {
        // Low byte first; the quint8 casts keep a high byte from being sign-extended into the
        // other half. Bytes FE FF give -2.
        const qint16 qty = qint16(quint16(quint8(content[at + 2])) | quint16(quint8(content[at + 3])) << 8);
        // The deck-name record is number 1, so the record at offset 46 gets 46 / 46 + 1 = 2.
        AddLine(quint8(content[at]), qty, DecodeText(XDecryptStr(key, recordText(at))), quint8(content[at + 45]),
                int(at / DeckRecordSize) + 1);
    }
    return true;
}

bool OldDeck::OldLoadFromFile(const QString &fileName, QString *error) {
    QByteArray content;
    return readDeck(fileName, content, error) && OldLoadFromBytes(content, error);
}

bool OldDeck::OldLoadFromBytes(const QByteArray &content, QString *error) {
    ErrorLine = 0;
    ErrorLineText.clear();
    // The text form is plain text: anything else would only be quoted back as junk.
    if (const QString problem = DeckTextProblem(content); !problem.isEmpty()) {
        setError(error, problem);
        return false;
    }
    const QStringList lines = SplitLines(DecodeText(content));
    bool sideboard = false; // below a "Sideboard" header
    // Blank lines and headers are skipped but still counted, so the number matches the line in the
    // file.
    for (int number = 1; number <= lines.size(); ++number) {
        const QString line = TrimString(lines[number - 1]);
        if (line.isEmpty() || isSectionHeader(line, sideboard))
            continue;
        qint16 qty = 0;
        QString name;
        bool read = true;
        if (line.startsWith(QLatin1String("//"))) {
            // Positions 3 to 8 hold "NAME: ", so the name starts at 9. This test comes before the
            // plain comment, which would otherwise take the line.
            if (Copy(line, 3, 6) == QLatin1String("NAME: "))
                AddLine(dltDeckName, -1, Copy(line, 9, int(line.size())), 0, number);
            else
                AddLine(dltComment, -1, Copy(line, 3, int(line.size())), 0, number);
        } else if (UpperCase(Copy(line, 1, 3)) == QLatin1String("SB:")) {
            // The prefix alone makes this a sideboard card, whichever header stands above it.
            read = splitCardLine(TrimString(Copy(line, 4, int(line.size()))), qty, name, error);
            if (read)
                AddLine(dltSideboard, qty, name, 0, number);
        } else {
            read = splitCardLine(line, qty, name, error);
            if (read)
                AddLine(sideboard ? dltSideboard : dltCard, qty, name, 0, number);
        }
        if (!read) {
            // Reading stops at the first bad line; lines added before it stay in the list.
            ErrorLine = number;
            ErrorLineText = line;
            return false;
        }
    }
    return true;
}

qint32 GetSecurityCode(const OldDeck &theDeck) {
    quint32 sum = 0;
    for (int i = 1; i <= theDeck.GetLinesCount(); ++i) {
        const TDeckLine &line = theDeck.GetLines(i);
        if (line.LineType == dltComment || line.LineType == dltDeckName)
            continue;
        // The text "Ab" with quantity 2 adds (65 + 98) * 2 * 5 = 1630 as a main card, and 163 * 2
        // * 2 = 652 as any other counted line.
        sum += SecurityCodeTerm(line.Text, line.Qty, line.LineType == dltCard ? MainDeckWeight : SideboardWeight);
    }
    return qint32(sum);
}

QByteArray DeckRecord(quint8 lineType, qint16 qty, const QByteArray &text, quint8 expansion) {
    QByteArray record(DeckRecordSize, '\0');
    // Cut by bytes without regard to characters, since the text may already be scrambled. Shorter
    // texts leave zeros behind them, and the length byte tells where they end.
    const QByteArray stored = text.left(DeckLineTextLimit);
    record[0] = char(lineType);
    record[2] = char(quint16(qty) & 0xFF);
    record[3] = char(quint16(qty) >> 8);
    record[4] = char(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i)
        record[5 + i] = stored[i];
    record[45] = char(expansion);
    return record;
}

QByteArray DeckRecordFile(const QString &deckName, const QList<TDeckLine> &lines) {
    // Shortened before the key is made: a key from a longer name would not match the one the
    // reader makes from the 40 bytes stored.
    const QByteArray name = ShortDeckText(deckName.toUtf8());
    const quint16 key = CreateKey(name);
    QByteArray out = DeckRecord(dltDeckName, 0, name, 0);
    for (const TDeckLine &line : lines)
        out += DeckRecord(line.LineType, line.Qty, XEncryptStr(key, line.Text.toUtf8()), line.Expansion);
    return out;
}
