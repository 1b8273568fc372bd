#pragma once
// Seats belong to their players. A game has a seat secret that both tables
// learn at its start and that never travels again. On every new link to the
// game's other seat the two tables prove to each other that they know it,
// with a mutual challenge-response in three steps:
//
//   host   -> joiner  "SeatChallenge|<game>|<host nonce>|"
//   joiner -> host    "SeatProof|<game>|<joiner nonce>|<joiner's proof>|"
//   host   -> joiner  "SeatCountersign|<game>|<host's proof>|"
//
// A proof is an HMAC, keyed with the secret, of the game, both nonces and
// the prover's role, so a proof made by one side never passes for the
// other's. The host (seat 0 of the game) answers no challenge: it proves
// itself only to a joiner that has answered its own challenge on that link.
// The joiner (seat 1) answers one challenge per link (the same one again if
// it is repeated); its own nonce is its challenge, answered by the
// countersign. Nothing from the link is taken until the check is open.
//
// The state of one link's check; the link watch (session/ui/seatcheck.cpp)
// sends, holds and says what goes with it.
#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TSeatRole { Host, Joiner };
// Seat 0 hosts the game (it gave the game its identity); seat 1 joined it.
TSeatRole SeatRole(qint32 seat);

// HMAC-SHA-256 (hex) keyed with the secret, over the game, the host's and
// the joiner's nonce and the prover's role.
QByteArray SeatProof(const QByteArray &secret, const QByteArray &gameId, const QByteArray &hostNonce,
                     const QByteArray &joinerNonce, TSeatRole prover);
// Compares two proofs in time that does not depend on where they differ.
bool SameProof(const QByteArray &a, const QByteArray &b);

// The lobby's one-time join token shown on the host's game port: an HMAC
// keyed with the token over the nonce the host's hub gave that connection.
QByteArray JoinTokenProof(const QByteArray &token, const QByteArray &nonce);

// A game this table can prove a seat of: the one it holds, or the last one
// its autosave holds.
struct TSeatGame {
    QByteArray Id, Secret;
    TSeatRole Role = TSeatRole::Host;
    bool Known() const { return !Id.isEmpty() && !Secret.isEmpty(); }
};

class TSeatCheck {
public:
    enum class TState {
        // No link: nothing that arrives is taken.
        Lost,
        // The table on the link is the game's other player (or no game with
        // a secret is at stake).
        Open,
        // Host: the challenge is out; the joiner's proof is awaited.
        Challenged,
        // Joiner: the host's challenge is awaited.
        AwaitingChallenge,
        // Joiner: proved; the host's countersign is awaited.
        Answered,
        // The player decides on a table that cannot prove (an older copy).
        Asking,
    };
    TState State() const { return state_; }
    bool Open() const { return state_ == TState::Open; }
    // The table on the link may still prove itself (not lost, not open).
    bool Checking() const { return state_ != TState::Open && state_ != TState::Lost; }
    // Changes whenever the table on the link may have changed: a link lost
    // or made, a check armed again. What was asked or sent on the link
    // before belongs to that serial.
    quint32 Serial() const { return serial_; }

    // The link is gone: nothing more is taken from it.
    void Lost();
    // A link (or a new table on it): checked for the game when one is at
    // stake, else open.
    void Arm(const TSeatGame &game);
    // The player lets a table that cannot prove the seat in, or is asked to.
    void Ask();
    void LetIn();

    // The host's challenge while it is out, else empty.
    QString ChallengeCommand() const;
    // The joiner's answer while the countersign is awaited, else empty: said
    // again when the host speaks before it came (it may have gone nowhere).
    QString AnswerCommand() const { return state_ == TState::Answered ? answer_ : QString(); }

    enum class TStep {
        Ignore,  // nothing to do (not asked for, or asked again)
        Reply,   // send Reply; the check goes on
        Proven,  // send Reply (if any): the seat is open
        Refused, // the table on the link is not the game's other player
        Damaged, // the command is damaged
    };
    struct TOutcome {
        TStep Step = TStep::Ignore;
        QString Reply;
    };
    // "SeatChallenge|<game>|<nonce>|". game: what this table knows of the
    // game the challenge names (none when it knows no such game). A joiner
    // whose check is open is challenged again: its check closes until the
    // host countersigns once more. relayed: the link is the central
    // server's relay, whose host end may be new while this end is not (the
    // host's own link to the server was lost and made again), so a
    // challenge with another nonce is that new end's and is answered afresh;
    // on a link of its own a host challenges once.
    TOutcome TakeChallenge(const QStringList &F, const TSeatGame &game, bool relayed = false);
    // "SeatProof|<game>|<joiner nonce>|<proof>|", for a host whose challenge
    // is out. relayed: a proof that does not match may answer this side's
    // challenge from before its own link was made again, still on its way
    // through the server; it is passed over, and a table that proves
    // nothing in time is refused all the same.
    TOutcome TakeProof(const QStringList &F, bool relayed = false);
    // "SeatCountersign|<game>|<proof>|", for a joiner that answered.
    TOutcome TakeCountersign(const QStringList &F);

private:
    TState state_ = TState::Open;
    quint32 serial_ = 0;
    TSeatGame game_;
    QByteArray hostNonce_, joinerNonce_;
    // The joiner's answer on this link, sent again for the same challenge.
    QString answer_;
};
