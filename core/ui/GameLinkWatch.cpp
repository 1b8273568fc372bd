/*
 * Gets a two-player game's lost link back: it notices the loss, works through a plan of routes and
 * then has the table sent again. Socket events enter through the public methods; lost() sets
 * down_, startPlan() lists the steps, and tick() works through them every 100 ms until linkBack()
 * clears down_. The dialling side then sends ReconnectMePls from askForTable(), while the hosting
 * side waits for it with expectRequest_ set. The same timer bounds those waits, so tick() has one
 * half for a link that is down and one for a link that is up.
 */
#include "GameLinkWatch.h"

#include "GameSockets.h"
#include "MainUnit.h"
#include "core/CentralLink.h"
#include "core/Protocol.h"
#include "platform/Compat.h"

#include <QTimer>

TGameLinkWatch::TGameLinkWatch(TForm1 &form) : QObject(&form), f_(form), timer_(new QTimer(this)) {
    timer_->setObjectName("GameLinkTimer");
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] { f_.Guarded([this] { tick(); }); });
    // Started here and not restarted later, so askAgainAt_ and lastAskAt_ are readings on one time
    // scale that can be compared with elapsed().
    askClock_.start();
}

void TGameLinkWatch::say(const QString &line) {
    f_.AddChatLine(line, "Status");
}

bool TGameLinkWatch::inGame() const {
    return !ended_ && f_.PlayerList.size() >= 2;
}

bool TGameLinkWatch::dialler() const {
    // The side that hosts keeps listening; the other side is the one that
    // can dial, and the one that asks for the table.
    return !f_.ServerSocket || !f_.ServerSocket->FCon.Listening();
}

// Player number 0 faces 1, and any other number faces 0. The name in Player comes first, then the
// one in PlayerList, then a neutral phrase, so a message is never left with a gap.
QString TGameLinkWatch::opponent() const {
    const qint32 other = f_.PlayerNumber == 0 ? 1 : 0;
    QString name = f_.Player.value(other).Name;
    if (name.isEmpty())
        name = f_.PlayerList.value(other);
    return name.isEmpty() ? QString("the other player") : name;
}

bool TGameLinkWatch::Trying() const {
    return timer_->isActive();
}

// A host's client runs to its own hub, so losing it says nothing about the other player; dialler()
// keeps that case out. In a relayed game the direct connection does not matter either.
void TGameLinkWatch::ClientLost() {
    if (dialler() && !f_.ServerBasedGame)
        lost(TRoute::Dialled, "The direct connection to " + opponent() + "'s table was lost.");
}

void TGameLinkWatch::HubOpponentLost() {
    if (!f_.ServerBasedGame)
        lost(TRoute::Hub, opponent() + "'s connection to your table was lost.");
}

void TGameLinkWatch::CentralLost() {
    if (f_.ServerBasedGame)
        lost(TRoute::Relay,
             "The connection to the central server was lost, and your game with " + opponent() + " ran through it.");
}

void TGameLinkWatch::RelayUndelivered() {
    // One ask is two commands, so two failures may come back for it. The first books a repeat in
    // askAgainAt_ and the second returns here, so asks_ counts asks and not failed commands.
    if (askedForTable_) {
        // The other side is not back at the central server yet: ask again
        // a little later, a bounded number of times.
        if (askAgainAt_ >= 0)
            return;
        if (asks_ >= Attempts) {
            askedForTable_ = false;
            giveUp();
            return;
        }
        // A reading of askClock_, not a delay: at 30000 ms elapsed and RetryMs 2000 the repeat
        // falls due at 32000, and tick() sends it.
        askAgainAt_ = askClock_.elapsed() + RetryMs;
        timer_->start();
        return;
    }
    if (!down_ && !expectRequest_ && f_.ServerBasedGame)
        lost(TRoute::Relay, opponent() + " is not connected to the central server, so the game cannot be relayed.");
}

void TGameLinkWatch::lost(TRoute route, const QString &what) {
    // One breakdown can be reported by several events. Only the first counts, or each further one
    // would start the plan and its tries afresh.
    if (!inGame() || down_)
        return;
    down_ = true;
    route_ = route;
    askedForTable_ = false;
    askAgainAt_ = -1;
    expectRequest_ = !dialler();
    // Counted per outage: NotSent() speaks when this reaches 1, and linkBack() reports the total.
    unsent_ = 0;
    say(what + "  Moves made now do not reach " + opponent() + "'s table; your table stays as it is.");
    tries_ = 0;
    startPlan();
}

// The lost route comes first and the other one second. A host cannot dial, so its plan ends with
// Wait, and it tries the central server only for a game that was relayed. The plan is empty only
// for a dialling side with neither a remembered address nor a usable central link.
void TGameLinkWatch::startPlan() {
    plan_.clear();
    TCentralLink *link = f_.CentralServerSocket;
    const bool canRelay = link && (link->Up() || link->CanReconnect());
    if (dialler()) {
        const bool canDial = !f_.LastDialAddress.isEmpty();
        if (route_ == TRoute::Relay) {
            if (canRelay)
                plan_ << TStep::Central;
            if (canDial)
                plan_ << TStep::Dial;
        } else {
            if (canDial)
                plan_ << TStep::Dial;
            if (canRelay)
                plan_ << TStep::Central;
        }
    } else {
        if (route_ == TRoute::Relay && canRelay)
            plan_ << TStep::Central;
        plan_ << TStep::Wait;
    }
    step_ = 0;
    tries_ = 0;
    tryRunning_ = false;
    tryClock_.start();
    waitClock_.start();
    if (plan_.isEmpty()) {
        giveUp();
        return;
    }
    timer_->start();
    // Run at once and not 100 ms later: a route that is already up is taken immediately, and a
    // waiting host says so without delay.
    tick();
}

bool TGameLinkWatch::beginTry() {
    // A pause before every try: a link that has just dropped is seldom back at once.
    if (tryClock_.elapsed() < RetryMs)
        return false;
    ++tries_;
    tryRunning_ = true;
    // The clock has two uses: until here it measured the pause before the try, and from here it
    // measures the try itself against AttemptWaitMs.
    tryClock_.restart();
    return true;
}

// Moves past the last step silently; the next tick() then finds step_ at the end of the plan and
// gives up. Both clocks restart so that the new step gets its full pause and waiting time.
void TGameLinkWatch::nextStep() {
    ++step_;
    tries_ = 0;
    tryRunning_ = false;
    tryClock_.start();
    waitClock_.start();
    if (step_ < plan_.size())
        say("Reconnecting: " + stepName(plan_[step_]) + " instead.");
}

QString TGameLinkWatch::stepName(TStep step) const {
    switch (step) {
    case TStep::Dial:
        return "trying a direct connection to " + opponent() + "'s table";
    case TStep::Central:
        return "trying the central server";
    case TStep::Wait:
        break;
    }
    return "waiting for " + opponent() + " to connect to your table";
}

void TGameLinkWatch::tick() {
    if (!down_) {
        // Link up, table asked for: either a booked repeat is due, or none is booked and the other
        // side has been silent for PartnerWaitMs since the last ask.
        if (askedForTable_ && askAgainAt_ >= 0 && askClock_.elapsed() >= askAgainAt_) {
            askAgainAt_ = -1;
            askForTable();
        } else if (askedForTable_ && askAgainAt_ < 0 && askClock_.elapsed() - lastAskAt_ > PartnerWaitMs) {
            askedForTable_ = false;
            f_.ReceivingLoadedGame = false;
            say(opponent() + " has not sent the table.  Choose Connection > Reconnect to ask again, or Connection > "
                             "Leave Game.");
            stop();
        } else if (expectRequest_ && waitClock_.elapsed() > PartnerWaitMs) {
            expectRequest_ = false;
            say(opponent() + " has not asked for the table.  Choose Connection > Reconnect to ask for " + opponent() +
                "'s table instead, or Connection > Leave Game.");
            stop();
        } else if (!askedForTable_ && !expectRequest_) {
            // Nothing is awaited any more, so the timer stops itself until a loss or a new ask
            // starts it.
            stop();
        }
        return;
    }
    if (step_ >= plan_.size()) {
        giveUp();
        return;
    }
    switch (plan_[step_]) {
    case TStep::Dial: {
        TLTcp &c = f_.ClientSocket->FCon;
        // Looked at before the time limit, so a connection that comes up at the last moment is
        // still taken.
        if (c.Connected()) {
            linkBack(TRoute::Dialled, "Connected to " + opponent() + "'s table again.");
            return;
        }
        if (tryRunning_ && c.Dialling() && tryClock_.elapsed() < AttemptWaitMs)
            return;
        // The try failed or ran too long. Its dial is broken off and the clock restarted, so the
        // pause counts from the end of the try. With the defaults a dead address costs about 8 x
        // (2000 + 5000) ms = 56 s before the next step.
        if (tryRunning_) {
            tryRunning_ = false;
            if (c.Dialling())
                c.Disconnect(true);
            tryClock_.restart();
        }
        if (tries_ >= Attempts) {
            nextStep();
            return;
        }
        if (!beginTry())
            return;
        say(QString("Reconnecting: dialling %1 at %2 port %3 (try %4 of %5)...")
                .arg(opponent(), f_.LastDialAddress)
                .arg(f_.LastDialPort)
                .arg(tries_)
                .arg(Attempts));
        // The client socket is polled, so with this timer stopped the outcome of the dial would go
        // unnoticed.
        if (!f_.ClientTimer->isActive())
            f_.ClientTimer->start();
        // Goes to FCon directly, past TLTCPClient::Dial, so remoteDial_ is not set and no
        // handshake is announced; linkBack() sets the route instead.
        c.Dial(f_.LastDialAddress, f_.LastDialPort);
        return;
    }
    case TStep::Central: {
        TCentralLink *link = f_.CentralServerSocket;
        if (!link) {
            nextStep();
            return;
        }
        if (link->Up()) {
            linkBack(TRoute::Relay, "Connected to the central server again.");
            return;
        }
        // Connected and checking in is still the same try.
        if (tryRunning_ && (link->Connecting() || link->Connected()) && tryClock_.elapsed() < AttemptWaitMs)
            return;
        if (tryRunning_) {
            tryRunning_ = false;
            tryClock_.restart();
        }
        if (tries_ >= Attempts || !link->CanReconnect()) {
            nextStep();
            return;
        }
        if (!beginTry())
            return;
        say(QString("Reconnecting: calling the central server (try %1 of %2)...").arg(tries_).arg(Attempts));
        link->Reconnect();
        return;
    }
    case TStep::Wait:
        // A wait has no tries; tries_ only marks here that the line has been said, which would
        // otherwise repeat every 100 ms.
        if (tries_ == 0) {
            tries_ = 1;
            say("Reconnecting: waiting for " + opponent() + " to connect again...");
        }
        if (waitClock_.elapsed() > PartnerWaitMs)
            nextStep();
        return;
    }
}

void TGameLinkWatch::HubOpponentAccepted() {
    if (down_ && !dialler())
        linkBack(TRoute::Hub, opponent() + " is connected to your table again.");
}

void TGameLinkWatch::CentralBack() {
    // Back while this side waits or dials meanwhile: the relay is a route too.
    if (down_ && plan_.contains(TStep::Central))
        linkBack(TRoute::Relay, "Connected to the central server again.");
}

void TGameLinkWatch::linkBack(TRoute route, const QString &how) {
    // Cleared before askForTable(), because commands are held back while Down() is true.
    down_ = false;
    route_ = route;
    tryRunning_ = false;
    say(how);
    if (unsent_ > 0)
        say(QString("%1 command%2 made while the link was down did not reach %3.")
                .arg(unsent_)
                .arg(unsent_ == 1 ? "" : "s")
                .arg(opponent()));
    unsent_ = 0;
    if (dialler()) {
        asks_ = 0;
        askForTable();
        return;
    }
    // The dialling side asks; this side answers with its table.
    expectRequest_ = true;
    waitClock_.restart();
    say("Waiting for " + opponent() + " to ask for the table...");
}

void TGameLinkWatch::askForTable() {
    // The route first: the other side may have played the game on the other one.
    const bool relayed = route_ == TRoute::Relay;
    f_.ServerBasedGame = relayed;
    f_.DirectConnect = !relayed;
    f_.SendData(PeerCommand({"ServerBasedGame", BoolToStr(relayed)}));
    // Whatever an earlier ask left half received is dropped, so the new table starts from an empty
    // list and a zero byte count.
    f_.SaveGameList.clear();
    f_.SaveGameListBytes = 0;
    f_.ReceivingLoadedGame = true;
    f_.ReceivingCurrentGame = true;
    askedForTable_ = true;
    ++asks_;
    lastAskAt_ = askClock_.elapsed();
    say("Asking " + opponent() + " to send the table again, so that both tables are equal again...");
    f_.SendData(PeerCommand({"ReconnectMePls"}));
    // ReconnectByHand() can get here with the timer stopped, and without it neither a repeat nor
    // the PartnerWaitMs limit would come due.
    timer_->start();
}

// A request that arrives while down_ is set shows that the link works again, so it ends the outage
// without linkBack(). With nothing expected it returns false and changes nothing.
bool TGameLinkWatch::PeerAskedForTable() {
    if (!expectRequest_ && !down_)
        return false;
    down_ = false;
    expectRequest_ = false;
    unsent_ = 0;
    stop();
    say(opponent() + " asked for the table: sending it, so that both tables are equal again...");
    return true;
}

void TGameLinkWatch::TableComing() {
    // A repeat still booked would run askForTable(), which empties SaveGameList while the table is
    // arriving.
    askAgainAt_ = -1;
}

void TGameLinkWatch::TableLoaded() {
    if (!askedForTable_)
        return;
    askedForTable_ = false;
    askAgainAt_ = -1;
    stop();
    say("Both tables are equal again.");
}

// Leaves down_ as it is: after a lost link, an opponent who connects late or a reconnect by hand
// can still bring the game back.
void TGameLinkWatch::giveUp() {
    stop();
    say("Could not reconnect to " + opponent() +
        ".  Choose Connection > Reconnect to try again, or Connection > Leave Game.");
}

void TGameLinkWatch::stop() {
    timer_->stop();
    tryRunning_ = false;
}

void TGameLinkWatch::NotSent() {
    if (++unsent_ == 1)
        say("Not sent: the link to " + opponent() + "'s table is down, so this shows only on your table.");
}

void TGameLinkWatch::Ended() {
    stop();
    down_ = false;
    askedForTable_ = expectRequest_ = false;
    // Makes inGame() false, so the sockets closing after a game has ended are not taken for a lost
    // link.
    ended_ = true;
}

void TGameLinkWatch::GameStarted() {
    ended_ = false;
}

void TGameLinkWatch::ReconnectByHand() {
    if (!inGame()) {
        say("There is no game to reconnect to.");
        return;
    }
    if (down_) {
        say("Reconnecting by hand.");
        startPlan();
        return;
    }
    // The link is up: ask for the other table; the other user decides.
    asks_ = 0;
    askForTable();
}

void TGameLinkWatch::LeaveGame() {
    if (!inGame()) {
        say("There is no game to leave.");
        return;
    }
    // Fetched before PlayerList is cleared, since opponent() may have to take the name from it.
    const QString other = opponent();
    const QString name = f_.Player.value(f_.PlayerNumber).Name;
    stop();
    if (!down_)
        f_.SendData(PeerCommand({"TerminateConnection", name}));
    down_ = false;
    askedForTable_ = expectRequest_ = false;
    ended_ = true;
    f_.ReceivingLoadedGame = false;
    f_.PlayerList.clear();
    say("You left the game with " + other + ".  Your table stays as it is.");
    // The farewell goes out first (a host's through its own hub); then the
    // game's sockets close.
    QTimer::singleShot(LeaveCloseMs, this, [this] {
        // A new game may have started within LeaveCloseMs; GameStarted() has then cleared ended_,
        // and its sockets must stay open.
        if (!ended_)
            return;
        f_.ClientSocket->FCon.Disconnect(true);
        f_.ServerSocket->FCon.Disconnect(true);
        f_.ServerBasedGame = false;
    });
}

// The other side's answer to askForTable's route: it is there, on that route.
void TForm1::ReceiveServerBasedGame(const QStringList &F) {
    const bool relayed = StrToBool(Field(F, 1));
    if (OnPartnerArrived) {
        // Moved out and nulled before the call, so it runs once and a handler may set a new one
        // without losing it.
        const std::function<void()> arrived = std::move(OnPartnerArrived);
        OnPartnerArrived = nullptr;
        arrived();
    }
    ServerBasedGame = relayed;
}
