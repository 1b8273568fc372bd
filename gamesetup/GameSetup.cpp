/*
 * Turns deck rows into per-zone lists of card copies, works out where a card lies in a pile, and
 * writes the command that announces a card. The functions keep no state between calls. A pile's
 * width must be computed from its card count before positions are, since columns are counted back
 * from the right edge.
 */
#include "GameSetup.h"

#include "core/Protocol.h"
#include "decks/DeckLimits.h"
#include "platform/Compat.h"

TSetupLists BuildSetupLists(const QList<TDeckRow> &deckRows, const QList<TDeckRow> &sbRows) {
    TSetupLists lists;
    // Loading refuses a deck past the bound; the grids are held to it here
    // as well, whatever put rows into them.
    qint64 room = MaxCardsPerDeck;
    auto add = [&lists, &room](const QList<TDeckRow> &rows, const char *code, QStringList &names, QStringList &sets) {
        for (const TDeckRow &row : rows) {
            // Tested before the quantity, so a bad quantity under another code gives no message in
            // this pass.
            if (row.Code != QLatin1String(code))
                continue;
            qint32 quantity = 0;
            if (!TryStrToInt(row.Quantity, quantity)) {
                lists.Messages.append(
                    QStringLiteral("%1 \"%2\": the quantity \"%3\" is not a whole number, so no card was added.")
                        .arg(row.Code, row.Name, row.Quantity));
                continue;
            }
            const qint64 copies = DeckRowCopies(row);
            // With room 3, a row of 5 gives the message, adds 3 copies and leaves room at -2; the
            // negative value silences later rows.
            if (copies > room && room >= 0)
                lists.Messages.append(QStringLiteral("The deck asks for more than %1 cards, more than a table takes "
                                                     "of one deck: the cards past them were left out.")
                                          .arg(MaxCardsPerDeck));
            for (qint64 i = 0; i < qMin(copies, qMax<qint64>(room, 0)); ++i) {
                names.append(row.Name);
                sets.append(row.SetCode);
            }
            room -= copies;
        }
    };
    // All four calls draw on the same room, so an oversized main deck leaves the sideboard short
    // first.
    add(deckRows, "MD", lists.DeckList, lists.DeckSetList);
    add(deckRows, "DI", lists.DilemmaList, lists.DilemmaSetList);
    add(deckRows, "MI", lists.SideList, lists.SideSetList);
    add(sbRows, "SB", lists.SideList, lists.SideSetList);
    return lists;
}

qint32 PileWidth(qint32 cards) {
    // Rounds up: 17 cards need 3 columns, giving width 190; up to 16 cards stay at 160.
    const qint32 columns = cards <= 0 ? 0 : (cards + 7) / 8;
    return qMax(160, 50 * columns + 40);
}

QPoint PilePosition(qint32 width, qint32 index) {
    // At width 190, index 0 lies at (145, 45) and index 8 starts the next column left, at (95,
    // 45).
    return QPoint(width + 5 - 50 * (index / 8 + 1), 45 + 40 * (index % 8));
}

QString CreateCardCommand(qint32 playerNumber, qint32 zone, const TCard &card) {
    // The named player also files the card.
    return CreateCardCommand(playerNumber, zone, card, playerNumber);
}

QString CreateCardCommand(qint32 playerNumber, qint32 zone, const TCard &card, qint32 filedBy) {
    return PeerCommand({"CreateCard",
                        playerNumber,
                        zone,
                        card.X,
                        card.Y,
                        card.Name,
                        BoolToStr(card.Flipped),
                        card.UniqueID,
                        BoolToStr(card.Turned),
                        card.Counters,
                        card.Owner,
                        filedBy,
                        BoolToStr(card.Untaps),
                        card.CardSet,
                        card.Controller,
                        card.Color,
                        card.Points,
                        BoolToStr(card.Attacking),
                        card.Transform,
                        card.Note});
}
