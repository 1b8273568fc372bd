// Seats belong to their players. A game has a seat secret both tables know;
// a new link to the other seat (a dial to the hub, a return to the central
// server, a relay partner that is somebody new) is taken only once the two
// tables on it have proved to each other that they know the secret
// (session/SeatCheck.h). The check is the one place that decides what is
// taken from a link and what goes to it: until it is open nothing the link
// brings is applied (game commands wait, the rest is not heard) and nothing
// of this table is written to it; once the link is lost, whatever it still
// had on its way goes with it. A table that cannot prove it (an older copy,
// or no table at all) is let in only if this player says so. And a table
// that was started again and comes back to its game is offered the game;
// nothing is replaced unasked.
#include "GameLinkWatch.h"
#include "GameSockets.h"
#include "core/Protocol.h"
#include "core/ui/MainUnit.h"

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

TSeatGame TGameLinkWatch::heldSeatGame() const {
    if (f_.GameIdentity.isEmpty() || f_.SeatSecret.isEmpty() || !inGame() || !Speaks)
        return {};
    return {f_.GameIdentity, f_.SeatSecret, SeatRole(f_.PlayerNumber)};
}

TSeatGame TGameLinkWatch::knownSeatGame(const QByteArray &gameId) {
    if (gameId.isEmpty() || !Speaks)
        return {};
    if (gameId == f_.GameIdentity)
        return {f_.GameIdentity, f_.SeatSecret, SeatRole(f_.PlayerNumber)};
    if (gameId != KnownGameIdentity())
        return {};
    return {lastGameId_, lastGameSecret_, SeatRole(lastGameSeat_)};
}

void TGameLinkWatch::armSeatCheck(const QString &where, const TSeatGame &game) {
    heldFrames_.clear();
    heldHello_.clear();
    helloOnLink_ = false;
    provenEpoch_.clear();
    backWhenProven_.clear();
    seatWhere_ = where;
    seatClock_.restart();
    seat_.Arm(game);
    // Whoever is on the link now did not cause what was asked before.
    f_.DropStalePeerQuestions();
}

void TGameLinkWatch::sendSeatWords(const TSeatCheck &check, const QByteArray &gameId) {
    // The host's challenge, the joiner's request for one, or its answer
    // again: the last may have gone where nobody was yet (a relay whose
    // other end was not back).
    if (const QString challenge = check.ChallengeCommand(); !challenge.isEmpty())
        SendControl(challenge);
    else if (const QString answer = check.AnswerCommand(); !answer.isEmpty())
        SendControl(answer);
    else if (check.State() == TSeatCheck::TState::AwaitingChallenge)
        SendControl(PeerCommand({"SeatChallengeWanted", QString::fromLatin1(gameId)}));
}

void TGameLinkWatch::receiveChallenge(const QStringList &F) {
    if (interruptedSeatWords(F))
        return;
    const bool wasOpen = seat_.Open();
    const quint32 serial = seat_.Serial();
    const QString answered = seat_.AnswerCommand();
    const TSeatCheck::TOutcome out =
        seat_.TakeChallenge(F, knownSeatGame(F.value(1).toLatin1()), route_ == TRoute::Relay);
    if (out.Step == TSeatCheck::TStep::Damaged)
        throw EDroppedCommand("Ignored \"SeatChallenge\" from the other player: it is damaged.");
    if (out.Step != TSeatCheck::TStep::Reply)
        return;
    if ((wasOpen && !seat_.Open()) || (serial == seat_.Serial() && !answered.isEmpty() && out.Reply != answered)) {
        // Challenged again on an open link, or by a new host end of the
        // relay: the table on it proves itself before anything more is
        // taken from it.
        heldFrames_.clear();
        heldHello_.clear();
        helloOnLink_ = false;
        seatWhere_ = seatPlace();
        seatClock_.restart();
    }
    // Only a proof goes back, never the secret.
    SendControl(out.Reply);
}

void TGameLinkWatch::receiveChallengeWanted(const QStringList &F) {
    if (interruptedSeatWords(F))
        return;
    // The joiner's end of the link is new: it waits for this side's
    // challenge. A host whose check is open checks that link again.
    const TSeatGame game = knownSeatGame(F.value(1).toLatin1());
    if (seat_.Open() && game.Known() && game.Role == TSeatRole::Host) {
        armSeatCheck(seatPlace(), game);
        provenEpoch_.clear();
    }
    if (seat_.State() == TSeatCheck::TState::Challenged)
        SendControl(seat_.ChallengeCommand());
}

void TGameLinkWatch::receiveProof(const QStringList &F) {
    if (interruptedSeatWords(F))
        return;
    const TSeatCheck::TOutcome out = seat_.TakeProof(F, route_ == TRoute::Relay);
    if (out.Step == TSeatCheck::TStep::Refused) {
        refuseSeat();
    } else if (out.Step == TSeatCheck::TStep::Proven) {
        // The countersign goes before anything else this side says on the link.
        SendControl(out.Reply);
        seatProven();
    }
}

void TGameLinkWatch::receiveCountersign(const QStringList &F) {
    if (interruptedSeatWords(F))
        return;
    const TSeatCheck::TOutcome out = seat_.TakeCountersign(F);
    if (out.Step == TSeatCheck::TStep::Refused)
        refuseSeat();
    else if (out.Step == TSeatCheck::TStep::Proven)
        seatProven();
}

bool TGameLinkWatch::holdFromPeer(qint32 packet, const QByteArray &payload) {
    // Nothing is taken from a link that is gone.
    if (!seat_.Checking())
        return false;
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
    if (seat_.State() == TSeatCheck::TState::Challenged && !helloOnLink_ && !Session.PeerSpeaks())
        askAboutSeat();
    return false;
}

void TGameLinkWatch::askAboutSeat() {
    // The player just refused a table that could not prove the seat.
    if (f_.PeerQuestionDeclinedLately(SeatQuestion)) {
        refuseSeat();
        return;
    }
    seat_.Ask();
    const QString other = opponent();
    say("Someone at " + seatWhere_ + " is taking " + other + "'s seat and cannot prove it is " + other +
        "'s table.  Nothing of your table goes to it unless you let it in.");
    f_.AskPeerQuestion(SeatQuestion, "Someone Takes " + other + "'s Seat",
                       "Someone at " + seatWhere_ + " has taken " + other +
                           "'s seat at your table, with a copy of the program that cannot prove it is " + other +
                           "'s table (copies from before seats were proved cannot).\n\nLet it take the seat?  "
                           "Nothing of your table goes to it unless you say yes.",
                       [this](bool yes) {
                           if (seat_.State() != TSeatCheck::TState::Asking)
                               return;
                           if (yes) {
                               seat_.LetIn();
                               seatProven();
                           } else {
                               refuseSeat();
                           }
                       });
}

void TGameLinkWatch::seatProven() {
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
    // What this side made while the seat was being proved goes now, unless
    // the other table's hello is awaited to say where it got to.
    if (!holding_ && !down_) {
        QList<TKeptCommand> kept;
        if (Session.KeptAfter(lastWritten_, kept))
            for (const TKeptCommand &c : std::as_const(kept))
                writeGameFrame(c.Number, c.Command);
    }
    if (!hello.isEmpty())
        ReceiveControl(hello);
    // In the order they came, as if they came now.
    for (const auto &[packet, payload] : frames)
        f_.DispatchPayload(packet, payload);
}

void TGameLinkWatch::refuseSeat() {
    f_.ClosePeerQuestion(SeatQuestion);
    // The return is said when the real table comes back.
    backWhenProven_.clear();
    backSaid_ = false;
    say("Someone at " + seatWhere_ + " tried to take " + opponent() + "'s seat; refused.");
    // The link it came on is closed; this side waits for the real one, as
    // in the outage it came in.
    if (inGame()) {
        closeLink(QString());
        return;
    }
    if (route_ == TRoute::Hub)
        f_.ServerSocket->DropOpponents();
    else if (route_ == TRoute::Dialled)
        f_.ClientSocket->FCon.Disconnect(true);
    dropWhatTheLinkSent();
}

void TGameLinkWatch::dropWhatTheLinkSent() {
    heldFrames_.clear();
    heldHello_.clear();
    helloOnLink_ = false;
    // Received and not yet worked off: it came from the link that is gone
    // (what the other table had not seen applied, it sends again).
    f_.SocketCommunications.clear();
    f_.DropStalePeerQuestions();
}

bool TGameLinkWatch::HubTakesConnection() const {
    // While the game runs through the central server, the hub has no seat
    // to give: the other player comes back to it only after that link is
    // lost, and then proves its seat as any returning table does.
    return !(inGame() && f_.ServerBasedGame && !down_);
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
