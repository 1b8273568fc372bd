// The lobby's IRC side without a server: the retry rule with shortened
// timers, the port box, the lobby commands read on IRC on the games list,
// a disconnect that leaves nothing behind to be used, and a flooding stand-in
// server.
#include "core/CardRules.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/LobbyCommands.h"
#include "lobby/LobbyText.h"
#include "lobby/irc/lircbot.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "platform/ui/Prompts.h"
#include "support/EventLoopGap.h"
#include "support/ProsodyServer.h"
#include "support/TempFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// IRC is never encrypted: the lobby's programs here allow that unless told.
struct IrcLobbyProgram {
    // The unencrypted-chat setting is appended to the given text, so that text must end in a
    // newline with [Settings] as its last section, or the line lands under another heading. The
    // file is written before the program is built from the folder.
    explicit IrcLobbyProgram(const QByteArray &ini = "[Settings]\nName=anna\n", bool allowUnencrypted = true) {
        folder.write("Tessarolde.ini", ini + "AllowUnencryptedChat=" + (allowUnencrypted ? "1" : "0") + "\n");
        app = std::make_unique<TInstance>(folder.path(), &prompts);
        // 30 ms between tries lets a whole run of failed attempts end within the waits below. It
        // has to be set before the first connect.
        l().IrcRetryMs = 30;
    }
    TxmppChatForm &l() { return *app->xmppChatForm; }
    // Reads the chat pane block by block and leaves out the empty ones, so sizes and indexes in
    // the checks count only lines with text.
    QStringList pane() {
        QStringList lines;
        for (QTextBlock b = l().RichMemo1->document()->begin(); b.isValid(); b = b.next())
            if (!b.text().isEmpty())
                lines << b.text();
        return lines;
    }
    // Members are destroyed in reverse order: the program goes first, while the folder it was
    // started from and the prompts it holds a pointer to still exist.
    TempFolder folder;
    TScriptedPrompts prompts;
    std::unique_ptr<TInstance> app;
};

} // namespace

TEST(IrcLobby, DormantUntilTheUserConnects) {
    IrcLobbyProgram lobby;
    // isHidden() asks whether the widget itself was hidden. isVisible() would be false for each
    // child of a form not yet shown and would prove nothing here.
    for (QWidget *w : std::initializer_list<QWidget *>{lobby.l().bConnect, lobby.l().bDisconnect,
                                                       lobby.l().cbIRCservers, lobby.l().ebIRCport})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_FALSE(lobby.l().Con);
    EXPECT_FALSE(lobby.l().ircTimer->isActive());
    EXPECT_EQ(lobby.l().cbIRCservers->currentText(), "localhost");
    EXPECT_EQ(lobby.l().ebIRCport->text(), "6667");
    // Not connected, the chat input stays with the chat service and a rename
    // touches nothing.
    EXPECT_FALSE(lobby.l().IrcChatInput("hello"));
    lobby.l().IrcSetNick("x");
}

// IRC crosses in the clear: off by default, "Connect" contacts no server
// and says why; allowed, it connects and the badge says the link is not
// private, until it is closed.
TEST(IrcLobby, ConnectsOnlyWhereAChatServerInTheClearIsAllowed) {
    // The server only listens and never writes a line. The system completes the TCP connection by
    // itself, which is enough for the checks on the link.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QByteArray ini =
        "[Settings]\nName=anna\nIRCServers=127.0.0.1\nIRCPort=" + QByteArray::number(server.serverPort()) + "\n";
    {
        // The block ends the first program before the second one starts on the same settings, so
        // any connection seen later belongs to the second.
        IrcLobbyProgram lobby(ini, false);
        EXPECT_FALSE(lobby.l().cbAllowUnencryptedChat->isChecked());
        lobby.l().bConnectClick();
        ASSERT_EQ(lobby.pane().size(), 1) << lobby.pane().join('\n').toStdString();
        EXPECT_TRUE(lobby.pane()[0].startsWith("IRC is not encrypted, so the IRC server was not contacted"));
        EXPECT_TRUE(lobby.pane()[0].contains("\"Allow an unencrypted chat server\""));
        EXPECT_FALSE(lobby.l().Con);
        EXPECT_FALSE(lobby.l().ReconnectTimer->isActive());
        // False means that 300 ms went by with no connection reaching the listener, so the refusal
        // is more than a message in the pane.
        EXPECT_FALSE(server.waitForNewConnection(300));
        EXPECT_EQ(lobby.l().lbChatServerLink->text(), "Chat server: not connected");
    }
    IrcLobbyProgram lobby(ini);
    lobby.l().bConnectClick();
    // qWaitFor keeps the event loop turning, which the client's socket and timers need. The server
    // has sent nothing, so IrcConnected stands for an open link and not for a finished IRC login.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lobby.l().IrcConnected; }, 10000));
    EXPECT_TRUE(server.hasPendingConnections());
    EXPECT_EQ(lobby.l().lbChatServerLink->text(), "Chat server: NOT private");
    lobby.l().bDisconnectClick();
    // With the setting on, the idle badge adds that unencrypted is allowed; the refused program
    // above shows the plain text.
    EXPECT_EQ(lobby.l().lbChatServerLink->text(), "Chat server: not connected (unencrypted allowed)");
}

TEST(IrcLobby, AServerThatNeverAnswersIsTriedFiveTimesThenGivenUp) {
    // Nothing may listen on this port: an attempt that got through would end the run of failures
    // and no give-up line would come.
    const quint16 port = RefusingLoopbackPort();
    IrcLobbyProgram lobby("[Settings]\nName=anna\nIRCServers=127.0.0.1\nIRCPort=" + QByteArray::number(port) + "\n");
    lobby.l().bConnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lobby.pane().contains("Giving up for now."); }, 10000))
        << lobby.pane().join('\n').toStdString();
    const QString failed = "Couldn't connect to: 127.0.0.1 on port " + QString::number(port) + ".";
    QStringList expected;
    // Builds 15 lines, three per attempt: i = 0 to 3 end in "Trying again after a delay...", i = 4
    // in "Giving up for now.".
    for (int i = 0; i < 5; ++i)
        expected << "Connecting..." << failed << (i < 4 ? "Trying again after a delay..." : "Giving up for now.");
    // The socket's own error lines come between; the order of ours holds.
    QStringList ours;
    for (const QString &line : lobby.pane())
        if (line == "Connecting..." || line == failed || line.startsWith("Trying again") || line.startsWith("Giving"))
            ours << line;
    EXPECT_EQ(ours, expected) << lobby.pane().join('\n').toStdString();
    // The first attempt is not counted: five tries are one connect and four retries.
    EXPECT_EQ(lobby.l().ReconnectAttempts, 4);
    EXPECT_FALSE(lobby.l().ReconnectTimer->isActive());
    EXPECT_FALSE(lobby.l().IrcConnected);

    // A later "Connect" makes one more try and gives up at once.
    const qsizetype before = lobby.pane().size();
    // Giving up does not set the counter back, so it still stands at its limit and the first new
    // failure ends the run.
    lobby.l().bConnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lobby.pane().count("Giving up for now.") == 2; }, 5000));
    // 200 ms is several times the 30 ms retry wait, so a retry that was still scheduled would show
    // up in the two counts below.
    QTest::qWait(200);
    EXPECT_EQ(lobby.pane().mid(before).filter(failed).size(), 1);
    EXPECT_EQ(lobby.pane().count("Trying again after a delay..."), 4);
}

TEST(IrcLobby, APortThatIsNoNumberCannotStart) {
    IrcLobbyProgram lobby("[Settings]\nName=anna\nIRCServers=127.0.0.1\nIRCPort=66x7\n");
    // With no retries allowed, the first failure goes straight to giving up, and no timer adds
    // lines to the pane later.
    lobby.l().MaxReconnectAttempts = 0;
    lobby.l().bConnectClick();
    // The pane is read without a turn of the event loop: a port that is no number is turned down
    // within the click itself, before any "Connecting..." line. The wording also differs from a
    // failed connection, with "on port:" before the text as typed.
    EXPECT_EQ(lobby.pane(), QStringList({"Couldn't connect to: 127.0.0.1 on port: 66x7.", "Giving up for now."}));
    EXPECT_FALSE(lobby.l().ircTimer->isActive());
}

TEST(IrcLobby, LobbyCommandsReadOnIrcKeepTheGamesList) {
    IrcLobbyProgram lobby;
    TGamesList &games = lobby.l().Lobby->Games;
    auto advert = [&](const QByteArray &who) {
        lobby.l().IrcLobbyCommand({"AdvertizeGame", who, "Magic", "Standard", "", "10.0.0." + who.right(1)},
                                  QString::fromUtf8(who));
    };
    advert("u1");
    ASSERT_EQ(games.Rows().size(), 1);
    EXPECT_EQ(games.Rows()[0], QStringList({"u1", "Magic", "Standard", "", "1/2", "0"}));
    const int interval = games.Entry("u1")->TimeOutTimer->interval();
    advert("u1");
    EXPECT_EQ(games.Rows().size(), 1);
    // A repeat adds 20000 ms to the entry's interval, so a host that keeps advertising stays
    // listed longer.
    EXPECT_EQ(games.Entry("u1")->TimeOutTimer->interval(), interval + 20000);
    advert("u2");
    advert("u3");
    // Nobody advertises, or cancels, in another user's name.
    lobby.l().IrcLobbyCommand({"AdvertizeGame", "u9", "Magic", "Standard", "", "1.1.1.1"}, "mallory");
    lobby.l().IrcLobbyCommand({"CancelGame", "u1"}, "mallory");
    lobby.l().IrcLobbyCommand({"AdvertizeGame", "u8"}, "u8"); // too short
    // Still u1, u2 and u3: neither of the forged commands nor the short one added or removed a
    // row.
    EXPECT_EQ(games.Rows().size(), 3);

    // Fetched before the cancel because Entry("u2") is null afterwards. The timer object has to
    // outlive its entry here, since its state is read once more below.
    QTimer *middle = games.Entry("u2")->TimeOutTimer;
    lobby.l().IrcLobbyCommand({"CancelGame", "u2"}, "u2");
    ASSERT_EQ(games.Rows().size(), 2);
    EXPECT_EQ(games.Rows()[0].value(0), "u1");
    EXPECT_EQ(games.Rows()[1].value(0), "u3");
    EXPECT_EQ(games.Entry("u2"), nullptr);
    EXPECT_FALSE(middle->isActive());
    // Removing the middle entry moves the one behind it, so both neighbours are checked for a
    // timer that still runs.
    EXPECT_TRUE(games.Entry("u1")->TimeOutTimer->isActive());
    EXPECT_TRUE(games.Entry("u3")->TimeOutTimer->isActive());

    // A join request while no client runs, or no advert is open, does nothing.
    lobby.l().show();
    lobby.l().IrcLobbyCommand({"BeginPlayRequest", "u1"}, "u1");
    EXPECT_TRUE(lobby.l().isVisible());
    lobby.l().IrcLobbyCommand({"BeginPlayAccept", "6.6.6.6"}, "u1");
    EXPECT_TRUE(lobby.l().isVisible());
}

TEST(IrcLobby, DisconnectWhileConnectingLeavesNothingToUse) {
    const quint16 port = FreeLoopbackPort();
    IrcLobbyProgram lobby("[Settings]\nName=anna\nIRCServers=127.0.0.1\nIRCPort=" + QByteArray::number(port) + "\n");
    // No event loop turn lies between this click and the disconnect, so the attempt is cut off
    // while under way. Con already exists at that point, well before IrcConnected could turn true.
    lobby.l().bConnectClick();
    EXPECT_TRUE(lobby.l().Con);
    lobby.l().bDisconnectClick();
    EXPECT_FALSE(lobby.l().Con);
    EXPECT_FALSE(lobby.l().ircTimer->isActive());
    EXPECT_FALSE(lobby.l().ReconnectTimer->isActive());
    EXPECT_FALSE(lobby.l().IrcConnectWait->isActive());
    // Timers that fire now find no client; a second disconnect is harmless.
    lobby.l().JoinTimerTimer();
    lobby.l().TopicTimerTimer();
    lobby.l().ircTimerTimer();
    lobby.l().bDisconnectClick();
    lobby.l().IrcSetNick("bob");
    // 100 ms covers more than three retry waits of 30 ms; a retry left behind would add a second
    // line to the pane.
    QTest::qWait(100);
    EXPECT_EQ(lobby.pane(), QStringList({"Connecting..."}));
}

TEST(IrcLobby, APlayRequestIsAnsweredOnlyFromALobbyUserWhileTheOwnAdvertIsOpen) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    IrcLobbyProgram lobby(
        "[Settings]\nName=anna\nIRCServers=127.0.0.1\nIRCPort=" + QByteArray::number(server.serverPort()) + "\n");
    lobby.l().bConnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lobby.l().IrcConnected; }, 5000));
    TLIrcBot &bot = *lobby.l().Con;
    QList<QByteArray> sent;
    // Collects the lines the bot sends, so that replies can be checked without reading the
    // server's end of the socket.
    bot.OnSent = [&](const QByteArray &line) { sent << line; };
    // The server never speaks, so the channels, the people in them and the own address, which a
    // session would learn, are set by hand. Bert stands once with a channel operator's "@" and
    // once without.
    bot.FChannels = QStringList{"#tessarolde", "#wtessdata"};
    bot.FPeople = QList<TChannelPeople>{{"anna", "@bert"}, {"anna", "bert"}};
    bot.IPAddress = "192.0.2.7";
    lobby.l().show();
    // The running broadcast timer is what makes the own advert count as open; without it even a
    // proper request is passed over.
    lobby.l().Lobby->GameBroadcast->start();

    // Somebody outside the lobby's channels, or asking in another's name.
    lobby.l().IrcLobbyCommand({"BeginPlayRequest", "carl"}, "carl");
    lobby.l().IrcLobbyCommand({"BeginPlayRequest", "bert"}, "carl");
    lobby.l().IrcLobbyCommand({"BeginPlayRequest"}, "bert");
    EXPECT_TRUE(lobby.l().isVisible());
    EXPECT_TRUE(sent.isEmpty());

    // Name and sender agree and bert is in the channels: he gets one private message with a
    // command frame, and the lobby hides. It must be shown again before the next round of checks.
    lobby.l().IrcLobbyCommand({"BeginPlayRequest", "bert"}, "bert");
    EXPECT_FALSE(lobby.l().isVisible());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].startsWith("PRIVMSG bert :BeginCommand ")) << sent[0].toStdString();

    // A game with a password: a request without its proof, or with one for
    // another password or joiner, is told so in plain words and goes no
    // further; the right proof is answered.
    lobby.l().show();
    lobby.l().Lobby->GamePassword = "sesame";
    // One assignment sets both, so the proofs made here are bound to the nonce of the advert that
    // is open.
    const QByteArray nonce = lobby.l().Lobby->AdvertNonce = "5eed0f0a11b2c3d4e5f60718293a4b5c";
    for (const QList<QByteArray> &request :
         {QList<QByteArray>{"BeginPlayRequest", "bert"},
          QList<QByteArray>{"BeginPlayRequest", "bert", GamePasswordProof("wrong", "anna", "bert", nonce)},
          QList<QByteArray>{"BeginPlayRequest", "bert", GamePasswordProof("sesame", "anna", "carl", nonce)},
          QList<QByteArray>{"BeginPlayRequest", "bert", GamePasswordProof("sesame", "anna", "bert", "0ther")}}) {
        // Emptied before each request, so that a size of 1 means one reply to this request and not
        // a leftover.
        sent.clear();
        lobby.l().IrcLobbyCommand(request, "bert");
        EXPECT_TRUE(lobby.l().isVisible());
        ASSERT_EQ(sent.size(), 1);
        // trimmed() drops the line ending that goes out with the message, so the text itself can
        // be compared whole.
        EXPECT_EQ(sent[0].trimmed(),
                  "PRIVMSG bert :This game needs its password, which only a newer copy of Tessarolde sends.");
    }
    EXPECT_TRUE(lobby.pane().contains("bert asked to join your game over IRC without its password: refused."));
    sent.clear();
    // Password, host, joiner and nonce all match now. Each of the three wrong proofs above
    // differed from this one in a single value.
    lobby.l().IrcLobbyCommand({"BeginPlayRequest", "bert", GamePasswordProof("sesame", "anna", "bert", nonce)}, "bert");
    EXPECT_FALSE(lobby.l().isVisible());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].startsWith("PRIVMSG bert :BeginCommand ")) << sent[0].toStdString();
    lobby.l().Lobby->GameBroadcast->stop();
}

// A server floods the lobby's channel: 10,000 joins, a nickname of hundreds
// of characters and a stream of chat lines. The client reads a bite per
// poll, the grid gains a row per join (filled whole only while it is small
// beside a bite), the pane keeps its caps and the window answers.
TEST(IrcLobby, AFloodOfJoinsLeavesTheWindowAnswering) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    IrcLobbyProgram lobby(
        "[Settings]\nName=anna\nIRCServers=127.0.0.1\nIRCPort=" + QByteArray::number(server.serverPort()) + "\n");
    TxmppChatForm &l = lobby.l();
    // A 1 ms join timer takes the waiting out of the setup; the first channel joins still go
    // through the timer.
    l.JoinTimer->setInterval(1);
    l.show();
    // The chat page is brought to the front so that the cost of laying out and painting the list
    // and the pane is part of what is measured.
    l.PageControl->setCurrentWidget(l.tsChat);
    l.bConnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 10000));
    QTcpSocket *peer = server.nextPendingConnection();
    // Welcome (001) and end of the MOTD (376) bring the client to join its channels.
    peer->write(":irc 001 anna :Welcome\r\n:irc 376 anna :End of MOTD command\r\n");
    QByteArray heard;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The bytes are added up because a JOIN line may arrive split over several reads.
            heard += peer->readAll();
            return heard.contains("JOIN #wtessdata");
        },
        10000))
        << heard.toStdString();
    // The client's own join and a names list holding just anna give a grid of one row, the known
    // start for the counts below.
    peer->write(":anna!u@h JOIN :#tessarolde\r\n:irc 353 anna = #tessarolde :anna\r\n"
                ":irc 366 anna #tessarolde :End of NAMES list\r\n");
    QTableWidget *grid = l.sgNickList;
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->rowCount() == 1; }, 10000));

    // Counts insertions by kind: a range with b > a is a bulk fill, one with a == b a single row.
    // Connected only now, so anna's row is not counted.
    int singleRows = 0, bulk = 0;
    QObject::connect(grid->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex &, int a, int b) { (b > a ? bulk : singleRows) += 1; });
    QByteArray flood;
    constexpr int Joins = 10000;
    for (int i = 0; i < Joins; ++i)
        flood += ":user" + QByteArray::number(i) + "!u@h JOIN :#tessarolde\r\n";
    // 1 + 400 + 2 = 403 characters, a name far longer than the list shows.
    const QByteArray longNick = "L" + QByteArray(400, 'o') + "ng";
    flood += ":" + longNick + "!u@h JOIN :#tessarolde\r\n";
    for (int i = 0; i < 3000; ++i)
        flood += ":user7!u@h PRIVMSG #tessarolde :line " + QByteArray::number(i) + "\r\n";
    EventLoopGap gap;
    gap.Start();
    peer->write(flood);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lobby.pane().contains("user7: line 2999"); }, 120000)) << grid->rowCount();
    gap.Stop();
    EXPECT_LT(gap.WorstMs(), 500) << "the window did not answer for " << gap.WorstMs() << " ms (" << gap.WorstRawMs()
                                  << " ms as measured)";
    // Anna, the 10000 numbered users and the long name make 10002 rows.
    ASSERT_EQ(grid->rowCount(), Joins + 2);
    EXPECT_LE(bulk, 20);
    EXPECT_GE(singleRows, Joins - 2000) << "rows come one by one once the list is large";
    // Names in order, the long one cut.
    for (int r = 1; r < grid->rowCount(); r += 499)
        EXPECT_LE(grid->item(r - 1, 1)->text().compare(grid->item(r, 1)->text(), Qt::CaseInsensitive), 0) << r;
    // Searches by one character less than the limit, so the check does not depend on what the cut
    // name ends in; the next check fixes the full length.
    const QList<QTableWidgetItem *> cut =
        grid->findItems(QString::fromUtf8(longNick.left(MaxShownNameLength - 1)), Qt::MatchStartsWith);
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut[0]->text().size(), MaxShownNameLength);
    // Only the display is cut: the bot still knows the user by the whole name, which later
    // commands have to match.
    EXPECT_TRUE(l.Con->UserInChannel("#tessarolde", QString::fromUtf8(longNick)));
    // The pane is waited for and must come to stand at its cap exactly, although 3000 chat lines
    // and the join notices went through.
    EXPECT_TRUE(QTest::qWaitFor([&] { return l.RichMemo1->document()->blockCount() == MaxChatPaneLines; }, 10000));
    l.bDisconnectClick();
}
