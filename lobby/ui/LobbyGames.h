#pragma once
// The lobby's game traffic: the central-server link, the lobby commands of
// the game-data room and of personal messages, the own advert, the games list
// and the join hand-off to the table. The lobby window shows its state and
// carries its messages over the chat service through the two send hooks.
#include "lobby/CentralServer.h"
#include "lobby/GamesList.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QTimer;
class TInstance;

class TLobbyGames : public QObject {
    Q_OBJECT
public:
    explicit TLobbyGames(TInstance &app);
    ~TLobbyGames() override;

    TInstance &App;
    TSTCPClient CentralServerSocket;
    // Polls the link every 10 ms once it has been dialled.
    QTimer *CentralServerTimer;
    // Drops any earlier connection and starts dialling the central server
    // without waiting; the check-in ("Login" mode for an existing account,
    // else "Register") goes out once the link is up. False only when the
    // port is not a number.
    bool ConnectCentralServer(const QString &address, const QString &port, const QString &user, const QString &password,
                              bool existingAccount);
    // Ends the link to the central server quietly (the program is closing).
    void CloseCentralServer();
    // The server's answer to the check-in; the log-in page acts on it.
    std::function<void(bool ok, const QString &message)> OnCheckInReply;
    TGamesList Games;
    // The own public address as the central server last reported it.
    QString IPAddress;
    // The own advert's lobby command while it is open.
    QByteArray BroadcastData;
    // The own game's password: never in the advert, which says only that one
    // is needed; a join request must prove it, bound to the advert's nonce,
    // which each game the own side creates has anew.
    QString GamePassword;
    QByteArray AdvertNonce;
    QTimer *GameBroadcast;
    // Endpoints, from [Settings] "GamePort" (hosts listen on it and joiners
    // dial it), "CentralServer" and "CentralServerPort".
    QString GamePort = "4747";
    // GamePort as a number (the usual port when it is none).
    quint16 GamePortNumber() const;
    QString CentralServerAddress = DefaultCentralServerAddress;
    QString CentralServerPort = DefaultCentralServerPort;
    // [Settings] "CentralServerTLS" (written when missing: on for new
    // settings, off for an older copy's), "CentralServerCAFile" and the
    // trusted certificates, onto the link.
    void ReadCentralServerPrivacy();
    // The user's choice for the next connections, kept in the settings.
    void SetCentralServerTls(bool on);
    // The link's privacy has changed (the lobby shows it).
    std::function<void()> OnCentralServerPrivacy;

    // The chat account (user@domain); OwnName is its part before "@".
    void SetAccount(const QString &account);
    QString Account() const { return CentralServerSocket.Account; }
    QString OwnName;
    // Room message to the game-data room / personal message to a user.
    std::function<void(const QByteArray &body)> SendRoom;
    std::function<void(const QString &user, const QByteArray &body)> SendPersonal;
    // Hides the lobby window once a game is handed to the table.
    std::function<void()> OnHandedOff;
    // Lines for the lobby's text pane.
    std::function<void(const QString &)> OnLobbyLine;

    // The lobby frame of one command, under the own name.
    QByteArray xmppEncrypt(const QByteArray &message) const;
    // Reads the frames of one chat message sent by the chat account
    // senderAccount (user@domain); spellings are the names the sender may
    // have typed (its room nicknames). An account on another chat domain
    // than the own one names nobody in the lobby: its frames are not read.
    void ServerCommand(const QByteArray &command, const QString &senderAccount, const QStringList &spellings = {});
    // Reads one message of the central server.
    void CentralServerCommand(const QList<QByteArray> &fields);

    bool AdvertOpen() const;
    // The advert goes: the joiner has its seat.
    void WithdrawAdvert();
    void CreateGame(const QString &game, const QString &format, const QString &type, const QString &description,
                    const QString &password);
    // Withdraws the own advert; called only while one is posted.
    void CancelGame();
    void GameBroadcastTimer();
    // Joins the advert of row (0-based among the adverts). The game password
    // is asked only for rows that show "Y" and goes with the request as its
    // proof; false when nothing was sent.
    bool Join(int row);

    // The player a lobby game was handed off with; relayed frames are read
    // only from a game the lobby set up.
    QString Partner;
    // Sets Partner and names it to the central server, which relays frames
    // only between two users who name each other.
    void SetPartner(const QString &name);
    // After a fresh log-in with no game on the table: the other player of
    // the autosave's game named as partner, so that a game left by a
    // killed program can come back through the relay.
    void NameLastPartner();
    // The host this side asked to join, until it answers.
    QString RequestedHost;

    // Joiner: the host that accepted, until the route to its table is chosen.
    // The table is reset only once a route is there.
    QString JoiningHost;
    // Takes seat 1, resets the table and hands the game to it.
    void StartJoinedGame();
    // Neither a direct connection nor the central server reaches the host:
    // the join stops on both sides and no table is reset.
    void StopJoin();
    // Host: the player whose join was accepted, until its table connects;
    // the host's table is reset only then. The advert stays until then, and
    // the game's port takes only a connection that shows the join token
    // given to that player.
    QString ArrivingJoiner;
    QTimer *JoinWait;
    int JoinWaitMs = 20000;
    // A join stopped before any table was reset.
    std::function<void()> OnJoinStopped;

private:
    QByteArray checkNumber() const;
    void receiveAdvertize(const QList<QByteArray> &f, const QString &sender);
    void receiveCancel(const QList<QByteArray> &f, const QString &sender);
    void receiveBeginPlayRequest(const QList<QByteArray> &f, const QString &sender);
    void receiveBeginPlayAccept(const QList<QByteArray> &f, const QString &sender);
    void receiveBeginPlayCancel(const QList<QByteArray> &f, const QString &sender);
    void receiveBeginPlayRefuse(const QList<QByteArray> &f, const QString &sender);
    // A join request proves the own game's password (always, for a game
    // without one); a request without a proof is told what it needs.
    bool joinPasswordHolds(const QList<QByteArray> &f, const QString &sender);
    void joinerArrived();
    void hostGivesUpWaiting(const QString &why);
    void resetTable(const QString &host, const QString &joiner, qint32 own);
    void selectGame(const QString &game);
    // The own address as adverts and join answers carry it, with the game
    // port when that is not the usual one.
    QString hostEndpoint() const;
    void lobbyLine(const QString &line);
};
