#pragma once
// The lobby's IRC client: the connection to an IRC server, the received
// lines turned into records and chat text, the channels and their nickname
// lists, chat messages, lobby commands carried in private and data-channel
// messages, and the tables of bot commands. It reaches the lobby window only
// through TLIrcView.
#include "ChannelPeople.h"
#include "IrcLine.h"
#include "IrcSocket.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TLIrcBot;
class QTimer;

using TLIrcCallback = std::function<void(TLIrcBot *)>;

// What the client shows and starts in the lobby window.
class TLIrcView {
public:
    virtual ~TLIrcView() = default;
    // A line of the lobby's chat pane.
    virtual void AddLine(const QString &line) = 0;
    virtual void SetCaption(const QString &caption) = 0;
    // The nickname grid: one row per name.
    virtual void SetNickList(const QStringList &names) = 0;
    // The end of the server's message of the day.
    virtual void StartJoinTimer() = 0;
    virtual void StartTopicTimer() = 0;
    // The raw-traffic window, while the lobby's debug button is shown.
    virtual bool DebugShown() const = 0;
    virtual void RawTraffic(const QString &text) = 0;
    // One lobby command read from a frame, split into fields, and its sender.
    virtual void LobbyCommand(const QList<QByteArray> &fields, const QString &nickname) = 0;
    // The connection came up, failed to come up, or was lost.
    virtual void Connected() {}
    virtual void ConnectFailed() {}
    virtual void ConnectionLost() {}
};

// One parsed line.
class TLIrcRec {
public:
    QString FSender;
    QString FReceiver;
    QString FArguments;
    QString FMsg;
    QString FCommand;
    QDateTime FTime;
    bool FWasChat = false;
    bool FIsIdentified = false;

    TLIrcRec *CloneSelf() const { return new TLIrcRec(*this); }
};

class TLCommand {
public:
    TLCommand(const QString &S, TLIrcCallback A, const QString &H)
        : FAction(std::move(A)), FCommand(S.toLower()), FHelp(H) {}
    TLIrcCallback FAction;
    QString FCommand;
    QString FHelp;
};
using TLCommandList = std::vector<std::unique_ptr<TLCommand>>;

class TLIrcBot : public QObject {
    Q_OBJECT
public:
    TLIrcBot(const QString &Nick, const QString &Login, TLIrcView *view = nullptr);
    ~TLIrcBot() override;

    // ------------------------------------------------------------ connection
    TLIrcSocket FCon;
    QString FNick;
    QString FLogin;
    QString FServer;
    TLIrcRec FLastLine;
    quint16 FPort = 0;
    QStringList FChannels;         // joined, in order (letter case ignored)
    QList<TChannelPeople> FPeople; // one name list per channel, parallel
    QStringList FPUsers;           // power users
    TLCommandList FCommands;       // public commands
    TLCommandList FPCommands;      // private commands (power users)
    QString FRespondTo;
    TLIrcCallback FOnReceive, FOnDisconnect, FOnConnect, FOnUserJoin, FOnChannelJoin, FOnChannelQuit, FLogLine;
    bool FRip = false;
    QString FChan;
    QString FNickPass;
    QStringList FWords;

    // The own address as the IRC server reports it (own whois).
    QString IPAddress;
    // The server's longest nickname ("NICKLEN" of its greeting).
    int MaxNickLength = 9;
    // Nickname refusals in a row; the client stops retrying after the last.
    int NickRetries = 0;
    static constexpr int MaxNickRetries = 10;
    // The lobby-command key prefix and the own check number.
    QByteArray LobbyPrefix;
    std::function<QByteArray()> CheckNumber;

    bool Connect(const QString &Server, quint16 Port);
    bool GetConnected() const { return FCon.Connected(); }
    void CallAction() { FCon.CallAction(); }
    QString GetChannel(int I) const { return I >= 0 && I < FChannels.size() ? FChannels[I] : QString(); }
    int GetChannelCount() const { return int(FChannels.size()); }

    // One received chunk.
    void DoRe(const QByteArray &Msg);
    // Fills FLastLine from one line; true for chat and membership changes.
    bool ParseLine(const QByteArray &AMsg);
    // Answers a server ping; true when the line was one.
    bool ParseForPings(const QByteArray &line);

    // -------------------------------------------------------------- channels
    bool Join(const QString &Channel);
    bool Part(const QString &Channel);
    bool GetTopic(const QString &Channel);
    void Whois(const QString &User);
    void Quit();
    void SetNick(const QString &Value);
    bool UserInChannel(const QString &Channel, const QString &User) const;
    void UpdateNickList();
    void RegisterSelf();
    void SendMessage(const QString &Msg, const QString &Receiver);
    void SendData(const QString &Msg, const QString &Receiver);
    void ServerCommand(const QByteArray &Command, const QString &Nickname);
    // A join is waiting for the server's answer.
    bool Joining() const { return !joining_.isEmpty(); }
    // How long a join may wait for its names list.
    int JoinTimeoutMs = 10000;

    // -------------------------------------------------------------- commands
    void AddCommand(const QString &Command, TLIrcCallback Action, const QString &Help);
    void AddPCommand(const QString &Command, TLIrcCallback Action, const QString &Help);
    TLCommand *GetCommand(int I) const;
    TLCommand *GetPCommand(int I) const;
    int GetCommandCount() const { return int(FCommands.size()); }
    int GetPCommandCount() const { return int(FPCommands.size()); }
    void AddPUser(const QString &Nick);
    void RemovePUser(const QString &Nick);
    QString GetPUser(int I) const { return FPUsers.value(I); }
    int GetPUserCount() const { return int(FPUsers.size()); }
    bool IsPUser(const TLIrcRec &LL) const;
    int ParseForCommands();
    void Respond(const QString &AMsg);

    // Every line sent, for tests and the raw-traffic window.
    std::function<void(const QByteArray &)> OnSent;

private:
    void Send(const QString &line);
    void OnRe();
    void OnDs();
    void OnEr(const QString &Msg);
    void display(const QList<QByteArray> &lines);
    void displayNumeric(const TIrcMessage &m, const QByteArray &line);
    void parseStep(const QByteArray &line);
    void membership(const TIrcMessage &m);
    void joinReplies(const TIrcMessage &m);
    void finishJoin(const QString &channel, bool refused);
    void nickRefused(const QString &reason);
    void findInChannels(bool del);
    // The grid is to show own nickname and the channel's people, worked out
    // whole once the chunk is read.
    void fillChannelGrid(const QString &channel);
    // One user came to (present) or left the channel the grid shows: one
    // name of it changes, found by halves.
    void gridMember(const QString &channel, const QString &name, bool present);
    // Tells the view the grid once per received chunk, after all its lines:
    // a burst of joins costs one list, not one per join.
    void showGrid();
    int channelIndex(const QString &channel) const;
    void addLine(const QString &line);
    int parseCommands();
    int parsePCommands();
    int matchCommands(const TLCommandList &list, bool privateList);
    void runCommand(int index);

    TLIrcView *view_;
    TIrcLineBuffer lines_;
    bool wasConnected_ = false;
    bool identifyMsg_ = false; // the server marks identified senders
    QStringList joining_;      // joins sent, not yet answered
    QTimer *joinTimer_;
    // The grid: own nickname and one channel's people (gridChannel_) or,
    // when gridAll_, every channel's, in order. gridStale_: to be worked out
    // whole; gridChanged_: the view has not been told yet.
    QStringList gridNames_;
    QString gridChannel_;
    bool gridAll_ = false;
    bool gridStale_ = false;
    bool gridChanged_ = false;
};

// List routines of the lobby's IRC side.
QStringList LoadConfig(const QString &FileName, bool *found = nullptr);
QString GetAllUsers(const TLIrcBot &Con);
QString GetAllChannels(const TLIrcBot &Con);
QStringList SetGreetings(const QString &S);
QString CleanDoubles(const QString &S);
