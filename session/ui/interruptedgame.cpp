// Both tables started again. Two tables that meet (a direct game or a lobby
// game), neither holding a game while both autosaves hold the same last one,
// have lost that game together: each proves to the other that it played it
// (the game's seat secret, through a challenge), both players are asked
// whether to play on from it, and nothing is dealt before they answer. Both
// yes: each table puts its game back from its autosave and journal and takes
// its numbering up again, so the session brings across what one table made
// and the other never took. Where a table cannot put back every move, the
// table further along goes to the other whole. One no: the deal goes on, and
// the interrupted game stays as the previous game.
#include "GameLinkWatch.h"
#include "GameSockets.h"
#include "core/Protocol.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"

#include <QTimer>

namespace {

const QString InterruptedQuestion = QStringLiteral("InterruptedGame");
const QString KeptWords = QStringLiteral("The interrupted game is kept: Load Game from Autosave opens it until a new "
                                         "game begins, Load Previous Game from Autosave after that.");

} // namespace

bool TGameLinkWatch::DealHeld(std::function<void()> deal) {
    switch (interrupted_) {
    case TInterrupted::Resuming:
        // No game is dealt over it while it is being put back; once both
        // tables hold it again, a new game is the players' to start.
        if (!resumeDone_)
            return true;
        break;
    case TInterrupted::Proving:
    case TInterrupted::Asked:
        heldDeal_ = std::move(deal);
        return true;
    case TInterrupted::Declined:
        return false;
    case TInterrupted::None:
        break;
    }
    // Nobody to share a last game with, or the other table said hello and
    // holds none of this table's: dealt at once.
    if (!Speaks || !inGame() || Session.PeerSpeaks() || !f_.GameIdentity.isEmpty() || KnownGameIdentity().isEmpty())
        return false;
    // Its hello says which game it last held: the deal waits for it a while
    // (an older copy never says one).
    heldDeal_ = std::move(deal);
    const int epoch = ++dealEpoch_;
    QTimer::singleShot(LastGameHelloWaitMs, this, [this, epoch] {
        if (epoch == dealEpoch_ && interrupted_ == TInterrupted::None)
            releaseDeal();
    });
    return true;
}

void TGameLinkWatch::releaseDeal() {
    ++dealEpoch_;
    if (!heldDeal_)
        return;
    const std::function<void()> deal = std::move(heldDeal_);
    heldDeal_ = nullptr;
    QTimer::singleShot(0, this, [this, deal] { f_.Guarded(deal); });
}

void TGameLinkWatch::interruptedNewLink() {
    heldDeal_ = nullptr;
    ++dealEpoch_;
    awaitingRestoredHello_ = settlingRestart_ = false;
    // The tables met twice over (through the central server, then in a
    // lobby game): the players' answers stand for the game, once the table
    // on the new link has proved its seat.
    if (interrupted_ == TInterrupted::Proving || interrupted_ == TInterrupted::Asked) {
        interrupted_ = TInterrupted::Proving;
        relinked_ = true;
        lastSeat_.Lost();
        return;
    }
    interrupted_ = TInterrupted::None;
    ownYes_ = ownAnswered_ = interruptedAsked_ = relinked_ = resumeDone_ = false;
    peerAnswer_ = -1;
}

void TGameLinkWatch::interruptedHello(const TSessionHello &hello) {
    const bool lastGame = !hello.GameId.isEmpty() && hello.GameId == KnownGameIdentity();
    if (relinked_) {
        relinked_ = false;
        // The table there may have put the game back already.
        if (lastGame && (f_.GameIdentity.isEmpty() || hello.HoldsGame))
            interruptedChallenge();
        else
            interruptedGameEnds();
        return;
    }
    if (interrupted_ != TInterrupted::None)
        return;
    // Neither table holds a game, and both autosaves hold the same one: both
    // were closed during it.
    if (f_.GameIdentity.isEmpty() && !hello.HoldsGame && lastGame)
        interruptedGameMet();
    else
        releaseDeal();
}

void TGameLinkWatch::interruptedGameMet() {
    // Before anything is said or asked, the other table proves that it sat
    // at that game; it has the same challenge for this one.
    interrupted_ = TInterrupted::Proving;
    ownYes_ = ownAnswered_ = interruptedAsked_ = false;
    peerAnswer_ = -1;
    interruptedChallenge();
}

void TGameLinkWatch::interruptedChallenge() {
    interrupted_ = TInterrupted::Proving;
    // The tables prove the seats they had in that game to each other, as on
    // any link of a game both hold: its host challenges, its joiner asks for
    // the challenge.
    lastSeat_.Arm({lastGameId_, lastGameSecret_, SeatRole(lastGameSeat_)});
    sendSeatWords(lastSeat_, lastGameId_);
    awaitLastSeat(lastSeat_.Serial(), 1);
}

void TGameLinkWatch::awaitLastSeat(quint32 serial, int round) {
    // Said again a few times, as a relay may have carried the last words
    // nowhere (its other end was not back yet); a table that has not proved
    // it by then is not the one that played it.
    QTimer::singleShot(SilentLostMs, this, [this, serial, round] {
        if (interrupted_ != TInterrupted::Proving || lastSeat_.Serial() != serial || lastSeat_.Open())
            return;
        f_.Guarded([this, serial, round] {
            if (round >= LastSeatRounds) {
                interruptedProof(false);
                return;
            }
            sendSeatWords(lastSeat_, lastGameId_);
            awaitLastSeat(serial, round + 1);
        });
    });
}

bool TGameLinkWatch::interruptedSeatWords(const QStringList &F) {
    // The game on the table, or one it is about to take, has its own check;
    // so has the last game while no question about it is under way (the
    // other table may hold it).
    const bool asking = interrupted_ == TInterrupted::Proving || interrupted_ == TInterrupted::Asked;
    if (!asking || lastGameId_.isEmpty() || F.value(1).toLatin1() != lastGameId_ || f_.GameIdentity == lastGameId_ ||
        lastGameSecret_.isEmpty())
        return false;
    const QString word = F.value(0);
    TSeatCheck::TOutcome out;
    if (word == "SeatChallenge") {
        out = lastSeat_.TakeChallenge(F, {lastGameId_, lastGameSecret_, SeatRole(lastGameSeat_)},
                                      route_ == TRoute::Relay);
        if (out.Step == TSeatCheck::TStep::Damaged)
            throw EDroppedCommand("Ignored \"SeatChallenge\" from the other player: it is damaged.");
        if (out.Step == TSeatCheck::TStep::Reply)
            SendControl(out.Reply);
        return true;
    }
    if (word == "SeatChallengeWanted") {
        if (SeatRole(lastGameSeat_) != TSeatRole::Host || !asking)
            return true;
        // The same challenge again while it is out; a new one to a joiner
        // whose end of the link is new.
        if (lastSeat_.State() == TSeatCheck::TState::Challenged)
            SendControl(lastSeat_.ChallengeCommand());
        else
            interruptedChallenge();
        return true;
    }
    // Words of an earlier round (a challenge said again, a link made anew
    // while the game goes through the central server) may still be on their
    // way: an answer that does not match is passed over, and a table that
    // proves nothing in its rounds is refused all the same.
    if (word == "SeatProof")
        out = lastSeat_.TakeProof(F, true);
    else
        out = lastSeat_.TakeCountersign(F);
    if (out.Step == TSeatCheck::TStep::Proven && !out.Reply.isEmpty())
        SendControl(out.Reply);
    if (asking && out.Step == TSeatCheck::TStep::Refused)
        interruptedProof(false);
    else if (asking && out.Step == TSeatCheck::TStep::Proven)
        interruptedProof(true);
    return true;
}

void TGameLinkWatch::interruptedProof(bool proven) {
    if (!proven) {
        lastSeat_.Lost();
        say("The table that came in as " + opponent() +
            "'s names your last game but cannot prove that it played it: that game is not offered to it.");
        interruptedGameEnds();
        return;
    }
    interrupted_ = TInterrupted::Asked;
    if (!interruptedAsked_) {
        interruptedAsked_ = true;
        askAboutInterruptedGame();
        return;
    }
    // Proved again on a new link: this side's answer goes again, and the
    // other table's stands.
    if (ownAnswered_)
        sendInterruptedAnswer(ownYes_);
    decideResume();
}

void TGameLinkWatch::sendInterruptedAnswer(bool yes) {
    const TAutosavedGameReport mine = f_.ReportAutosavedGame();
    SendControl(PeerCommand({"SessionResume", QString::fromLatin1(lastGameId_), yes ? "1" : "0",
                             QString::number(mine.Progress), mine.Whole ? "1" : "0", mine.Seat}));
}

void TGameLinkWatch::askAboutInterruptedGame() {
    const QString other = opponent();
    const TAutosavedGameReport mine = f_.ReportAutosavedGame();
    say(other + "'s table holds the game you were playing with " + other +
        " too: both tables were closed during it.  Nothing is dealt until you have both answered whether to play "
        "on from it.");
    f_.AskPeerQuestion(
        InterruptedQuestion, "Play On from the Interrupted Game",
        "Your table and " + other + "'s were both closed during your game with " + other +
            (mine.Turn > 0 ? QString(" (turn %1)").arg(mine.Turn) : QString()) +
            ", and both still hold it.\n\nPlay on from it on both tables, with every move made before they "
            "closed?  No keeps it aside: the Play menu loads it later.",
        [this](bool yes) { interruptedAnswered(yes); });
}

void TGameLinkWatch::interruptedAnswered(bool yes) {
    if (interrupted_ != TInterrupted::Asked && interrupted_ != TInterrupted::Proving)
        return;
    const QString other = opponent();
    ownAnswered_ = true;
    // On a link not proven again yet a yes goes once it is; a no gives
    // nothing away.
    if (interrupted_ == TInterrupted::Asked || !yes)
        sendInterruptedAnswer(yes);
    if (!yes) {
        say("You do not play on from the interrupted game with " + other + ".  " + KeptWords);
        interruptedGameEnds();
        return;
    }
    ownYes_ = true;
    if (peerAnswer_ == 1)
        decideResume();
    else
        say("Waiting for " + other + "'s answer...");
}

void TGameLinkWatch::receiveResume(const QStringList &F) {
    qint32 progress = 0, seat = 0;
    const QString answer = F.value(2), whole = F.value(4);
    if (F.value(1).toLatin1() != KnownGameIdentity() || (answer != "0" && answer != "1") ||
        !TryStrToInt(F.value(3), progress) || progress < 0 || (whole != "0" && whole != "1") ||
        !TryStrToInt(F.value(5), seat) || seat < 0 || seat > 1)
        throw EDroppedCommand("Ignored \"SessionResume\" from the other player: it is damaged or names another "
                              "game.");
    // Decided already (played on, or a new game).
    if (interrupted_ != TInterrupted::Proving && interrupted_ != TInterrupted::Asked)
        return;
    if (answer == "0") {
        f_.ClosePeerQuestion(InterruptedQuestion);
        say(opponent() + " does not want to play on from the interrupted game.  " + KeptWords);
        interruptedGameEnds();
        return;
    }
    peerAnswer_ = 1;
    peerProgress_ = progress;
    peerWhole_ = whole == "1";
    peerSeat_ = seat;
    decideResume();
}

void TGameLinkWatch::decideResume() {
    if (interrupted_ != TInterrupted::Asked || !ownYes_ || peerAnswer_ != 1)
        return;
    interrupted_ = TInterrupted::Resuming;
    resumeDone_ = false;
    heldDeal_ = nullptr;
    ++dealEpoch_;
    const TAutosavedGameReport mine = f_.ReportAutosavedGame();
    if (mine.Whole && peerWhole_) {
        playOnTogether();
        return;
    }
    // Both tables choose alike: the one holding more of both sides'
    // commands, or the first seat's when they hold as much.
    playOnFromFurtherTable(mine.Progress > peerProgress_ || (mine.Progress == peerProgress_ && mine.Seat == 0));
}

void TGameLinkWatch::playOnTogether() {
    const QString other = opponent();
    TSessionState numbering;
    if (!f_.PutBackAutosavedGame(numbering)) {
        say("Your table could not put the interrupted game back; choose Connection > Resynchronise Tables to take "
            "it from " +
            other + "'s table.");
        return;
    }
    // The numbering as it stood when the table closed: the session sends
    // again what the other table never took, and drops what it had.
    Session.Resume(numbering);
    provenEpoch_ = numbering.PeerEpoch;
    restartedPeer_ = offered_ = rejoining_ = taking_ = awaitingPeerSwitch_ = false;
    ended_ = down_ = catchingUp_ = false;
    route_ = f_.ServerBasedGame ? TRoute::Relay : (dialler() ? TRoute::Dialled : TRoute::Hub);
    holding_ = awaitingRestoredHello_ = settlingRestart_ = true;
    helloPause_ = RetryMs;
    heardClock_.restart();
    outageClock_.restart();
    saidSilent_ = false;
    backSaid_ = true;
    unsent_ = keptInOutage_ = 0;
    resentFrom_ = -1;
    // The game as it stands now is the autosave, and its journal starts again.
    f_.WriteAutosave();
    say("Your table is back as it was when it closed.  Waiting for " + other + "'s table to say how far it got...");
    SayHello();
    beat_->start();
    timer_->start();
}

void TGameLinkWatch::playOnFromFurtherTable(bool mineFurther) {
    const QString other = opponent();
    if (!mineFurther) {
        taking_ = rejoining_ = true;
        f_.AwaitSavedGame(true);
        SendControl(PeerCommand({"SessionTake", QString::fromLatin1(lastGameId_)}));
        say("Not every move of the interrupted game could be put back on both tables, and " + other +
            "'s holds more of it: taking the game from " + other + "'s table...");
        return;
    }
    TSessionState numbering;
    if (!f_.PutBackAutosavedGame(numbering))
        return;
    // The other table asks for it ("SessionTake") and is sent it whole.
    restartedPeer_ = offered_ = true;
    f_.WriteAutosave();
    say("Not every move of the interrupted game could be put back on both tables, and yours holds more of it: it "
        "goes to " +
        other + "'s table.");
}

void TGameLinkWatch::interruptedGameEnds() {
    interrupted_ = TInterrupted::Declined;
    if (!heldDeal_ && !inGame() && !f_.ServerBasedGame) {
        // The tables met only to come back to that game (a table started
        // again dialled the other, which listened for it): the link has no
        // other use.
        f_.ClientSocket->FCon.Disconnect(true);
        if (!dialler())
            f_.ServerSocket->FCon.Disconnect(true);
        say("The link to " + opponent() + "'s table is closed; start a new game with " + opponent() +
            " from the lobby or Direct Connect.");
        return;
    }
    releaseDeal();
}
