#pragma once
// The table-state records: players, their zones and the cards in them.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class TLayeredImage;

enum class TPhase : std::uint8_t {
    StartTurn,
    Untap,
    Upkeep,
    Draw,
    Main,
    StartCombat,
    DeclareAttackers,
    Block,
    Damage,
    EndCombat,
    SecondMain,
    EndTurn,
    PassTurn
};

// Names of the pseudo-cards that stand for arrows and selection markers.
inline const QString ArrowCardName = QStringLiteral("### Arrow ###");
inline const QString SelectorCardName = QStringLiteral("### Selector ###");
inline const QString OutlineCardName = QStringLiteral("### Outline ###");

// An arrow or marker record: it lies among the cards but is none.
// The two markers of a rubber band being drawn: each table's own drawing,
// never sent, saved or taken from the other table.
inline bool IsBandMarker(const QString &name) {
    return name == SelectorCardName || name == OutlineCardName;
}
inline bool IsPseudoCard(const QString &name) {
    return name == ArrowCardName || name == SelectorCardName || name == OutlineCardName;
}

struct TCard {
    qint32 X = 0;
    qint32 Y = 0;
    qint32 UniqueID = 0;
    bool Turned = false;
    bool Attacking = false;
    bool Untaps = false;
    qint32 PictureIndex = 0;
    bool Visible = false;
    bool Flipped = false;
    qint32 Location = 0;
    qint32 Owner = 0;
    QString Name;
    QString Text;
    QString Cost;
    QString Kind;
    QString Color;
    QString Points;
    QString Counters;
    QString CardSet;
    bool DefPic = false;
    bool Active = false;
    std::uint8_t Controller = 0;
    bool Locked = false;
    QString Transform;
    QString Note;
    bool Selected = false;

    bool operator==(const TCard &) const = default;
};

// One zone. Self[0] is the bottom card, the last entry the top card.
struct TDeck {
    QList<TCard> Self;
    QString View;
    qint32 Tag = 0;
    QString Name;
    QString Group;
    qint32 Owner = 0;
    bool Shuffled = false;
    bool Locked = false;
};

// A player's zones and, parallel to them, the images that draw them (an entry
// may be null: not every zone has an image).
struct TTabletop {
    QList<TDeck> Deck;
    QList<TLayeredImage *> Self;
};

struct TPlayer {
    TTabletop Tabletop;
    QString Name;
    qint32 Number = 0;
    qint32 Life = 0;
    qint32 Poison = 0;
    qint32 SecurityCode = 0;
    bool Turn = false;
};

// Zone numbers: the index into Tabletop.Deck and the Tag of the controls
// that show a zone.
enum TZone : qint32 {
    ZoneHand = 0,
    ZoneTable = 1,
    ZoneBar = 2,
    ZoneGraveyard = 3,
    ZoneExile = 4,
    ZoneSideboard = 5,
    ZoneLibrary = 6,
    ZoneOpponentTable = 7,
    ZoneCount = 8
};

// The own hand shows whole cards (80 x 111): its row of cards runs along
// HandRowY of an image HandHeight high.
constexpr qint32 HandHeight = 116;
constexpr qint32 HandRowY = 58;

// A zone whose image lays cards out freely (the hand and the tables), not
// in a pile.
inline bool IsTableZone(qint32 tag) {
    return tag <= ZoneTable || tag >= ZoneOpponentTable;
}
