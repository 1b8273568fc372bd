/*
 * Takes one link from armed to open through a mutual proof of a shared secret. The host is armed
 * into Challenged and opens in TakeProof; the joiner is armed into AwaitingChallenge, moves to
 * Answered in TakeChallenge and opens in TakeCountersign. Both ends compute SeatProof over the
 * same game and nonces, so a proof matches only while both hold the same two nonces. Nothing is
 * sent from here: the caller gets a step and a command text to act on.
 */
#include "SeatCheck.h"

#include "GameSession.h"
#include "core/Protocol.h"
#include "platform/Cipher.h"

namespace {

// RandomHex writes two digits per byte, so 16 bytes give a 32-digit nonce; nonceField accepts 32
// to 64 digits.
constexpr int NonceBytes = 16;

bool gameField(const QString &text) {
    return IsHexText(text, 1, 64);
}

bool nonceField(const QString &text) {
    return IsHexText(text, 2 * NonceBytes, 64);
}

// An HMAC-SHA-256 is 32 bytes, hence exactly 64 hex digits.
bool proofField(const QString &text) {
    return IsHexText(text, 64, 64);
}

} // namespace

TSeatRole SeatRole(qint32 seat) {
    return seat == 0 ? TSeatRole::Host : TSeatRole::Joiner;
}

QByteArray SeatProof(const QByteArray &secret, const QByteArray &gameId, const QByteArray &hostNonce,
                     const QByteArray &joinerNonce, TSeatRole prover) {
    const QByteArray role = prover == TSeatRole::Host ? "host to joiner" : "joiner to host";
    return HmacSha256(secret, "seat|" + gameId + "|" + hostNonce + "|" + joinerNonce + "|" + role).toHex();
}

// An empty proof is turned down before the comparison, so two empty values never count as a match.
bool SameProof(const QByteArray &a, const QByteArray &b) {
    return !a.isEmpty() && ConstantTimeEqual(a, b);
}

QByteArray JoinTokenProof(const QByteArray &token, const QByteArray &nonce) {
    return HmacSha256(token, "join|" + nonce).toHex();
}

// Clearing the nonces leaves nothing for a late proof to match, and the raised serial marks
// earlier questions as belonging to the link before.
void TSeatCheck::Lost() {
    ++serial_;
    state_ = TState::Lost;
    game_ = {};
    hostNonce_.clear();
    joinerNonce_.clear();
    answer_.clear();
}

void TSeatCheck::Arm(const TSeatGame &game) {
    Lost();
    if (!game.Known()) {
        state_ = TState::Open;
        return;
    }
    game_ = game;
    if (game.Role == TSeatRole::Host) {
        state_ = TState::Challenged;
        // Drawn once per arming rather than in ChallengeCommand, so a repeated challenge carries
        // the same nonce.
        hostNonce_ = RandomHex(NonceBytes);
    } else {
        state_ = TState::AwaitingChallenge;
    }
}

void TSeatCheck::Ask() {
    if (state_ == TState::Challenged)
        state_ = TState::Asking;
}

// Works only from Asking: a decision that comes after Lost or Arm changes nothing.
void TSeatCheck::LetIn() {
    if (state_ == TState::Asking)
        state_ = TState::Open;
}

QString TSeatCheck::ChallengeCommand() const {
    if (state_ != TState::Challenged)
        return QString();
    return PeerCommand(
        {QStringLiteral("SeatChallenge"), QString::fromLatin1(game_.Id), QString::fromLatin1(hostNonce_)});
}

TSeatCheck::TOutcome TSeatCheck::TakeChallenge(const QStringList &F, const TSeatGame &game, bool relayed) {
    const QString gameId = F.value(1), nonce = F.value(2);
    if (!gameField(gameId) || !nonceField(nonce))
        return {TStep::Damaged, QString()};
    // A table whose own challenge is out, or that hosts the game, answers
    // none: whatever it said could be handed back to it as an answer.
    if (state_ == TState::Lost || state_ == TState::Challenged || state_ == TState::Asking)
        return {};
    if (!game.Known() || game.Id != gameId.toLatin1()) {
        // A game this table cannot prove: an empty answer, so that the
        // challenger need not wait to refuse.
        return {TStep::Reply, PeerCommand({QStringLiteral("SeatProof"), gameId, QString(), QString()})};
    }
    if (game.Role == TSeatRole::Host)
        return {};
    if (state_ == TState::Answered) {
        // The same challenge said again (with every hello) gets the same
        // answer; another one on this link gets none.
        if (nonce.toLatin1() == hostNonce_ && game_.Id == game.Id)
            return {TStep::Reply, answer_};
        // On a relay another nonce falls through: the joiner draws a new nonce of its own,
        // replaces answer_ and stays Answered under the same serial.
        if (!relayed)
            return {};
    }
    if (state_ == TState::Open) {
        // Challenged again on an open link: whoever is on it now proves
        // itself before anything more is taken from it.
        Lost();
    }
    // Set again here because Lost has just emptied it if the check was open. The nonces are stored
    // too, as TakeCountersign recomputes the host's proof from them.
    game_ = game;
    hostNonce_ = nonce.toLatin1();
    joinerNonce_ = RandomHex(NonceBytes);
    answer_ = PeerCommand(
        {QStringLiteral("SeatProof"), QString::fromLatin1(game_.Id), QString::fromLatin1(joinerNonce_),
         QString::fromLatin1(SeatProof(game_.Secret, game_.Id, hostNonce_, joinerNonce_, TSeatRole::Joiner))});
    state_ = TState::Answered;
    return {TStep::Reply, answer_};
}

TSeatCheck::TOutcome TSeatCheck::TakeProof(const QStringList &F, bool relayed) {
    // A proof nobody asked for proves nothing.
    if (state_ != TState::Challenged)
        return {};
    const QString gameId = F.value(1), joinerNonce = F.value(2), proof = F.value(3);
    // Malformed fields or another game are refused even on a relay; only a well-formed proof that
    // does not match is passed over there.
    if (gameId.toLatin1() != game_.Id || !nonceField(joinerNonce) || !proofField(proof))
        return {TStep::Refused, QString()};
    if (!SameProof(proof.toLatin1(),
                   SeatProof(game_.Secret, game_.Id, hostNonce_, joinerNonce.toLatin1(), TSeatRole::Joiner)))
        return {relayed ? TStep::Ignore : TStep::Refused, QString()};
    state_ = TState::Open;
    // Kept only once the proof has matched, and before the countersign below, which is computed
    // over it.
    joinerNonce_ = joinerNonce.toLatin1();
    return {TStep::Proven, PeerCommand({QStringLiteral("SeatCountersign"), QString::fromLatin1(game_.Id),
                                        QString::fromLatin1(SeatProof(game_.Secret, game_.Id, hostNonce_, joinerNonce_,
                                                                      TSeatRole::Host))})};
}

TSeatCheck::TOutcome TSeatCheck::TakeCountersign(const QStringList &F) {
    if (state_ != TState::Answered)
        return {};
    const QString gameId = F.value(1), proof = F.value(2);
    // A refusal leaves the state at Answered; ending the link is up to the caller.
    if (gameId.toLatin1() != game_.Id || !proofField(proof) ||
        !SameProof(proof.toLatin1(), SeatProof(game_.Secret, game_.Id, hostNonce_, joinerNonce_, TSeatRole::Host)))
        return {TStep::Refused, QString()};
    state_ = TState::Open;
    return {TStep::Proven, QString()};
}
