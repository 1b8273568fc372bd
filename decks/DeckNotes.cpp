/*
 * Words the messages shown with a loaded deck and picks out the rows they speak of. UnknownCards
 * collects names from the rows, and the note functions put them into a sentence with the file's
 * bare name. A note with nothing to report is an empty string, which callers drop before
 * DeckNotesText joins the rest. Text taken from files passes through ShownDeckText on its way into
 * a quotation.
 */
#include "DeckNotes.h"

#include "CardDatabase.h"

#include <QFileInfo>

namespace {

// Twelve names give the first ten in quotes, then " and 2 more".
QString quotedNames(const QStringList &names) {
    constexpr qsizetype Shown = 10;
    QStringList quoted;
    for (qsizetype i = 0; i < names.size() && i < Shown; ++i)
        quoted.append(QLatin1Char('"') + ShownDeckText(names[i]) + QLatin1Char('"'));
    QString list = quoted.join(QStringLiteral(", "));
    if (names.size() > Shown)
        list += QStringLiteral(" and %1 more").arg(names.size() - Shown);
    return list;
}

QString cards(qsizetype count) {
    return count == 1 ? QStringLiteral("1 card is") : QStringLiteral("%1 cards are").arg(count);
}

} // namespace

QString ShownDeckText(const QString &text) {
    constexpr qsizetype Longest = 60;
    // The cut comes first, so the loop touches at most 60 characters; whether "..." follows is
    // judged by the length of the uncut text.
    QString shown = text.left(Longest);
    for (QChar &c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::ReplacementCharacter)
            c = QLatin1Char('?');
    return text.size() > Longest ? shown + QStringLiteral("...") : shown;
}

bool IsCardRow(const TDeckRow &row) {
    // A name of blanks alone counts as no card, whatever the row's code.
    return row.Code != QLatin1String("CM") && !row.Name.trimmed().isEmpty();
}

QStringList UnknownCards(const TGameFolder &folder, const QList<TDeckRow> &rows) {
    QStringList names;
    // The list check stands before the database lookup, so a missing card on several rows is
    // looked up once. Names are compared exactly, letter case included.
    for (const TDeckRow &row : rows)
        if (IsCardRow(row) && !names.contains(row.Name) && !CardFileExists(folder, row.Name))
            names.append(row.Name);
    return names;
}

QString UnknownCardsNote(const QString &path, const QString &gameName, const QStringList &names,
                         TUnknownCardFate fate) {
    if (names.isEmpty())
        return {};
    const bool one = names.size() == 1;
    const QString what = fate == TUnknownCardFate::BlankOnTable
                             ? (one ? QStringLiteral("it will show as a blank card on the table")
                                    : QStringLiteral("they will show as blank cards on the table"))
                             : (one ? QStringLiteral("it was kept as a comment row, not as a card")
                                    : QStringLiteral("they were kept as comment rows, not as cards"));
    return QStringLiteral("%1: %2 not in the %3 card database (%4); %5.")
        .arg(QFileInfo(path).fileName(), cards(names.size()), ShownDeckText(gameName), quotedNames(names), what);
}

QString OtherZoneNote(const QString &path, const QString &zone, const QStringList &names) {
    if (names.isEmpty())
        return {};
    const bool one = names.size() == 1;
    return QStringLiteral("%1: %2 of the zone \"%3\", not part of the deck (%4); %5.")
        .arg(QFileInfo(path).fileName(), cards(names.size()), ShownDeckText(zone), quotedNames(names),
             one ? QStringLiteral("it was kept as a comment row") : QStringLiteral("they were kept as comment rows"));
}

QString EmptyDeckNote(const QString &path, const QList<TDeckRow> &rows) {
    // One card row is enough to stop; a deck of comment rows alone is reported as empty.
    for (const TDeckRow &row : rows)
        if (IsCardRow(row))
            return {};
    return QStringLiteral("%1 holds no cards: the deck is empty.").arg(QFileInfo(path).fileName());
}

QString DeckNotesText(const QStringList &notes) {
    constexpr qsizetype Shown = 12;
    // Fifteen notes give 12 lines and a 13th saying "... and 3 more notes like these."
    QStringList lines = notes.mid(0, Shown);
    if (notes.size() > Shown)
        lines.append(QStringLiteral("... and %1 more notes like these.").arg(notes.size() - Shown));
    return lines.join(QLatin1Char('\n'));
}
