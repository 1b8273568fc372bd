#pragma once
// Two complete program instances in one process, each on its own temporary
// data folder: one hosts on a free loopback port, the other dials it.
#include "TempFolder.h"
#include "core/CentralLink.h"
#include "core/Passphrases.h"
#include "core/TableRecords.h"
#include "core/ui/Instance.h"
#include "platform/ui/Prompts.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Runs the event loop until the condition holds; false after timeoutMs. The
// default only ends a test whose state never comes: a loaded machine may
// take many seconds for a TLS log-in or a server's start.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 30000);
// The same, sleeping only until the next event (or a 1 ms tick) instead of
// a fixed 1 ms between looks: for timing what the event loop delivers.
bool AwaitEvents(const std::function<bool()> &condition, int timeoutMs = 30000);
// Lets the event loop run for a while (to show that something does NOT happen).
void PumpEvents(int ms);
// A loopback port the system picked, nobody listening on it at the moment
// of asking.
quint16 FreePort();
// Every line of a program's chat pane.
QStringList ChatLines(TForm1 &form);
// Every line of a program's lobby pane (its Chat page).
QStringList LobbyLines(TInstance &app);
// Both tables told that a saved game finished loading, in the chat lines
// after the first hostFrom and joinerFrom lines.
bool BothFinishedLoading(TForm1 &host, TForm1 &joiner, qsizetype hostFrom = 0, qsizetype joinerFrom = 0);
// Every line of a program's "Communications" echo.
QStringList EchoedCommands(TInstance &app);
// The game log's lines deciphered (header lines included, empty ones kept).
QStringList GameLogLines(const TempFolder &folder, const QByteArray &key = "8317", const QString &file = "gamelog.txt");

// A command taken by the table as if the other table had sent it, but
// outside the game session's numbering: a change one table gets behind the
// other's back (a number of its own would read as a gap, and the other
// table's next command as one applied before).
void FeedCommand(TForm1 &f, const QString &command);

// A command's fields as a handler is given them.
QStringList CommandFields(const QString &command);

// A "Bear" card file, a cached picture and equal zone sizes on a table, so
// that two tables place its cards alike.
void PrepareBearTable(TForm1 &f, const TempFolder &folder);
// A Bear dealt into the own hand at x, and the command that makes it on the
// other table.
void DealBear(TForm1 &f, qint32 id, qint32 x);

// Every field of a card both tables hold alike, as one line. The picture
// slot, the selection, visibility and the lock a library view sets are each
// table's own; the zone a card was last placed in reads 1 for a table on its
// owner's side and 7 on the other (mirrored: the other side's record),
// wherever the card is now. Without the face, face up and face down read the
// same: a card's face in a private zone is its owner's own.
QString CardFacts(const TCard &card, bool mirrored, bool withFace);
// CardFacts of every card of a zone, bottom first.
QStringList ZoneFacts(const TDeck &zone, bool mirrored, bool withFace);

// Where two connected tables disagree: the first card of either player's
// zones, the tables or the arrow bar whose identifier, place or any field
// both tables hold (face, tapped, attacking, owner, controller, texts,
// colour, counters, set, transform, note) differs. A table is zone 1 on its
// owner's side and zone 7 on the other. Empty when they agree.
QString TableDifference(TForm1 &host, TForm1 &joiner);
// TableDifference, and besides both players' life and poison. Empty when
// they agree.
QString GameDifference(TForm1 &host, TForm1 &joiner);
// A zone image whose layers do not match its cards in number or place; empty
// when all do.
QString UnpairedLayers(TForm1 &f);

// A program's game port listens on the loopback address only.
void KeepToLoopback(TInstance &app);
// The socket work of hosting: the program's hub listens on a loopback port
// the system picks and its own client dials it. The port.
quint16 HostOnLoopback(TForm1 &f);
// On the New Game dialogs: one program hosts (port 0: on a port the system
// picks), the other dials it. The port hosted on.
quint16 HostAndDial(TInstance &hosting, TInstance &dialling, quint16 port = 0,
                    const QString &address = "127.0.0.1");
// Each half of that: hosting on a port (0: one the system picks; the port
// it listens on), dialling an address and port.
quint16 HostOnPanel(TInstance &hosting, quint16 port = 0);
void DialOnPanel(TInstance &dialling, quint16 port, const QString &address = "127.0.0.1");
// The game link watch's times scaled down (seconds stand for tens of
// seconds), so that outages and their recovery fit a test.
void QuickenLink(TForm1 &f);

// The pass phrase both tables key their commands with unless set otherwise.
inline QByteArray DefaultPeerKey() {
    return TPassphrases().PeerCommandPassphrase;
}

// A central-server link that keeps what the table sends instead of sending it.
struct RecordingLink : TCentralLink {
    QList<QByteArray> sent;
    void SendMessage(const QByteArray &text) override { sent.append(text); }
    QString AccountIdentifier() const override { return "Red@chat.example"; }
};

// One program on a temporary data folder with its table reset.
class OneTableTest : public ::testing::Test {
protected:
    explicit OneTableTest(const QString &name = "Red", qint32 seat = 0) : name_(name), seat_(seat) {}
    void SetUp() override;

    TempFolder folder;
    TScriptedPrompts prompts;
    std::unique_ptr<TInstance> app;
    TForm1 *f = nullptr;

private:
    QString name_;
    qint32 seat_;
};

class TwoTables {
public:
    // Players named hostName and joinerName in their settings; the table of
    // each is reset, nothing is connected yet.
    explicit TwoTables(const QString &hostName = "Red", const QString &joinerName = "Blue");
    ~TwoTables();

    TempFolder hostFolder, joinerFolder;
    TScriptedPrompts hostPrompts, joinerPrompts;
    std::unique_ptr<TInstance> host, joiner;
    // The game port: at first one the system picked, for a lobby's settings;
    // once ConnectSockets or ConnectThroughPanel hosts, the port the host's
    // hub listens on (picked by the system as it listens).
    quint16 port;

    TForm1 &H() const;
    TForm1 &J() const;

    // Both programs closed and started again on their own data folders, on a
    // new port, nothing connected: what they wrote to disk stays, whatever
    // they held only in memory is gone.
    void Restart();
    // The joiner's program alone killed and started again on its data
    // folder: it says no farewell, and nothing is connected afterwards.
    void KillAndRestartJoiner();
    // The same for the host's program.
    void KillAndRestartHost();

    // The socket work of hosting and dialling: the host starts its hub and its
    // own loopback client, the joiner dials; true once the hub holds both.
    bool ConnectSockets();
    // As a user does it: the host hosts and the joiner dials on the New Game
    // dialogs; true once both player lists hold both names.
    bool ConnectThroughPanel(const QString &address = "127.0.0.1");

private:
    void start();
};
