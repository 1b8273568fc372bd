// The game session over the watched link: the hello on every new link, the
// beats that carry acknowledgements and show the link alive, resending what
// the other table has not applied once a link is back, and the words for it.
#include "GameLinkWatch.h"
#include "GameSockets.h"
#include "core/Protocol.h"
#include "core/ui/MainUnit.h"

#include <QTimer>

#include <utility>

namespace {

QString seconds(int ms) {
    return QString::number(qMax(1, ms / 1000)) + " s";
}

} // namespace

QByteArray TGameLinkWatch::helloGame() {
    return KnownGameIdentity();
}

QByteArray TGameLinkWatch::KnownGameIdentity() {
    if (!f_.GameIdentity.isEmpty())
        return f_.GameIdentity;
    if (!lastGameRead_) {
        lastGameRead_ = true;
        TForm1::TLastGame last;
        f_.AutosavedLastGame(last);
        lastGameId_ = last.Identity;
        lastGameSecret_ = last.Secret;
        lastGameSeat_ = last.Seat;
        lastGameOpponent_ = last.OtherPlayer;
    }
    return lastGameId_;
}

void TGameLinkWatch::NewGameIdentity() {
    // The hosting table gives each game its identity.
    if (f_.PlayerNumber != 0)
        return;
    f_.GameIdentity = RandomHex(GameIdentityBytes);
    f_.SeatSecret = RandomHex(SeatSecretBytes);
    if (GameLinkUp(f_))
        f_.SendData(
            PeerCommand({"GameIdentity", QString::fromLatin1(f_.GameIdentity), QString::fromLatin1(f_.SeatSecret)}));
    GameAdopted();
    KeepGameForRestart();
}

void TGameLinkWatch::LoadedGameBothHold() {
    // Whoever had the file, or a copy of it, knows its secret.
    if (f_.PlayerNumber == 0 && inGame())
        NewGameIdentity();
}

void TGameLinkWatch::KeepGameForRestart() {
    if (!f_.GameIdentity.isEmpty() && inGame())
        f_.WriteAutosave();
}

void TGameLinkWatch::GameAdopted() {
    provenEpoch_ = Session.PeerEpoch();
    restartedPeer_ = offered_ = rejoining_ = false;
    lastGameRead_ = false;
}

void TForm1::ReceiveGameIdentity(const QStringList &F) {
    if (PlayerNumber == 0)
        throw EDroppedCommand("Ignored \"GameIdentity\" from the other player: the hosting table gives a game its "
                              "identity.");
    const QString identity = Field(F, 1), secret = Field(F, 2);
    if (!IsHexText(identity, 2 * GameIdentityBytes, 2 * GameIdentityBytes) ||
        !IsHexText(secret, 2 * SeatSecretBytes, 2 * SeatSecretBytes))
        throw EDroppedCommand("Ignored \"GameIdentity\" from the other player: it is damaged.");
    GameIdentity = identity.toLatin1();
    SeatSecret = secret.toLatin1();
    LinkWatch->GameAdopted();
    LinkWatch->KeepGameForRestart();
}

void TGameLinkWatch::NewConversation() {
    // A link the user set up: the last game is no longer looked for.
    StopReturning();
    Session.Restart();
    // A new link to whoever comes is a new game; the last one stays in the
    // autosave, for a table that comes back to it.
    f_.GameIdentity.clear();
    f_.SeatSecret.clear();
    lastGameRead_ = false;
    // Whoever comes first takes the seat of a game that has none yet (a
    // lobby's join is let through the hub by its token only).
    seat_.Arm({});
    heldFrames_.clear();
    heldHello_.clear();
    helloOnLink_ = false;
    lastWritten_ = 0;
    provenEpoch_.clear();
    restartedPeer_ = offered_ = rejoining_ = taking_ = awaitingPeerSwitch_ = false;
    interruptedNewLink();
    helloSaid_ = false;
    holding_ = catchingUp_ = false;
    saidSilent_ = false;
    peerSent_ = 0;
    resentFrom_ = -1;
    beat_->stop();
}

void TGameLinkWatch::SayHello() {
    if (!Speaks)
        return;
    helloSaid_ = true;
    helloClock_.restart();
    // The seat's words go again with the hello: the last ones may have gone
    // where nobody was yet (a relay whose other end was not back).
    sendSeatWords(seat_, f_.GameIdentity);
    SendControl(Session.HelloCommand(helloGame(), !f_.GameIdentity.isEmpty(), false, f_.ServerBasedGame));
}

void TGameLinkWatch::SendControl(const QString &command) {
    if (!f_.ServerBasedGame && !f_.ClientConnected())
        return;
    f_.WriteFrame(0, command.toUtf8());
}

void TGameLinkWatch::writeGameFrame(qint32 number, const QByteArray &command) {
    lastWritten_ = qMax(lastWritten_, number);
    f_.WriteFrame(number, command);
}

void TGameLinkWatch::SendGameCommand(const QByteArray &command) {
    // Nothing of this table goes to a table that has not proved its seat:
    // kept, and sent once it has.
    if (!seat_.Open() && !down_) {
        Session.Keep(command);
        return;
    }
    if ((down_ || holding_) && Session.PeerSpeaks() && inGame()) {
        // Kept, numbered, and resent once the other table says how far it got.
        journalSent(Session.Keep(command), command);
        if (++keptInOutage_ == 1 && down_ && !folded_)
            say("Not sent yet: the link to " + opponent() + "'s table is down; this and what follows go to " +
                opponent() + "'s table when the link is back.");
        return;
    }
    // Nothing goes into a link that is known to be down as if it went.
    if (down_) {
        NotSent();
        return;
    }
    if (!f_.ServerBasedGame && !f_.ClientConnected()) {
        // The socket closed and the watch has not heard yet: kept for the
        // link's return like any command of the outage.
        if (Session.PeerSpeaks() && inGame())
            journalSent(Session.Keep(command), command);
        return;
    }
    // The hello goes first on a new conversation, so that a table that
    // speaks the session knows these numbers before the first of them.
    if (!helloSaid_ && !Session.PeerSpeaks())
        SayHello();
    const qint32 number = Session.Keep(command);
    // In the journal before it leaves: a table killed next still knows it.
    journalSent(number, command);
    writeGameFrame(number, command);
}

void TGameLinkWatch::Heard() {
    heardClock_.restart();
    if (saidSilent_ && !down_) {
        saidSilent_ = false;
        say(opponent() + "'s table answers again.");
    }
}

bool TGameLinkWatch::Admit(qint32 packet, const QByteArray &payload) {
    if (!seat_.Open())
        return holdFromPeer(packet, payload);
    // Sent before the other table put the interrupted game back, in the
    // numbering it had then.
    if (awaitingRestoredHello_)
        return false;
    f_.PreviousPacketNumber = f_.CurrentPacketNumber;
    if (!Session.PeerSpeaks()) {
        // An older copy's numbers, or what comes before the hello: as they come.
        f_.CurrentPacketNumber = packet;
        return !(restartedPeer_ || awaitingPeerSwitch_) || keepsInTouch(payload);
    }
    const qint32 before = f_.CurrentPacketNumber;
    switch (Session.Arrive(packet)) {
    case TGameSession::TArrival::Duplicate:
        return false;
    case TGameSession::TArrival::TooFarAhead:
        FrameTooFarAhead(packet);
        return false;
    case TGameSession::TArrival::Gap:
        say(QString("%1 command%2 from %3's table did not arrive; Compare Tables in the Connection menu shows "
                    "whether the tables still agree.")
                .arg(packet - before - 1)
                .arg(packet - before - 1 == 1 ? "" : "s")
                .arg(opponent()));
        break;
    case TGameSession::TArrival::Apply:
        break;
    }
    // Caught up with what the other table resent: it hears so at once.
    if (Session.UnacknowledgedArrivals() >= Session.AckWindow || (catchingUp_ && packet == catchUpPeerSent_)) {
        beatClock_.restart();
        SendControl(Session.BeatCommand());
    }
    if (catchingUp_)
        QTimer::singleShot(0, this, [this] { caughtUp(); });
    const bool take = !(restartedPeer_ || awaitingPeerSwitch_) || keepsInTouch(payload);
    // In the journal before it takes effect.
    if (take)
        journalApplied(packet, payload);
    return take;
}

void TGameLinkWatch::ReceiveControl(const QStringList &F) {
    if (!Speaks)
        return;
    const QString keyword = F.value(0);
    // The seat's own words, and the hello, which a table whose seat is not
    // proven says first (it is heard once the seat is).
    if (keyword == "SessionHello")
        receiveHello(F);
    else if (keyword == "SeatChallenge")
        receiveChallenge(F);
    else if (keyword == "SeatChallengeWanted")
        receiveChallengeWanted(F);
    else if (keyword == "SeatProof")
        receiveProof(F);
    else if (keyword == "SeatCountersign")
        receiveCountersign(F);
    else if (keyword == "SeatJoinNonce")
        f_.ClientSocket->JoinNonce(F.value(1).toLatin1());
    // Nothing else is taken from a table whose seat is not proven.
    else if (!seat_.Open())
        return;
    else if (keyword == "SessionBeat")
        receiveBeat(F);
    else if (keyword == "SessionResync")
        receiveResync(F);
    else if (keyword == "SessionOffer" || keyword == "SessionKeep")
        receiveOffer(F);
    else if (keyword == "SessionTake")
        receiveTake(F);
    else if (keyword == "SessionDecline")
        receiveDecline(F);
    else if (keyword == "SessionResume")
        receiveResume(F);
    // A later version's control commands are not this copy's business.
}

void TGameLinkWatch::receiveHello(const QStringList &F) {
    TSessionHello hello;
    if (!TGameSession::ParseHello(F, hello))
        throw EDroppedCommand("Ignored \"SessionHello\" from the other player: it is damaged.");
    if (down_) {
        // The other table's hello came before this side saw its link back,
        // or on a route this side was not trying: it is the link now, and
        // the table on it proves its seat first.
        const TRoute route = hello.Relayed ? TRoute::Relay : (dialler() ? TRoute::Dialled : TRoute::Hub);
        linkBack(route, backWords(route), false);
    }
    if (awaitingRestoredHello_) {
        // Said before the other table put the game back: its numbering of
        // before is not the one both now go on in.
        if (hello.Epoch != Session.PeerEpoch())
            return;
        awaitingRestoredHello_ = false;
    }
    // A table whose seat is not proven is heard once it has proved it. A
    // numbering new in the middle of a game (a relay partner who is
    // somebody new, a table started again) is checked first.
    if (seat_.Open() && hello.Epoch != provenEpoch_ && hello.Epoch != Session.PeerEpoch() && heldSeatGame().Known())
        armSeatCheck(seatPlace(), heldSeatGame());
    if (seat_.Checking()) {
        if (heldFrames_.isEmpty() && !helloOnLink_)
            seatClock_.restart();
        helloOnLink_ = true;
        heldHello_ = F;
        // A table with no link of its own heard this through the central
        // server: that is where its seat's words go (a table started again
        // learns so from the hello it is given).
        if (hello.Relayed && !f_.ServerBasedGame && !f_.ClientConnected()) {
            f_.ServerBasedGame = true;
            f_.DirectConnect = false;
            route_ = TRoute::Relay;
        }
        // Every hello, an answer too, gets the seat's words again: the last
        // ones may not have reached it, or went nowhere.
        sendSeatWords(seat_, f_.GameIdentity);
        return;
    }
    if (!seat_.Open())
        return;
    const TGameSession::THelloOutcome outcome = Session.TakeHello(hello);
    if (outcome.NewPeerEpoch)
        journalNumbering();
    peerSent_ = hello.Sent;
    heardClock_.restart();
    beatClock_.restart();
    // The route the other table plays on is where the answer goes: a hello
    // says it, as "ServerBasedGame" does.
    if (hello.Relayed != f_.ServerBasedGame) {
        f_.ServerBasedGame = hello.Relayed;
        if (hello.Relayed)
            f_.DirectConnect = false;
        route_ = hello.Relayed ? TRoute::Relay : (dialler() ? TRoute::Dialled : TRoute::Hub);
    }
    if (!hello.Answer)
        SendControl(Session.HelloCommand(helloGame(), !f_.GameIdentity.isEmpty(), true, f_.ServerBasedGame));
    beat_->start();
    if (outcome.PeerRestarted) {
        // The other table started afresh: what it had is gone from it; the
        // players decide whether it is given this table's game.
        if (inGame() && !f_.GameIdentity.isEmpty())
            peerRestarted(hello);
        return;
    }
    if (outcome.NewPeerEpoch && f_.GameIdentity.isEmpty() && hello.HoldsGame && !hello.GameId.isEmpty() &&
        hello.GameId == KnownGameIdentity() && !rejoining_) {
        // This table was started again and has found its last game.
        rejoining_ = true;
        const QString other = lastGameOpponent_.isEmpty() ? opponent() : lastGameOpponent_;
        say(other + "'s table still holds the game you last played with " + other + ".  Waiting for " + other +
            " to offer it...");
    }
    returnHeard(hello);
    if (outcome.NewPeerEpoch)
        interruptedHello(hello);
    if (holding_) {
        holding_ = false;
        stop();
        resume(outcome);
        return;
    }
    // A new hello on a link that never seemed down: the other table lost
    // its end and came back. What it has not applied goes again; it drops
    // what it had already. (An answer only crossed what was under way.)
    // Hellos said again while the other table waited come in a row: one
    // resend answers them all.
    if (!hello.Answer && !outcome.NewPeerEpoch && outcome.KnowsOurs && outcome.Resumable &&
        hello.Applied != resentFrom_) {
        resentFrom_ = hello.Applied;
        for (const TKeptCommand &c : outcome.Resend)
            writeGameFrame(c.Number, c.Command);
    }
}

void TGameLinkWatch::receiveBeat(const QStringList &F) {
    qint32 applied = 0;
    if (!TGameSession::ParseBeat(F, applied))
        throw EDroppedCommand("Ignored \"SessionBeat\" from the other player: it is damaged.");
    Session.Acknowledged(applied);
    if (catchingUp_)
        caughtUp();
}

void TGameLinkWatch::resume(const TGameSession::THelloOutcome &outcome) {
    if (!outcome.KnowsOurs) {
        say(opponent() + "'s table is back.");
        return;
    }
    if (!outcome.Resumable) {
        cannotResume("the moves made here while the link was down are more than this table keeps");
        return;
    }
    for (const TKeptCommand &c : outcome.Resend)
        writeGameFrame(c.Number, c.Command);
    resentFrom_ = outcome.Resend.isEmpty() ? -1 : outcome.Resend.first().Number - 1;
    resent_ = int(outcome.Resend.size());
    caughtFrom_ = f_.CurrentPacketNumber;
    catchUpSent_ = f_.PacketCount;
    catchUpPeerSent_ = peerSent_;
    catchingUp_ = true;
    // The other side hears at once how far this side got.
    beatClock_.restart();
    SendControl(Session.BeatCommand());
    caughtUp();
}

void TGameLinkWatch::caughtUp() {
    if (!catchingUp_ || Session.AcknowledgedUpTo() < catchUpSent_ || f_.CurrentPacketNumber < catchUpPeerSent_)
        return;
    catchingUp_ = false;
    // Nothing to catch up with a table that holds no part of the game yet.
    if (RestartUnsettled())
        return;
    if (std::exchange(settlingRestart_, false)) {
        resumeDone_ = true;
        say("Both tables are back in your game with " + opponent() + ", with every move made before they closed.");
        f_.SendStateDigest(false);
        return;
    }
    const int received = qMax(0, catchUpPeerSent_ - caughtFrom_);
    if (folded_)
        sayFold(true);
    else if (resent_ == 0 && received == 0)
        say("Back in touch with " + opponent() + "'s table; nothing was missed on either side.");
    else
        // No counts: the commands include the tables' own bookkeeping, which
        // no player could check against the moves made.
        say("Back in touch with " + opponent() +
            "'s table: everything done on either table while the link was down is on both now.");
    f_.SendStateDigest(false);
}

void TGameLinkWatch::cannotResume(const QString &why) {
    // The host's table goes across whole, as it always did.
    const bool takeOthers = dialler();
    // The commands the other table cannot be given any more are skipped by
    // its numbering: what follows here is numbered from where this side got.
    if (!why.isEmpty())
        SendControl(PeerCommand({"SessionResync", f_.PacketCount}));
    const QString taken = takeOthers ? opponent() : f_.Player.value(f_.PlayerNumber).Name;
    const QString kept = takeOthers ? QString("your table") : opponent() + "'s table";
    say(QString("The moves made while the link was down cannot be brought across one by one%1.  %2's table is sent "
                "to both: the moves made on %3 since the link was lost are not kept.")
            .arg(why.isEmpty() ? QString() : " (" + why + ")", taken, kept));
    if (takeOthers) {
        asks_ = 0;
        askForTable();
    } else {
        expectRequest_ = true;
        waitClock_.restart();
        timer_->start();
    }
}

void TGameLinkWatch::receiveResync(const QStringList &F) {
    // An older version says no number: its commands then go on as before.
    qint32 sent = 0;
    if (F.size() > 1 && !F[1].isEmpty() && !TGameSession::ParseBeat(F, sent))
        throw EDroppedCommand("Ignored \"SessionResync\" from the other player: it is damaged.");
    Session.SkipTo(sent);
    cannotResume(QString());
}

void TGameLinkWatch::FrameTooFarAhead(qint32 packet) {
    // A table that numbers as this one does never sends past what it keeps
    // for this side: the frame is refused, the applied count stays, and the
    // link is made again so that the other table sends what follows from
    // there.
    const QString what = QString("A command numbered %1 came from %2's table while %3 was the last one applied (a "
                                 "protocol error); it was not taken, and the link is made again.")
                             .arg(packet)
                             .arg(opponent())
                             .arg(f_.CurrentPacketNumber);
    if (!saidTooFar_) {
        saidTooFar_ = true;
        say(what);
    }
    closeLink(QString());
}

void TGameLinkWatch::closeLink(const QString &what) {
    const TRoute route = f_.ServerBasedGame ? TRoute::Relay : (dialler() ? TRoute::Dialled : TRoute::Hub);
    if (route == TRoute::Dialled)
        f_.ClientSocket->FCon.Disconnect(true);
    else if (route == TRoute::Hub)
        f_.ServerSocket->DropOpponents();
    // Said by the caller already: the outage goes on without a word more.
    if (what.isEmpty() && !down_)
        holding_ = true;
    lost(route, what);
}

void TGameLinkWatch::silenceLost() {
    closeLink("No answer from " + opponent() + "'s table for " + seconds(SilentLostMs) +
              ": the link is taken for lost.");
}

void TGameLinkWatch::beatTick() {
    // Whoever is on the link and has not proved the seat in that time is
    // not the other player.
    if (seat_.Checking() && seat_.State() != TSeatCheck::TState::Asking && (helloOnLink_ || !heldFrames_.isEmpty()) &&
        seatClock_.elapsed() >= SilentLostMs) {
        refuseSeat();
        return;
    }
    // A table started again beats while it waits to be offered its game.
    if (!Session.PeerSpeaks() || !(inGame() || rejoining_) || down_)
        return;
    if (holding_) {
        // Said again, with growing pauses, until the other table answers.
        if (helloClock_.elapsed() >= helloPause_) {
            helloPause_ = qMin(helloPause_ * 2, RetryMaxMs);
            SayHello();
        }
        // A direct link that carries nothing back is no link; the relay
        // waits for the other table to come back to the central server.
        if (route_ != TRoute::Relay && heardClock_.elapsed() >= SilentLostMs)
            silenceLost();
        return;
    }
    if (beatClock_.elapsed() >= BeatMs) {
        beatClock_.restart();
        SendControl(Session.BeatCommand());
    }
    const qint64 quiet = heardClock_.elapsed();
    // A table started again is no game's link yet: its silence is its own.
    if (restartedPeer_ || rejoining_)
        return;
    if (quiet >= SilentLostMs) {
        silenceLost();
    } else if (quiet >= SilentSayMs && !saidSilent_) {
        saidSilent_ = true;
        say("No answer from " + opponent() + "'s table for " + seconds(SilentSayMs) + "; moves may not be arriving.");
    }
}
