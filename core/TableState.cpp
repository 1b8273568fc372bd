/*
 * Keeps the table's records consistent without drawing or sending anything: zone lists are edited
 * by index, cards are found by number, and new numbers are drawn from the local player's range.
 * ResetPlayerRecords sizes the player and zone lists that the rest index into, and ZoneExists
 * tests such an index beforehand. A (zone, player) pair from the other table goes through
 * DefineNetworkedPlayers and DefineNetworkedTabletops, which together name the local record and
 * zone.
 */
#include "TableState.h"

#include "Strings.h"
#include "platform/DataFolder.h"

#include <QTime>

#include <vector>

quint64 SecureShuffleSeed() {
    return QRandomGenerator::system()->generate64();
}

TTableState::TTableState() : random_(QRandomGenerator::securelySeeded()) {}

QString TTableState::DataPath(const QString &backslashPath) const {
    return PlacePath({DataFolder, UserFolder.isEmpty() ? DataFolder : UserFolder, {}, {}, false},
                     LinSafe(backslashPath));
}

QString TTableState::UserPath(const QString &backslashPath) const {
    // The parts are joined without a separator, so the folder must already end in "/".
    return (UserFolder.isEmpty() ? DataFolder : UserFolder) + LinSafe(backslashPath);
}

QStringList TTableState::ReadFolders() const {
    // One entry when both folders are the same, or a listing would read it twice.
    if (UserFolder.isEmpty() || UserFolder == DataFolder)
        return {DataFolder};
    return {UserFolder, DataFolder};
}

void TTableState::CutCard2(TDeck &deck, qint32 index) {
    deck.Self.removeAt(index);
}

void TTableState::BringToTop(TDeck &deck, qint32 index) {
    // Taking the card out moves those above it down one index, so indexes found before the call
    // may no longer fit.
    const TCard card = deck.Self.takeAt(index);
    deck.Self.append(card);
}

void TTableState::InsertCard(TDeck &deck, const TCard &card, qint32 index) {
    // A negative index means the bottom; the upper end is not clamped, so index may be at most the
    // deck's size, which puts the card on top.
    deck.Self.insert(index < 0 ? 0 : index, card);
}

void TTableState::AddCard(TDeck &deck, const TCard &card) {
    // Only this way of adding clears the flag; InsertCard and AddCardToBottom leave it as it was.
    deck.Shuffled = false;
    deck.Self.append(card);
}

void TTableState::AddCardToBottom(TDeck &deck, const TCard &card) {
    deck.Self.prepend(card);
}

TCard TTableState::FindCard(const TDeck &deck, qint32 index) const {
    return deck.Self.at(index);
}

TCard TTableState::FindCardByID(const TDeck &deck, qint32 uniqueID) const {
    const qint32 i = FindIndexByID(deck, uniqueID);
    // An absent number gives a default card, whose UniqueID is 0.
    return i < 0 ? TCard() : deck.Self.at(i);
}

// Runs to the end instead of stopping at the first hit, so among duplicates the one nearest the
// top wins.
qint32 TTableState::FindIndexByID(const TDeck &deck, qint32 uniqueID) const {
    qint32 found = -1;
    for (qint32 i = 0; i < deck.Self.size(); ++i)
        if (deck.Self[i].UniqueID == uniqueID)
            found = i;
    return found;
}

qint32 TTableState::FindArrowIndex(const TDeck &deck, qint32 uniqueID) const {
    // Arrow numbers come from the same counter as card numbers, and the peer
    // sends any number it likes: only an arrow record may answer.
    for (qint32 i = qint32(deck.Self.size()) - 1; i >= 0; --i)
        if (deck.Self[i].UniqueID == uniqueID && deck.Self[i].Name == ArrowCardName)
            return i;
    return -1;
}

void TTableState::BetterRandomize() {
    const QTime t = QTime::currentTime();
    // SeedRandom leaves reseedCount_ alone, so a replay needs the same number of earlier reseeds
    // as well as the same seed.
    const quint32 ms =
        fixedSeed_ ? seedBase_ : t.hour() * 3600000u + t.minute() * 60000u + t.second() * 1000u + t.msec();
    // The count keeps two reseeds within one millisecond from replaying the
    // same numbers (cards made in a burst would otherwise share identifiers).
    random_.seed(ms ^ (++reseedCount_ * 0x9E3779B9u));
}

qint32 TTableState::Random(qint32 range) {
    return range <= 0 ? 0 : qint32(random_.bounded(range));
}

qint32 TTableState::GetUniqueID() {
    // Seat 0 draws from 100000 to 199998 and seat 1 from 200000 to 299998, so the two never
    // collide.
    const qint32 base = (PlayerNumber + 1) * 100000;
    const TPlayer *own = PlayerNumber >= 0 && PlayerNumber < Player.size() ? &Player[PlayerNumber] : nullptr;
    auto taken = [own](qint32 id) {
        if (own)
            for (const TDeck &deck : own->Tabletop.Deck)
                for (const TCard &card : deck.Self)
                    if (card.UniqueID == id)
                        return true;
        return false;
    };
    // A few draws find a free number while the player's cards are few.
    for (int draw = 0; draw < 32; ++draw) {
        BetterRandomize();
        const qint32 id = Random(CardNumbersPerPlayer) + base;
        if (!taken(id))
            return id;
    }
    // Past them the free numbers are counted and one of them drawn, so that a
    // full range ends the search instead of running it for ever.
    std::vector<bool> used(CardNumbersPerPlayer, false);
    qint32 free = CardNumbersPerPlayer;
    if (own)
        for (const TDeck &deck : own->Tabletop.Deck)
            for (const TCard &card : deck.Self) {
                // Widened first, since subtracting base from a very low number would overflow 32
                // bits.
                const qint64 at = qint64(card.UniqueID) - base;
                // A number carried twice is counted once, which keeps free equal to the unused
                // entries.
                if (at >= 0 && at < CardNumbersPerPlayer && !used[size_t(at)]) {
                    used[size_t(at)] = true;
                    --free;
                }
            }
    if (free == 0)
        return 0;
    BetterRandomize();
    // Walks to the free number that has pick free ones before it: with offsets 0 and 1 used and
    // pick 2, it passes 2 and 3 and returns base + 4. As pick is below free, the walk ends inside
    // the range.
    for (qint32 pick = Random(free), at = 0;; ++at)
        if (!used[size_t(at)] && pick-- == 0)
            return base + at;
}

qint32 TTableState::GetMorphNumber(qint32 uniqueID) {
    const QString key = QString::number(uniqueID);
    qint32 number = 0;
    for (qint32 i = 0; i < MorphList.size(); ++i)
        if (MorphList[i] == key)
            number = i + 1;
    if (number == 0) {
        MorphList.append(key);
        number = MorphList.size();
    }
    return number;
}

// The slot is overwritten, not removed: a card in third place keeps face-down number 3 after the
// first is deleted.
void TTableState::DeleteMorphNumber(qint32 uniqueID) {
    const qsizetype i = MorphList.indexOf(QString::number(uniqueID));
    if (i >= 0)
        MorphList[i] = QStringLiteral("0");
}

// Both tables lie on the local player's record, so a table tag yields PlayerNumber whoever sent
// it.
qint32 TTableState::DefineNetworkedPlayers(qint32 tagValue, qint32 playerValue) const {
    return (tagValue == 1 || tagValue >= 7) ? PlayerNumber : playerValue;
}

// For PlayerNumber 1, (1, 0) is seat 0's table and gives 7, while (7, 0) is seat 1's and gives 1.
// Other zones come back unchanged: tag 3 becomes -4, then 3 again.
qint32 TTableState::DefineNetworkedTabletops(qint32 tagValue, qint32 playerValue) const {
    qint32 seat;
    if (tagValue == 1)
        seat = playerValue;
    else if (playerValue == 0 && tagValue == 7)
        seat = 1;
    else
        seat = tagValue - 7;
    if (seat == PlayerNumber)
        return 1;
    return seat > PlayerNumber ? seat + 6 : seat + 7;
}

bool TTableState::ZoneExists(qint32 player, qint32 zone) const {
    return player >= 0 && player < Player.size() && zone >= 0 && zone < Player[player].Tabletop.Deck.size();
}

void TTableState::ResetPlayerRecords() {
    struct ZoneShape {
        const char *name;
        const char *view;
    };
    static const ZoneShape shapes[ZoneCount] = {
        {"Hand", "Private"}, {"Tabletop", "Public"},   {"Tabletop", "Private"}, {"Graveyard", "Public"},
        {"Exile", "Public"}, {"Sideboard", "Private"}, {"Library", "Private"},  {"Tabletop", "Public"},
    };
    auto shape = [](TDeck &deck, qint32 zone, qint32 owner) {
        deck.Self.clear();
        deck.Name = QString::fromLatin1(shapes[zone].name);
        deck.View = QString::fromLatin1(shapes[zone].view);
        deck.Tag = zone;
        deck.Group = QStringLiteral("Tabletop");
        deck.Owner = owner;
    };
    PlayerLimit = 2;
    Player.resize(PlayerLimit);
    for (qint32 i = 0; i < PlayerLimit; ++i) {
        TPlayer &p = Player[i];
        p.Life = 20;
        p.Poison = 0;
        p.Tabletop.Deck.resize(ZoneCount);
        // Images already entered stay in place; only added entries start as null.
        p.Tabletop.Self.resize(ZoneCount);
        for (qint32 zone = 0; zone <= ZoneLibrary; ++zone)
            shape(p.Tabletop.Deck[zone], zone, i);
        p.Tabletop.Deck[ZoneOpponentTable].Self.clear(); // unused on the opponent's record
    }
    // Must follow the loop, which sizes Deck; only the local record gets a named and owned zone 7.
    if (PlayerNumber >= 0 && PlayerNumber < PlayerLimit)
        shape(Player[PlayerNumber].Tabletop.Deck[ZoneOpponentTable], ZoneOpponentTable, PlayerNumber);
}
