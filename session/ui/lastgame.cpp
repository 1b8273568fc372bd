// A program started again after it was killed, or its machine went down,
// in the middle of a game: the other table may still hold the game and wait
// for it. The autosave says where the game was played; a table that hosted
// it listens on the game's port again (so a direct game stays direct), one
// that dialled the host dials it again, at the pace of any lost link, for
// the quick tries' time. When the two tables meet, the one that still holds
// the game offers it, as on any return of a table started again.
#include "GameLinkWatch.h"
#include "GameSockets.h"
#include "core/ui/MainUnit.h"

#include <QTimer>

void TGameLinkWatch::ReturnToLastGame() {
    if (returning_ || inGame() || f_.ServerSocket->FCon.Listening() || f_.ClientConnected())
        return;
    TForm1::TLastGame last;
    if (!f_.AutosavedLastGame(last) || last.Secret.isEmpty() || last.Port == 0)
        return;
    const bool hosted = last.Route == "host" && last.Seat == 0;
    const bool dialled = last.Route == "dial" && last.Seat == 1 && !last.Address.isEmpty();
    if (!hosted && !dialled)
        return;
    returnOpponent_ = last.OtherPlayer.isEmpty() ? QString("the other player") : last.OtherPlayer;
    // The table sits where it sat in that game.
    if (f_.PlayerNumber != last.Seat) {
        f_.PlayerNumber = last.Seat;
        f_.InitializeAll();
    }
    NewConversation();
    endReturn(QString());
    const QString port = QString::number(last.Port);
    if (hosted) {
        if (!f_.ServerTimer->isActive())
            f_.ServerTimer->start();
        f_.ServerSocket->Run(port);
        if (!f_.ServerSocket->FCon.Listening()) {
            say("Your last game with " + returnOpponent_ + " was cut off, and port " + port +
                ", where your table hosted it, is taken now: " + returnOpponent_ + "'s table cannot come back to it.");
            return;
        }
        if (!f_.ClientTimer->isActive())
            f_.ClientTimer->start();
        f_.ClientSocket->Run("127.0.0.1", QString::number(f_.ServerSocket->FCon.ListeningPort()));
        say("Your last game with " + returnOpponent_ + " was cut off: your table listens on port " + port +
            " again, so that " + returnOpponent_ + "'s table can come back to it.");
    } else {
        f_.LastDialAddress = last.Address;
        f_.LastDialPort = last.Port;
        returnDials_ = true;
        say("Your last game with " + returnOpponent_ + " was cut off: looking for " + returnOpponent_ + "'s table at " +
            last.Address + " port " + port + "...");
    }
    returning_ = true;
    returnTry_ = false;
    returnPace_.FirstMs = RetryMs;
    returnPace_.MaxMs = RetryMaxMs;
    returnPace_.QuickForMs = QuickTriesMs;
    returnPace_.SlowMs = SlowRetryMs;
    returnPace_.Start(true);
    if (!returnTimer_) {
        returnTimer_ = new QTimer(this);
        returnTimer_->setObjectName("LastGameReturnTimer");
        returnTimer_->setInterval(100);
        connect(returnTimer_, &QTimer::timeout, this, [this] { f_.Guarded([this] { returnTick(); }); });
    }
    returnTimer_->start();
}

void TGameLinkWatch::returnTick() {
    if (!returning_) {
        returnTimer_->stop();
        return;
    }
    // Found: the players decide from here.
    if (rejoining_ || inGame() || interrupted_ != TInterrupted::None) {
        endReturn(QString());
        return;
    }
    if (returnPace_.Elapsed() >= QuickTriesMs) {
        if (returnDials_) {
            f_.ClientSocket->FCon.Disconnect(true);
            endReturn(returnOpponent_ + "'s table did not answer; your last game stays in your autosave.");
        } else {
            f_.ServerSocket->FCon.Disconnect(true);
            f_.ClientSocket->FCon.Disconnect(true);
            endReturn(returnOpponent_ + "'s table did not come back; your table no longer listens for it, and your "
                                        "last game stays in your autosave.");
        }
        return;
    }
    if (!returnDials_)
        return;
    TLTcp &c = f_.ClientSocket->FCon;
    // Connected: the hello has gone, and the answer decides.
    if (c.Connected())
        return;
    if (returnTry_ && c.Dialling() && returnTryClock_.elapsed() < AttemptWaitMs)
        return;
    if (returnTry_) {
        if (c.Dialling())
            c.Disconnect(true);
        returnTry_ = false;
        returnPace_.Failed();
    }
    if (!returnPace_.Due())
        return;
    returnTry_ = true;
    returnTryClock_.restart();
    if (!f_.ClientTimer->isActive())
        f_.ClientTimer->start();
    c.Dial(f_.LastDialAddress, f_.LastDialPort);
}

void TGameLinkWatch::returnHeard(const TSessionHello &hello) {
    // A table that listens again takes whoever comes as any host does.
    if (!returning_ || !returnDials_)
        return;
    // Found: the players decide from here. The other table may have been
    // started again too: then both hold the game in their autosaves only.
    const bool sameGame = !hello.GameId.isEmpty() && hello.GameId == KnownGameIdentity();
    if (rejoining_ || inGame() || (sameGame && (hello.HoldsGame || f_.GameIdentity.isEmpty()))) {
        endReturn(QString());
        return;
    }
    // The table there holds another game, or none: it is not waited for.
    f_.ClientSocket->FCon.Disconnect(true);
    endReturn(returnOpponent_ + "'s table no longer holds your last game; your last game stays in your autosave.");
}

void TGameLinkWatch::StopReturning() {
    if (returning_)
        endReturn(QString());
}

void TGameLinkWatch::endReturn(const QString &line) {
    returning_ = returnDials_ = returnTry_ = false;
    if (returnTimer_)
        returnTimer_->stop();
    if (!line.isEmpty())
        say(line);
}
