// Seats belong to their players. A game has a seat secret both tables know;
// a new link to the other seat (a dial to the hub, a return to the central
// server, a relay partner that is somebody new) is taken only once the
// table on it proves that it knows the secret: it answers a fresh challenge
// with an HMAC of it, and the secret itself never travels again. Until
// then nothing of this table goes to it and nothing it sends is applied.
// The challenge goes out with every hello of the link until it is answered.
// A table that cannot prove it (an older copy, or no table at all) is let
// in only if this player says so. And a table that was started again and
// comes back to its game is offered the game; nothing is replaced unasked.
#include "GameLinkWatch.h"
#include "GameSockets.h"
#include "MainUnit.h"
#include "core/Protocol.h"

#include <utility>

namespace {

const QString SeatQuestion = QStringLiteral("SeatTaken");
const QString RestartQuestion = QStringLiteral("RestartedPeer");
const QString OfferQuestion = QStringLiteral("GameOffered");
// Commands held from a table whose seat is not proven, at most.
constexpr int MaxHeldFrames = 5000;

} // namespace

QString TGameLinkWatch::seatPlace() const {
    switch (route_) {
    case TRoute::Hub: {
        const QString address = f_.ServerSocket->OpponentAddress();
        return address.isEmpty() ? QString("an unknown address") : address;
    }
    case TRoute::Dialled:
        return f_.LastDialAddress;
    case TRoute::Relay:
        break;
    }
    return "the central server, as " + opponent() + ",";
}

void TGameLinkWatch::armSeatCheck(const QString &where) {
    heldFrames_.clear();
    heldHello_.clear();
    helloOnLink_ = false;
    provenEpoch_.clear();
    backWhenProven_.clear();
    if (f_.GameIdentity.isEmpty() || f_.SeatSecret.isEmpty() || !inGame() || !Speaks) {
        seat_ = TSeat::Open;
        return;
    }
    seat_ = TSeat::Challenged;
    seatWhere_ = where;
    nonce_ = RandomHex(16);
}

void TGameLinkWatch::sendChallenge() {
    SendControl(PeerCommand({"SeatChallenge", QString::fromLatin1(f_.GameIdentity), QString::fromLatin1(nonce_)}));
}

void TGameLinkWatch::receiveChallenge(const QStringList &F) {
    const QString gameId = F.value(1), nonce = F.value(2);
    if (!IsHexText(gameId, 1, 64) || !IsHexText(nonce, 16, 64))
        throw EDroppedCommand("Ignored \"SeatChallenge\" from the other player: it is damaged.");
    // Only a proof goes back, never the secret; a game this table does not
    // know gets an empty one.
    const QByteArray secret = KnownSeatSecret(gameId.toLatin1());
    const QByteArray proof = secret.isEmpty() ? QByteArray() : SeatProof(secret, gameId.toLatin1(), nonce.toLatin1());
    SendControl(PeerCommand({"SeatProof", gameId, QString::fromLatin1(proof)}));
}

void TGameLinkWatch::receiveProof(const QStringList &F) {
    // The proof that a table met anew played the game both tables lost.
    if (interrupted_ == TInterrupted::Proving && !lastGameId_.isEmpty() && F.value(1).toLatin1() == lastGameId_) {
        interruptedProof(F.value(2).toLatin1());
        return;
    }
    // A proof nobody asked for proves nothing.
    if (seat_ != TSeat::Challenged)
        return;
    const QByteArray proof = F.value(2).toLatin1();
    if (F.value(1).toLatin1() == f_.GameIdentity && !proof.isEmpty() &&
        SameProof(proof, SeatProof(f_.SeatSecret, f_.GameIdentity, nonce_)))
        seatProven();
    else
        refuseSeat();
}

bool TGameLinkWatch::holdFromPeer(qint32 packet, const QByteArray &payload) {
    if (heldFrames_.size() >= MaxHeldFrames) {
        refuseSeat();
        return false;
    }
    if (heldFrames_.isEmpty() && !helloOnLink_)
        seatClock_.restart();
    heldFrames_.append({packet, payload});
    // The game's other table speaks the session: it proves its seat (its
    // commands still on their way before its hello wait for that). In a
    // game with an older copy, which cannot, this player decides.
    if (seat_ == TSeat::Challenged && !helloOnLink_ && !Session.PeerSpeaks())
        askAboutSeat();
    return false;
}

void TGameLinkWatch::askAboutSeat() {
    // The player just refused a table that could not prove the seat.
    if (f_.PeerQuestionDeclinedLately(SeatQuestion)) {
        refuseSeat();
        return;
    }
    seat_ = TSeat::Asking;
    const QString other = opponent();
    say("Someone at " + seatWhere_ + " is taking " + other + "'s seat and cannot prove it is " + other +
        "'s table.  Nothing of your table goes to it unless you let it in.");
    f_.AskPeerQuestion(SeatQuestion, "Someone Takes " + other + "'s Seat",
                       "Someone at " + seatWhere_ + " has taken " + other +
                           "'s seat at your table, with a copy of the program that cannot prove it is " + other +
                           "'s table (copies from before seats were proved cannot).\n\nLet it take the seat?  "
                           "Nothing of your table goes to it unless you say yes.",
                       [this](bool yes) {
                           if (seat_ != TSeat::Asking)
                               return;
                           if (yes)
                               seatProven();
                           else
                               refuseSeat();
                       });
}

void TGameLinkWatch::seatProven() {
    seat_ = TSeat::Open;
    f_.ClosePeerQuestion(SeatQuestion);
    if (!backWhenProven_.isEmpty()) {
        say(std::exchange(backWhenProven_, QString()));
        backSaid_ = true;
    }
    const QStringList hello = heldHello_;
    const QList<QPair<qint32, QByteArray>> frames = heldFrames_;
    heldHello_.clear();
    heldFrames_.clear();
    TSessionHello parsed;
    if (TGameSession::ParseHello(hello, parsed))
        provenEpoch_ = parsed.Epoch;
    else
        provenEpoch_ = Session.PeerEpoch();
    if (!hello.isEmpty())
        ReceiveControl(hello);
    // In the order they came, as if they came now.
    for (const auto &[packet, payload] : frames)
        f_.DispatchPayload(packet, payload);
}

void TGameLinkWatch::dropSeatCheck() {
    // The link went before its table proved anything: nobody is refused (it
    // may have been the other table's own older try, which no longer
    // answers), and the next link is checked afresh.
    if (seat_ == TSeat::Asking)
        f_.ClosePeerQuestion(SeatQuestion);
    seat_ = TSeat::Open;
    heldFrames_.clear();
    heldHello_.clear();
    helloOnLink_ = false;
}

void TGameLinkWatch::refuseSeat() {
    seat_ = TSeat::Open;
    f_.ClosePeerQuestion(SeatQuestion);
    // The return is said when the real table comes back.
    backWhenProven_.clear();
    backSaid_ = false;
    heldFrames_.clear();
    heldHello_.clear();
    say("Someone at " + seatWhere_ + " tried to take " + opponent() + "'s seat; refused.");
    // The link it came on is closed; this side waits for the real one, as
    // in the outage it came in.
    if (route_ == TRoute::Hub)
        f_.ServerSocket->DropOpponents();
    else if (route_ == TRoute::Dialled)
        f_.ClientSocket->FCon.Disconnect(true);
    if (!down_) {
        holding_ = true;
        lost(route_, QString());
    }
}

// ---------------------------------------------------------------------------
// A table started again

bool TGameLinkWatch::keepsInTouch(const QByteArray &payload) {
    static const QList<QByteArray> keep = {
        "Chat|",          "Ping|",          "Pong|",        "TerminateConnection|", "ServerBasedGame|",
        "AddPlayer|",     "SetPlayers|",    "SetName|",     "SetNameSilent|",       "NewGameOffer|",
        "NewGameAnswer|", "NewGameBegins|", "GameIdentity|"};
    for (const QByteArray &k : keep)
        if (payload.startsWith(k))
            return true;
    return false;
}

void TGameLinkWatch::peerRestarted(const TSessionHello &hello) {
    down_ = holding_ = catchingUp_ = false;
    stop();
    const QString other = opponent();
    if (hello.GameId != f_.GameIdentity) {
        say(other + "'s table started afresh and holds no part of this game; your table stays as it is.");
        return;
    }
    restartedPeer_ = true;
    offered_ = false;
    say(other + "'s table was started again and is back in this game, which it no longer holds.  Its moves are not "
                "taken until you decide.");
    f_.AskPeerQuestion(RestartQuestion, "Resume the Game",
                       other +
                           "'s table was started again and has come back to your game, which it no longer "
                           "holds.\n\nSend " +
                           other +
                           " the game as it lies on your table, so that you both play on from it?  Your hand and the "
                           "order of your library go with it.",
                       [this, other](bool yes) {
                           if (!restartedPeer_)
                               return;
                           const QString game = QString::fromLatin1(f_.GameIdentity);
                           if (yes) {
                               offered_ = true;
                               SendControl(PeerCommand({"SessionOffer", game}));
                               say("Offering " + other + " the game as it lies on your table...");
                           } else {
                               SendControl(PeerCommand({"SessionKeep", game}));
                               say("You keep the game on your table; " + other + "'s table is not given it.  " + other +
                                   "'s moves are not taken until you both start a new game.");
                           }
                       });
}

void TGameLinkWatch::receiveOffer(const QStringList &F) {
    const QByteArray game = F.value(1).toLatin1();
    const QString other = opponent();
    if (F.value(0) == "SessionKeep") {
        rejoining_ = false;
        say(other + " keeps the game on " + other + "'s table and does not send it.  Start a new game to play on.");
        return;
    }
    if (game.isEmpty() || game != KnownGameIdentity())
        throw EDroppedCommand("Ignored an offer of a game from " + other.toStdString() +
                              ": it is not the game this table last held.");
    if (f_.PeerQuestionRefused(OfferQuestion, "Ignored another offer of the game from " + other))
        return;
    f_.AskPeerQuestion(OfferQuestion, "Resume the Game",
                       other + "'s table still holds your game with " + other +
                           ".\n\nTake it and play on from it?  It replaces what your table shows now.",
                       [this, game, other](bool yes) {
                           if (yes) {
                               taking_ = true;
                               f_.AwaitSavedGame(true);
                               SendControl(PeerCommand({"SessionTake", QString::fromLatin1(game)}));
                               say("Taking the game from " + other + "'s table...");
                           } else {
                               rejoining_ = false;
                               SendControl(PeerCommand({"SessionDecline", QString::fromLatin1(game)}));
                               say("You did not take the game from " + other + "'s table.");
                           }
                       });
}

void TGameLinkWatch::receiveTake(const QStringList &F) {
    if (!restartedPeer_ || !offered_ || F.value(1).toLatin1() != f_.GameIdentity)
        throw EDroppedCommand("Ignored a request for your table from " + opponent().toStdString() +
                              ": it was not offered.");
    restartedPeer_ = offered_ = false;
    say(opponent() + " takes the game: sending it as it lies on your table...");
    f_.SendCurrentTable();
}

void TGameLinkWatch::receiveDecline(const QStringList &) {
    if (!restartedPeer_ || !offered_)
        return;
    offered_ = false;
    say(opponent() + " did not take the game; your table stays as it is.  " + opponent() +
        "'s moves are not taken until you both start a new game.");
}
