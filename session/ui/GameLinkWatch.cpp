#include "GameLinkWatch.h"

#include "GameSockets.h"
#include "core/CentralLink.h"
#include "core/Protocol.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"

#include <QTimer>

TGameLinkWatch::TGameLinkWatch(TForm1 &form)
    : QObject(&form), Session(form.PacketCount, form.CurrentPacketNumber), f_(form), timer_(new QTimer(this)),
      beat_(new QTimer(this)) {
    timer_->setObjectName("GameLinkTimer");
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] { f_.Guarded([this] { tick(); }); });
    beat_->setObjectName("GameBeatTimer");
    beat_->setInterval(100);
    connect(beat_, &QTimer::timeout, this, [this] { f_.Guarded([this] { beatTick(); }); });
    askClock_.start();
    heardClock_.start();
    beatClock_.start();
    helloClock_.start();
    outageClock_.start();
    lifeClock_.start();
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

QString TGameLinkWatch::opponent() const {
    // While the game both tables lost is decided on, the table started again
    // may not know its seat yet: the other player is the one of that game.
    const bool deciding = interrupted_ == TInterrupted::Proving || interrupted_ == TInterrupted::Asked ||
                          (interrupted_ == TInterrupted::Resuming && !resumeDone_) ||
                          (interrupted_ == TInterrupted::Declined && !inGame());
    if (!lastGameOpponent_.isEmpty() && deciding)
        return lastGameOpponent_;
    const qint32 other = f_.PlayerNumber == 0 ? 1 : 0;
    QString name = f_.Player.value(other).Name;
    if (name.isEmpty())
        name = f_.PlayerList.value(other);
    // A table started again knows the other player from its autosave.
    if (name.isEmpty())
        name = lastGameOpponent_;
    return name.isEmpty() ? QString("the other player") : name;
}

bool TGameLinkWatch::Trying() const {
    return timer_->isActive();
}

void TGameLinkWatch::ClientLost() {
    if (dialler() && !f_.ServerBasedGame)
        lost(TRoute::Dialled, "The direct connection to " + opponent() + "'s table was lost.");
}

void TGameLinkWatch::HubOpponentLost() {
    if (!f_.ServerBasedGame)
        lost(TRoute::Hub, opponent() + "'s connection to your table was lost.");
}

void TGameLinkWatch::CentralLost() {
    if (!f_.ServerBasedGame)
        return;
    centralDropped_ = true;
    if (down_) {
        // Already waiting for the other table: now the own link must come back first.
        if (!planHas(TStep::Central))
            startPlan();
        return;
    }
    lost(TRoute::Relay,
         "The connection to the central server was lost, and your game with " + opponent() + " ran through it.");
}

void TGameLinkWatch::RelayUndelivered() {
    if (askedForTable_) {
        // The other side is not back at the central server yet: ask again
        // a little later, a bounded number of times.
        if (askAgainAt_ >= 0)
            return;
        askAgainAt_ = askClock_.elapsed() + (outageClock_.elapsed() > QuickTriesMs ? SlowRetryMs : RetryMs);
        timer_->start();
        return;
    }
    // A session's hellos go out until the other side is there to answer.
    if (down_ || holding_ || expectRequest_ || !f_.ServerBasedGame)
        return;
    lost(TRoute::Relay, opponent() + " is not connected to the central server, so the game cannot be relayed.");
}

void TGameLinkWatch::lost(TRoute route, const QString &what) {
    if (!inGame() || down_)
        return;
    const bool again = holding_;
    down_ = true;
    holding_ = false;
    // Nothing more is taken from that link, nor anything it had on its way.
    seat_.Lost();
    dropWhatTheLinkSent();
    catchingUp_ = false;
    route_ = route;
    askedForTable_ = false;
    askAgainAt_ = -1;
    expectRequest_ = !dialler() && !Session.PeerSpeaks();
    saidSilent_ = false;
    if (again) {
        // A link that came back and failed before the other table answered:
        // the same outage goes on, without a word more.
        startPlan();
        return;
    }
    unsent_ = 0;
    keptInOutage_ = 0;
    stepsSaid_ = 0;
    saidTooFar_ = false;
    slowSaid_ = false;
    backSaid_ = false;
    gaveUp_ = false;
    outageClock_.restart();
    if (flapping()) {
        // One line for a link that keeps dropping; the tries and the
        // return are not said one by one.
        stepsSaid_ = ~0;
        backSaid_ = true;
        sayFold(false);
    } else if (what.isEmpty()) {
        // The other table is back on a new connection: said once it proves
        // its seat.
    } else if (Session.PeerSpeaks())
        say(what + "  Moves made now wait on your table and go to " + opponent() +
            "'s table when the link is back; nothing is lost.");
    else
        say(what + "  Moves made now do not reach " + opponent() + "'s table; your table stays as it is.");
    startPlan();
}

void TGameLinkWatch::startPlan(bool now) {
    plan_.clear();
    TCentralLink *link = f_.CentralServerSocket;
    // The relay carries a game the central server knows both players of.
    const bool canRelay =
        link && (link->Up() || link->CanReconnect()) && (route_ == TRoute::Relay || !link->Partner().isEmpty());
    QList<TStep> steps;
    if (dialler()) {
        // Every route at once: whichever comes back first carries the game.
        if (route_ == TRoute::Relay && canRelay)
            steps << TStep::Central;
        if (!f_.LastDialAddress.isEmpty())
            steps << TStep::Dial;
        if (route_ != TRoute::Relay && canRelay)
            steps << TStep::Central;
    } else {
        // The host of a relayed game checks in again and waits for the
        // relay; a direct host waits for the other table to dial it.
        if (canRelay && route_ == TRoute::Relay)
            steps << TStep::Central;
        if (route_ != TRoute::Relay)
            steps << TStep::Wait;
    }
    for (TStep step : steps) {
        TTry route;
        route.Step = step;
        route.Pace.FirstMs = RetryMs;
        route.Pace.MaxMs = RetryMaxMs;
        route.Pace.QuickForMs = QuickTriesMs;
        route.Pace.SlowMs = SlowRetryMs;
        route.Pace.Start(now);
        plan_ << route;
    }
    waitClock_.start();
    if (plan_.isEmpty()) {
        giveUp();
        return;
    }
    timer_->start();
    tick();
}

bool TGameLinkWatch::flapping() {
    const qint64 now = lifeClock_.elapsed();
    drops_.removeIf([&](qint64 at) { return now - at > FlapWindowMs; });
    drops_.append(now);
    if (drops_.size() < 2) {
        // Quiet for a while: the next run of drops gets a line of its own.
        f_.EndChatFold("LinkFlaps");
        folded_ = false;
        return false;
    }
    folded_ = true;
    return true;
}

void TGameLinkWatch::sayFold(bool back) {
    const QString window =
        FlapWindowMs == 60000 ? QString("minute") : QString::number(qMax(1, FlapWindowMs / 1000)) + " s";
    f_.FoldChatLine("LinkFlaps", QString("The link to %1's table dropped %2 times in the last %3; %4")
                                     .arg(opponent())
                                     .arg(drops_.size())
                                     .arg(window, back ? QString("nothing was lost.")
                                                       : QString("reconnecting (your moves wait on your table)...")));
}

bool TGameLinkWatch::planHas(TStep step) const {
    for (const TTry &route : plan_)
        if (route.Step == step)
            return true;
    return false;
}

bool TGameLinkWatch::beginTry(TTry &route) {
    // A pause before every try, growing while the link stays away: a link
    // that has just dropped is seldom back at once, and a long outage is
    // not hammered.
    if (!route.Pace.Due())
        return false;
    route.Running = true;
    route.Clock.restart();
    return true;
}

void TGameLinkWatch::tryFailed(TTry &route) {
    route.Running = false;
    route.Pace.Failed();
}

void TGameLinkWatch::sayStep(TStep step) {
    const int bit = 1 << int(step);
    if (stepsSaid_ & bit)
        return;
    const bool first = stepsSaid_ == 0;
    stepsSaid_ |= bit;
    if (step == TStep::Wait) {
        say("Waiting for " + opponent() + " to connect to your table again...");
        return;
    }
    say(QString(first ? "Reconnecting: " : "Reconnecting: also ") + stepName(step) +
        (first ? ", with growing pauses..." : "..."));
}

QString TGameLinkWatch::stepName(TStep step) const {
    switch (step) {
    case TStep::Dial:
        return QString("dialling %1 at %2 port %3").arg(opponent(), f_.LastDialAddress).arg(f_.LastDialPort);
    case TStep::Central:
        return "calling the central server";
    case TStep::Wait:
        break;
    }
    return "waiting for " + opponent() + " to connect to your table";
}

void TGameLinkWatch::tick() {
    if (!down_) {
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
        } else if (!askedForTable_ && !expectRequest_ && !holding_) {
            stop();
        }
        return;
    }
    if (plan_.isEmpty()) {
        giveUp();
        return;
    }
    if (!slowSaid_ && outageClock_.elapsed() >= QuickTriesMs && !planHas(TStep::Wait)) {
        slowSaid_ = true;
        say("Still trying to reach " + opponent() + " every " +
            (SlowRetryMs >= 60000 && SlowRetryMs < 120000 ? QString("minute")
                                                          : QString::number(qMax(1, SlowRetryMs / 1000)) + " s") +
            (Session.PeerSpeaks() ? "; your moves wait on your table." : "; your table stays as it is."));
    }
    for (qsizetype i = 0; i < plan_.size() && down_; ++i)
        drive(plan_[i]);
}

void TGameLinkWatch::drive(TTry &route) {
    switch (route.Step) {
    case TStep::Dial: {
        TLTcp &c = f_.ClientSocket->FCon;
        if (c.Connected()) {
            linkBack(TRoute::Dialled, backWords(TRoute::Dialled));
            return;
        }
        if (route.Running && c.Dialling() && route.Clock.elapsed() < AttemptWaitMs)
            return;
        if (route.Running) {
            if (c.Dialling())
                c.Disconnect(true);
            tryFailed(route);
            return;
        }
        if (!beginTry(route))
            return;
        sayStep(TStep::Dial);
        if (!f_.ClientTimer->isActive())
            f_.ClientTimer->start();
        c.Dial(f_.LastDialAddress, f_.LastDialPort);
        return;
    }
    case TStep::Central: {
        TCentralLink *link = f_.CentralServerSocket;
        if (!link)
            return;
        if (link->Up()) {
            sayStep(TStep::Central);
            linkBack(TRoute::Relay, backWords(TRoute::Relay));
            return;
        }
        // Connected and checking in is still the same try.
        if (route.Running && (link->Connecting() || link->Connected()) && route.Clock.elapsed() < AttemptWaitMs)
            return;
        if (route.Running) {
            tryFailed(route);
            return;
        }
        if (!link->CanReconnect()) {
            // Nothing brings this route back by itself (the account was
            // taken over elsewhere): the other routes go on.
            if (plan_.size() == 1)
                giveUp();
            return;
        }
        if (!beginTry(route))
            return;
        sayStep(TStep::Central);
        link->Reconnect();
        return;
    }
    case TStep::Wait:
        sayStep(TStep::Wait);
        return;
    }
}

bool TGameLinkWatch::OpponentGoneQuiet() const {
    // Only a table that beats can be heard to have gone quiet.
    return inGame() && !f_.ServerBasedGame && Session.PeerSpeaks() && !holding_ && !seat_.Checking() &&
           (down_ || heardClock_.elapsed() >= 2 * BeatMs);
}

bool TGameLinkWatch::PartnerReturning() const {
    return inGame() && !f_.ServerBasedGame && (holding_ || seat_.Checking());
}

void TGameLinkWatch::HubOpponentReplaced() {
    // Its return is said once it proves its seat; the loss needs no line.
    if (!f_.ServerBasedGame)
        lost(TRoute::Hub, QString());
}

void TGameLinkWatch::HubOpponentAccepted() {
    if (down_ && !dialler())
        linkBack(TRoute::Hub, backWords(TRoute::Hub));
    else if (!f_.ServerBasedGame)
        SayHello();
}

void TGameLinkWatch::CentralBack() {
    // Back while this side waits or dials meanwhile: the relay is a route too.
    if (down_ && planHas(TStep::Central))
        linkBack(TRoute::Relay, backWords(TRoute::Relay));
    else if (holding_ && route_ == TRoute::Relay)
        SayHello();
}

void TGameLinkWatch::RelayPartnerChanged() {
    if (!inGame() || !f_.ServerBasedGame || down_)
        return;
    // The same outage as a lost relay, said by the lobby already.
    down_ = true;
    outageClock_.restart();
    stepsSaid_ = 0;
    backSaid_ = true;
    linkBack(TRoute::Relay, QString());
}

QString TGameLinkWatch::backWords(TRoute route) const {
    switch (route) {
    case TRoute::Dialled:
        return "Connected to " + opponent() + "'s table again.";
    case TRoute::Hub:
        return opponent() + " is connected to your table again.";
    case TRoute::Relay:
        break;
    }
    return centralDropped_ ? QString("Connected to the central server again.") : QString();
}

QString TGameLinkWatch::waitWords() const {
    if (route_ == TRoute::Relay)
        return "Waiting for " + opponent() + "'s table to answer through the central server...";
    return "Waiting for " + opponent() + "'s table to answer...";
}

void TGameLinkWatch::linkBack(TRoute route, const QString &how, bool hello) {
    down_ = false;
    route_ = route;
    if (route == TRoute::Relay) {
        f_.ServerBasedGame = true;
        f_.DirectConnect = false;
    } else {
        f_.ServerBasedGame = false;
        if (route == TRoute::Dialled)
            f_.DirectConnect = true;
    }
    for (TTry &t : plan_)
        t.Running = false;
    if (route == TRoute::Relay)
        centralDropped_ = false;
    // The table on the new link proves its seat before it is given or
    // told anything of the game, and before it is named.
    armSeatCheck(seatPlace(), heldSeatGame());
    // Said once in an outage: now, or once the table on the link proves
    // its seat (a link that fails before that says nothing of its return).
    if (!how.isEmpty() && !backSaid_) {
        if (seat_.Open()) {
            say(how);
            backSaid_ = true;
        } else {
            backWhenProven_ = how;
        }
    } else if (how.isEmpty()) {
        backSaid_ = true;
    }
    if (Session.PeerSpeaks()) {
        // The other table says how far it got before anything more goes out.
        holding_ = true;
        helloPause_ = RetryMs;
        heardClock_.restart();
        saidSilent_ = false;
        if (route == TRoute::Relay && how.isEmpty() && !folded_)
            say(waitWords());
        if (hello)
            SayHello();
        beat_->start();
        timer_->start();
        return;
    }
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
    f_.SaveGameList.clear();
    f_.SaveGameListBytes = 0;
    f_.ReceivingLoadedGame = true;
    f_.ReceivingCurrentGame = true;
    askedForTable_ = true;
    ++asks_;
    lastAskAt_ = askClock_.elapsed();
    if (asks_ == 1)
        say("Asking " + opponent() + " to send the table again, so that both tables are equal again...");
    f_.SendData(PeerCommand({"ReconnectMePls"}));
    timer_->start();
}

bool TGameLinkWatch::PeerAskedForTable() {
    // Expected only on a link that is up: nothing is taken from one that is
    // down, and a request from a link that was lost went with it.
    if (!expectRequest_ || down_)
        return false;
    expectRequest_ = false;
    unsent_ = 0;
    stop();
    say(opponent() + " asked for the table: sending it, so that both tables are equal again...");
    return true;
}

void TGameLinkWatch::TableComing() {
    askAgainAt_ = -1;
}

void TGameLinkWatch::TableLoaded() {
    if (taking_) {
        taking_ = rejoining_ = false;
        // The table it was given carries no secret: it plays on under the
        // identity and secret its autosave kept of that game.
        if (f_.GameIdentity.isEmpty() && !lastGameId_.isEmpty()) {
            f_.GameIdentity = lastGameId_;
            f_.SeatSecret = lastGameSecret_;
            GameAdopted();
        }
        // A table started again took its seats from the game it was given.
        if (f_.PlayerList.size() < 2)
            f_.PlayerList = QStringList{f_.Player.value(0).Name, f_.Player.value(1).Name};
        resumeDone_ = true;
        say("You play on from " + opponent() + "'s table: both tables hold the game again.");
        return;
    }
    if (!askedForTable_)
        return;
    askedForTable_ = false;
    askAgainAt_ = -1;
    stop();
    say("Both tables are equal again.");
}

void TGameLinkWatch::giveUp() {
    // Only when no route is left to try: the tries themselves never end.
    stop();
    if (gaveUp_)
        return;
    gaveUp_ = true;
    say("There is no way left to reach " + opponent() +
        "'s table from here.  Choose Connection > Reconnect to try again, or Connection > Leave Game.");
}

void TGameLinkWatch::stop() {
    timer_->stop();
    for (TTry &t : plan_)
        t.Running = false;
}

void TGameLinkWatch::NotSent() {
    if (++unsent_ == 1)
        say("Not sent: the link to " + opponent() + "'s table is down, so this shows only on your table.");
}

void TGameLinkWatch::Ended() {
    stop();
    beat_->stop();
    down_ = holding_ = catchingUp_ = false;
    askedForTable_ = expectRequest_ = false;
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
        outageClock_.restart();
        gaveUp_ = false;
        slowSaid_ = false;
        stepsSaid_ = 0;
        startPlan(true);
        return;
    }
    // The link is up: ask for the other table; the other user decides.
    asks_ = 0;
    askForTable();
}

bool TGameLinkWatch::StopTrying() {
    if (!inGame() || !(down_ || holding_) || !Trying())
        return false;
    stop();
    if (holding_) {
        holding_ = false;
        down_ = true;
    }
    gaveUp_ = true;
    say("Stopped reconnecting to " + opponent() +
        ".  Your table stays as it is; choose Connection > Reconnect to try again, or Connection > Leave Game.");
    return true;
}

void TGameLinkWatch::LeaveGame() {
    if (!inGame()) {
        say("There is no game to leave.");
        return;
    }
    const QString other = opponent();
    const QString name = f_.Player.value(f_.PlayerNumber).Name;
    stop();
    if (!down_ && !holding_)
        f_.SendData(PeerCommand({"TerminateConnection", name}));
    down_ = holding_ = catchingUp_ = false;
    beat_->stop();
    askedForTable_ = expectRequest_ = false;
    ended_ = true;
    f_.ReceivingLoadedGame = false;
    f_.PlayerList.clear();
    f_.GameLeftOnPurpose();
    say("You left the game with " + other + ".  Your table stays as it is.");
    // The farewell goes out first (a host's through its own hub); then the
    // game's sockets close.
    QTimer::singleShot(LeaveCloseMs, this, [this] {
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
        const std::function<void()> arrived = std::move(OnPartnerArrived);
        OnPartnerArrived = nullptr;
        arrived();
    }
    ServerBasedGame = relayed;
}
