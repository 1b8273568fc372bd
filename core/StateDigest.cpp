/*
 * Condenses a table's state into a digest that two players can compare to see whether their tables
 * still agree. MakeStateDigest gathers phase, life, poison, the arrows and, for each zone, a hash
 * with a short code per card. StateDigestCommand writes this as a peer command and
 * ParseStateDigest reads it back. SameState compares two digests, and StateDifferences puts the
 * differences into words, going back to the live records for card names. Both sides depend on the
 * zone order of DigestZones.
 */
#include "StateDigest.h"
#include "Protocol.h"

#include <QHash>

#include <algorithm>

namespace {

const QString ArrowsFieldTag = QStringLiteral("arrows:");
// More arrows than any table draws: a damaged digest.
constexpr int MaxDigestArrows = 1000;

// FNV-1a over 64 bits: the same on every machine and Qt version, unlike
// qHash, so that two copies built apart agree.
class THash {
public:
    void add(qint64 value) {
        // Shifting takes the lowest byte first whatever the machine's own byte order is.
        for (int i = 0; i < 8; ++i)
            byte(quint8(value >> (8 * i)));
    }
    void add(const QString &text) {
        // The length goes in first, so that neighbouring texts cannot run together: "ab", "c" and
        // "a", "bc" feed different bytes.
        add(text.size());
        for (QChar c : text) {
            byte(quint8(c.unicode()));
            byte(quint8(c.unicode() >> 8));
        }
    }
    quint64 value() const { return h_; }

private:
    void byte(quint8 b) {
        h_ ^= b;
        h_ *= 0x100000001b3ULL;
    }
    quint64 h_ = 0xcbf29ce484222325ULL;
};

// The records a digest counts: not the arrows (a field of their own), nor a
// rubber band's markers while this table draws the band.
bool digested(const TTableState &state, const TCard &card) {
    return card.Name != ArrowCardName && !(IsBandMarker(card.Name) && state.ProcessingRect);
}

bool isOpenZone(qint32 zone) {
    return zone == ZoneTable || zone == ZoneGraveyard || zone == ZoneExile;
}

quint64 cardHash(const TCard &card, bool open) {
    THash h;
    h.add(card.UniqueID);
    h.add(card.Name);
    // In a closed zone only identifier and name count, so a difference in the other fields raises
    // no mismatch there. The fields and their order must be the same in both copies, or equal
    // tables would give different hashes.
    if (open) {
        for (qint64 v : {qint64(card.X), qint64(card.Y), qint64(card.Turned), qint64(card.Attacking),
                         qint64(card.Untaps), qint64(card.Flipped), qint64(card.Owner), qint64(card.Controller)})
            h.add(v);
        for (const QString *text :
             {&card.Color, &card.Points, &card.Counters, &card.CardSet, &card.Transform, &card.Note})
            h.add(*text);
    }
    return h.value();
}

quint16 fold(quint64 v) {
    // The four 16-bit parts are combined and the cast keeps the low one. Different cards can share
    // a code, so equal codes do not prove equal cards; SameState goes by the full zone hash.
    return quint16(v ^ (v >> 16) ^ (v >> 32) ^ (v >> 48));
}

// The card of an open zone to name: the first one here that the other side
// holds nowhere in the same state (a card moved on one table also went to the
// front there, so the card lying at the first differing place may be one
// that did not change). When every card here is matched and the counts are
// equal only the order differs: orderOnly names that place. -1 when this
// table has nothing the other lacks.
qint32 unmatchedCard(const QList<quint16> &here, const QList<quint16> &there, qint32 orderOnly) {
    // A count per code rather than a set, so that equal codes match one for one: here 7, 7 against
    // there 7, 9 returns index 1.
    QHash<quint16, qint32> left;
    for (quint16 c : there)
        ++left[c];
    for (qint32 i = 0; i < here.size(); ++i)
        if (left.value(here[i]) > 0)
            --left[here[i]];
        else
            return i;
    return orderOnly;
}

QString seatName(const TTableState &state, qint32 seat) {
    const QString name = seat < state.Player.size() ? state.Player[seat].Name : QString();
    return name.isEmpty() ? "player " + QString::number(seat + 1) : name;
}

QString zoneName(const TTableState &state, qint32 seat, qint32 zone) {
    // Indexed by zone number; the empty entry at 2 is the number DigestZones leaves out.
    static const char *const names[] = {"hand", "table", "", "graveyard", "exile", "sideboard", "library"};
    return seatName(state, seat) + "'s " + names[zone];
}

} // namespace

const QList<QPair<qint32, qint32>> &DigestZones() {
    static const QList<QPair<qint32, qint32>> zones = [] {
        QList<QPair<qint32, qint32>> out;
        // Twelve pairs, from (0,0), (0,1), (0,3) to (1,6). The order is part of the wire form:
        // ParseStateDigest refuses a digest whose zones come in another one.
        for (qint32 seat = 0; seat < 2; ++seat)
            for (qint32 zone : {0, 1, 3, 4, 5, 6})
                out.append({seat, zone});
        return out;
    }();
    return zones;
}

const TDeck *DigestDeck(const TTableState &state, qint32 seat, qint32 zone) {
    qint32 record = seat, local = zone;
    // Cards on the table are read from this player's own record, for both seats: its own side from
    // ZoneTable, the other seat's from ZoneOpponentTable. The digest still files them under the
    // absolute seat, so both players describe the same cards under the same pair.
    if (zone == ZoneTable) {
        record = state.PlayerNumber;
        local = seat == state.PlayerNumber ? ZoneTable : ZoneOpponentTable;
    }
    // Null stands for a zone that does not exist; both callers treat it as empty.
    return state.ZoneExists(record, local) ? &state.Player[record].Tabletop.Deck[local] : nullptr;
}

TStateDigest MakeStateDigest(const TTableState &state, const TShownExtras &shownExtras) {
    TStateDigest d;
    d.Seen = state.CurrentPacketNumber;
    d.Phase = state.CurrentPhase;
    for (qint32 seat = 0; seat < 2 && seat < state.Player.size(); ++seat) {
        d.Life[seat] = state.Player[seat].Life;
        d.Poison[seat] = state.Player[seat].Poison;
    }
    d.Zones.reserve(DigestZones().size());
    for (const auto &[seat, zone] : DigestZones()) {
        TZoneDigest z;
        z.Seat = seat;
        z.Zone = zone;
        THash h;
        if (const TDeck *deck = DigestDeck(state, seat, zone)) {
            z.Cards.reserve(deck->Self.size());
            for (const TCard &card : deck->Self) {
                if (!digested(state, card))
                    continue;
                const quint64 c = cardHash(card, isOpenZone(zone));
                // Card hashes enter the zone hash in record order, so the same cards in another
                // order give a different zone hash.
                h.add(qint64(c));
                z.Cards.append(fold(c));
            }
        }
        // A positive extra enters as one made-up card after the real ones, with the value as its
        // identifier, so the count grows by one. No record lies behind it, which StateDifferences
        // has to allow for.
        if (const qint32 extra = shownExtras.value({seat, zone}); extra > 0) {
            TCard shown;
            shown.Name = QStringLiteral("shown without a record");
            shown.UniqueID = extra;
            const quint64 c = cardHash(shown, false);
            h.add(qint64(c));
            z.Cards.append(fold(c));
        }
        z.Count = qint32(z.Cards.size());
        h.add(z.Count);
        z.Hash = h.value();
        d.Zones.append(z);
    }
    // Every arrow lies in both tables' records; each counted once.
    d.HasArrows = true;
    for (qint32 zone : {ZoneTable, ZoneOpponentTable})
        if (state.ZoneExists(state.PlayerNumber, zone))
            for (const TCard &card : state.Player[state.PlayerNumber].Tabletop.Deck[zone].Self)
                if (card.Name == ArrowCardName && !d.Arrows.contains(card.UniqueID))
                    d.Arrows.append(card.UniqueID);
    // Sorted because the lists are later compared element by element, while the two tables may
    // hold their arrows in different orders.
    std::sort(d.Arrows.begin(), d.Arrows.end());
    return d;
}

QString StateDigestCommand(const TStateDigest &d) {
    // One field carries both flags, and Asked wins: with both set, only "1" is sent and
    // ReplyWanted is lost.
    QList<TWireField> fields = {
        StateDigestKeyword, d.Seen,     d.Asked ? "1" : (d.ReplyWanted ? "2" : "0"), d.Phase, d.Life[0], d.Poison[0],
        d.Life[1],          d.Poison[1]};
    for (const TZoneDigest &z : d.Zones) {
        QString cards(z.Cards.size() * 4, QLatin1Char('0'));
        static const char hex[] = "0123456789abcdef";
        // Four digits per code, highest first and with leading zeros kept, so the parser can cut
        // at fixed steps: 0x0a3f becomes "0a3f".
        for (int i = 0; i < z.Cards.size(); ++i)
            for (int k = 0; k < 4; ++k)
                cards[4 * i + k] = QLatin1Char(hex[(z.Cards[i] >> (12 - 4 * k)) & 0xf]);
        fields.append(QString::number(z.Seat) + ":" + QString::number(z.Zone) + ":" + QString::number(z.Count) + ":" +
                      QString::number(z.Hash, 16) + ":" + cards);
    }
    if (d.HasArrows) {
        QStringList ids;
        for (qint32 id : d.Arrows)
            ids.append(QString::number(id));
        fields.append(ArrowsFieldTag + ids.join(','));
    }
    return PeerCommand(fields);
}

bool ParseStateDigest(const QStringList &F, TStateDigest &d) {
    const int zones = int(DigestZones().size());
    // Eight fixed fields stand before the zones, the keyword among them, so twelve zones need at
    // least 20 fields. The indexing below relies on this test.
    if (F.size() < 8 + zones)
        return false;
    bool ok = true;
    // A failure stays in ok, so several fields can be read in a row and judged together.
    auto number = [&ok](const QString &text) {
        bool good = false;
        const qint32 v = text.toInt(&good);
        ok = ok && good;
        return v;
    };
    // From here on d is overwritten, so after a false result it may hold a partly read digest.
    d = TStateDigest();
    d.Seen = number(F[1]);
    d.Asked = F[2] == "1";
    d.ReplyWanted = F[2] == "2";
    d.Phase = F[3];
    d.Life[0] = number(F[4]);
    d.Poison[0] = number(F[5]);
    d.Life[1] = number(F[6]);
    d.Poison[1] = number(F[7]);
    for (int i = 0; i < zones && ok; ++i) {
        const QStringList parts = F[8 + i].split(':');
        if (parts.size() != 5)
            return false;
        TZoneDigest z;
        z.Seat = number(parts[0]);
        z.Zone = number(parts[1]);
        z.Count = number(parts[2]);
        bool good = false;
        z.Hash = parts[3].toULongLong(&good, 16);
        // The count comes from the other side, so it is tied to the text's length before the loop
        // below uses it: a count of 3 needs exactly 12 hex digits. Widening to qsizetype keeps the
        // product from overflowing.
        ok = ok && good && z.Seat == DigestZones()[i].first && z.Zone == DigestZones()[i].second &&
             parts[4].size() == 4 * qsizetype(z.Count) && z.Count >= 0;
        for (qint32 c = 0; ok && c < z.Count; ++c) {
            z.Cards.append(quint16(parts[4].mid(4 * c, 4).toUShort(&good, 16)));
            ok = good;
        }
        d.Zones.append(z);
    }
    // The arrows, from a copy that sends them; a copy without the field
    // is compared on the rest.
    if (ok && F.size() > 8 + zones && F[8 + zones].startsWith(ArrowsFieldTag)) {
        const QString list = F[8 + zones].mid(ArrowsFieldTag.size());
        d.HasArrows = true;
        // An empty list means no arrows. Splitting it would give one empty entry, which number
        // would count as a failure.
        if (!list.isEmpty()) {
            const QStringList ids = list.split(',');
            if (ids.size() > MaxDigestArrows)
                return false;
            for (const QString &id : ids)
                d.Arrows.append(number(id));
        }
    }
    return ok;
}

bool SameState(const TStateDigest &a, const TStateDigest &b) {
    // Seen and the two flags take no part: digests made at different packet numbers can still show
    // the same state.
    if (a.Phase != b.Phase || a.Zones.size() != b.Zones.size())
        return false;
    for (int seat = 0; seat < 2; ++seat)
        if (a.Life[seat] != b.Life[seat] || a.Poison[seat] != b.Poison[seat])
            return false;
    for (int i = 0; i < a.Zones.size(); ++i)
        if (a.Zones[i].Count != b.Zones[i].Count || a.Zones[i].Hash != b.Zones[i].Hash)
            return false;
    return !a.HasArrows || !b.HasArrows || a.Arrows == b.Arrows;
}

QStringList StateDifferences(const TStateDigest &theirs, const TStateDigest &mine, const TTableState &state,
                             const QString &theirName) {
    QStringList out;
    const QString me = seatName(state, state.PlayerNumber);
    const auto both = [&](const QString &what, const QString &here, const QString &there) {
        out.append(what + ": " + me + " sees " + here + ", " + theirName + " sees " + there);
    };
    if (theirs.Phase != mine.Phase)
        both("the phase", mine.Phase, theirs.Phase);
    if (theirs.HasArrows && mine.HasArrows && theirs.Arrows != mine.Arrows)
        both("the arrows", QString::number(mine.Arrows.size()), QString::number(theirs.Arrows.size()));
    for (qint32 seat = 0; seat < 2; ++seat) {
        if (theirs.Life[seat] != mine.Life[seat])
            both(seatName(state, seat) + "'s life", QString::number(mine.Life[seat]),
                 QString::number(theirs.Life[seat]));
        if (theirs.Poison[seat] != mine.Poison[seat])
            both(seatName(state, seat) + "'s poison", QString::number(mine.Poison[seat]),
                 QString::number(theirs.Poison[seat]));
    }
    for (int i = 0; i < mine.Zones.size() && i < theirs.Zones.size(); ++i) {
        const TZoneDigest &a = mine.Zones[i], &b = theirs.Zones[i];
        if (a.Count == b.Count && a.Hash == b.Hash)
            continue;
        QString text = zoneName(state, a.Seat, a.Zone) + ": ";
        if (a.Count != b.Count)
            text += me + " sees " + QString::number(a.Count) + (a.Count == 1 ? " card, " : " cards, ") + theirName +
                    " sees " + QString::number(b.Count);
        else
            text += "the cards differ";
        // The first place where the two differ; the hidden zones name only
        // that place, so nothing hidden is revealed.
        qint32 first = 0;
        // When one list is the start of the other, this stops at the shorter one's end: 5 cards
        // here and the first 3 of them there give first = 3.
        while (first < a.Count && first < b.Count && a.Cards[first] == b.Cards[first])
            ++first;
        const TDeck *deck = DigestDeck(state, a.Seat, a.Zone);
        // The same filter as in MakeStateDigest, so cards[i] is the record behind a.Cards[i]. That
        // holds only while state is unchanged since mine was made from it.
        QList<const TCard *> cards;
        if (deck)
            for (const TCard &card : deck->Self)
                if (digested(state, card))
                    cards.append(&card);
        if (!isOpenZone(a.Zone)) {
            // No place is given when the difference lies past the records here, as when the other
            // side has more cards or only the extra differs.
            if (first < cards.size())
                text += ", first at card " + QString::number(first + 1) + " from the bottom";
        } else if (const qint32 at = unmatchedCard(a.Cards, b.Cards, a.Count == b.Count ? first : -1);
                   at >= 0 && at < cards.size()) {
            // With unequal counts and every card here matched, unmatchedCard gives -1 and no card
            // is named, since the surplus lies on the other side. With equal counts it falls back
            // to first, the place where the order differs.
            text += ", first at " + cards[at]->Name + " (" + QString::number(cards[at]->UniqueID) + ")";
        }
        out.append(text);
    }
    return out;
}
