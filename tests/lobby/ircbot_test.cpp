// The IRC client fed received lines: pings, numeric replies, chat and
// private messages, lobby commands, membership and the nickname grid, joins
// and their refusals, and the bot command tables.
#include "lobby/LobbyCommands.h"
#include "lobby/irc/lircbot.h"
#include "support/TempFolder.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Shared by the clients and by the frames the tests build or read by hand. Both sides must agree
// on it.
const QByteArray Prefix = "Vq3#tarn-Lobby!82x";

// Stores what the client asks of its window. Lines and commands pile up until a test clears them,
// while the caption and the nickname list hold just the latest value.
struct RecordingView : TLIrcView {
    QStringList lines, nicks;
    QString caption;
    // Timers are counted and do not run, so nothing happens later on its own and a test can check
    // how often one was asked for.
    int joinTimers = 0, topicTimers = 0;
    QList<QPair<QList<QByteArray>, QString>> commands;
    void AddLine(const QString &line) override { lines << line; }
    void SetCaption(const QString &c) override { caption = c; }
    void SetNickList(const QStringList &names) override { nicks = names; }
    void StartJoinTimer() override { ++joinTimers; }
    void StartTopicTimer() override { ++topicTimers; }
    bool DebugShown() const override { return false; }
    void RawTraffic(const QString &) override {}
    void LobbyCommand(const QList<QByteArray> &fields, const QString &nickname) override {
        commands.append({fields, nickname});
    }
};

// A client with the recording view; connected to a loopback listener when
// asked, so that the sends that need a connection go out.
struct Client {
    // The view and the listener are declared before the bot, so they exist before it is built and
    // are destroyed after it.
    explicit Client(const QString &nick = "me", bool connect = false) : bot(nick, "tessarolde", &view) {
        bot.LobbyPrefix = Prefix;
        // A fixed check number makes frames repeatable. A frame made with another number, such as
        // 9999 below, is dropped by the reader.
        bot.CheckNumber = [] { return QByteArray("1135"); };
        bot.OnSent = [this](const QByteArray &line) { sent << line; };
        if (connect) {
            // No port is given, so the system picks a free one and runs side by side do not
            // collide. serverPort() then tells which.
            server.listen(QHostAddress::LocalHost);
            bot.Connect("127.0.0.1", server.serverPort());
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    // The client is driven by calls to CallAction, so the wait makes one on each
                    // turn before it asks whether the connection stands.
                    bot.CallAction();
                    return bot.GetConnected();
                },
                5000));
        }
    }
    // Hands bytes straight to the receiving routine. Tests of received lines therefore need no
    // socket, and one chunk may hold several lines.
    void feed(const QByteArray &chunk) { bot.DoRe(chunk); }
    // Enters a channel without sending a JOIN. FChannels and FPeople run in parallel, with the
    // people of channel i at index i, so both must grow together.
    void channel(const QString &name, const QStringList &people = {}) {
        bot.FChannels << name;
        bot.FPeople << people;
    }
    RecordingView view;
    QTcpServer server;
    TLIrcBot bot;
    QList<QByteArray> sent;
};

} // namespace

TEST(IrcClient, PingsAreAnsweredOnceAndNotShown) {
    // The word may come with a colon, without one, or behind a server name. The answer has the
    // colon form in each case.
    struct Row {
        QByteArray chunk, pong;
    } rows[] = {
        {"PING :abc\r\n", "PONG :abc\r\n"},
        {"PING abc\r\n", "PONG :abc\r\n"},
        {":irc.localhost PING :irc.localhost\r\n", "PONG :irc.localhost\r\n"},
    };
    for (const Row &r : rows) {
        Client c;
        c.feed(r.chunk);
        // The whole list is compared, so a second answer would fail too. The pong is recorded
        // although this client has no connection.
        EXPECT_EQ(c.sent, QList<QByteArray>({r.pong})) << r.chunk.toStdString();
        EXPECT_TRUE(c.view.lines.isEmpty());
    }
}

TEST(IrcClient, DisplayPassShowsChatAndActsOnNumerics) {
    // An empty list means the chunk must stay hidden. The command is read from its place in the
    // line, so "NOTICE" and "MODE" inside a chat text change nothing. Of a colour code just the
    // control byte goes: "\x03" and "4 text" show as "4 text". The literals are split because a
    // hex escape would otherwise swallow the "A" or "4" behind it.
    struct Row {
        QByteArray chunk;
        QStringList lines;
    } rows[] = {
        {":bob!u@h PRIVMSG #tessarolde :one\r\n:ann!u@h PRIVMSG #tessarolde :two\r\n:bob!u@h PRIVMSG "
         "#tessarolde :three\r\n",
         {"bob: one", "ann: two", "bob: three"}},
        {":bob!u@h PRIVMSG me :psst\r\n", {"bob (private message): psst"}},
        {":bob!u@h PRIVMSG #tessarolde :\x01"
         "ACTION waves\x01\r\n",
         {"* bob waves"}},
        {":bob!u@h PRIVMSG me :\x01VERSION\x01\r\n", {}},
        {":bob!u@h PRIVMSG #tessarolde :did you NOTICE the MODE\r\n", {"bob: did you NOTICE the MODE"}},
        {":irc 401 me nobody :No such nick/channel\r\n", {"401 nobody :No such nick/channel"}},
        {":irc 375 me :- motd\r\n:irc 372 me :- hello\r\n:irc 376 me :End of MOTD command\r\n", {}},
        {":irc NOTICE me :*** Looking up your hostname\r\n:me MODE me :+i\r\n", {}},
        {":irc 001 me :Welcome\r\n:irc 005 me NICKLEN=12 :are supported\r\n:irc 250 me :count\r\n", {}},
        {"ERROR :Closing connection\r\n", {"ERROR :Closing connection"}},
        {":bob!u@h PRIVMSG #tessarolde :red\x03"
         "4 text\r\n",
         {"bob: red4 text"}},
    };
    for (const Row &r : rows) {
        Client c;
        c.feed(r.chunk);
        EXPECT_EQ(c.view.lines, r.lines) << r.chunk.toStdString();
    }
    Client motd;
    motd.feed(":irc 375 me :- motd\r\n:irc 372 me :- hello\r\n:irc 376 me :End of MOTD command\r\n");
    // Three lines of the greeting came in, but the join timer starts once.
    EXPECT_EQ(motd.view.joinTimers, 1);
    // A server without a message of the day ends its greeting with 422.
    Client noMotd;
    noMotd.feed(":irc 422 me :MOTD File is missing\r\n");
    EXPECT_EQ(noMotd.view.joinTimers, 1);
    Client greeting("wanted");
    // The first word after 001 is the nickname the server granted. It replaces the one asked for,
    // and NICKLEN=12 from 005 becomes the length limit.
    greeting.feed(":irc 001 given :Welcome\r\n:irc 005 given NICKLEN=12 CHANTYPES=# :are supported\r\n");
    EXPECT_EQ(greeting.bot.FNick, "given");
    EXPECT_EQ(greeting.bot.MaxNickLength, 12);
}

TEST(IrcClient, TopicReachesTheCaptionUnshown) {
    Client c;
    // 332 carries the topic. 333 tells who set it and when, and must not overwrite the caption.
    c.feed(":irc 332 me #tessarolde :Welcome to the lobby\r\n:irc 333 me #tessarolde bob 1700000000\r\n");
    EXPECT_EQ(c.view.caption, "Welcome to the lobby");
    EXPECT_TRUE(c.view.lines.isEmpty());
    c.feed(":bob!u@h TOPIC #tessarolde :New topic\r\n");
    EXPECT_EQ(c.view.caption, "New topic");
    EXPECT_TRUE(c.view.lines.isEmpty());
}

TEST(IrcClient, OwnWhoisAddressIsKeptOnly) {
    Client c;
    // The first name after 378 is the receiver and the second the user described. The address of
    // "other" must not be taken for the client's own.
    c.feed(":irc 378 me other :is connecting from *@10.0.0.9 10.0.0.9\r\n");
    EXPECT_TRUE(c.bot.IPAddress.isEmpty());
    c.feed(":irc 378 me me :is connecting from *@127.0.0.1 127.0.0.1\r\n");
    EXPECT_EQ(c.bot.IPAddress, "127.0.0.1");
    EXPECT_TRUE(c.view.lines.isEmpty());
}

TEST(IrcClient, RefusedNicknamesAreRetriedBounded) {
    // Connected, because a NICK is not sent without a connection. The list is cleared of what
    // connecting sent, so that the count below starts at zero.
    Client c("bob", true);
    c.sent.clear();
    c.feed(":irc 433 * bob :Nickname already in use\r\n");
    ASSERT_EQ(c.view.lines.size(), 1);
    const QString next = c.bot.FNick;
    EXPECT_TRUE(next.startsWith("bob"));
    // Drops "bob" and reads the rest as a number: "bob417" gives 417.
    const int number = next.mid(3).toInt();
    EXPECT_TRUE(number >= 0 && number <= 998);
    EXPECT_EQ(c.view.lines[0], "The nickname bob is currently taken by another user.  Trying " + next + ".");
    EXPECT_EQ(c.sent, QList<QByteArray>({"NICK " + next.toUtf8() + "\r\n"}));
    // A nickname the server does not accept.
    c.feed(":irc 432 * " + next.toUtf8() + " :Erroneous Nickname\r\n");
    // A name refused as malformed would stay so with a number added, so the client changes to
    // another stem, kept to nine characters.
    EXPECT_TRUE(c.bot.FNick.startsWith("Player"));
    EXPECT_LE(c.bot.FNick.size(), 9);
    // A server that refuses everything is not asked forever.
    for (int i = 0; i < 20; ++i)
        c.feed(":irc 433 * x :Nickname already in use\r\n");
    // The list was not cleared since the start, so the first two retries count towards the limit
    // as well. There were 22 refusals in all: one 433, one 432 and the 20 of the loop.
    EXPECT_EQ(c.sent.size(), TLIrcBot::MaxNickRetries);
    EXPECT_EQ(c.view.lines.last(), "The IRC server refused every nickname tried.");
}

TEST(IrcClient, RecordsOfChatLines) {
    Client c;
    // An action is recorded under the sender "*", with the nickname moved into the text. The
    // view's line "* bob waves" has the same two parts.
    EXPECT_TRUE(c.bot.ParseLine(":bob!u@h PRIVMSG #c :\x01"
                                "ACTION waves\x01"));
    EXPECT_EQ(c.bot.FLastLine.FSender, "*");
    EXPECT_EQ(c.bot.FLastLine.FMsg, "bob waves");
    EXPECT_TRUE(c.bot.FLastLine.FWasChat);
    // A line that is not chat returns false and is kept whole. The sender must be emptied, or the
    // "*" of the action before would remain.
    EXPECT_FALSE(c.bot.ParseLine(":irc NOTICE me :hi"));
    EXPECT_EQ(c.bot.FLastLine.FMsg, ":irc NOTICE me :hi");
    EXPECT_TRUE(c.bot.FLastLine.FSender.isEmpty());
    EXPECT_FALSE(c.bot.ParseLine("garbage"));
    EXPECT_EQ(c.bot.FLastLine.FMsg, "garbage");

    // Identify marks are read only once the server agreed to send them.
    EXPECT_TRUE(c.bot.ParseLine(":bob!u@h PRIVMSG #c :+5 points"));
    EXPECT_EQ(c.bot.FLastLine.FMsg, "+5 points");
    EXPECT_FALSE(c.bot.FLastLine.FIsIdentified);
    // The server's consent is state of the client: it changes how the following ParseLine calls
    // read a leading sign, so this must stand before the rows.
    c.feed(":irc CAP me ACK :identify-msg\r\n");
    struct Row {
        QByteArray line;
        QString msg;
        bool identified;
    } rows[] = {{":bob!u@h PRIVMSG #c :+hello", "hello", true},
                {":bob!u@h PRIVMSG #c :-hello", "hello", false},
                {":bob!u@h PRIVMSG #c :hello", "hello", false}};
    // Either sign is cut off, but just "+" marks the sender as identified. A text without a sign
    // stays whole and counts as not identified.
    for (const Row &r : rows) {
        EXPECT_TRUE(c.bot.ParseLine(r.line));
        EXPECT_EQ(c.bot.FLastLine.FMsg, r.msg);
        EXPECT_EQ(c.bot.FLastLine.FIsIdentified, r.identified);
    }
}

TEST(IrcClient, IdentifyMarksAreNotShownOnceTheServerSendsThem) {
    Client c("me", true);
    // The client can be connected before the listener has handed out its end, so a null here is no
    // failure yet and is followed by a wait. The socket belongs to the listener.
    QTcpSocket *wire = c.server.nextPendingConnection();
    if (!wire && c.server.waitForNewConnection(5000))
        wire = c.server.nextPendingConnection();
    ASSERT_NE(wire, nullptr);
    // Writes through the real socket and drives the client until enough lines have been shown.
    // Clearing the view first means that each check sees the lines of its own chunk.
    auto receive = [&](const QByteArray &lines, int count) {
        c.view.lines.clear();
        wire->write(lines);
        wire->flush();
        return QTest::qWaitFor(
            [&] {
                c.bot.CallAction();
                return c.view.lines.size() >= count;
            },
            5000);
    };
    // Before the server agreed, a leading sign is what the sender typed.
    ASSERT_TRUE(receive(":bob!u@h PRIVMSG #tessarolde :+5 points\r\n", 1));
    EXPECT_EQ(c.view.lines, QStringList{"bob: +5 points"});
    // Just the first sign is the mark: "--5 below" loses one and shows "-5 below". For an action
    // the mark stands in front of the control byte and must go before the action can be
    // recognised.
    const struct {
        QByteArray line;
        QString shown;
    } rows[] = {
        {":bob!u@h PRIVMSG #tessarolde :+hello\r\n", "bob: hello"},
        {":bob!u@h PRIVMSG #tessarolde :-hello\r\n", "bob: hello"},
        {":bob!u@h PRIVMSG #tessarolde :--5 below\r\n", "bob: -5 below"},
        {":bob!u@h PRIVMSG me :+psst\r\n", "bob (private message): psst"},
        {":bob!u@h PRIVMSG me :-psst\r\n", "bob (private message): psst"},
        {":bob!u@h PRIVMSG #tessarolde :+\x01"
         "ACTION waves\x01\r\n",
         "* bob waves"},
    };
    // The consent and a marked line travel in one chunk, so the consent must take effect before
    // the next line is read.
    ASSERT_TRUE(receive(":irc CAP me ACK :identify-msg\r\n:bob!u@h PRIVMSG #tessarolde :+first\r\n", 1));
    EXPECT_EQ(c.view.lines, QStringList{"bob: first"});
    for (const auto &r : rows) {
        ASSERT_TRUE(receive(r.line, 1)) << r.line.toStdString();
        EXPECT_EQ(c.view.lines, QStringList{r.shown}) << r.line.toStdString();
    }
}

TEST(IrcClient, MembershipKeepsListsAndGrid) {
    Client c("me");
    c.channel("#tessarolde");
    c.channel("#wtessdata");
    c.feed(":irc 353 me = #tessarolde :@alice +bob carol\r\n");
    // The stored names keep their "@" and "+", while the grid shows them bare. The grid also holds
    // the own nickname, which the server's list did not name.
    EXPECT_EQ(c.bot.FPeople[0], QStringList({"@alice", "+bob", "carol"}));
    EXPECT_EQ(c.view.nicks, QStringList({"alice", "bob", "carol", "me"}));
    EXPECT_TRUE(c.view.lines.isEmpty());

    // The own join echo on the data channel: listed, not announced.
    c.feed(":me!u@h JOIN :#wtessdata\r\n");
    EXPECT_EQ(c.bot.FPeople[1], QStringList({"me"}));
    EXPECT_TRUE(c.view.lines.isEmpty());
    c.feed(":dave!u@h JOIN :#tessarolde\r\n");
    EXPECT_EQ(c.view.lines, QStringList({"dave has joined #tessarolde"}));
    // Puts bob into both channels, so that the rename and the quit below have two lists to change.
    c.feed(":bob!u@h JOIN :#wtessdata\r\n");

    c.view.lines.clear();
    // A NICK line names no channel. The new name goes into both lists, "+bob" keeps its mark as
    // "+bobby", and the change is announced once.
    c.feed(":bob!u@h NICK :bobby\r\n");
    EXPECT_EQ(c.view.lines, QStringList({"bob is now known as bobby"}));
    EXPECT_EQ(c.bot.FPeople[0], QStringList({"@alice", "+bobby", "carol", "dave"}));
    EXPECT_EQ(c.bot.FPeople[1], QStringList({"me", "bobby"}));
    EXPECT_EQ(c.view.nicks, QStringList({"alice", "bobby", "carol", "dave", "me"}));

    c.view.lines.clear();
    // The line says "alice" while the list holds "@alice", so names are matched without their
    // mark. PART touches the named channel, whereas QUIT removes the user from both.
    c.feed(":alice!u@h PART #tessarolde :bye\r\n");
    EXPECT_EQ(c.bot.FPeople[0], QStringList({"+bobby", "carol", "dave"}));
    c.feed(":bobby!u@h QUIT :gone\r\n");
    EXPECT_EQ(c.bot.FPeople[0], QStringList({"carol", "dave"}));
    EXPECT_EQ(c.bot.FPeople[1], QStringList({"me"}));
    // The membership lines say who; the raw lines are not shown.
    EXPECT_EQ(c.view.lines, QStringList({"Deleting alice from #tessarolde", "Deleting bobby from #tessarolde",
                                         "Deleting bobby from #wtessdata"}));

    // A join and a part in one chunk, in the order they happened.
    c.feed(":erin!u@h JOIN :#tessarolde\r\n:erin!u@h PART #tessarolde :oops\r\n");
    // Handled in the wrong order, the part would find nobody and the join would leave erin in the
    // list for good.
    EXPECT_FALSE(c.bot.UserInChannel("#tessarolde", "erin"));

    c.view.lines.clear();
    c.feed(":op!u@h KICK #tessarolde dave :rude\r\n");
    EXPECT_EQ(c.view.lines.value(0), "Deleting dave from #tessarolde");
    EXPECT_EQ(c.bot.FLastLine.FMsg, "dave has been kicked by op (rude)");
    // Being kicked oneself drops the channel together with its people. Removing just one of the
    // two would shift the parallel lists against each other.
    c.feed(":op!u@h KICK #tessarolde me :out\r\n");
    EXPECT_TRUE(c.view.lines.contains("Deleting channel #tessarolde and all users from it"));
    EXPECT_EQ(c.bot.FChannels, QStringList({"#wtessdata"}));
    EXPECT_EQ(c.bot.FPeople.size(), 1);
}

TEST(IrcClient, JoinsWaitForTheirNamesAndARefusalEndsThem) {
    Client c("me", true);
    c.sent.clear();
    c.bot.Join("#tessarolde");
    c.bot.Join("#wtessdata");
    // Channel names are compared without regard to case, so this call sends nothing and starts no
    // timer: two JOINs and two timers come from three calls.
    c.bot.Join("#TESSAROLDE"); // joined already
    EXPECT_EQ(c.sent, QList<QByteArray>({"JOIN #tessarolde\r\n", "JOIN #wtessdata\r\n"}));
    EXPECT_EQ(c.view.topicTimers, 2);
    EXPECT_TRUE(c.bot.Joining());
    // The echo lists "me" and the names reply then brings "@me", which must not give two entries.
    // 366 ends the wait for this channel, while the other join is still open.
    c.feed(":me!u@h JOIN :#tessarolde\r\n:irc 353 me = #tessarolde :@me ann\r\n:irc 366 me #tessarolde :End\r\n");
    EXPECT_TRUE(c.bot.Joining());
    EXPECT_EQ(c.bot.FPeople[0], QStringList({"@me", "ann"}));
    // A refusal closes the open join and takes the channel out again, so that it does not count as
    // joined.
    c.feed(":irc 474 me #wtessdata :Cannot join channel (+b)\r\n");
    EXPECT_FALSE(c.bot.Joining());
    EXPECT_EQ(c.bot.FChannels, QStringList({"#tessarolde"}));
    EXPECT_EQ(c.view.lines, QStringList({"me has joined #tessarolde", "474 #wtessdata :Cannot join channel (+b)"}));

    // Kicked out, a later join sends JOIN again.
    c.feed(":op!u@h KICK #tessarolde me :out\r\n");
    c.sent.clear();
    // The kick removed the channel from the list. Otherwise this call would pass for a repeated
    // join and send nothing.
    c.bot.Join("#tessarolde");
    EXPECT_EQ(c.sent, QList<QByteArray>({"JOIN #tessarolde\r\n"}));

    // A join the server never answers does not stay in progress.
    c.bot.JoinTimeoutMs = 50;
    c.bot.Join("#quiet");
    EXPECT_TRUE(c.bot.Joining());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c.bot.Joining(); }, 2000));
}

TEST(IrcClient, RegistrationAndSendsStayOneLineEach) {
    // The name is cut at its line break and the space becomes an underscore. Sent as it stands, it
    // would put a second command on the wire.
    Client c("Ann Marie\r\nQUIT", true);
    c.sent.clear();
    c.bot.RegisterSelf();
    EXPECT_EQ(c.sent, QList<QByteArray>({"NICK Ann_Marie\r\n", "USER tessarolde 8 * :Tessarolde IRC Client\r\n",
                                         "NICKSERV :IDENTIFY \r\n", "CAP REQ IDENTIFY-MSG\r\n", "CAP END\r\n"}));
    c.channel("#tessarolde");
    c.channel("#wtessdata");
    c.sent.clear();
    // Each of the two break characters becomes a space, so "QUIT" stays part of the text.
    c.bot.SendMessage("hi\r\nQUIT :x", "bob");
    // An empty receiver means each joined channel, here two lines on the wire. The view shows the
    // own copy once.
    c.bot.SendMessage("all", "");
    // Too long for one line: the text is cut so that the line with its ending has exactly
    // MaxIrcLine bytes. The view still shows the 600 characters.
    c.bot.SendMessage(QString(600, 'x'), "#tessarolde");
    ASSERT_EQ(c.sent.size(), 4);
    EXPECT_EQ(c.sent[0], "PRIVMSG bob :hi  QUIT :x\r\n");
    EXPECT_EQ(c.sent[1], "PRIVMSG #tessarolde :all\r\n");
    EXPECT_EQ(c.sent[2], "PRIVMSG #wtessdata :all\r\n");
    EXPECT_EQ(c.sent[3].size(), MaxIrcLine);
    EXPECT_TRUE(c.sent[3].endsWith("xx\r\n"));
    // The own copy of a message to one user reads as a private one.
    EXPECT_EQ(c.view.lines.mid(0, 3), QStringList({"Ann_Marie (private message to bob): hi\r\nQUIT :x",
                                                   "Ann_Marie: all", "Ann_Marie: " + QString(600, 'x')}));
    // Not connected: nothing goes out, the nickname is kept.
    Client off("bob");
    // The name is cleaned and stored even without a connection, ready for a later registration.
    off.bot.SetNick("new nick");
    off.bot.SendMessage("x", "bob");
    off.bot.SendData("x|", "bob");
    EXPECT_TRUE(off.sent.isEmpty());
    EXPECT_EQ(off.bot.FNick, "new_nick");
}

TEST(IrcClient, LobbyCommandsTravelFramedUnderTheSendersNickname) {
    Client alice("alice", true);
    alice.sent.clear();
    alice.bot.SendData("BeginPlayAccept|1.2.3.4|", "bob");
    alice.bot.SendData("bare", ""); // no receiver: nothing is sent
    ASSERT_EQ(alice.sent.size(), 1);
    const QByteArray line = alice.sent[0];
    ASSERT_TRUE(line.startsWith("PRIVMSG bob :BeginCommand ")) << line.toStdString();
    ASSERT_TRUE(line.endsWith(" EndCommand\r\n"));
    // Cuts the frame out of the line: "PRIVMSG bob :" is 13 characters, and the line ending adds 2
    // more, which makes the 15 taken off the size.
    const QByteArray frame = line.mid(13, line.size() - 15);
    const TLobbyRead read = ReadLobbyFrames(frame, Prefix, "alice", "1135");
    ASSERT_EQ(read.Commands.size(), 1);
    // The bar at the end closes the last field and opens no empty third one.
    EXPECT_EQ(read.Commands[0], QList<QByteArray>({"BeginPlayAccept", "1.2.3.4"}));

    // The reader: a private frame and a data-channel frame reach it, hidden;
    // a frame under another name or build is dropped.
    Client bob("bob");
    bob.feed(":alice!u@h PRIVMSG bob :" + frame + "\r\n");
    bob.feed(":alice!u@h PRIVMSG #wtessdata :" + LobbyCommandFrame("CancelGame|alice|", Prefix, "alice", "1135") +
             "\r\n");
    // The very frame accepted from alice above, now under another sender. It is tied to the
    // nickname it was made for, so repeating it gives no command.
    bob.feed(":mallory!u@h PRIVMSG bob :" + frame + "\r\n");
    bob.feed(":alice!u@h PRIVMSG bob :" + LobbyCommandFrame("CancelGame|alice|", Prefix, "alice", "9999") + "\r\n");
    // Four frames went in: two are accepted, one has the wrong sender and one the wrong check
    // number.
    ASSERT_EQ(bob.view.commands.size(), 2);
    EXPECT_EQ(bob.view.commands[0].first, QList<QByteArray>({"BeginPlayAccept", "1.2.3.4"}));
    EXPECT_EQ(bob.view.commands[0].second, "alice");
    EXPECT_EQ(bob.view.commands[1].first, QList<QByteArray>({"CancelGame", "alice"}));
    EXPECT_TRUE(bob.view.lines.isEmpty()) << bob.view.lines.join('\n').toStdString();
}

TEST(IrcClient, CommandTablesMatchByTheirRules) {
    Client c("me", true);
    QStringList ran;
    c.bot.AddCommand(
        "version", [&](TLIrcBot *b) { ran << "version:" + b->FLastLine.FArguments; }, "");
    c.bot.AddCommand(
        "HELP", [&](TLIrcBot *b) { ran << "help:" + b->FLastLine.FArguments; }, "helps");
    c.bot.AddPCommand(
        "op", [&](TLIrcBot *) { ran << "op"; }, "");
    // Shortest word first, whatever the order of adding.
    EXPECT_EQ(c.bot.GetCommand(0)->FCommand, "help");
    EXPECT_EQ(c.bot.GetCommand(1)->FCommand, "version");
    // The private command "op" lives in a table of its own, so index 2 is past the end here and
    // gives null.
    EXPECT_EQ(c.bot.GetCommand(2), nullptr);
    c.bot.FOnReceive = [](TLIrcBot *) {};

    // In a channel a command needs "!" or the client's nickname in front; in a private message the
    // bare word will do. It must match as a whole word, so "!versions" runs nothing, and the
    // client's own lines are ignored. With rip set, the answer goes to the sender instead of the
    // channel.
    struct Row {
        QByteArray line;
        bool rip;
        QStringList ran;
        QString respondTo;
    } rows[] = {
        {":bob!u@h PRIVMSG #c :!HELP a b", false, {"help:a b"}, "#c"},
        {":bob!u@h PRIVMSG me :help x", false, {"help:x"}, "bob"},
        {":bob!u@h PRIVMSG #c :help x", false, {}, ""},
        {":bob!u@h PRIVMSG #c :me: help x y", false, {"help:x y"}, "#c"},
        {":bob!u@h PRIVMSG #c :Me, help", true, {"help:"}, "bob"},
        {":me!u@h PRIVMSG #c :!help", false, {}, ""},
        {":bob!u@h PRIVMSG #c :!versions", false, {}, ""},
    };
    for (const Row &r : rows) {
        ran.clear();
        // Emptied by hand before each row, so that an empty value afterwards shows that this line
        // set no receiver.
        c.bot.FRespondTo.clear();
        c.bot.FRip = r.rip;
        c.feed(r.line + "\r\n");
        EXPECT_EQ(ran, r.ran) << r.line.toStdString();
        EXPECT_EQ(c.bot.FRespondTo, r.respondTo) << r.line.toStdString();
    }
    c.bot.FRip = false;

    // No matching while a join is in progress.
    c.bot.Join("#c");
    ran.clear();
    c.feed(":bob!u@h PRIVMSG #c :!help\r\n");
    EXPECT_TRUE(ran.isEmpty());
    // The end of the names closes the join. Without it, the commands below would not be matched
    // either.
    c.feed(":irc 366 me #c :End\r\n");

    // Private commands: an identified power user only.
    c.sent.clear();
    ran.clear();
    c.feed(":bob!u@h PRIVMSG #c :!op\r\n");
    EXPECT_TRUE(ran.isEmpty());
    // The refusal goes to the sender in private, although the command was given in the channel.
    EXPECT_EQ(c.sent, QList<QByteArray>({"PRIVMSG bob :Sorry but you are not a power user\r\n"}));
    // Power users are matched without regard to case: "BOB" covers bob here, and "bob" removes the
    // entry below.
    c.bot.AddPUser("BOB");
    c.feed(":bob!u@h PRIVMSG #c :!op\r\n"); // listed, not identified
    EXPECT_TRUE(ran.isEmpty());
    // From this consent on, a leading sign is read as the mark, so "+!op" is the command "!op"
    // from an identified user. Both conditions now hold.
    c.feed(":irc CAP me ACK :identify-msg\r\n:bob!u@h PRIVMSG #c :+!op\r\n");
    EXPECT_EQ(ran, QStringList({"op"}));
    c.bot.RemovePUser("bob");
    EXPECT_EQ(c.bot.GetPUserCount(), 0);

    // Respond answers the sender where the command says.
    c.sent.clear();
    c.bot.AddCommand(
        "ping", [](TLIrcBot *b) { b->Respond("pong"); }, "");
    // The "-" marks bob as not identified. That does not matter for a public command, and the
    // answer in the channel is addressed to him by name.
    c.feed(":bob!u@h PRIVMSG #c :-!ping\r\n");
    EXPECT_EQ(c.sent, QList<QByteArray>({"PRIVMSG #c :bob: pong\r\n"}));
}

TEST(IrcClient, ListRoutines) {
    Client c;
    c.channel("#tessarolde");
    c.channel("#wtessdata");
    c.bot.AddPUser("a");
    c.bot.AddPUser("b");
    EXPECT_EQ(GetAllChannels(c.bot), "#tessarolde,#wtessdata");
    // Unlike the channel list above, the user list ends with a comma.
    EXPECT_EQ(GetAllUsers(c.bot), "a,b,");
    // A run of commas shrinks to a single one, however long: four become one here.
    EXPECT_EQ(CleanDoubles("x,,,,y"), "x,y");
    EXPECT_EQ(SetGreetings("123456"), QStringList());
    // The part behind "greet:" is split at its commas into separate greetings.
    EXPECT_EQ(SetGreetings("greet:hi,there"), QStringList({"hi", "there"}));
    TempFolder folder;
    // Covers an empty line, a comment line starting with "!" and both kinds of line ending. None
    // of these may leave a trace in the result.
    const QString file = folder.write("irc.cfg", "one\n\n!comment\ntwo\r\n");
    bool found = false;
    EXPECT_EQ(LoadConfig(file, &found), QStringList({"one", "two"}));
    EXPECT_TRUE(found);
    // The flag is still true from the call before, so the routine has to set it to false itself
    // when the file cannot be found.
    EXPECT_TRUE(LoadConfig(folder.path() + "missing.cfg", &found).isEmpty());
    EXPECT_FALSE(found);
}
