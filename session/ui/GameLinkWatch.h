#pragma once
// Watches the link a two-player game runs on: the game client's connection
// to the other program, the other player's connection to this program's
// hub, or the central server that relays the game; and keeps the game's
// session over it (session/GameSession.h). A link that closes, or that stays
// silent while the other table should be beating, is said in plain words;
// the program then tries every route back side by side, with growing pauses
// and then at a slow steady pace, for as long as the game is on the table,
// saying each change once (a link that keeps dropping folds into one line). Once a link is back, a table that
// speaks the session resends what the other has not applied, so nothing
// made on either side during the outage is lost; with an older copy the
// dialling side asks for the other table ("ReconnectMePls") instead.
#include "core/RetryPace.h"
#include "session/GameJournal.h"
#include "session/GameSession.h"
#include "session/SeatCheck.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class TForm1;

class TGameLinkWatch : public QObject {
    Q_OBJECT
public:
    explicit TGameLinkWatch(TForm1 &form);

    // The routes a game's commands take.
    enum class TRoute { Dialled, Hub, Relay };

    // ---------------------------------------------------------------------
    // The session (session/ui/gamesession.cpp)
    // ---------------------------------------------------------------------
    TGameSession Session;
    // A game command of this table: numbered, kept and written; kept for a
    // link that is being got back; or, in an older copy's game whose link
    // is down, not sent (said once).
    void SendGameCommand(const QByteArray &command);
    // A control command, written on whatever link is there; never kept,
    // numbered or logged.
    void SendControl(const QString &command);
    // Something arrived from the other table: the link lives.
    void Heard();
    // A received game command numbered `packet`: false when it was applied
    // before (a resend overlapping what had arrived) and is to be dropped,
    // or is held until the sender proves its seat.
    bool Admit(qint32 packet, const QByteArray &payload);
    // A received control command (its keyword starts "Session" or "Seat").
    void ReceiveControl(const QStringList &F);
    // A link to the other table was made afresh (a new dial, a new host, a
    // new join): a new numbering and a new peer.
    void NewConversation();
    // A transport to the other table has just come up: it is told at once
    // who this side is and how far it got.
    void SayHello();
    // A new game starts here: the hosting table makes its identity and seat
    // secret and gives them to the other table.
    void NewGameIdentity();
    // The identity of the game this table holds, or else of the last one it
    // held (its autosave): what a table started again presents.
    QByteArray KnownGameIdentity();
    // The table took on a game (a new one, a loaded one, the other table's):
    // the player at the other table now is that game's other player.
    void GameAdopted();
    // The autosave written now, so that a table started again finds its
    // game and seat there before the first phase change.
    void KeepGameForRestart();
    // This table, started afresh, has met the table that holds its last
    // game: it waits for that game to be offered rather than starting one.
    bool Rejoining() const { return rejoining_; }
    // One of the two tables was started again and has not taken the game
    // back yet: their tables are not to be compared.
    bool RestartUnsettled() const { return rejoining_ || restartedPeer_ || InterruptedGameOpen(); }
    // A game this table took from a saved game both tables now hold gets a
    // new identity and seat secret from its host: the file's secret opens
    // no seat of it.
    void LoadedGameBothHold();
    // This table switched to a new game both agreed on: the other table's
    // commands of the old game still on their way are not taken until its
    // own switch arrives.
    void SwitchedToNewGame() { awaitingPeerSwitch_ = true; }
    void PeerSwitchedToNewGame() { awaitingPeerSwitch_ = false; }

    // ---------------------------------------------------------------------
    // Both tables started again (session/ui/interruptedgame.cpp)
    // ---------------------------------------------------------------------
    // A game is to be dealt on a new link (the host's answer to a joiner,
    // the joiner's list of players, the lobby's hand-off). True when it
    // waits: the other table may hold this table's last game too, and the
    // players are asked first; the deal runs later if they start anew, and
    // never if they play on.
    bool DealHeld(std::function<void()> deal);
    // The players are being asked whether to play on from the game both
    // tables lost, or that game is being put back.
    bool InterruptedGameOpen() const {
        return interrupted_ == TInterrupted::Proving || interrupted_ == TInterrupted::Asked;
    }
    // ... or the players chose to play on from it.
    bool InterruptedGameKept() const { return InterruptedGameOpen() || interrupted_ == TInterrupted::Resuming; }
    // How long a deal waits for the other table's hello.
    int LastGameHelloWaitMs = 5000;

    // ---------------------------------------------------------------------
    // The journal beside the autosave (session/ui/autosavejournal.cpp)
    // ---------------------------------------------------------------------
    // The mark of an autosave being taken now, put in the journal (started
    // afresh when it is not open) while a game with another table that
    // speaks the session is on; empty otherwise: no journal then.
    QByteArray AutosaveMark();
    // That autosave is on disk: the journal keeps only what came after it.
    void AutosaveWritten(const QByteArray &mark);
    // The table's game was replaced or set aside: nothing more goes in the
    // journal until the next autosave starts it again.
    void JournalStops();
    // The journal at path is the one being written now.
    bool WritesJournal(const QString &path) const { return journal_.IsOpen() && journal_.FileName() == path; }

    // ---------------------------------------------------------------------
    // Events of the sockets and the central-server link (GameLinkWatch.cpp)
    // ---------------------------------------------------------------------
    void ClientLost();
    void HubOpponentLost();
    void HubOpponentAccepted();
    // Nothing has come from the other table for longer than its beats
    // allow: a new connection to the hub is taken to be its return.
    bool OpponentGoneQuiet() const;
    // The other table's return is under way on a connection that has not
    // answered yet: a further dial (an older try of that table, waiting
    // since before this program woke) is turned away without a word.
    bool PartnerReturning() const;
    // The hub dropped the other table's old connection for a new one.
    void HubOpponentReplaced();
    void CentralLost();
    void CentralBack();
    // The relay partner's account has a new connection at the central
    // server: whatever table is on it proves its seat before it is given
    // or told anything more.
    void RelayPartnerChanged();
    // The central server could not hand a relayed command to the other player.
    void RelayUndelivered();
    // "ReconnectMePls" arrived: true when this side expects it (its own link
    // was lost), so the table goes out without asking the user.
    bool PeerAskedForTable();
    // The table asked for has started to arrive / has been loaded.
    void TableComing();
    void TableLoaded();
    // The other player ended the game on purpose; a new game starts.
    void Ended();
    void GameStarted();

    // ---------------------------------------------------------------------
    // A program started again (session/ui/lastgame.cpp)
    // ---------------------------------------------------------------------
    // The game the autosave holds is looked for where it was played, for
    // the quick tries' time: a table that hosted it listens on its port
    // again, one that dialled the host dials it again; the table that
    // still holds the game then offers it (nothing is replaced unasked).
    void ReturnToLastGame();
    // Looking for the last game's other table.
    bool Returning() const { return returning_; }
    // The user set up another link: the last game is no longer looked for.
    void StopReturning();

    // The user's menu commands.
    void ReconnectByHand();
    void LeaveGame();
    // Stops getting a lost link back, the game kept; false when no link
    // was being got back.
    bool StopTrying();

    // ---------------------------------------------------------------------
    // Seats (session/ui/seatcheck.cpp): one check per link decides what is
    // taken from it and what goes to it.
    // ---------------------------------------------------------------------
    // The table on the link has proved its seat, or no seat is at stake:
    // its commands are applied, and tables and commands go to it.
    bool SeatOpen() const { return seat_.Open(); }
    // Changes whenever the table on the link may have changed (a link lost
    // or made, a seat checked again): a question the other table caused is
    // acted on only while the serial it was asked under stands.
    quint32 SeatSerial() const { return seat_.Serial(); }
    // The hub may take a new connection for the other seat: false while
    // the game runs through the central server and that link is up (the
    // hub then refuses it before reading anything it sends).
    bool HubTakesConnection() const;
    // A frame numbered further ahead of what was applied than the session
    // allows: the link is closed and made again, said once.
    void FrameTooFarAhead(qint32 packet);

    // The game's link is lost and not back: commands are not written.
    bool Down() const { return down_; }
    // A link is back and the other table has not said where it got to yet:
    // commands are kept, not written.
    bool Holding() const { return holding_; }
    // A game with the other player is on (its link up, lost or being got back).
    bool InGame() const { return inGame(); }
    // A command was not sent because the link is down (an older copy's game).
    void NotSent();
    // Reconnecting: a try or a wait is under way.
    bool Trying() const;
    // Back in touch, and what went missing either way is still arriving.
    bool CatchingUp() const { return catchingUp_; }

    // Times in milliseconds. A beat (and acknowledgement) goes out this
    // often; silence this long is said, and this long is a lost link.
    int BeatMs = 3000;
    int SilentSayMs = 10000;
    int SilentLostMs = 25000;
    // The first pause before a try, doubling to the longest; the quick tries
    // go on this long after the loss, then one every SlowRetryMs for as long
    // as the game is on; one try may take AttemptWaitMs.
    int RetryMs = 2000;
    int RetryMaxMs = 30000;
    int QuickTriesMs = 600000;
    int SlowRetryMs = 60000;
    int AttemptWaitMs = 5000;
    // Drops this close together are one flapping link, said on one line.
    int FlapWindowMs = 60000;
    // How long the side that does not dial waits for an older copy to ask
    // for the table, and for the table it asked for.
    int PartnerWaitMs = 60000;
    int LeaveCloseMs = 500;
    // False: this table plays as a copy from before the session did, which
    // says no hello and ignores the session's commands (a mixed game).
    bool Speaks = true;

private:
    enum class TStep { Dial, Central, Wait };
    // One route of the plan, tried beside the others at its own pace.
    struct TTry {
        TStep Step = TStep::Wait;
        TRetryPace Pace;
        bool Running = false;
        QElapsedTimer Clock;
    };
    // --- seats (seatcheck.cpp)
    // The game held now, when it is at stake on a link: in a game, with a secret.
    TSeatGame heldSeatGame() const;
    // What this table can prove of the game named: the one it holds, or the
    // last one its autosave holds; none else.
    TSeatGame knownSeatGame(const QByteArray &gameId);
    // The link (or a new table on it) is checked for game; what was held
    // from the link before is dropped.
    void armSeatCheck(const QString &where, const TSeatGame &game);
    // Said with every hello while the check waits for the other table.
    void sendSeatWords(const TSeatCheck &check, const QByteArray &gameId);
    void receiveChallenge(const QStringList &F);
    void receiveChallengeWanted(const QStringList &F);
    void receiveProof(const QStringList &F);
    void receiveCountersign(const QStringList &F);
    bool holdFromPeer(qint32 packet, const QByteArray &payload);
    void askAboutSeat();
    void seatProven();
    void refuseSeat();
    QString seatPlace() const;
    // Whatever the lost link still had on its way is dropped with it.
    void dropWhatTheLinkSent();
    // --- a table started again (seatcheck.cpp)
    void peerRestarted(const TSessionHello &hello);
    void receiveOffer(const QStringList &F);
    void receiveTake(const QStringList &F);
    void receiveDecline(const QStringList &F);
    // The commands that keep the two tables in touch without touching a
    // table: all that is taken from the other table while its restart is
    // not settled, or while its old game's commands still arrive.
    static bool keepsInTouch(const QByteArray &payload);
    // --- both tables started again (interruptedgame.cpp)
    enum class TInterrupted { None, Proving, Asked, Resuming, Declined };
    // Both tables hold the interrupted game again.
    bool resumeDone_ = false;
    // A new link: a question under way is kept, but the table on it proves
    // again that it played the game; anything else starts afresh.
    void interruptedNewLink();
    // The first hello of a table's numbering.
    void interruptedHello(const TSessionHello &hello);
    void interruptedGameMet();
    void interruptedChallenge();
    // The seat words of the last game while no table holds it: taken here.
    bool interruptedSeatWords(const QStringList &F);
    void awaitLastSeat(quint32 serial, int round);
    // How many link silences the last game's seat check waits, at most.
    static constexpr int LastSeatRounds = 5;
    void interruptedProof(bool proven);
    void sendInterruptedAnswer(bool yes);
    void askAboutInterruptedGame();
    void interruptedAnswered(bool yes);
    void receiveResume(const QStringList &F);
    void decideResume();
    void playOnTogether();
    void playOnFromFurtherTable(bool mineFurther);
    void releaseDeal();
    void interruptedGameEnds();
    // --- the journal (autosavejournal.cpp)
    bool journalling() const;
    void journalSent(qint32 number, const QByteArray &command);
    void journalApplied(qint32 number, const QByteArray &command);
    void journalNumbering();
    void journalWritten(bool ok);
    // --- a program started again (lastgame.cpp)
    void returnTick();
    // The other table said hello: the return found the game, or not.
    void returnHeard(const TSessionHello &hello);
    void endReturn(const QString &line);
    // --- the session's side (gamesession.cpp)
    void beatTick();
    void receiveHello(const QStringList &F);
    void receiveBeat(const QStringList &F);
    // The other table said where it got to: resend, and catch up.
    void resume(const TGameSession::THelloOutcome &outcome);
    // The other table's history could not be resumed: its table or this one
    // must be sent whole.
    void cannotResume(const QString &why);
    void silenceLost();
    // Closes the link the game runs on now and takes it for lost (what: the
    // words for it; empty when they were said already).
    void closeLink(const QString &what);
    // The other table cannot resume this side's commands either.
    void receiveResync(const QStringList &F);
    void caughtUp();
    QByteArray helloGame();
    // Writes a numbered game command on the link.
    void writeGameFrame(qint32 number, const QByteArray &command);
    // --- the link's side (GameLinkWatch.cpp)
    void lost(TRoute route, const QString &what);
    void startPlan(bool now = false);
    void tick();
    void drive(TTry &route);
    // Starts the route's next try once its pause has passed.
    bool beginTry(TTry &route);
    void tryFailed(TTry &route);
    bool planHas(TStep step) const;
    // A drop of a link that keeps dropping: true when it is said on the
    // flapping line rather than on lines of its own.
    bool flapping();
    void sayFold(bool back);
    // A link is back; hello: this side says it first (not when the other
    // table's hello brought the news).
    void linkBack(TRoute route, const QString &how, bool hello = true);
    QString backWords(TRoute route) const;
    void askForTable();
    void giveUp();
    void stop();
    void say(const QString &line);
    void sayStep(TStep step);
    bool inGame() const;
    bool dialler() const;
    QString opponent() const;
    QString stepName(TStep step) const;
    QString waitWords() const;

    TForm1 &f_;
    QTimer *timer_;
    QTimer *beat_;
    bool down_ = false;
    bool holding_ = false;
    bool ended_ = false;
    TRoute route_ = TRoute::Dialled;
    QList<TTry> plan_;
    // The steps said so far in this outage (a bit each).
    int stepsSaid_ = 0;
    // The slow pace was said in this outage.
    bool slowSaid_ = false;
    QElapsedTimer waitClock_, outageClock_;
    // When the link dropped, within the last FlapWindowMs; whether this
    // outage is said on the flapping line, and where that line is.
    QList<qint64> drops_;
    QElapsedTimer lifeClock_;
    bool folded_ = false;
    int foldLine_ = -1;
    bool centralDropped_ = false;
    bool gaveUp_ = false;
    // The dialling side has asked for the table; the other side expects it.
    bool askedForTable_ = false;
    bool expectRequest_ = false;
    int asks_ = 0;
    qint64 askAgainAt_ = -1;
    qint64 lastAskAt_ = 0;
    QElapsedTimer askClock_;
    int unsent_ = 0;
    // The session's clocks and counts.
    QElapsedTimer heardClock_, beatClock_, helloClock_;
    int helloPause_ = 0;
    bool helloSaid_ = false;
    bool saidSilent_ = false;
    bool catchingUp_ = false;
    qint32 catchUpSent_ = 0, catchUpPeerSent_ = 0;
    int keptInOutage_ = 0, resent_ = 0, caughtFrom_ = 0;
    // Where the last resend began, so that a row of hellos gets one.
    qint32 resentFrom_ = -1;
    // The link's return was said in this outage.
    bool backSaid_ = false;
    // Where the other table's numbering stood when it last said hello.
    qint32 peerSent_ = 0;
    // The seat check of this link.
    TSeatCheck seat_;
    QString seatWhere_;
    // The link's return, said once the table on it proved its seat.
    QString backWhenProven_;
    QList<QPair<qint32, QByteArray>> heldFrames_;
    QStringList heldHello_;
    bool helloOnLink_ = false;
    // The last game command written to a link: those kept while its seat
    // was not proven go once it is.
    qint32 lastWritten_ = 0;
    // The protocol error of a frame far ahead was said in this outage.
    bool saidTooFar_ = false;
    // Since the first command held from the link.
    QElapsedTimer seatClock_;
    // The numbering of the other table whose seat was proven, or that sat
    // at the table when the game began.
    QByteArray provenEpoch_;
    // The game this table last held, from its autosave.
    bool lastGameRead_ = false;
    QByteArray lastGameId_, lastGameSecret_;
    qint32 lastGameSeat_ = 0;
    QString lastGameOpponent_;
    // The other table was started again: its moves wait for the players.
    bool restartedPeer_ = false;
    bool offered_ = false;
    bool rejoining_ = false;
    bool taking_ = false;
    bool awaitingPeerSwitch_ = false;
    // Both tables started again: where the question stands, this side's
    // seat check for that game, the other table's answer and progress, the
    // deal that waits.
    TInterrupted interrupted_ = TInterrupted::None;
    TSeatCheck lastSeat_;
    bool ownYes_ = false, ownAnswered_ = false, interruptedAsked_ = false, relinked_ = false;
    int peerAnswer_ = -1;
    qint64 peerProgress_ = 0;
    bool peerWhole_ = false;
    qint32 peerSeat_ = 0;
    std::function<void()> heldDeal_;
    int dealEpoch_ = 0;
    // Put back with its numbering: the other table's commands count from its
    // own hello in that numbering, not from before.
    bool awaitingRestoredHello_ = false;
    bool settlingRestart_ = false;
    // The journal, and whether its trouble was said / an autosave asked for.
    TGameJournal journal_;
    bool journalFailSaid_ = false;
    bool journalFullAsked_ = false;
    // Looking for the last game's other table after a restart.
    bool returning_ = false;
    bool returnDials_ = false;
    bool returnTry_ = false;
    TRetryPace returnPace_;
    QElapsedTimer returnTryClock_;
    QString returnOpponent_;
    QTimer *returnTimer_ = nullptr;
};
