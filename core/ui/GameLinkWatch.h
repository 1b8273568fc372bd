#pragma once
// Watches the link a two-player game runs on: the game client's connection
// to the other program, the other player's connection to this program's
// hub, or the central server that relays the game. A lost link is said in
// plain words and nothing more goes into it; the program then tries to get a
// link back, the same route first and then the other one, a bounded number
// of times, saying each step. Once a link is back the dialling side asks for
// the other table ("ReconnectMePls"), so that both tables are equal again.
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

class QTimer;
class TForm1;

class TGameLinkWatch : public QObject {
    Q_OBJECT
public:
    explicit TGameLinkWatch(TForm1 &form);

    // The routes a game's commands take.
    enum class TRoute { Dialled, Hub, Relay };

    // Events of the sockets and the central-server link.
    void ClientLost();
    void HubOpponentLost();
    void HubOpponentAccepted();
    void CentralLost();
    void CentralBack();
    // The central server could not hand a relayed command to the other player.
    void RelayUndelivered();
    // "ReconnectMePls" arrived: true when this side expects it (its own link
    // was lost), so the table goes out without asking the user.
    bool PeerAskedForTable();
    // The table asked for has started to arrive / has been loaded.
    void TableComing();
    void TableLoaded();
    // The other player ended the game on purpose; a new game starts.
    void Ended();
    void GameStarted();

    // The user's menu commands.
    void ReconnectByHand();
    void LeaveGame();

    // The game's link is lost and not back: commands are not sent.
    bool Down() const { return down_; }
    // A game with the other player is on (its link up, lost or being got back).
    bool InGame() const { return inGame(); }
    // A command was not sent because the link is down.
    void NotSent();
    // Reconnecting: a try or a wait is under way.
    bool Trying() const;

    // Tries per route, the pause between tries, how long one try may take,
    // and how long the side that does not dial waits for the other.
    int Attempts = 8;
    int RetryMs = 2000;
    int AttemptWaitMs = 5000;
    int PartnerWaitMs = 60000;
    int LeaveCloseMs = 500;

private:
    enum class TStep { Dial, Central, Wait };
    void lost(TRoute route, const QString &what);
    void startPlan();
    void tick();
    void nextStep();
    // Starts the next try once the pause since the last one has passed.
    bool beginTry();
    void linkBack(TRoute route, const QString &how);
    void askForTable();
    void giveUp();
    void stop();
    void say(const QString &line);
    bool inGame() const;
    bool dialler() const;
    QString opponent() const;
    QString stepName(TStep step) const;

    TForm1 &f_;
    QTimer *timer_;
    bool down_ = false;
    bool ended_ = false;
    TRoute route_ = TRoute::Dialled;
    QList<TStep> plan_;
    int step_ = 0;
    int tries_ = 0;
    bool tryRunning_ = false;
    QElapsedTimer tryClock_, waitClock_;
    // The dialling side has asked for the table; the other side expects it.
    bool askedForTable_ = false;
    bool expectRequest_ = false;
    int asks_ = 0;
    qint64 askAgainAt_ = -1;
    qint64 lastAskAt_ = 0;
    QElapsedTimer askClock_;
    int unsent_ = 0;
};
