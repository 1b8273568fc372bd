#pragma once
// A short fingerprint of the game as one table sees it: the phase, life and
// poison of both players and, for every zone of both players, its card count,
// a 64-bit hash and a 16-bit hash per card. The other table builds its own
// and compares: equal hashes mean equal zones; the per-card hashes point at
// the card that differs. Zones are named the same way on both sides:
// zone 1 of a seat is that seat's own table, whichever record holds it here.
//
// Hidden zones (hand, sideboard, library) count only which cards lie there
// and in what order; the open zones (tables, graveyard, exile) also every
// field both tables keep in step. Both tables draw every arrow: their numbers
// go in a field of their own (a copy without it compares the rest). A rubber
// band's markers are one table's drawing in progress and left out while it
// is drawn; left behind after it, and cards shown on a table without a
// record (a drag copy that stayed), they count as cards, which the other
// table does not hold.
#include "TableState.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

inline const QString StateDigestKeyword = QStringLiteral("StateDigest");

struct TZoneDigest {
    qint32 Seat = 0;
    qint32 Zone = 0;
    qint32 Count = 0;
    quint64 Hash = 0;
    QList<quint16> Cards;
    bool operator==(const TZoneDigest &) const = default;
};

struct TStateDigest {
    // The number of the last command the sender had received from this side
    // when it built the digest: the digest speaks for that moment only.
    qint32 Seen = 0;
    // Asked for from the menu: an equal result is announced too.
    bool Asked = false;
    // Sent by a table whose player is being asked about a difference: the
    // other table answers with its own digest and says nothing, so that the
    // question closes when the tables agree again ("2" in the asked field;
    // older copies read it as not asked).
    bool ReplyWanted = false;
    QString Phase;
    qint32 Life[2] = {0, 0};
    qint32 Poison[2] = {0, 0};
    // Seat 0 then seat 1, zones 0, 1, 3, 4, 5, 6 each.
    QList<TZoneDigest> Zones;
    // The arrows drawn, by number, ascending; HasArrows when the digest
    // carries them.
    bool HasArrows = false;
    QList<qint32> Arrows;
};

// Card layers a table image shows beyond its zone's records, by seat and
// zone as the digest names them.
using TShownExtras = QHash<QPair<qint32, qint32>, qint32>;

// The zones in digest order, as (seat, zone) pairs.
const QList<QPair<qint32, qint32>> &DigestZones();
// The local zone that holds a seat's zone (a seat's table is zone 1 or 7 of
// the local record); null when the table has no such zone.
const TDeck *DigestDeck(const TTableState &state, qint32 seat, qint32 zone);

TStateDigest MakeStateDigest(const TTableState &state, const TShownExtras &shownExtras = {});
// "StateDigest|..." with every field ended by "|".
QString StateDigestCommand(const TStateDigest &digest);
// From the fields of a received command (F[0] the keyword); false when a
// field is missing or damaged.
bool ParseStateDigest(const QStringList &F, TStateDigest &digest);

// True when both describe the same game.
bool SameState(const TStateDigest &a, const TStateDigest &b);

// One plain sentence part per difference, naming the zone and, in the open
// zones, a card this table holds differently from the other (or, when only
// the order differs, the first one out of place). mine is this
// table's digest of state; theirName the other player's name.
QStringList StateDifferences(const TStateDigest &theirs, const TStateDigest &mine, const TTableState &state,
                             const QString &theirName);
