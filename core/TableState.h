#pragma once
// Everything one program instance knows about the table that needs no window:
// the player records, the protocol counters and the shared flags. The main
// window derives from it, so the names read as the window's own fields.
#include "Protocol.h"
#include "TableRecords.h"

#include <QDateTime>
#include <QPoint>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>

inline constexpr qint32 CARD_LAYERTYPE = 1;
inline constexpr qint32 SELECT_LAYERTYPE = 2;

// The card numbers each player draws from: 99999 after the player's
// hundred thousand.
inline constexpr qint32 CardNumbersPerPlayer = 99999;
// What a player is told when none of them is free.
inline const QString NoFreeCardNumberText =
    QStringLiteral("Every card number of this table is taken: no more cards can be made in this game.");

// A seed for the shuffle's generator from the system's secure random source.
quint64 SecureShuffleSeed();

class TTableState {
public:
    TTableState();
    virtual ~TTableState() = default;

    // --- players ---
    QList<TPlayer> Player;
    qint32 PlayerNumber = 0;
    qint32 OpponentNumber = 0;
    qint32 PlayerLimit = 0;
    QStringList PlayerList;

    // Identifiers of face-down cards; position + 1 is the face-down number.
    QStringList MorphList;

    // Card-file and card-picture faults shown since the table was last reset,
    // each as its line, so that a deck's copies of a card show one line.
    QSet<QString> ReportedCardFiles;

    // --- pointer handling and animation flags ---
    bool ProcessingEffect = false;
    bool ProcessingMove = false;
    bool ProcessingDrag = false;
    bool ProcessingSpawn = false;
    bool ProcessingCreate = false;
    qint32 MoveLocationTag = 0;
    qint32 LayerX = 0, LayerY = 0, MouseX = 0, MouseY = 0, AntiX = 0, AntiY = 0;
    qint32 MovedUID = 0, DownUID = 0, ArrowUID = 0;
    TCard DownCard;
    TPhase Phase = TPhase::StartTurn;
    bool PerformingDoubleClick = false, PerformingArrow = false, DoneOnce = false, Hit = false;
    bool ProcessingRect = false, MultiTabletopDragInProcess = false, SingleTabletopDragInProcess = false;
    qint32 IndexOfMovedCard = 0;
    // Left-button releases the table images took: a press that lets events
    // run sees whether its own release already came.
    quint32 LeftReleases = 0;
    QPoint STopLeft, STopRight, SBottomLeft, SBottomRight;
    QList<TCard> MultiSelectList;
    TCard PopupCard;
    QPoint ArrowPoint;
    TCard ArrowFromCard, ArrowToCard;

    // --- game flow ---
    qint32 BuildNumber = 0;
    QString MyName;
    qint32 Turn = 0;
    bool Passed = true;
    QString CurrentPhase = QStringLiteral("None");
    bool ViewingLoadedGame = false;
    QString LastCard;
    qint32 GlossLevel = 40;
    bool SoundEnabled = true;
    qint32 LastDrawnUID = 0;

    // --- protocol ---
    TReceiveBuffer SocketCommunications;
    qint32 PacketCount = 0, CurrentPacketNumber = 0, PreviousPacketNumber = 0;
    bool ServerBasedGame = false;
    bool DirectConnect = false;
    QByteArray CurrentCommand;
    // The game's identity and seat secret (hex): made when a game starts,
    // shared with the other table, kept in saved games; empty without one.
    QByteArray GameIdentity;
    QByteArray SeatSecret;
    QDateTime StartPing;
    QStringList SaveGameList;

    // --- decks, games and appearance ---
    QString LoadedFileName;
    qint32 SecurityCode = 0;
    QString GameName = QStringLiteral("Magic");
    QString TabletopSet = QStringLiteral("Brushed Metal");
    QString IconSet = QStringLiteral("Magical");
    QString ButtonSet = QStringLiteral("Glass Bar");
    QString CustomPicturesDirectory;

    // "The folder of the running executable" of this instance, ending in "/":
    // the bundled data, read only once the program is installed.
    QString DataFolder;
    // The user's own files in the data folder's layout (saves, tokens, own
    // decks, card files and pictures, the game log) and the settings' folder
    // (TDataPlaces); the data folder itself in a build tree, a portable copy
    // or a test.
    QString UserFolder;
    QString SettingsFolder;

    // A data path from a backslash path made safe: the user's copy when there
    // is one, else the bundled one, else where the user's copy would go.
    QString DataPath(const QString &backslashPath) const;
    // A path among the user's own files: where the program writes.
    QString UserPath(const QString &backslashPath) const;
    // The folders a listing reads: the user's, then the bundled data.
    QStringList ReadFolders() const;

    // --- zone list operations (records only; no drawing, nothing sent) ---
    void CutCard2(TDeck &deck, qint32 index);
    void BringToTop(TDeck &deck, qint32 index);
    void InsertCard(TDeck &deck, const TCard &card, qint32 index);
    void AddCard(TDeck &deck, const TCard &card);
    void AddCardToBottom(TDeck &deck, const TCard &card);
    TCard FindCard(const TDeck &deck, qint32 index) const;
    TCard FindCardByID(const TDeck &deck, qint32 uniqueID) const;
    qint32 FindIndexByID(const TDeck &deck, qint32 uniqueID) const;
    // The last arrow record with that identifier, -1 if none; cards never match.
    qint32 FindArrowIndex(const TDeck &deck, qint32 uniqueID) const;

    // Card identifiers and face-down numbers. A card number of the player's
    // own range ((PlayerNumber + 1) x 100000 and the CardNumbersPerPlayer
    // after it) that none of the player's cards carries; 0 when every one is
    // taken.
    qint32 GetUniqueID();
    void BetterRandomize();
    // Makes the reseeds start from a fixed value instead of the clock, so that
    // a test run replays the same identifiers and random picks.
    void SeedRandom(quint32 seed) {
        fixedSeed_ = true;
        seedBase_ = seed;
    }
    qint32 Random(qint32 range); // uniform in 0 .. range-1
    qint32 GetMorphNumber(qint32 uniqueID);
    void DeleteMorphNumber(qint32 uniqueID);

    // Maps a sender's (zone, player) to the local record and zone.
    qint32 DefineNetworkedPlayers(qint32 tagValue, qint32 playerValue) const;
    qint32 DefineNetworkedTabletops(qint32 tagValue, qint32 playerValue) const;

    // True when Player[player].Tabletop.Deck[zone] exists.
    bool ZoneExists(qint32 player, qint32 zone) const;

    // Rebuilds both player records with their eight empty zones.
    void ResetPlayerRecords();

private:
    QRandomGenerator random_;
    quint32 reseedCount_ = 0;
    bool fixedSeed_ = false;
    quint32 seedBase_ = 0;
};
