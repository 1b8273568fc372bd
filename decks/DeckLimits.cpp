/*
 * Tests a deck against fixed bounds and answers with a reason in words, where an empty string
 * means the deck may go on. DeckFileProblem works on raw bytes: it tells record files from text,
 * counts records or lines, and for XML makes one more streaming pass for depth and card elements.
 * DeckListProblem does the same line count on pasted text. DeckCardsProblem comes later, once a
 * reader has made rows, and judges the cards they ask for.
 */
#include "DeckLimits.h"

#include "DeckNotes.h"
#include "OldDeckProcesses.h"
#include "platform/BoundedFile.h"
#include "platform/Compat.h"

#include <QXmlStreamReader>

namespace {

// The step through quint8 keeps a byte such as 0xE9 at 0xE9; a signed char widened directly would
// become 0xFFE9.
char16_t unit(char c) {
    return char16_t(quint8(c));
}
char16_t unit(QChar c) {
    return c.unicode();
}

// The lines SplitLines makes of the text (bytes or characters), counted
// without making them.
template <typename Text> qsizetype lineCount(const Text &text) {
    qsizetype lines = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = unit(text[i]);
        if (c == u'\n' || c == u'\r') {
            ++lines;
            // A CR LF pair ends one line, so the LF is stepped over: "a\r\nb" counts 1 here, and
            // the unfinished "b" adds the second line after the loop.
            if (c == u'\r' && i + 1 < n && unit(text[i + 1]) == u'\n')
                ++i;
        }
    }
    if (n > 0 && unit(text[n - 1]) != u'\n' && unit(text[n - 1]) != u'\r')
        ++lines;
    return lines;
}

QString tooManyRows(qsizetype rows, const char *what) {
    return QStringLiteral("it holds %1 %2, more than any deck (at most %3)")
        .arg(rows)
        .arg(QLatin1String(what))
        .arg(MaxDeckRows);
}

// The depth and the card elements of an XML deck, read as a stream: nothing
// recurses and nothing is kept.
QString xmlProblem(const QByteArray &bytes) {
    QXmlStreamReader xml(bytes);
    int depth = 0;
    qsizetype cards = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            // The root element makes depth 1, so the limit of 16 is passed at the start tag of the
            // 17th level.
            if (++depth > MaxDeckXmlDepth)
                return DeckNestingProblem(xml.lineNumber());
            if (xml.name() == QLatin1String("card") && ++cards > MaxDeckRows)
                return DeckRowsProblem(xml.lineNumber());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // Malformed XML also ends the loop, as atEnd() is true after an error, and gives "" here;
    // ReadCockatriceRows reports such errors.
    return {};
}

QString quantityText(qint64 copies) {
    return copies == 1 ? QStringLiteral("1 card") : QStringLiteral("%1 cards").arg(copies);
}

} // namespace

QString DeckNestingProblem(qint64 line) {
    return QStringLiteral("its elements nest deeper than any deck's (at most %1 deep, line %2)")
        .arg(MaxDeckXmlDepth)
        .arg(line);
}

QString DeckRowsProblem(qint64 line) {
    return QStringLiteral("it holds more than %1 rows, more than any deck (line %2)").arg(MaxDeckRows).arg(line);
}

bool ReadDeckFileBytes(const QString &path, QByteArray &bytes, QString &error) {
    return ReadBoundedFile(path, MaxDeckFileBytes, QStringLiteral("deck file"), bytes, error);
}

QString DeckFileProblem(const QString &path, bool xml) {
    QByteArray bytes;
    QString error;
    if (!ReadDeckFileBytes(path, bytes, error))
        return error;
    if (IsDeckRecordFile(bytes)) {
        // The division drops an incomplete record at the end from the count.
        if (const qsizetype records = bytes.size() / DeckRecordSize; records > MaxDeckRows)
            return tooManyRows(records, "records");
        return {};
    }
    if (const qsizetype lines = lineCount(bytes); lines > MaxDeckRows)
        return tooManyRows(lines, "lines");
    return xml ? xmlProblem(bytes) : QString();
}

QString DeckListProblem(const QString &text) {
    if (text.size() > MaxDeckFileBytes)
        return QStringLiteral("it holds %1 characters, more than any deck (at most %2)")
            .arg(text.size())
            .arg(MaxDeckFileBytes);
    if (const qsizetype lines = lineCount(text); lines > MaxDeckRows)
        return tooManyRows(lines, "lines");
    return {};
}

qint64 DeckRowCopies(const TDeckRow &row) {
    static const QStringList laidOut = {QStringLiteral("MD"), QStringLiteral("SB"), QStringLiteral("MI"),
                                        QStringLiteral("DI")};
    qint32 quantity = 0;
    if (!laidOut.contains(row.Code) || !TryStrToInt(row.Quantity, quantity))
        return 0;
    // A negative quantity counts as 0, so it cannot lower the total in DeckCardsProblem and make
    // room for other rows.
    return qMax(quantity, 0);
}

QString DeckCardsProblem(const QList<TDeckRow> &rows) {
    const QString most = QStringLiteral("a deck puts at most %1 cards on a table (half of the %2 a table holds)")
                             .arg(MaxCardsPerDeck)
                             .arg(MaxCardsOnTable);
    qint64 total = 0;
    for (const TDeckRow &row : rows) {
        const qint64 copies = DeckRowCopies(row);
        // Tested before the row joins the total, so the message can name the row at fault. The
        // texts go in through one arg() call, which keeps a "%2" inside a card name from being
        // filled in as a place marker.
        if (copies > MaxCardsPerDeck)
            return QStringLiteral("the row \"%1\" asks for %2, and %3")
                .arg(ShownDeckText(QStringList{row.Code, row.Quantity, row.Name}.join(QLatin1Char(','))),
                     quantityText(copies), most);
        total += copies;
    }
    if (total > MaxCardsPerDeck)
        return QStringLiteral("it holds %1, and %2").arg(quantityText(total), most);
    return {};
}
