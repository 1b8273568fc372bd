#pragma once
// The game session: the two tables' conversation about one game, apart from
// the links that carry it. Each side numbers the commands it sends (the
// frame's packet number), keeps each until the other side says it applied
// it, and after a new link resends what the other side has not applied, so
// a move made while a link was down is not lost. A copy that speaks this
// says "SessionHello" on every new link; an older copy never does and is
// served as before. The control commands ("Session..." and "Seat...") are
// not numbered, kept, logged or replayed: older copies ignore their keywords.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

inline constexpr qint32 SessionVersion = 1;

// Control commands begin with one of these; everything else is a game command.
bool IsSessionControl(const QByteArray &command);

struct TKeptCommand {
    qint32 Number = 0;
    QByteArray Command;
};

// What a peer's "SessionHello|" says.
struct TSessionHello {
    qint32 Version = 0;
    // The sender's numbering, and the receiver's as the sender knows it
    // (empty: it knows none).
    QByteArray Epoch, YourEpoch;
    // Of YourEpoch's commands, the last one the sender applied; of its own,
    // the last one it sent.
    qint32 Applied = 0;
    qint32 Sent = 0;
    // The game the sender's table holds or last held (empty: none), and
    // whether it holds it now (not only in its autosave).
    QByteArray GameId;
    bool HoldsGame = true;
    // A reply to a hello, which is not answered again.
    bool Answer = false;
    // The sender plays this game through the central server.
    bool Relayed = false;
};

// Where a session stood: what an autosave keeps, so that a table started
// again can take its numbering up where it left it.
struct TSessionState {
    QByteArray Epoch, PeerEpoch;
    qint32 Sent = 0, Applied = 0;
    // The commands sent and not yet acknowledged, in order.
    QList<TKeptCommand> Kept;
};

class TGameSession {
public:
    // sent and applied are the table's packet counters: the number of the
    // last command sent, and of the last one applied from the peer.
    TGameSession(qint32 &sent, qint32 &applied);

    // A new numbering: nothing sent, applied or kept; the peer unknown.
    void Restart();
    // The session as it stands, and taken up again from such a state (a
    // table started again): the epochs, the counts and the kept commands
    // (those beyond Sent are passed over).
    TSessionState State() const;
    void Resume(const TSessionState &state);
    const QByteArray &Epoch() const { return epoch_; }
    const QByteArray &PeerEpoch() const { return peerEpoch_; }
    // The peer has said hello in this numbering: it numbers, acknowledges
    // and resends as this side does.
    bool PeerSpeaks() const { return !peerEpoch_.isEmpty(); }

    // --- sending
    // Numbers a game command and keeps it until the peer acknowledges it.
    qint32 Keep(const QByteArray &command);
    // The peer applied every command up to upTo.
    void Acknowledged(qint32 upTo);
    qint32 AcknowledgedUpTo() const { return acked_; }
    // The kept commands after `after`, in order; false when one of them is
    // no longer kept (the history was cut, or `after` lies ahead).
    bool KeptAfter(qint32 after, QList<TKeptCommand> &out) const;
    qsizetype KeptCount() const { return kept_.size(); }
    // The history grew past its limits and lost its oldest commands: a peer
    // that has not applied them cannot be brought up to date by resending.
    bool Trimmed() const { return trimmed_; }

    // --- receiving
    enum class TArrival {
        Apply,       // the next command in order
        Duplicate,   // applied before (a resend overlapping what arrived): dropped
        Gap,         // later than the next one: commands are missing
        TooFarAhead, // more than AckWindow past the next one: a protocol error
    };
    // Where a numbered game command from a peer that speaks the session
    // stands; Apply and Gap count it applied, TooFarAhead changes nothing.
    TArrival Arrive(qint32 number);
    // The other side cannot resend what it sent up to sent (its history was
    // cut): its numbers go on from there.
    void SkipTo(qint32 sent);
    // The acknowledgement window: a receiver acknowledges at least every
    // this many commands, and a command may run at most this far ahead of
    // the next one expected. Commands arrive in order on a link and are
    // resent from what was applied, so a command further ahead is no
    // command of a table that numbers as this one does.
    qint32 AckWindow = 200;
    // Commands applied since the last acknowledgement went out.
    qint32 UnacknowledgedArrivals() const { return applied_ - ackSent_; }

    // --- control commands
    QString HelloCommand(const QByteArray &gameId, bool holdsGame, bool answer, bool relayed) const;
    static bool ParseHello(const QStringList &F, TSessionHello &hello);
    // The number of the last command sent.
    qint32 SentCount() const { return sent_; }
    // "SessionBeat|<applied>|": the heartbeat, and the acknowledgement.
    QString BeatCommand();
    // The acknowledgement a beat carries; false when the beat is damaged.
    static bool ParseBeat(const QStringList &F, qint32 &applied);

    // A peer's hello taken in.
    struct THelloOutcome {
        // The first hello of this numbering of the peer.
        bool NewPeerEpoch = false;
        // The peer had another numbering before, in this session: it started
        // afresh (a restart, a new dial) and what it had not applied or sent
        // is gone from it.
        bool PeerRestarted = false;
        // The peer knows this side's numbering: Resend brings it up to date
        // unless the history cannot (then false).
        bool KnowsOurs = false;
        bool Resumable = true;
        QList<TKeptCommand> Resend;
    };
    THelloOutcome TakeHello(const TSessionHello &hello);

    // The history's limits.
    qsizetype MaxKeptCommands = 50000;
    qsizetype MaxKeptBytes = 32 * 1024 * 1024;

private:
    qint32 &sent_;
    qint32 &applied_;
    QByteArray epoch_, peerEpoch_;
    // Numbers of kept_ run from acked_ + 1 (unless trimmed) to sent_.
    QList<TKeptCommand> kept_;
    qsizetype keptBytes_ = 0;
    qint32 acked_ = 0;
    qint32 ackSent_ = 0;
    bool trimmed_ = false;
};

// A game's identity and seat secret: random bytes, kept as hex text.
inline constexpr int GameIdentityBytes = 16;
inline constexpr int SeatSecretBytes = 32;

// Lower-case hex digits, at least minDigits and at most maxDigits of them.
bool IsHexText(const QString &text, int minDigits, int maxDigits);
// "GameIdentity|<identity>|<secret>|" carries the seat secret: the game log
// keeps the command without it.
QByteArray LoggedCommand(const QByteArray &command);

// A random text of hex digits (2 per byte) from the system's secure source.
QByteArray RandomHex(int bytes);
