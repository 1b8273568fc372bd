#pragma once
// The main table window. Its methods are spread over the subsystem folders,
// each file named after what it holds; the table state it inherits is plain
// data (core/TableState.h).
#include "core/CardForm.h"
#include "core/GameLog.h"
#include "core/Passphrases.h"
#include "core/StateDigest.h"
#include "core/TableRecords.h"
#include "core/TableState.h"
#include "platform/SoundPlayer.h"
#include "platform/ui/CountLabel.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QPoint>
#include <QSet>
#include <QStringList>
#include <QTextCursor>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <random>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTextEdit;
class QTimer;
class TImageControl;
class TInstance;
class TLayeredImage;
class TLTCPServer;
enum class TCardText;
class TLTCPClient;
class TAutosaveWriter;
class TCardBitmapCache;
class TCentralLink;
class TGameLinkWatch;

// What a table started again holds of its last game.
struct TAutosavedGameReport {
    // The autosave reads; Whole: its journal holds every move since it, and
    // its numbering can be taken up with the other table.
    bool Readable = false, Whole = false;
    // The commands of both sides it holds (its own sent, the other's applied).
    qint64 Progress = 0;
    // Its seat in that game, and the game's turn.
    qint32 Seat = 0, Turn = 0;
};
class TVirtualScreen;
struct TColumnScan;
struct TFirstWindow;
struct TDiskAnswers;
struct TGameFolder;
struct TSaveJob;
struct TLayer;

class TForm1 : public QMainWindow, public TTableState {
    Q_OBJECT
public:
    explicit TForm1(TInstance &app);
    ~TForm1() override;

    TInstance &App;

    // ---------------------------------------------------------------------
    // Start-up and lifecycle (app/ui/startup.cpp; the window itself in
    // core/ui/MainUnit.cpp, core/ui/mainmenu.cpp)
    // ---------------------------------------------------------------------
    void FormCreate();
    // The size of the window and of its preview column at a first start,
    // from the screen and the phase bar (app/ui/startup.cpp).
    struct TFirstWindow FirstWindow() const;
    void FormShow();
    void FormDestroy();
    void FormResize();
    void SplitterMouseDown(int x, int y);
    void SplitterMouseMove(int x, int y);
    void SplitterMouseUp(int x, int y);
    void miQuillmarchClick();
    void miReadmeClick();
    void miShowLayersClick();
    // Runs a handler; an error it raises is shown, not thrown into the event loop.
    void Guarded(const std::function<void()> &handler);
    bool IsDeveloperMachine() const;
    QString SettingsFileName() const;
    // A picture of the data (tabletop, preview frames, buttons, icons), decoded
    // once and kept decoded for later starts (platform/PictureCache.h).
    QImage ReadPicture(const QString &path) const;
    // The same resampled to size as QImage::scaled() smoothly does; until the
    // first frame, when the sizes are those of every start, kept that way too.
    QImage ReadScaledPicture(const QString &path, QSize size) const;
    bool KeepScaledPictures = true;

    bool Splitting = false;
    qint32 SplitX = 0, SplitY = 0;
    bool SplashChatShown = false;
    // Set when the constructor is done. Until then a resize lays out the
    // controls only; the pictures are fitted when the window is first shown.
    bool Constructed = false;
    bool Destroyed = false;
    // Cards lie on the table or another player is at it: closing asks first.
    bool GameOnTable() const;
    bool ClosingAsked = false;
    // Path of the deck builder started by "Quillmarch..." (beside this program).
    QString QuillmarchPath() const;

    // ---------------------------------------------------------------------
    // Table reset and zone operations (app/ui/tablereset.cpp, core/ui/zoneops.cpp)
    // ---------------------------------------------------------------------
    void InitializeAll();
    // Removes card i of the sender's zone (mapped to the local view) and its layer.
    void CutCard(qint32 player, qint32 zone, qint32 index, const QString &group = QString());
    // The images of the zone windows and the main window that the reset clears.
    QList<TLayeredImage *> ZoneImages() const;

    // ---------------------------------------------------------------------
    // Protocol, chat pane, sockets, sound (session/ui/sending.cpp, dispatch.cpp,
    // core/ui/chatpane.cpp, session/ui/GameSockets.cpp)
    // ---------------------------------------------------------------------
    void SendData(const QString &data);
    // Writes one frame on the game's link as it is now (the relay, or the
    // game client); nothing when there is none. The session decides what
    // goes and when (session/ui/GameLinkWatch.h).
    void WriteFrame(qint32 number, const QByteArray &command);
    // Sends the line to the other table as a chat line of that kind and shows it here.
    void SendAndShowLine(const QString &line, const QString &kind);
    // The same for a game line that begins with the own name.
    void AnnounceGameLine(const QString &text);
    void TessaroldeCommand(const QByteArray &command);
    // One received frame's command: the session's own, or a game command
    // the session admits, logged and handed to its receiver.
    void DispatchPayload(qint32 packet, const QByteArray &payload);
    // Runs a received command's handler (or the session's); false when the
    // handler refused it, which is said as a refusal.
    bool RunPeerCommand(const QStringList &F, bool control);
    // The other player's pile counts on their labels, from the records.
    void ShowOpponentPileCounts();
    void AddChatLine(const QString &line, const QString &lineType);
    // A status line that is rewritten in place, while it is still in the
    // pane, each time its fold is said again (a state that keeps changing
    // is one line, not a flood); EndChatFold starts a new line next time.
    void FoldChatLine(const QString &fold, const QString &text);
    void EndChatFold(const QString &fold);
    // The local "Turn" line about a card that was not where it should be.
    void AddInconsistencyLine(const QString &routine);
    // Where each fold's line is, and what it says.
    QHash<QString, QPair<QTextCursor, QString>> ChatFolds;
    void OpenGameLog();
    void CloseGameLog();
    void CreateSockets();
    bool ClientConnected() const;
    void ServerTimerTimer();
    void ClientTimerTimer();
    void SetUpChatInput();
    // True when the key was the chat input's Enter and has been handled.
    bool Edit1KeyDown(int key, Qt::KeyboardModifiers shift);
    void CreateSoundThreads();

    // Received commands are being handled: nothing may open a prompt now.
    bool Dispatching() const { return DispatchDepth > 0; }
    int DispatchDepth = 0;

    // ---------------------------------------------------------------------
    // Questions the other table causes and refused commands
    // (session/ui/peerquestions.cpp)
    // ---------------------------------------------------------------------
    // A yes/no question caused by something the other table sent. Shown one
    // at a time, never while received commands are being handled; at most
    // one of a kind waits or is open: a later one of that kind is dropped
    // and the one asked answers for it. answered runs outside the receive
    // path, and only while the table on the link is the one that caused it
    // (the link watch's seat serial stands).
    void AskPeerQuestion(const QString &kind, const QString &caption, const QString &text,
                         std::function<void(bool yes)> answered);
    // The question no longer applies: closed unanswered if open, dropped if waiting.
    void ClosePeerQuestion(const QString &kind);
    // A question of the kind waits or is open.
    bool PeerQuestionAsked(const QString &kind) const;
    // The player said no to a question of the kind less than
    // PeerQuestionQuietMs ago: the other table's repeats are not put again.
    bool PeerQuestionDeclinedLately(const QString &kind) const;
    // True, with a folded "Status" line (line and the reason), when a
    // question of the kind is not to be asked now: one waits or is open, or
    // the player just said no to one.
    bool PeerQuestionRefused(const QString &kind, const QString &line);
    // Some question waits to be shown or is open.
    bool PeerQuestionsPending() const { return PeerQuestionShowing || !PeerQuestions.isEmpty(); }
    // Drops every question and forgets the refusals counted: the other
    // table they came from is gone.
    void ClearPeerQuestions();
    // Drops the questions the table of a link that is gone caused (open or
    // waiting), each said once.
    void DropStalePeerQuestions();
    // One "Status" line for a refused received command; repeats in quick
    // succession fold into one line that counts them.
    void RefusedCommand(const QString &line);
    // The other player's name, or "the other player" before it is known.
    QString PeerName() const;
    // The refusal line of a received command that broke off with an error.
    QString MalformedLine(const QString &keyword, const QString &reason) const;
    // A message for the user: a box, or a "Status" line while received
    // commands are being handled (no box may open then).
    void TellUser(const QString &text);

    // A question for a whole number (core/ui/numberquestions.cpp).
    struct TNumberQuestion {
        QString Caption, Prompt;
        // What the number is ("Card gloss"), for a number out of range.
        QString What;
        // What stays when nothing is taken ("your life stays at 20").
        QString Kept = QStringLiteral("nothing was changed");
        qint32 Low = std::numeric_limits<qint32>::min(), High = std::numeric_limits<qint32>::max();
        // An empty answer counts as 0.
        bool EmptyIsZero = false;
    };
    // Asks; false when cancelled or when the answer is no whole number
    // (said). A number out of range is said and taken as the nearest end.
    // shown: the answer to show, as typed unless it was changed.
    bool AskWholeNumber(const TNumberQuestion &question, qint32 &value, QString &shown);
    // The kinds of the questions this program asks for the other table.
    static inline const QString LoadOfferQuestion = QStringLiteral("LoadOffer");
    static inline const QString ResyncQuestion = QStringLiteral("Resync");
    static inline const QString TablesDifferQuestion = QStringLiteral("TablesDiffer");
    // Refusals closer together than this fold into one line.
    int RefusalFoldMs = 30000;
    // After a no, how long the same question from the other table is refused.
    int PeerQuestionQuietMs = 30000;

    TPassphrases Passphrases;
    TGameLog LogFile;
    TLTCPServer *ServerSocket = nullptr;
    TLTCPClient *ClientSocket = nullptr;
    // The lobby's link to the central game server (null until the lobby has one).
    TCentralLink *CentralServerSocket = nullptr;
    // Says when the game's link is lost and gets it back.
    TGameLinkWatch *LinkWatch = nullptr;
    // Where this program last dialled another program's game server.
    QString LastDialAddress;
    quint16 LastDialPort = 0;

    // Field readers for command handlers: a missing field or one that is not
    // a number ends the command with a conversion error; a player or zone
    // number outside the table drops it.
    static QString Field(const QStringList &F, int i);
    static qint32 FieldInt(const QStringList &F, int i);
    qint32 FieldPlayer(const QStringList &F, int i) const;
    static qint32 FieldZone(const QStringList &F, int i);
    // Drops the command when the card it would put on the table breaks the
    // card rule (core/CardRules.h): a later save could not be read back.
    // The card's identifier must be one a table makes (CardIdProblem).
    static void RequireAcceptableCard(const QStringList &F, const TCard &card);
    // Drops the command when the zone cannot take adding more cards: a save
    // holds at most MaxCardsPerZone of a zone.
    static void RequireRoom(const QStringList &F, const TDeck &zone, qsizetype adding);
    // What the cards of every zone of both players take of the table's budget
    // (core/ui/tablebudget.cpp).
    struct TTableLoad TableLoad() const;
    // True when the table can take `adding` more (moving: cards that leave
    // another place of the table right after). Otherwise false, and said once
    // on the status line until the table has taken a card again; the cards
    // on it stay as they are.
    bool TableHasRoom(const struct TTableLoad &adding, bool moving = false);
    // The table's fullness was said, and not since a card was taken.
    bool TableFullSaid = false;
    // The card form of "CreateCard|" or "ChangeAndRedrawCard|", its fields
    // read in order and the card held to the card rule (core/CardForm.h).
    TCardForm ReceivedCardForm(const QStringList &F, TCardFormKind kind) const;

    // A received command's handler; F[0] is the keyword.
    using TCommandHandler = void (TForm1::*)(const QStringList &F);
    // Every keyword the program knows; entries without a handler yet are null.
    static const QHash<QString, TCommandHandler> &CommandTable();

    // ---------------------------------------------------------------------
    // Connection and control commands, player list, connection menu, sound
    // (core/ui/chatpane.cpp, session/ui/GameLinkWatch.cpp, core/ui/sound.cpp); the parts that work
    // the New Game dialog (connection/ui/connectionmenu.cpp, playerlist.cpp, settings/ui/options.cpp)
    // ---------------------------------------------------------------------
    void ReceiveTerminateConnection(const QStringList &F);
    void ReceiveSetName(const QStringList &F);
    void ReceiveSetNameSilent(const QStringList &F);
    void ReceiveAddPlayer(const QStringList &F);
    void ReceiveSetPlayers(const QStringList &F);
    void ReceiveServerBasedGame(const QStringList &F);
    // The game's identity and seat secret from the hosting table (session/ui/gamesession.cpp).
    void ReceiveGameIdentity(const QStringList &F);
    // The identity and seat secret of the game the autosave holds, and the
    // other player's name in it; false when it holds none
    // (saves/ui/savedgames.cpp).
    bool AutosavedGameIdentity(QByteArray &identity, QByteArray &secret, QString &otherPlayer);
    // The game the autosave holds, as a table started again needs it: its
    // identity and seat secret, the seat and other player, and where the
    // other table was ("host": this one listened on Port; "dial": it
    // dialled Address at Port; "relay"; empty: unknown).
    struct TLastGame {
        QByteArray Identity, Secret;
        QString OtherPlayer;
        qint32 Seat = 0;
        QString Route, Address;
        quint16 Port = 0;
    };
    bool AutosavedLastGame(TLastGame &game);
    // Sends the game as it lies on this table to the other table, which
    // asked for it (saves/ui/savedgametransfer.cpp). Unless the user was
    // asked, not while a table sent before has not reached that table yet.
    void SendCurrentTable(bool asked = false);
    // Something still waits on the link to the other table, or that table
    // has not acknowledged the last table sent to it unasked.
    bool UnaskedTableUnsent() const;
    // True, said once per waiting table, while the last table sent unasked
    // has not reached the other table: no other goes meanwhile.
    bool RefusedWhileTableUnsent();
    // The number of the last command of the last table sent unasked, the
    // numbering it belongs to and the link it went on.
    qint32 UnaskedTableEnd = 0;
    QByteArray UnaskedTableEpoch;
    qint32 UnaskedTableLink = 0;
    bool UnaskedTableRefusalSaid = false;
    // Counts the game links made and lost (session/ui/GameSockets.cpp).
    qint32 GameLinkGeneration = 0;

    // ---------------------------------------------------------------------
    // Transitions both tables agree on (connection/ui/agreedgame.cpp)
    // ---------------------------------------------------------------------
    // A game is under way with a table that agrees on transitions: a new
    // game is offered to it rather than started here alone.
    bool NewGameNeedsAgreement() const;
    void OfferNewGame();
    void ReceiveNewGameOffer(const QStringList &F);
    void ReceiveNewGameAnswer(const QStringList &F);
    void ReceiveNewGameBegins(const QStringList &F);
    // Both players' records, counts, turn and phase from the start, the
    // names and the link kept: no card of the old game stays.
    void ResetForNewGame();
    // This table's offer of a new game awaiting its answer (empty: none).
    QByteArray NewGameOffered;
    void ReceivePing(const QStringList &F);
    void ReceivePong(const QStringList &F);
    void ReceiveTurn(const QStringList &F);
    void ReceiveChat(const QStringList &F);
    void SendPlayerList();
    // False when the list was refused (more names than seats).
    bool SetPlayerList(const QString &PlayerList1);
    // This table dialled in and said "AddPlayer": the host's "SetPlayers"
    // is its answer, and taken only then.
    bool AwaitingPlayerList = false;
    void SetPlayerNumber();
    void miNewGameClick();
    // The Connection menu's items are enabled exactly when they can act:
    // Ping, Compare and Resynchronise while the other table answers,
    // Disconnect while a link is up or being got back, Reconnect and Leave
    // Game in a game. Kept so after every event (Guarded).
    void ConnectConnectionMenu();
    void UpdateConnectionMenu();
    void miPingClick();
    // "Ping" sent and no "Pong" back yet: only then is a "Pong" taken.
    bool AwaitingPong = false;
    void Disconnect1Click();
    // Asks, then leaves the game (connection/ui/connectionmenu.cpp).
    void miLeaveGameClick();
    // The farewell line and "TerminateConnection|" to the other table.
    void SendDisconnect();
    // Plays a sound file that passes the sound check (platform/SoundFile.h);
    // one that does not is said once (core/ui/sound.cpp).
    void PlaySoundFile(const QString &FileName);
    std::array<std::unique_ptr<TPlaySoundThread>, 10> SoundThread;
    // The sound files refused so far, each said once in the program's run.
    QSet<QString> ReportedSoundFiles;

    // ---------------------------------------------------------------------
    // Settings, game folders, appearance sets, phase bar (settings/ui/, gamesetup/ui/gamefolders.cpp)
    // ---------------------------------------------------------------------
    void ScanGameFolders();
    void GameDirectoryFound(const QString &folder);
    void WallpaperDirectoryFound(const QString &folder);
    void IconDirectoryFound(const QString &folder);
    void ButtonDirectoryFound(const QString &folder);
    void ButtonItemClick(QAction *sender);
    void GameItemClick(QAction *sender);
    // The Game menu's entries: a game on the table is not changed under the
    // players (refused while the opponent is connected, asked about alone).
    void GameMenuClick(QAction *sender);
    void WallpaperItemClick(QAction *sender);
    void IconItemClick(QAction *sender);
    // Fills the Buttons menu from the current game's Buttons folder.
    void ScanButtonSets();
    void AddFolderEntry(QMenu *menu, const QString &folder, const QString &current, void (TForm1::*handler)(QAction *));
    // Places the head-up icons and their count labels for the current sizes.
    void LayoutIcons();
    // Centres the phase buttons on the bar and lays the turn marker over them.
    void LayoutPhaseButtons();
    // Stretches the four backdrop templates onto the tables, the hand and the bar.
    void StretchTabletopTemplates();
    // Option toggles and commands; a toggle's check mark is already inverted
    // by its menu item when the handler runs.
    void ConnectSettingsMenus();
    void SnaptoGridClick();
    void miAutoarrangeHandClick();
    void miMuteSoundsClick();
    void cbLoadPicturesClick();
    void miWorkstationPicturesClick();
    void miCardGlossClick();
    void miPicturesDirectoryClick();
    void SetName1Click();
    void ClearLogFile1Click();
    void SetMacros1Click();
    void M1Click(QAction *sender);
    // The phase buttons' mouse-up handler (the turn flow).
    void PhaseItemClick(TImageControl *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // The card picture lookup: PictureIndex names a CardList bitmap afterwards.
    void SetCardPicture(const QString &Name, TCard &Card);
    // The CardList slot of a picture under key: the newest slot of that key
    // when it holds the same picture, else a new one. A list grown past what
    // any table uses keeps only the slots the cards hold (settings/ui/pictures.cpp).
    qint32 CardPictureSlot(const QString &key, const QImage &picture);
    void CompactCardPictures();
    bool CustomPictureExists(const TCard &Card) const;
    QString GetCustomPictureFileName(const TCard &Card) const;
    QString GetTessOrMWSSet(QString &CardSet, const QString &CardName) const;
    // Pictures of every card of a deck, each loaded anew (saved games).
    void SetDeckPictures(TDeck &PrimaryDeck);
    // Every card on the tables, in the hands and the viewers takes the picture
    // the picture options now give it, at once; the number that changed.
    int RefreshCardPictures();
    QStringList PhaseAnnounce, PhaseShape, PhaseTurn, PhaseDraw, PhaseRotate, PhaseCombat;
    QList<TImageControl *> PhaseList;

    // ---------------------------------------------------------------------
    // Table view: card layers, face text, preview, layout (tableview/ui/...)
    // ---------------------------------------------------------------------
    void CreateCard(TLayeredImage *Location, qint32 X, qint32 Y, const QString &Name, qint32 UniqueID, bool Turned,
                    bool Flipped, const QString &Counters, qint32 Owner, TDeck &DDeck, bool Untaps,
                    const QString &CardSet, qint32 Controller, const QString &Color, const QString &Points,
                    bool Attacking, const QString &Transform, const QString &Note);
    // A Status line for each fault of the card's file not shown yet: the
    // card is made without the texts named.
    void ReportCardFileProblems(const QString &Name, const QString &Path, const QStringList &Problems);
    void RedrawCard(TLayeredImage *Location, qint32 UniqueID, TDeck &DDeck);
    // Deck is the zone that Location shows; the flags set here reach its cards.
    void UpdateCard(TLayeredImage *Location, TDeck &Deck, qint32 UniqueID);
    void SelectCard(TLayeredImage *Location, TDeck &Deck, qint32 UniqueID);
    void FlipCard(TLayeredImage *Location, TDeck &Deck, qint32 UniqueID, bool Instant);
    void UnflipCard(TLayeredImage *Location, TDeck &Deck, qint32 UniqueID, bool Instant);
    // Writes the card's texts onto layer LayerIndex of Location.
    void FitTextToCard2(const TCard &Card, TLayeredImage *Location, int LayerIndex);
    // The zone an image shows, or null (found again after every yield).
    TDeck *ZoneOfImage(const TLayeredImage *image);
    TGameFolder CurrentGameFolder() const;
    // The card file of every token made or received, so that a moved or
    // duplicated token reads the same texts on both tables.
    QHash<QString, QStringList> TokenCards;
    void DisplayCard(TLayeredImage *Location, qint32 X, qint32 Y, const TDeck &Deck, bool ProcessingEffect);
    void DisplayCard2(const TCard &DisplayCard);
    // The preview's card drawn again, as the options now draw it.
    void RedrawPreview();
    // The preview shows the current game's logo.
    void DisplayLogo();
    void BGRAVirtualScreenClick();
    void BGRAVirtualScreenRedraw(QImage &bitmap);
    void ResampleTableTopBitmap(const QImage &Hidden, TLayeredImage *Resized);
    void SetUpTableView();           // card pictures and the preview panel's events
    QImage imgFlipped, imgSmallCard; // card back; mask of a new card
    QImage FlatBitmap;               // the preview shown
    // The card last previewed, its set and name kept apart.
    QString LastCardSet, LastCardName;

    // ---------------------------------------------------------------------
    // Life and poison, die roll and coin flip (actions/ui/lifepoison.cpp, dieroll.cpp)
    // ---------------------------------------------------------------------
    void SetUpLifeAndPoison();
    void miLifeClick();
    void miLifeDownClick();
    void miLifeUpClick();
    void miSetPoisonClick();
    void miDecrementPoisonClick();
    void miIncrementPoisonClick();
    void iLifeMouseUp(TImageControl *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void iPoisonMouseUp(TImageControl *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void ReceiveSetLife(const QStringList &F);
    void ReceiveSetPoison(const QStringList &F);
    void SetUpChance();
    void miFlipClick();
    void miRollClick();

    // ---------------------------------------------------------------------
    // Pointer handling, drag and drop, stacked piles, spawning, arranging, shuffling (tableview/ui)
    // ---------------------------------------------------------------------
    // Stacked piles (tableview/ui/piles.cpp). Zones are pile records of Player[p].Tabletop.
    void VisualAddCard(TLayeredImage *Location, TDeck &SDeck, TDeck &DDeck, qint32 UniqueID, bool Muffled,
                       bool Communicate);
    // Index is in the pile (Tag, PNum) as the sender sees it (mapped here).
    void VisualCutCard(qint32 PNum, qint32 Tag, qint32 Index, bool Communicate);
    qint32 FindInsertionIndex(qint32 PlayerInteger, qint32 Table, qint32 X, qint32 Y);
    // A face-down pile card's number: its place from the top of the pile (1
    // for the top card), the same however often the pile is looked at.
    qint32 PileFaceDownNumber(const TDeck &pile, qint32 index) const;
    // Redraws the face-down cards whose number changed as the pile changed.
    void RefreshPileNumbers(TLayeredImage *image, TDeck &pile);
    // The text key of a card bitmap that holds the face-down number drawn on it.
    static constexpr const char *FaceDownNumberKey = "FaceDownNumber";
    // Inserts a copy of SDeck's card; the caller cuts it from SDeck afterwards.
    // False (and nothing changed) when SDeck has no such card or Index < 0.
    bool VisualInsertCard(qint32 PNum, qint32 Tag, qint32 Index, TDeck DDeck, TDeck SDeck, qint32 UniqueID,
                          bool Muffled, bool Communicate);
    void UpdateDeckLabels();
    // Spawning, arranging and shuffling (tableview/ui/spawning.cpp, arranging.cpp).
    void SpawnCard(TLayeredImage *Location, qint32 X, qint32 Y, TDeck &SDeck, TDeck &DDeck, qint32 UniqueID,
                   bool Muffled);
    void ArrangeLocation(TLayeredImage *Location, qint32 Who, bool Communicate);
    void VisualShuffle(TDeck &Deck);
    TDeck VisualHandSort(TDeck Unsorted);
    void VisualHorizontalLayerSort(TLayeredImage *Location);
    // Removes an arrow's pseudo-cards from the local zones 1, 7 and 2 (nothing sent).
    void DeleteArrow(qint32 UniqueID);
    // The shuffle's generator, seeded from the system's secure source; tests seed it.
    std::mt19937_64 ShuffleGenerator{SecureShuffleSeed()};
    void SeedShuffle(quint64 seed) { ShuffleGenerator.seed(seed); }
    // Sets the width of the window that holds a pile image and, unless
    // imageWidth is negative, of the image; images of the main window keep theirs.
    void SetPileWidth(TLayeredImage *image, qint32 windowWidth, qint32 imageWidth);
    // The width a pile's window has in the shared layout (what "ResizeArea"
    // carries), whatever size the viewer shows it at.
    qint32 PileWindowWidth(const TLayeredImage *image) const;
    // Replays of the zone, move and card-creation commands, each in the file of
    // the action it replays (the dispatcher's CommandTable names it).
    void ReceiveReceiveDeck(const QStringList &F);
    void ReceiveAddCard(const QStringList &F);
    void ReceiveInsertCard(const QStringList &F);
    void ReceiveAddCardToBottom(const QStringList &F);
    void ReceiveCutCard(const QStringList &F);
    void ReceiveVisualCutCard(const QStringList &F);
    void ReceiveVisualInsertCard(const QStringList &F);
    void ReceiveMoveCard(const QStringList &F);
    void ReceiveClearDeck(const QStringList &F);
    void ReceiveResizeArea(const QStringList &F);
    void ReceiveArrangeLocation(const QStringList &F);
    void ReceiveUnlockDeck(const QStringList &F);
    void ReceiveCloseDeck(const QStringList &F);
    void ReceiveUpdateDeckLabels(const QStringList &F);
    void ReceiveCreateCard(const QStringList &F);
    void ReceiveChangeAndRedrawCard(const QStringList &F);

private:
    // A pile's new top card, or a moved top card, placed as the column rules say.
    // A new top card's place on a pile of n cards; a new column shifts cards
    // 0..shifted-1 (records and layers) and widens the pile, sending both when send is set.
    QPoint PlaceOnPile(TLayeredImage *image, TDeck &pile, const TColumnScan &scan, qint32 n, qint32 shifted, bool send);
    // Puts a zone's cards and their layers into ascending X (step one of arranging).
    void SortLocationByX(TLayeredImage *Location, qint32 Who);
    // True when the card's picture index names its own picture.
    bool PictureLoaded(const TCard &card) const;
    void AddReplayedCard(const QStringList &F, int kind);
    // Layer i of the image at card i's position, for cards first..last.
    void PlacePileLayers(TLayeredImage *image, const TDeck &pile, qint32 first, qint32 last);
    QString SpawnChatLine(const TDeck &SDeck, const TDeck &DDeck, const TCard &card, QString &kind) const;
    // SpawnCard's steps: the point kept on the image (and off the table's
    // bars), the record moved with the peer told of the cut, the new record's
    // fields, the arrows on the card deleted on both tables, the chat line.
    QPoint SpawnPlace(TLayeredImage *Location, qint32 X, qint32 Y);
    void MoveSpawnedRecord(TDeck &SDeck, TDeck &DDeck, qint32 anIndex, qint32 UniqueID);
    void SettleSpawnedRecord(TCard &placed, const TCard &card, QPoint place, qint32 tag);
    void DeleteArrowsOfCard(qint32 UniqueID);
    void AnnounceSpawn(const TDeck &SDeck, const TDeck &DDeck, qint32 UniqueID);
    // VisualInsertCard's steps: the card put into the pile's records at Index
    // (or on top; returns where), its layer shown among the others, and the
    // game line.
    qint32 InsertIntoPile(TLayeredImage *image, TDeck &pile, const TColumnScan &scan, TCard card, qint32 Index);
    void ShowInsertedPileCard(TLayeredImage *image, TDeck &pile, qint32 at, qint32 n);
    QString PileInsertLine(const TDeck &SDeck, const TDeck &DDeck, const QString &cardName) const;

public:
    // Pointer handling on the zone images (tableview/ui/pointer.cpp, pointerband.cpp). The main window's
    // images and the zone viewers' images reach these through PointerRouter.
    void TImage32MouseDown(TLayeredImage *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, qint32 X,
                           qint32 Y);
    void TImage32MouseMove(TLayeredImage *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, qint32 X,
                           qint32 Y);
    // Buttons: the buttons still held after the release.
    void TImage32MouseUp(TLayeredImage *Sender, Qt::MouseButton Button, Qt::MouseButtons Buttons,
                         Qt::KeyboardModifiers Shift, qint32 X, qint32 Y);
    void CardMouseDown(TLayeredImage *Location, qint32 X, qint32 Y, TDeck &Deck);
    void CardMove(TLayeredImage *Location, qint32 &X, qint32 &Y, Qt::MouseButtons Buttons, TDeck &Deck);
    void CardMouseUp(TLayeredImage *Location, TDeck &Deck, qint32 X, qint32 Y);
    void MoveRules(TLayeredImage *Location, qint32 X, qint32 Y);
    void DragRules(TLayeredImage *Location, qint32 X, qint32 Y);
    // A card centre on either table moved where the whole card shows, clear
    // of the image's edges and of the icons along its left; other images
    // keep the point.
    QPointF KeepOnFreeTable(TLayeredImage *Location, QPointF P, bool turned) const;
    void GrabMouseXY(qint32 ValX, qint32 ValY);
    void GrabLayerXY(double ValX, double ValY);
    // Removes the rubber band's two markers from the local player's zone and its image.
    void DeleteSelectors(qint32 DeckNumber);
    // The zone an image shows: its help keyword's record, else the record it is bound to.
    TDeck *ImageZone(const TLayeredImage *image);
    qint32 ImageOwner(const TLayeredImage *image) const;
    // True when the image's top layer is a drag copy.
    bool HasDragCopy(const TLayeredImage *image, const TDeck &deck) const;

    // Drag and drop between zones and the own pile icons (tableview/ui/dragdrop.cpp, pileicons.cpp).
    void TImage32DragCard(TLayeredImage *Sender, QObject *Source, qint32 X, qint32 Y, bool &Accept);
    void TImage32DragDrop(TLayeredImage *Sender, QObject *Source, qint32 X, qint32 Y);
    void TImage32EndDrag(QObject *Sender);
    void DropCard(TLayeredImage *Location, TDeck &SDeck, TDeck &DDeck);
    void EndDrag();
    void iGraveMouseDown(TImageControl *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, qint32 X,
                         qint32 Y);
    void iGraveMouseMove(TImageControl *Sender, Qt::MouseButtons Buttons, qint32 X, qint32 Y);
    void TImageDragOver(TImageControl *Sender, QObject *Source, bool &Accept);
    void TImageDragDrop(TImageControl *Sender, QObject *Source, qint32 X, qint32 Y);
    void TImageDblClick(TImageControl *Sender);
    void TImageEndDrag(QObject *Sender);
    // Binds the images and icons to the handlers above; runs once all windows exist.
    void SetUpPointerHandling();

    class TPointerRouter *PointerRouter = nullptr;
    // The pile popup of the pile icons.
    QMenu *PopupHidden = nullptr;
    QAction *pmViewLibrary = nullptr, *pmViewTopCard = nullptr, *pmViewTopX = nullptr, *pmShowTopCard = nullptr,
            *pmShowTop = nullptr, *pmShuffleLibrary = nullptr;
    // The face a card dragged from a public pile icon arrives with, chosen when its
    // drag copy was built (Shift held: face down); applied only at the drop.
    enum class TIconDragFace { Undecided, FaceUp, FaceDown };
    TIconDragFace IconDragFace = TIconDragFace::Undecided;

private:
    void BuildDragCopy(TLayeredImage *Location, const TCard &card, bool turned, QPointF position);
    void FreeDragCopy(TLayeredImage *Location);
    // Frees a drag copy the card left behind when the pointer moved on; a
    // pile's gap it opened closes again.
    void FreeStrayDragCopy(TLayeredImage *image, const TDeck &zone);
    // CardMouseUp's two cases: a drag copy dropped on a table moves the card
    // there, one dropped on a pile inserts it at that place; a copy whose card
    // has gone is only freed.
    void CardMouseUpOnTable(TLayeredImage *Location, TDeck &Deck);
    void CardMouseUpOnPile(TLayeredImage *Location, TDeck &Deck);
    void DropStaleDragCopy(TLayeredImage *Location, const TDeck &Deck);
    // Frees the drag copy an image still shows when a drag moved on or ended
    // (more layers than its zone has cards); true when there was one.
    bool FreeStaleDragCopy(TLayeredImage *image, const TDeck *zone);
    // The same for every image of both players.
    void FreeStaleDragCopies();
    void OpenPileGap(TLayeredImage *Location, const TDeck &Deck, qint32 X, qint32 Y, bool lockedMove);
    void StartCardDrag(TLayeredImage *Location);
    void ClearMultiSelection();
    void DeleteBandMarkers(TLayeredImage *image, TDeck &zone);
    void DrawRubberBand(TLayeredImage *Location, TDeck &Deck);
    void FinishRubberBand(TLayeredImage *Sender, TDeck &Z);
    void ApplyIconDragFace(TDeck &SDeck);
    // The viewer windows a card moved on the table turns into a drag over.
    QList<TLayeredImage *> ViewerImagesForDrops() const;

public:
    // ---------------------------------------------------------------------
    // Popup menu, mouse wheel, arrows and selection markers, double-click (tableview/ui)
    // ---------------------------------------------------------------------
    // The card popup and the mouse wheel (tableview/ui/cardpopup.cpp).
    void SetUpCardPopup();
    // Finds the card, arrow or empty hand under (X, Y), fills PopupCard and
    // sets the items; true when the popup should open.
    bool PrepareCardPopup(TLayeredImage *Sender, qint32 X, qint32 Y);
    void TImage32CreatePopup(TLayeredImage *Sender, qint32 X, qint32 Y);
    void Image32MouseWheelUp(TLayeredImage *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift,
                             QPoint MousePos);
    void Image32MouseWheelDown(TLayeredImage *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift,
                               QPoint MousePos);
    // A wheel turn of angleDelta units: touchpads send small parts of a step.
    void Image32Wheel(TLayeredImage *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, QPoint MousePos,
                      int angleDelta);
    QMenu *popupTable = nullptr, *Move11Menu = nullptr, *pmCountersMenu = nullptr, *ColorLace1Menu = nullptr;
    QAction *pmTransform = nullptr, *pmCreateArrow = nullptr, *pmDeleteArrow = nullptr, *miBury = nullptr,
            *Attack1 = nullptr, *AttackWithoutTapping1 = nullptr, *Tap1 = nullptr, *Untap1 = nullptr,
            *miRevealLastDrawn = nullptr, *Move11 = nullptr, *ToLibrary1 = nullptr, *Bury1 = nullptr,
            *RemoveFromTheGame1 = nullptr, *ReturntoHand1 = nullptr, *MoveToSideboard1 = nullptr,
            *ToBottomOfLibrary1 = nullptr, *GainControl1 = nullptr, *Flip1 = nullptr, *pmCounters = nullptr,
            *AddCounter1 = nullptr, *RemoveCounter1 = nullptr, *Counter1 = nullptr, *pmAddPlusOneOneCounter = nullptr,
            *pmRemovePlusOneOneCounter = nullptr, *pmAddMinusOneOneCounter = nullptr,
            *pmRemoveMinusOneOneCounter = nullptr, *SetPT1 = nullptr, *miCreateCard = nullptr, *miCreateToken = nullptr,
            *miDuplicate = nullptr, *Peek1 = nullptr, *DoesntUntapAsNormal1 = nullptr, *ColorLace1 = nullptr,
            *pmShowHand = nullptr, *pmSetNote = nullptr;
    // Connects a popup item to its action; items never connected stay hidden.
    void WirePopupItem(QAction *item, std::function<void()> action);
    bool ArrowIsPopup = false;
    // Wheel units not yet making a whole step.
    int WheelRemainder = 0;

    // Arrows (tableview/ui/arrows.cpp, arrowdrawing.cpp).
    void CreateArrow(TLayeredImage *Location, qint32 X, qint32 Y, const QString &LabelText, qint32 Owner, TDeck &DDeck,
                     qint32 Controller, qint32 UniqueID, bool Communicate);
    void ArrowMove(TLayeredImage *Location, qint32 FromX, qint32 FromY, qint32 &X, qint32 &Y,
                   Qt::KeyboardModifiers Shift, TDeck &Deck);
    void ArrowMouseDown(TLayeredImage *Location, qint32 X, qint32 Y, TDeck &Deck);
    void DrawArrowBetween(TLayeredImage *Location, qint32 FromID, qint32 ToID, TDeck &FDeck, TDeck &ToDeck,
                          qint32 ArrowID);
    void DeleteArrows();
    void pmCreateArrowClick();
    void pmDeleteArrowClick();
    void ButtonBarMouseMove(qint32 X, qint32 Y);
    void ReceiveCreateArrow(const QStringList &F);
    void ReceiveDrawArrowBetween(const QStringList &F);
    void ReceiveDeleteArrow(const QStringList &F);
    // Why no arrow with the identifier can be added, or an empty text.
    QString ArrowRoomProblem(qint32 id) const;
    // How often a failed arrow layer is made again before giving up.
    static constexpr int ArrowCreationAttempts = 3;

    // Double-click on a card (tableview/ui/doubleclick.cpp).
    void TImage32DblClick(TLayeredImage *Sender);
    void CardDoubleClick(TLayeredImage *Location);

private:
    // The image of a local zone; the bar's zone is bound to ButtonBar here.
    TLayeredImage *ArrowImage(qint32 zone);
    // Draws the segment of arrow uid on Location and those nearer its start.
    // The pointer checks apply only to the arrow drawn by the local pointer.
    void DrawArrowSegment(TLayeredImage *Location, qint32 uid, qint32 FromX, qint32 FromY, qint32 X, qint32 Y,
                          bool pointerChecks);
    void SetArrowLayerVisible(qint32 zone, qint32 uid, bool visible);
    // A table zone as the peer names it, on the local record: 1 and 7 change places.
    static qint32 SenderTableZone(qint32 zone);
    QSet<QAction *> WiredPopupItems;

public:
    // ---------------------------------------------------------------------
    // Card state: tap, untap, attack, counters, colour, note, controller, face-down, transform (actions/ui)
    // ---------------------------------------------------------------------
    void SetUpCardState(); // the main menu's "Untap My Cards"
    // Tap, untap and attack (actions/ui/tapuntap.cpp).
    void TurnUnturnCard(TLayeredImage *Location, qint32 LayerNumber);
    void AttackAndTurn(qint32 WhoseIsIt, qint32 WhereIsIt, TCard Card);
    void Attack(TLayeredImage *Location, qint32 UniqueID, bool UnAttack);
    void RemoteCardTurn(qint32 Tag, qint32 UniqueID, bool UnTurn);
    void UntapAll();
    void UntapsAsNormal(TLayeredImage *Location, qint32 UniqueID);
    void Tap1Click();
    void Untap1Click();
    void Attack1Click();
    void AttackWithoutTapping1Click();
    void DoesntUntapAsNormal1Click();
    void miUntapClick();
    // The keyboard's tap: the own card under the pointer (with the other
    // selected cards when it is one of them), else every selected own card
    // of the tables; each turns as a double-click turns it.
    void miTapUntapCardClick();
    // Counters, power and toughness (actions/ui/counters.cpp).
    void AddCounter(TCard Card);
    void RemoveCounter(TCard Card);
    void SetCounters(qint32 WhoseCard, qint32 WhereIsIt, qint32 UniqueID, const QString &OldCounters,
                     const QString &NewCounters);
    void AddPlusOneOneCounter(TCard Card, bool PlaceCounter);
    void RemovePlusOneOneCounter(TCard Card, bool PlaceCounter);
    void AddMinusOneOneCounter(TCard Card, bool PlaceCounter);
    void RemoveMinusOneOneCounter(TCard Card, bool PlaceCounter);
    void AddCounter1Click();
    void RemoveCounter1Click();
    void Counter1Click();
    void pmAddPlusOneOneCounterClick();
    void pmRemovePlusOneOneCounterClick();
    void pmAddMinusOneOneCounterClick();
    void pmRemoveMinusOneOneCounterClick();
    void SetPT1Click();
    // Colour, note, controller, face-down, transform, peek (actions/ui/cardfaces.cpp).
    void White1Click();
    void Blue1Click();
    void Black1Click();
    void Red1Click();
    void Green1Click();
    void Gold1Click();
    void Artifact1Click();
    void Land1Click();
    void pmSetNoteClick();
    void GainControl1Click();
    void SwitchController(TLayeredImage *Location, qint32 UniqueID);
    void Flip1Click();
    void pmTransformClick();
    void Peek1Click();
    // Receivers of the card-state commands and the security code (actions/ui/
    // tapuntap.cpp, cardfaces.cpp, counters.cpp, cardstate.cpp; gamesetup/ui/gamesetup.cpp).
    void ReceiveTurnCard(const QStringList &F);
    void ReceiveAttack(const QStringList &F);
    void ReceiveUntapsAsNormal(const QStringList &F);
    void ReceiveFlipCard(const QStringList &F);
    void ReceiveUnflipCard(const QStringList &F);
    void ReceiveSwitchController(const QStringList &F);
    void ReceiveSetColor(const QStringList &F);
    void ReceiveSetCounters(const QStringList &F);
    void ReceiveSetNote(const QStringList &F);
    void ReceiveSetPT(const QStringList &F);
    void ReceiveSetSecurityCode(const QStringList &F);
    // The colour values the table knows: what "SetColor|" may carry.
    static const QStringList &CardColors();
    // The default picture of the card's colour, in the one slot kept for it.
    void GiveColorPicture(TCard &card);

private:
    // Card-state helpers (actions/ui/cardstate.cpp). Cards are found again by
    // identifier after every yield; nothing here keeps a reference across one.
    QString ChatCardName(const TCard &card) const;
    // keyword|me|zone|uid|rest...|
    void SendCardCommand(const QString &keyword, qint32 zone, qint32 uid, const QStringList &rest = {});
    TCard *OwnCard(qint32 zone, qint32 uid);
    TLayeredImage *OwnImage(qint32 zone) const;
    // UpdateCard for a card that may have left during a yield: then nothing.
    void UpdateOwnCard(qint32 zone, qint32 uid);
    // Turns the card's layer a quarter, letting events run, and leaves it at
    // the absolute angle of its new state (270 tapped, 0 upright).
    void QuarterTurn(TLayeredImage *Location, qint32 UniqueID, int direction);
    // The popup's card, or every selected card of its zone (top first).
    QList<qint32> PopupTargets();
    void ColorClick(const QString &value, const QString &word);
    void StepPowerToughness(TCard Card, int delta, bool PlaceCounter, bool addCounter);
    // Typed text for a card's field: refused with a message when it holds "|"
    // (it would end the command's field early) or breaks the card rule.
    bool AcceptTypedField(const QString &text, TCardText field);
    // The card a received card-state command names, on the mapped zone of
    // the local record; null when it is not there.
    TCard *ReceivedCard(const QStringList &F, TLayeredImage *&image, TDeck *&deck, qint32 &zone);
    void ReceiveCardText(const QStringList &F, const QString &routine, TCardText rule, QString TCard::*field);

public:
    // ---------------------------------------------------------------------
    // Library and hand actions, moving by menu, revealing and viewing zones, zone viewers (actions/ui)
    // ---------------------------------------------------------------------
    // Library and hand (actions/ui/libraryactions.cpp).
    void SetUpLibraryActions();
    void DrawCard();
    void miDrawClick();
    void miDrawSevenClick();
    void miDrawXClick();
    void miMulliganClick();
    void miUndoDrawClick();
    void miShuffleClick();
    void pmShuffleLibraryClick();
    void BuryRandomCardsFromHand1Click();
    void miRevealLastDrawnClick();
    void RandomCardFromHand1Click();
    // Moving the popup card by menu (actions/ui/menumoves.cpp).
    void Bury1Click();
    void RemoveFromTheGame1Click();
    void MoveToSideboard1Click();
    void pmMoveToLibraryClick();
    void pmMoveToLibraryBottomClick();
    void ReturntoHand1Click();
    // Revealing and viewing zones (actions/ui/zoneviews.cpp).
    void MyHand1Click();
    void pmShowHandClick();
    void MyLibrary1Click();
    void MySideboard1Click();
    void miShowTopCardClick();
    void pmShowTopCardClick();
    void pmShowTopClick();
    void miShowTopXClick();
    void miMyGraveyardClick();
    void miMyExileClick();
    void MySideboardClick();
    void miMyLibraryClick();
    void miTopCardClick();
    void pmViewTopCardClick();
    void miLibraryTopCardsClick();
    void pmViewTopXClick();
    void pmViewLibraryClick();
    void OpponentsGraveyard1Click();
    void OpponentsRemovedCards1Click();
    void oGraveyardDblClick();
    void oExileImageDblClick();
    // The hint of an opponent icon: its zone's name and size.
    void oHandMouseMove(TImageControl *Sender);
    void ViewTopCards(qint32 WhoseDeck, qint32 WhichDeck, qint32 HowMany);
    void ReceiveShowDeck(const QStringList &F);
    void ReceiveShowTopCards(const QStringList &F);
    // Connects the pile popup's "Show Top Cards..." and the opponent icons; runs once all windows exist.
    void SetUpZoneViews();
    // Builds the layer of a zone's new top card when the image's other layers pair with its cards.
    void AddTopCardLayer(TLayeredImage *image, TDeck &deck);
    // The refusal of an action on the library of a viewed saved game; true when refused.
    bool RefusedInViewMode(const QString &text);
    // A point in the own hand image with a run of free columns along its row of cards.
    QPoint FreeHandPoint(qint32 run, qint32 shift);
    // The popup card's identifier, zone and source record, or false when it has gone.
    bool PopupSource(TDeck *&source, qint32 &index);
    void MovePopupCardToPile(qint32 zone);

    // ---------------------------------------------------------------------
    // Turn flow, creating cards and tokens, developer data view (actions/ui)
    // ---------------------------------------------------------------------
    // Turn flow (actions/ui/turnflow.cpp); the buttons' click is PhaseItemClick above.
    void SetUpTurnFlowAndCreation();
    void PhaseItemRemoteClick(TImageControl *Sender);
    // A loaded game's phase, shown and marked as the one "Advance Phase" goes on from.
    void ShowLoadedPhase(TImageControl *button);
    void ReceivePhase(const QStringList &F);
    void miAdvancePhaseClick();
    void miAdvancePhaseOnlyClick();
    void miTakeTurnAndUntapClick();
    void miEndPhaseAndTurnClick();
    // The table as it is now goes to lastturn.sav: taken at once, written on
    // the autosave writer's thread at most once per AutosaveIntervalMs
    // however often asked (saves/ui/savedgames.cpp). With wait it is written
    // now and waited for; false when it could not be (the reason is a
    // status line either way), which never stops the phase change.
    // promptly: the player's own phase click, whose turn count only the
    // autosave keeps for a table started again; its write starts as soon as
    // no other is under way (one waits at most).
    bool WriteAutosave(bool wait = false, bool promptly = false);
    // Every autosave asked for is on disk when this returns.
    void SettleAutosave();
    // Creating cards and tokens (actions/ui/creation.cpp).
    void miCreateClick();
    void miCreateCardClick();
    void miDuplicateClick();
    void miTokenClick();
    void miCreateTokenClick();
    void CreateToken(TLayeredImage *Location, qint32 X, qint32 Y, const QString &Name, const QString &CC,
                     const QString &Color, const QString &Kind, const QString &PT, const QString &Text, qint32 UniqueID,
                     bool Turned, bool Flipped, bool Untaps, const QString &Counters, qint32 Owner, TDeck &DDeck);
    void ReceiveCreateToken(const QStringList &F);
    // An identifier for a created card that no card of either record holds;
    // 0 when none is free.
    qint32 NewCreatedID();
    // The developer data view (actions/ui/DataStructuresView.cpp).
    void miShowDataStructuresClick();

private:
    // Shows the active picture on button `active`, the passive ones on the
    // others; with `mark` the Tag marks follow.
    void ShowPhasePictures(int active, bool mark);

public:
    // No phase lit, the phase name "None" (actions/ui/turnflow.cpp).
    void ResetPhaseBar();

private:
    void ClickPhaseButton(int index, Qt::KeyboardModifiers shift);

public:
    // ---------------------------------------------------------------------
    // Game set-up from the loaded decks (gamesetup/ui)
    // ---------------------------------------------------------------------

    // ---------------------------------------------------------------------
    // Saved games, autosave and saved-game transfer (saves/ui)
    // ---------------------------------------------------------------------
    // Writes the table to SaveFileName (beside and renamed, the folder made
    // when missing). Never throws: a failure is a "Status" line and false, so
    // a phase change that autosaves goes on. While a game is being loaded the
    // autosave is not written (the table is half built).
    bool SaveGame(const QString &SaveFileName);
    // Games\<GameName>\Saves\ and its lastturn.sav, in the data folder.
    QString SavesFolder() const;
    QString AutosaveFileName() const;
    // lastgame.sav: the game the autosave held before another game began on
    // the table, kept until the next one begins.
    QString PreviousGameFileName() const;
    // The journal kept beside a saved game (".jnl" for ".sav").
    static QString JournalFileName(const QString &saveFile);
    // Writes a game to a file; a failure is a "Status" line and false.
    bool WriteSavedGame(const QString &SaveFileName, const struct TSavedGame &game);
    // The table now holds another game than its autosave: a new one, or one
    // loaded or received (sameGame: the autosave's own game again). Its first
    // autosave keeps the last game as the previous one, and the journal
    // starts afresh with it.
    void NewTableGame(bool sameGame = false);
    // The player left the game on purpose (Leave Game, Disconnect).
    void GameLeftOnPurpose();
    // Before that first autosave: the autosave of the last game (and its
    // journal) moved aside as the previous game. False, said, when it could
    // not be: the last game is not overwritten.
    bool KeepPreviousGame();
    // The next autosave moves the last game aside first.
    bool KeepPreviousAutosave = false;
    void SaveGame1Click();
    static bool IntToBool(qint32 Value) { return Value != 0; }
    void LoadGame1Click();
    void miResumeGameClick();
    void miResumePreviousGameClick();
    // Rebuilds the table from a file; the table is kept when the file is bad.
    bool LoadGame(const QString &LoadedFileName);
    // The last game a table started again finds in its autosave and journal
    // (saves/ui/journalledgame.cpp): what it tells the other table to choose the
    // one further along, and putting it back on the table with every move of
    // the journal.
    TAutosavedGameReport ReportAutosavedGame();
    // The table from the autosave and its journal; numbering: the game
    // session's as it stood when the program ended. False, said, when the
    // autosave cannot be read.
    bool PutBackAutosavedGame(struct TSessionState &numbering);
    // The moves of the journal beside a saved game put into the file (not
    // the journal of the game being played): a load then finds them. The
    // table is left holding that game; false when there was nothing to add.
    bool FoldJournal(const QString &file);
    // Replays journalled commands on the table: the other table's as they
    // came, this table's own from the other seat, as the other table took
    // them. Returns how many were refused.
    int ReplayMoves(const QList<struct TJournalEntry> &moves);
    // Cards lie on the table, or a game with another player is on: a load
    // that replaces it asks first.
    bool TableHoldsAGame() const;
    // Checks a parsed game's codes and loads, asks the peer, or refuses.
    void ChooseLoadedGame(const QString &FileName, bool resume);
    // A file that is no readable saved game: a "Status" line naming it, the
    // reader's detail in the Communications window; returns the line.
    QString ReportUnloadableGame(const QString &FileName, const QString &detail);
    // The table from a parsed game (already checked in full).
    void RebuildFromSavedGame(const struct TSavedGame &game);
    // RebuildFromSavedGame's work on the table alone: the autosave and its
    // journal are not touched.
    void RebuildTable(const struct TSavedGame &game);
    // RebuildFromSavedGame's steps.
    void RestoreSavedZone(qint32 p, qint32 d, const TDeck &from);
    void RestoreSavedCard(TLayeredImage *image, TDeck &zone, const TCard &card);
    void ShowRestoredCounts();
    // The table as a job that writes it to path (the opponent's hand filled
    // in while writing); false when there is no game on the table.
    bool SaveJob(const QString &path, TSaveJob &job);
    // The table as a saved game (fills the opponent's hand cards anew).
    struct TSavedGame CurrentSavedGame();
    // "The game could not be saved to <file>: <why>." on the status line.
    void ReportUnsavedGame(const QString &FileName, const QString &error);
    void ConnectSavedGameMenus();
    void ReceiveIWantToLoadAGame(const QStringList &F);
    void ReceiveSendMeLoadedGamePls(const QStringList &F);
    void ReceiveReconnectMePls(const QStringList &F);
    void ReceiveBeginSaveFileTrasmission(const QStringList &F);
    void ReceiveSaveFileTransmission(const QStringList &F);
    void ReceiveEndSaveFileTransmission(const QStringList &F);
    void ReceiveDontSendMeLoadedGamePls(const QStringList &F);
    void ReceiveShouldIKeepTheSaveGame(const QStringList &F);
    void ReceiveYeahKeepIt(const QStringList &F);
    // The other table's answer to this table's saved game when it is no, or
    // when the question was not shown ("asked": still open; "quiet": said no
    // a moment ago). This program's own: an older copy ignores it.
    void ReceiveLoadGameAnswer(const QStringList &F);
    void AnswerLoadOffer(const QString &answer);
    // Sends the stored lines of LoadedFileName to the peer and loads it here;
    // a game sent again ("ReconnectMePls") is this pane's own, whose chat log
    // is not posted again.
    void TransmitLoadedGame(bool currentGame);
    // This side takes the game the other table is about to send (the one
    // both play when currentGame): only then are its lines kept.
    void AwaitSavedGame(bool currentGame);
    // True while the table is rebuilt from a saved game: received commands
    // wait in the buffer until it is done.
    bool LoadingSavedGame = false;
    // True while a table started again puts back the moves of its journal:
    // nothing is sent, logged, journalled or autosaved meanwhile.
    bool ReplayingJournal = false;
    // The card files and pictures looked up during that rebuild.
    const std::unique_ptr<TDiskAnswers> LoadAnswers;
    // "IWantToLoadAGame" sent, no answer yet: only then is the file sent.
    bool AwaitingLoadAnswer = false;
    // The file name of that offer, for the lines about its answer.
    QString OfferedGameName;
    // This table hosts a game nobody has joined yet (the New Game dialog's
    // Host, a lobby game whose joiner has connected): the joiner's
    // "DontSendMeLoadedGamePls" sets it up, once.
    bool FreshGameOffered = false;
    // A game sent by the other table has just been loaded here: its sender
    // may ask once whether to keep it ("ShouldIKeepTheSaveGame").
    bool KeepQuestionExpected = false;
    // The user accepted a loaded game: only then are received lines kept.
    bool ReceivingLoadedGame = false;
    // The game asked for is the one both tables play ("ReconnectMePls"): this
    // pane already shows its chat log and keeps it as it is.
    bool ReceivingCurrentGame = false;
    qint64 SaveGameListBytes = 0;

    // ---------------------------------------------------------------------
    // Comparing the two tables and taking the other table's game
    // (session/ui/statedigest.cpp)
    // ---------------------------------------------------------------------
    // The menus and the watch that sends a digest after the last move.
    void ConnectStateDigestMenus();
    // Sends this table's digest; asked: from the menu, so an equal result is
    // announced too.
    void SendStateDigest(bool asked);
    void ReceiveStateDigest(const QStringList &F);
    // A move, drag, band, double-click or load is under way here: what the
    // tables show is about to change.
    bool PointerActionRunning() const;
    // "Compare Tables" and "Resynchronise Tables".
    void miCompareTablesClick();
    void miResynchroniseClick();
    // The packet number of the last command sent that changes the table:
    // a digest that has not seen it speaks of an older table.
    qint32 LastStatePacketSent = 0;
    // This table's digest as it would go now: the records, and the card
    // layers its tables show without a record while no pointer action runs.
    TStateDigest TableDigest() const;
    // A digest goes this long after this table's last move, once.
    int StateDigestDelayMs = 3000;
    QTimer *StateDigestTimer = nullptr;

    // ---------------------------------------------------------------------
    // Lobby and central-server hooks (lobby/ui)
    // ---------------------------------------------------------------------
    // Set by a host that accepted a join: runs once, when the joiner's first
    // command ("ServerBasedGame") arrives.
    std::function<void()> OnPartnerArrived;
    // Set by the lobby: true while this program advertises a game nobody has
    // asked to join yet, so that nobody is expected on the game's port.
    std::function<bool()> AdvertAwaitingJoin;

    // ---------------------------------------------------------------------
    // Components
    // ---------------------------------------------------------------------
    QWidget *Client;                   // the client area; controls are placed on it
    TVirtualScreen *BGRAVirtualScreen; // the card preview
    TImageControl *Splitter;
    TImageControl *imgCard; // hidden; keeps the preview's size
    QTextEdit *reChat;
    QLineEdit *Edit1;
    TLayeredImage *ttNet1, *ButtonBar, *Image32, *ttHand;
    TImageControl *oHand, *oLibraryImage, *oGraveyard, *oExileImage, *oLife, *oPoison;
    TCountLabel *lboHand, *lboLibrary, *lboGraveyard, *lboExile, *lboLife, *lboPoison;
    TImageControl *iLibrary, *iGrave, *iExile, *iSideboard, *iLife, *iPoison;
    TCountLabel *lbiLibrary, *lbiGrave, *lbiExile, *lbiSideboard, *lbiLife, *lbiPoison;
    QImage imgHiddenTop, imgHiddenBottom, imgHiddenHand, imgHiddenButtonBar;
    // The tabletop folder the four pictures above are read from when first
    // needed (the first frame shows them stretched as kept from the last
    // start); empty once they are read.
    QString TabletopTemplatesFolder;
    void ReadTabletopTemplates();
    QWidget *TurnShape;
    QTimer *InitialRepaint, *CounterTime, *Timer1, *LogoTimer, *Timer3, *ServerTimer, *ClientTimer;
    QList<QImage> CardList; // card bitmaps, 80 x 111
    QStringList CardNames;  // picture cache: entry i names CardList[i]
    // Writes the autosave off the window's thread (saves/ui/savedgames.cpp).
    TAutosaveWriter *Autosaver = nullptr;
    std::unique_ptr<TCardBitmapCache> BitmapCache; // card bitmaps by what they were made from; emptied with CardList
    QImage BAShadow, BANormal;                     // alpha masks of dragged and placed cards

    // Menus and items (objectName = the member's name).
    QMenu *Play1, *miGame, *Action1, *View1, *Show1, *Macros1, *miSocial, *Options1, *Connection1, *miDebugMenu,
        *About1, *miLifeMenu, *miPoisonMenu, *miWallpaper, *miIcons, *miButtons;
    QAction *miFindGames, *miNewGameWithSideboard, *miNewGameNoSideboard, *miNewSoloGame, *miNewGame, *miQuillmarch,
        *SaveGame1, *LoadGame1, *miResumeGame, *miResumePreviousGame, *miQuit;
    QAction *miShuffle, *miDrawSeven, *miDrawX, *miMulligan, *miDraw, *miUndoDraw, *miUntap, *miFlip, *miRoll, *miLife,
        *miLifeDown, *miLifeUp, *miSetPoison, *miDecrementPoison, *miIncrementPoison, *BuryRandomCardsFromHand1,
        *miCreate, *miToken, *miAdvancePhase, *miAdvancePhaseOnly, *miTakeTurnAndUntap, *miEndPhaseAndTurn,
        *miTapUntapCard;
    QAction *OpponentsGraveyard1, *OpponentsRemovedCards1, *MySideboard, *miMyExile, *miMyGraveyard, *miMyLibrary,
        *miTopCard, *miLibraryTopCards;
    QAction *MyHand1, *MyLibrary1, *miShowTopCard, *miShowTopX, *MySideboard1, *RandomCardFromHand1;
    QAction *SetMacros1, *M1, *M2, *M3, *M4, *M5, *M6, *M7, *M8, *M9;
    QAction *miChat;
    QAction *miSetName, *SnaptoGrid, *miAutoarrangeHand, *miMuteSounds, *cbLoadPictures, *miWorkstationPictures,
        *miPicturesDirectory, *miCardGloss, *miClearLog, *DebugMode;
    QAction *miPing, *Disconnect1, *miReconnect, *miLeaveGame, *miCompareTables, *miResynchronise;
    QAction *miShowDebugCommunications, *miShowUID, *miShowCardPosition, *miShowLayers, *miShowDataStructures;
    QAction *miReadme;
    QList<QAction *> MacroItems() const;

signals:
    // The program ends with its main window.
    void Closed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TPeerQuestion {
        QString Kind, Caption, Text;
        std::function<void(bool)> Answered;
        // The link watch's seat serial when it was asked.
        quint32 Serial = 0;
    };
    quint32 seatSerial() const;
    // The question came from a link that is gone: said, and not acted on.
    bool stalePeerQuestion(const TPeerQuestion &q);
    // Waiting questions, oldest first, and the one open (Number 0: none).
    QList<TPeerQuestion> PeerQuestions;
    TPeerQuestion OpenPeerQuestion;
    int OpenPeerQuestionNumber = 0, PeerQuestionSerial = 0;
    bool PeerQuestionShowing = false;
    bool PeerQuestionPosted = false;
    // When the player last said no, by kind.
    QHash<QString, QElapsedTimer> PeerQuestionDeclined;
    void PostPeerQuestion();
    void ShowNextPeerQuestion();
    // A line that folds with the refusals around it.
    void FoldedRefusal(const QString &line, const QString &kind);
    // The digest watch: the last move it saw, since when, and the last one digested.
    void StateDigestTick();
    void SendDigest(bool asked, bool replyWanted);
    // Closes the question about a difference, saying why, when one is asked.
    void TablesAgreeAgain();
    qint32 WatchedStatePacket = 0, DigestedStatePacket = 0;
    QElapsedTimer SinceLastMove, LastDigestSent;
    qint32 RefusalCount = 0;
    QElapsedTimer RefusalClock;
    QString RefusalText;
    // At the folded line; follows the pane's edits.
    QTextCursor RefusalMark;

private:
    void BuildComponents();
    void BuildMenus();
    void SetShortcuts();
    void ApplyStoredSettings();
    // Card layer building blocks (tableview/ui/cardlayers.cpp).
    QImage CardLayerPicture(const TCard &card) const;
    void SetUpCardLayer(TLayer &layer, const TCard &card, const QImage &mask);
    // A card layer for card, its picture first looked up by pictureName unless
    // that is empty; when either fails the layer shows a plain back, so record
    // and layer stay paired, and error receives the reason.
    TLayer NewCardLayer(TCard &card, const QImage &mask, const QString &pictureName = QString(),
                        QString *error = nullptr);
    void RepaintCardLayer(TLayeredImage *Location, TDeck &Deck, qint32 UniqueID, bool selected, const QString &routine);
    void TurnCardFace(TLayeredImage *Location, TDeck &Deck, qint32 UniqueID, bool Instant, bool faceDown,
                      const QString &routine);
    void Fade(TLayeredImage *Location, qint32 UniqueID, int direction);
    TCountLabel *MakeCountLabel(QWidget *parent, const QString &name, int pixelHeight, const QColor &color);
    // The own life or poison count: a step of +1/-1, or a typed value.
    void StepOwnCount(bool poison, qint32 step);
    void AskOwnCount(bool poison, bool showPoison);
    void AnnounceOwnCount(bool poison, const QString &value, const QString &bracket);
};
