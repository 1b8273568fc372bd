// Lobbies on a real IRC server (ngircd): registration, both channels joined
// in order, the nickname grid, chat and private messages between two
// programs, a lobby command from one lobby read by the other, a taken
// nickname retried, and a server that goes away mid-session.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/LobbyCommands.h"
#include "lobby/irc/lircbot.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "platform/ui/Prompts.h"
#include "support/NgircdServer.h"
#include "support/TempFolder.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The longest a wait may take. qWaitFor returns as soon as its condition holds, so a passing run
// rarely comes near it.
constexpr int IrcWaitMs = 20000;

// One whole program with its own settings folder, so that two of them can meet on the server
// within a single test process. Waiting runs the event loop, which serves both programs at once.
struct IrcProgram {
    IrcProgram(quint16 port, const QString &name) {
        // The settings must be in the folder before TInstance is made from it.
        folder.write("Tessarolde.ini", "[Settings]\nName=" + name.toUtf8() +
                                           "\nIRCServers=127.0.0.1,irc.example.org\nIRCPort=" +
                                           QByteArray::number(port) + "\nShowIRC=-1\nAllowUnencryptedChat=1\n");
        app = std::make_unique<TInstance>(folder.path(), &prompts);
        app->Form1->InitializeAll();
        // Short intervals keep the joins and retries quick. They are set here so that they are in
        // place before a test clicks Connect.
        l().JoinTimer->setInterval(100);
        l().IrcRetryMs = 300;
        l().IrcConnectWaitMs = 5000;
    }
    TxmppChatForm &l() { return *app->xmppChatForm; }
    // Con is null until Connect is clicked and again after Disconnect, so call this only in
    // between.
    TLIrcBot &bot() { return *l().Con; }
    // One entry for each text block, which makes the searches below compare whole lines.
    QStringList pane() {
        QStringList lines;
        for (QTextBlock b = l().RichMemo1->document()->begin(); b.isValid(); b = b.next())
            lines << b.text();
        return lines;
    }
    QStringList nicks() {
        QStringList names;
        for (int r = 0; r < l().sgNickList->rowCount(); ++r)
            names << l().sgNickList->item(r, 1)->text();
        return names;
    }
    // contains on a string list matches an entire entry, so a line with more text around it does
    // not count.
    bool waitLine(const QString &line, int ms = IrcWaitMs) {
        return QTest::qWaitFor([&] { return pane().contains(line); }, ms);
    }
    // The order counts too: names must be given as the grid sorts them.
    bool waitNicks(const QStringList &names) {
        return QTest::qWaitFor([&] { return nicks() == names; }, IrcWaitMs);
    }
    bool waitJoined() {
        return QTest::qWaitFor(
            [&] {
                // Con is tested first because the rest reads through it. Two channels alone are
                // not enough: the joining must be over and the game search enabled.
                return l().Con && l().Con->GetChannelCount() == 2 && !l().Con->Joining() && l().gbFindGame->isEnabled();
            },
            IrcWaitMs);
    }
    void say(const QString &text) {
        l().edChat->setText(text);
        // The text is sent through the key press, the way a user sends it, so the edit's own
        // handling is tested as well.
        QTest::keyClick(l().edChat, Qt::Key_Return);
    }
    std::string trace() { return pane().join('\n').toStdString(); }

    // Members are destroyed in reverse order, so app goes first, while the prompts it points to
    // and its folder still exist.
    TempFolder folder;
    TScriptedPrompts prompts;
    std::unique_ptr<TInstance> app;
};

} // namespace

TEST(IrcLobbyServer, TwoLobbiesRegisterJoinChatAndExchangeLobbyCommands) {
    NgircdServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();

    IrcProgram anna(server.port(), "anna");
    // The controls the user starts IRC with are on the chat page.
    EXPECT_FALSE(anna.l().bConnect->isHidden());
    EXPECT_EQ(anna.l().cbIRCservers->currentText(), "127.0.0.1");
    EXPECT_EQ(anna.l().cbIRCservers->count(), 2);
    QList<QByteArray> annaSent;
    // An address that differs from the one the server will report, so that overwriting the box
    // would show further down.
    anna.app->Form2->ebYourIP->setText("203.0.113.5");
    anna.l().bConnect->click();
    ASSERT_TRUE(anna.l().Con);
    // The click creates the client, so the hook can't be set before it.
    anna.bot().OnSent = [&](const QByteArray &line) { annaSent << line; };
    ASSERT_TRUE(anna.waitJoined()) << anna.trace() << server.log().toStdString();
    EXPECT_TRUE(anna.l().IrcConnected);
    EXPECT_TRUE(anna.pane().contains("Connecting...")) << anna.trace();
    EXPECT_EQ(anna.bot().FChannels, QStringList({"#tessarolde", "#wtessdata"}));
    // Registration, then the joins in order and the own whois after them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return annaSent.contains("WHOIS anna\r\n"); }, IrcWaitMs));
    const qsizetype join1 = annaSent.indexOf("JOIN #tessarolde\r\n"), join2 = annaSent.indexOf("JOIN #wtessdata\r\n");
    // indexOf gives -1 for a missing line. With join1 at least 0, the next check also fails if the
    // second join was never sent.
    ASSERT_GE(join1, 0);
    EXPECT_LT(join1, join2);
    EXPECT_LT(join2, annaSent.indexOf("WHOIS anna\r\n"));
    ASSERT_TRUE(anna.waitNicks({"anna"})) << anna.nicks().join(',').toStdString();
    // The own address the server reports is kept, and the own-address box is
    // the user's alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.bot().IPAddress == "127.0.0.1"; }, IrcWaitMs));
    EXPECT_EQ(anna.app->Form2->ebYourIP->text(), "203.0.113.5");
    // The topic is asked for; the server has none and says so quietly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return annaSent.contains("TOPIC #tessarolde\r\n"); }, IrcWaitMs));

    IrcProgram bert(server.port(), "bert");
    bert.l().bConnect->click();
    ASSERT_TRUE(bert.waitJoined()) << bert.trace();
    ASSERT_TRUE(bert.waitNicks({"anna", "bert"})) << bert.nicks().join(',').toStdString();
    ASSERT_TRUE(anna.waitNicks({"anna", "bert"})) << anna.nicks().join(',').toStdString();
    EXPECT_TRUE(anna.waitLine("bert has joined #tessarolde")) << anna.trace();
    // The data channel's joins are not announced.
    EXPECT_FALSE(anna.pane().contains("bert has joined #wtessdata")) << anna.trace();

    // Chat on the chat channel, and a private message.
    anna.say("hello <all> & you");
    // The angle brackets and the ampersand must arrive as typed, neither escaped nor taken as
    // markup.
    ASSERT_TRUE(bert.waitLine("anna: hello <all> & you")) << bert.trace();
    EXPECT_TRUE(anna.pane().contains("anna: hello <all> & you"));
    bert.say("/msg anna just you");
    ASSERT_TRUE(anna.waitLine("bert (private message): just you")) << anna.trace();
    // The sender's own copy reads as a private message, not as a channel line.
    EXPECT_TRUE(bert.pane().contains("bert (private message to anna): just you")) << bert.trace();
    EXPECT_FALSE(bert.pane().contains("bert: just you")) << bert.trace();

    // A lobby command on the data channel reaches the other lobby's reader
    // and is not shown.
    const int rows = int(anna.l().Lobby->Games.Rows().size());
    bert.bot().SendData("AdvertizeGame|bert|Magic|Standard|secret|10.1.2.3|", "#wtessdata");
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.l().Lobby->Games.Rows().size() == rows + 1; }, IrcWaitMs));
    // The row shows "Yes" where the command carried "secret", and the address is left out of it;
    // the entry keeps that one.
    EXPECT_EQ(anna.l().Lobby->Games.Rows().last(), QStringList({"bert", "Magic", "Standard", "Yes", "1/2", "0"}));
    // This has to stop the test on null, since the next line reads through the pointer.
    ASSERT_NE(anna.l().Lobby->Games.Entry("bert"), nullptr);
    EXPECT_EQ(anna.l().Lobby->Games.Entry("bert")->TimeOutIP, "10.1.2.3");
    for (const QString &line : anna.pane())
        EXPECT_FALSE(line.contains("AdvertizeGame") || line.contains("BeginCommand")) << line.toStdString();
    // The advert is withdrawn by the player's name alone, and the list returns to its earlier
    // count.
    bert.bot().SendData("CancelGame|bert|", "#wtessdata");
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.l().Lobby->Games.Rows().size() == rows; }, IrcWaitMs));

    // The rename from "Set Name..." renames the nickname, made valid.
    anna.prompts.InputAnswers << "Ann Marie";
    anna.app->Form1->SetName1Click();
    // Checked without a wait: FNick already holds the new name when the click returns. The space
    // became an underscore, and the nine characters fit the server's limit.
    EXPECT_EQ(anna.bot().FNick, "Ann_Marie");
    ASSERT_TRUE(bert.waitLine("anna is now known as Ann_Marie")) << bert.trace();
    ASSERT_TRUE(bert.waitNicks({"Ann_Marie", "bert"})) << bert.nicks().join(',').toStdString();

    // Disconnect frees the client; a later rename touches nothing.
    bert.l().bDisconnect->click();
    // The client is gone as soon as the click returns, so the rename below runs with Con null.
    EXPECT_FALSE(bert.l().Con);
    EXPECT_FALSE(bert.l().IrcConnected);
    EXPECT_EQ(bert.l().sgNickList->rowCount(), 0);
    bert.prompts.InputAnswers << "Bertram";
    bert.app->Form1->SetName1Click();
    // Bert's name leaving the other grid shows that the server saw the disconnect too.
    ASSERT_TRUE(anna.waitNicks({"Ann_Marie"})) << anna.nicks().join(',').toStdString();
}

// The same request is sent twice, first without and then with the advert timer running. Only the
// second may bring an answer and hide the host's lobby.
TEST(IrcLobbyServer, PlayRequestIsAnsweredOnlyForAnOpenAdvertFromALobbyUser) {
    NgircdServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    IrcProgram host(server.port(), "hosta");
    IrcProgram guest(server.port(), "guest");
    host.l().bConnect->click();
    guest.l().bConnect->click();
    ASSERT_TRUE(host.waitJoined()) << host.trace();
    ASSERT_TRUE(guest.waitJoined()) << guest.trace();
    // The host must list the guest before the request comes; otherwise the silence tested first
    // could have that as its cause.
    ASSERT_TRUE(host.waitNicks({"guest", "hosta"}));
    QList<QByteArray> hostSent;
    // Hooked after the joins, so the registration and join lines are not in the list.
    host.bot().OnSent = [&](const QByteArray &line) { hostSent << line; };
    // The answer carries this address, so it must be known before a request is accepted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.bot().IPAddress == "127.0.0.1"; }, IrcWaitMs));

    // No advert open: the request changes nothing and is not answered.
    host.l().show();
    guest.bot().SendData("BeginPlayRequest|guest|", "hosta");
    // Silence has no event to wait for, so a fixed time is given for a wrong answer to appear.
    QTest::qWait(1500);
    EXPECT_TRUE(host.l().isVisible());
    EXPECT_TRUE(hostSent.isEmpty()) << hostSent.value(0).toStdString();

    // With the own advert open it is answered with the own address.
    host.l().Lobby->GameBroadcast->start();
    QList<QList<QByteArray>> guestRead;
    guest.bot().OnSent = nullptr;
    guest.bot().SendData("BeginPlayRequest|guest|", "hosta");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hostSent.isEmpty(); }, IrcWaitMs));
    ASSERT_TRUE(hostSent[0].startsWith("PRIVMSG guest :BeginCommand ")) << hostSent[0].toStdString();
    // The first colon starts the message text. The frame is what follows it, without the CR LF
    // that trimmed takes off.
    const QByteArray frame = hostSent[0].mid(hostSent[0].indexOf(':') + 1).trimmed();
    // The frame is read back with the host's prefix and check number, so the answer is judged by
    // its decoded fields and not by its raw form.
    const TLobbyRead read = ReadLobbyFrames(frame, host.app->Form1->Passphrases.LobbyCommandPrefix, "hosta",
                                            LobbyCheckNumber(false, host.app->Form1->BuildNumber));
    ASSERT_EQ(read.Commands.size(), 1);
    EXPECT_EQ(read.Commands[0], QList<QByteArray>({"BeginPlayAccept", "127.0.0.1"}));
    EXPECT_FALSE(host.l().isVisible());
    host.l().Lobby->GameBroadcast->stop();
}

// Both programs ask for the same ten-letter name, which is cut to "Maximilia", so the second one
// meets a nickname in use.
TEST(IrcLobbyServer, ATakenNicknameIsRetriedWithANumberWithinTheServersLength) {
    NgircdServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    IrcProgram first(server.port(), "Maximilian");
    first.l().bConnect->click();
    ASSERT_TRUE(first.waitJoined()) << first.trace();
    // Cut to the server's nine characters before it was sent.
    EXPECT_EQ(first.bot().FNick, "Maximilia");

    IrcProgram second(server.port(), "Maximilian");
    second.l().bConnect->click();
    ASSERT_TRUE(second.waitJoined()) << second.trace();
    const QString nick = second.bot().FNick;
    EXPECT_NE(nick, "Maximilia");
    EXPECT_LE(nick.size(), 9);
    // Nine characters less the five of "Maxim" leave room for a number of up to four digits.
    EXPECT_TRUE(nick.startsWith("Maxim")) << nick.toStdString();
    // value(0) gives an empty string when no line matches, so the check below fails instead of
    // reading past the list.
    const QString tried = second.pane().filter("is currently taken by another user.").value(0);
    EXPECT_TRUE(tried.startsWith("The nickname Maximilia is currently taken by another user.  Trying "))
        << second.trace();
    QStringList both{"Maximilia", nick};
    // The grid sorts without regard to case, and the number chosen is not known beforehand, so the
    // expected order is worked out here.
    both.sort(Qt::CaseInsensitive);
    ASSERT_TRUE(first.waitNicks(both)) << first.nicks().join(',').toStdString();
}

TEST(IrcLobbyServer, AServerThatGoesAwayIsRetriedAFewTimesThenGivenUp) {
    auto server = std::make_unique<NgircdServer>();
    ASSERT_TRUE(server->ok()) << server->error().toStdString();
    IrcProgram anna(server->port(), "anna");
    anna.l().bConnect->click();
    ASSERT_TRUE(anna.waitJoined()) << anna.trace();

    // The server stays down from here on, so each retry must fail.
    server->stop();
    ASSERT_TRUE(anna.waitLine("The connection to 127.0.0.1 was lost.")) << anna.trace();
    ASSERT_TRUE(anna.waitLine("Giving up for now.")) << anna.trace();
    const QStringList pane = anna.pane();
    // Four delays, each followed by one failed attempt, and then it gives up. The loss itself has
    // its own line and is not among the four failures.
    EXPECT_EQ(pane.count("Trying again after a delay..."), 4) << anna.trace();
    EXPECT_EQ(pane.filter("Couldn't connect to: 127.0.0.1 on port").size(), 4) << anna.trace();
    EXPECT_FALSE(anna.l().IrcConnected);
    EXPECT_FALSE(anna.l().ReconnectTimer->isActive());
    // Nothing more follows.
    QTest::qWait(1000);
    // The second waited is over three times the 300 ms retry delay, so a retry still pending would
    // have added a line.
    EXPECT_EQ(anna.pane(), pane);
}

TEST(IrcLobbyServer, AfterALostConnectionTheRetryRegistersAndJoinsAgain) {
    auto server = std::make_unique<NgircdServer>();
    ASSERT_TRUE(server->ok()) << server->error().toStdString();
    // Read while the server still exists; its replacement must listen on the same port for the
    // retry to find it.
    const quint16 port = server->port();
    IrcProgram anna(port, "anna");
    // Longer than the 300 ms set by IrcProgram, to give the new server time to start before the
    // attempts run out.
    anna.l().IrcRetryMs = 1500;
    anna.l().bConnect->click();
    ASSERT_TRUE(anna.waitJoined()) << anna.trace();

    server.reset();
    ASSERT_TRUE(anna.waitLine("The connection to 127.0.0.1 was lost.")) << anna.trace();
    EXPECT_FALSE(anna.l().IrcConnected);
    // The names go with the connection, so the later wait for "anna" can't be met by an old row.
    EXPECT_EQ(anna.l().sgNickList->rowCount(), 0);
    NgircdServer again(port);
    ASSERT_TRUE(again.ok()) << again.error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.l().IrcConnected; }, IrcWaitMs)) << anna.trace();
    ASSERT_TRUE(anna.waitJoined()) << anna.trace();
    // Exactly two entries in the old order: the channels are joined anew, not added to those from
    // before the loss.
    EXPECT_EQ(anna.bot().FChannels, QStringList({"#tessarolde", "#wtessdata"}));
    ASSERT_TRUE(anna.waitNicks({"anna"})) << anna.nicks().join(',').toStdString();
    // The connection came back before the limit of four attempts was reached.
    EXPECT_LT(anna.l().ReconnectAttempts, 4);
}
