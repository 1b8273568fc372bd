// Two full lobbies against a real chat server and the project's own central
// game server, both started on free loopback ports: registration, log-in,
// adverts in the games list, joining (direct and relayed) and the texts a
// user sees when something is wrong.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/LobbyCommands.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "lobby/xmpp/uxmpp.h"
#include "lobby/xmpp/xmltag.h"
#include "platform/IniFile.h"
#include "session/ui/GameSockets.h"
#include "support/CentralProcess.h"
#include "support/EventLoopGap.h"
#include "support/ProsodyServer.h"
#include "support/QtPrint.h"
#include "support/ServerProcess.h"
#include "support/TwoTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int WaitMs = 15000;

ProsodyServer *chat = nullptr;
CentralProcess *central = nullptr;

// One program as its user sees it, with its settings pointing at the test
// servers. A game port of 0 lets the system pick the port a hosted game
// listens on; the advert names the port taken.
struct Player {
    Player(const QString &name, const QString &password, quint16 gamePort, bool existing = false,
           const QString &caFile = chat->caFile(), const QString &chatHost = chat->host()) {
        folder.write("Tessarolde.ini",
                     "[Settings]\nName=" + name.toUtf8() + "\nChatHost=" + chatHost.toUtf8() +
                         "\nChatPort=" + QByteArray::number(chat->port()) + "\nChatCAFile=" + caFile.toUtf8() +
                         "\nCentralServer=127.0.0.1\nCentralServerPort=" + QByteArray::number(central->port()) +
                         "\nGamePort=" + QByteArray::number(gamePort) + "\n");
        app = std::make_unique<TInstance>(folder.path(), &prompts);
        // As the program's start does: the table reset reads the build.
        f().InitializeAll();
        l().ebUserName->setText(name);
        l().mePassword->setText(password);
        l().meVerify->setText(password);
        if (existing != l().cbAlreadyRegistered->isChecked())
            l().cbAlreadyRegistered->click();
    }
    TxmppChatForm &l() { return *app->xmppChatForm; }
    TLobbyGames &games() { return *l().Lobby; }
    TForm1 &f() { return *app->Form1; }
    QStringList pane() { return LobbyLines(*app); }
    bool waitLine(const QString &part) {
        return QTest::qWaitFor([&] { return pane().join('\n').contains(part); }, WaitMs);
    }
    // Presses the log-in button and waits until the server has let this
    // lobby into both rooms: what is said there from then on reaches it as
    // new, not as the rooms' earlier lines, which lobby commands ignore.
    // The lobby lists itself in a room as soon as it asks to join; the
    // server's answer is its own presence coming back from the room.
    bool logIn() {
        l().bRegister->click();
        TXmpp *client = l().Xmpp;
        auto admitted = std::make_shared<QSet<QByteArray>>();
        client->OnStanza = [admitted, lobbyReads = client->OnStanza](TXmpp *x, TXMLTag *stanza) {
            if (stanza->Name() == "presence" && stanza->GetAttribute("type").isEmpty())
                admitted->insert(stanza->GetAttribute("from"));
            if (lobbyReads)
                lobbyReads(x, stanza);
        };
        auto inRoom = [&](int room) {
            return admitted->contains(client->FRoomName.value(room) + "/" + client->JabberID());
        };
        auto inRooms = [&] {
            return l().Xmpp == client && l().gbCreateGame->isEnabled() && client->FRoomName.size() == 3 && inRoom(1) &&
                   inRoom(2);
        };
        return waitLine("Joining Games...") && QTest::qWaitFor(inRooms, WaitMs);
    }
    QStringList listedCreators() {
        QStringList out;
        for (int r = 0; r < l().sgGamesList->rowCount(); ++r)
            out << l().sgGamesList->item(r, 0)->text();
        return out;
    }
    void create(const QString &description, const QString &password = QString()) {
        l().ebDescription->setText(description);
        l().ebPassword->setText(password);
        l().bCreateGame->click();
    }
    std::string trace() { return pane().join('\n').toStdString(); }

    TempFolder folder;
    TScriptedPrompts prompts;
    std::unique_ptr<TInstance> app;
};

// Waits until both tables sit for the lobby game of host and joiner, host
// first.
bool Seated(Player &host, Player &joiner) {
    const QStringList seats{host.l().ebUserName->text(), joiner.l().ebUserName->text()};
    return QTest::qWaitFor([&] { return host.f().PlayerList == seats && joiner.f().PlayerList == seats; }, WaitMs);
}

class LobbyGames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        chat = new ProsodyServer;
        central = new CentralProcess;
    }
    static void TearDownTestSuite() {
        delete central;
        delete chat;
        central = nullptr;
        chat = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(chat->ok()) << chat->error().toStdString();
        ASSERT_TRUE(central->ok()) << central->log().toStdString();
    }
    // Each test has its own names: the servers keep their accounts.
    // The name a player's table speaks under.
    static QString spoken(Player &p) { return p.f().Player.value(p.f().PlayerNumber).Name; }
    static QString name(const char *base) {
        static int n = 0;
        return QString("%1%2").arg(base).arg(++n);
    }
};

} // namespace

TEST_F(LobbyGames, TwoLobbiesMeetAndPlayDirectly) {
    const quint16 gamePort = 0;
    Player red(name("red"), "r3d pass", gamePort), blue(name("blue"), "blue&pw'", gamePort);
    ASSERT_TRUE(red.logIn()) << red.trace();
    ASSERT_TRUE(blue.logIn()) << blue.trace();
    for (Player *p : {&red, &blue}) {
        EXPECT_EQ(p->l().bRegister->text(), "Logoff");
        EXPECT_EQ(p->l().PageControl->currentWidget(), p->l().tsChat);
        EXPECT_TRUE(p->waitLine("Game server registration successful!")) << p->trace();
        EXPECT_EQ(p->games().IPAddress, "127.0.0.1");
        // The account is kept for the next start; with no secret store here,
        // its password is kept nowhere.
        const TIniFile ini(p->f().SettingsFileName());
        EXPECT_EQ(ini.ReadString("Settings", "Username", ""), p->l().ebUserName->text());
        EXPECT_TRUE(ini.ReadString("Settings", "Password", "").isEmpty());
        EXPECT_FALSE(p->folder.read("Tessarolde.ini").contains(p->l().mePassword->text().toUtf8()));
    }
    // The server sees both at 127.0.0.1, which the table takes for its own
    // loopback: another loopback address stands for the host's public one.
    red.games().IPAddress = "127.0.0.3";

    red.create("quick one");
    EXPECT_FALSE(red.l().bCreateGame->isEnabled());
    EXPECT_FALSE(red.l().bJoin->isEnabled());
    const QString host = red.l().ebUserName->text();
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.listedCreators() == QStringList{host}; }, WaitMs)) << blue.trace();
    EXPECT_EQ(blue.l().sgGamesList->item(0, 4)->text(), "quick one");
    EXPECT_EQ(red.listedCreators(), QStringList{host}); // the own row, once
    PumpEvents(300);
    EXPECT_EQ(red.listedCreators(), QStringList{host});

    blue.l().sgGamesList->selectRow(0);
    blue.l().bJoin->click();
    ASSERT_TRUE(Seated(red, blue)) << red.trace() << "\n" << blue.trace();
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.f().DirectConnect; }, WaitMs))
        << ChatLines(blue.f()).join("\n").toStdString();
    EXPECT_EQ(red.f().PlayerNumber, 0);
    EXPECT_EQ(blue.f().PlayerNumber, 1);
    EXPECT_FALSE(blue.f().ServerBasedGame);
    EXPECT_FALSE(red.l().isVisible());
    EXPECT_FALSE(blue.l().isVisible());
    EXPECT_TRUE(red.l().bCreateGame->isEnabled());
    // The advert is gone everywhere.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return blue.listedCreators().isEmpty() && red.listedCreators().isEmpty(); }, WaitMs))
        << blue.listedCreators().join(',').toStdString() << " / " << red.listedCreators().join(',').toStdString();
    blue.f().SendData(SaysCommand(spoken(blue), "hello"));
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(red.f()).contains(spoken(blue) + " says: hello"); }, WaitMs));
}

TEST_F(LobbyGames, AGameThatCannotBeDialledIsRelayedThroughTheCentralServer) {
    const quint16 gamePort = 0;
    Player red(name("red"), "pw", gamePort), blue(name("blue"), "pw", 0);
    ASSERT_TRUE(red.logIn()) << red.trace();
    ASSERT_TRUE(blue.logIn()) << blue.trace();
    // Nothing takes the host's game port at its reported address.
    red.games().IPAddress = "::1";
    blue.l().DirectConnectTimer->setInterval(500);
    red.create("relay me", "sesame");
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.listedCreators().size() == 1; }, WaitMs)) << blue.trace();
    EXPECT_EQ(blue.l().sgGamesList->item(0, 5)->text(), "Y");
    // The host refuses a wrong game password and keeps its advert; the
    // right one joins.
    blue.prompts.InputAnswers = QStringList{"wrong", "sesame"};
    blue.l().sgGamesList->selectRow(0);
    blue.l().bJoin->click();
    const QString host = red.l().ebUserName->text();
    ASSERT_TRUE(blue.waitLine("Incorrect Password.  " + host + " did not let you join the game.")) << blue.trace();
    EXPECT_TRUE(red.games().AdvertOpen());
    EXPECT_TRUE(blue.prompts.Messages.isEmpty());
    blue.l().bJoin->click();
    // The host learns the route from the joiner's hello and takes its seat
    // at the joiner's first command, right behind.
    ASSERT_TRUE(QTest::qWaitFor([&] { return red.f().ServerBasedGame && blue.f().ServerBasedGame; }, WaitMs))
        << ChatLines(blue.f()).join("\n").toStdString();
    ASSERT_TRUE(Seated(red, blue)) << red.trace() << "\n" << blue.trace();
    const QStringList lines = ChatLines(blue.f());
    EXPECT_TRUE(lines.contains("Could not connect directly."));
    EXPECT_TRUE(lines.contains("Attempting to connect via the central server..."));

    red.f().SendData(SaysCommand(spoken(red), "through the server"));
    ASSERT_TRUE(
        WaitUntil([&] { return ChatLines(blue.f()).contains(spoken(red) + " says: through the server"); }, WaitMs));
    blue.f().SendData(SaysCommand(spoken(blue), "likewise"));
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(red.f()).contains(spoken(blue) + " says: likewise"); }, WaitMs));
}

// The chat server keeps account names in lower case; the lobbies keep what
// their users typed. Each user is listed once, and adverts, joins and the
// relay work whatever the case.
TEST_F(LobbyGames, UsersWhoTypedCapitalsAdvertiseJoinAndPlayDirectly) {
    const quint16 gamePort = 0;
    Player red(name("Red"), "pw", gamePort), blue(name("BlUe"), "pw", gamePort);
    ASSERT_TRUE(red.logIn()) << red.trace();
    ASSERT_TRUE(blue.logIn()) << blue.trace();
    const QString host = red.l().ebUserName->text(), joiner = blue.l().ebUserName->text();
    for (Player *p : {&red, &blue}) {
        EXPECT_TRUE(p->waitLine("Game server registration successful!")) << p->trace();
        // Both users, once each, as typed.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<QByteArray> &members = p->l().Xmpp->FNicksInRoom.value(1);
                return members.contains(host.toUtf8()) && members.contains(joiner.toUtf8());
            },
            WaitMs));
        const QList<QByteArray> members = p->l().Xmpp->FNicksInRoom.value(1);
        EXPECT_EQ(members.size(), 2) << QString::fromUtf8(members.join(',')).toStdString();
        QStringList shown;
        for (int r = 0; r < p->l().sgNickList->rowCount(); ++r)
            shown << p->l().sgNickList->item(r, 1)->text();
        EXPECT_EQ(shown.size(), QSet<QString>(shown.begin(), shown.end()).size());
        EXPECT_FALSE(shown.contains(host.toLower())) << shown.join(',').toStdString();
    }
    red.games().IPAddress = "127.0.0.3";
    red.create("capitals", "Open Sesame");
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.listedCreators() == QStringList{host}; }, WaitMs)) << blue.trace();
    blue.prompts.InputAnswers = QStringList{"Open Sesame"};
    blue.l().sgGamesList->selectRow(0);
    blue.l().bJoin->click();
    ASSERT_TRUE(Seated(red, blue)) << red.trace() << "\n" << blue.trace();
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.f().DirectConnect; }, WaitMs))
        << ChatLines(blue.f()).join("\n").toStdString();
    EXPECT_EQ(red.f().Player[0].Name, host);
    EXPECT_EQ(red.f().Player[1].Name, joiner);
    EXPECT_EQ(blue.games().Partner, host);
    EXPECT_EQ(red.games().Partner, joiner);
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.listedCreators().isEmpty(); }, WaitMs)) << blue.trace();
    blue.f().SendData(SaysCommand(spoken(blue), "hello"));
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(red.f()).contains(spoken(blue) + " says: hello"); }, WaitMs));
}

TEST_F(LobbyGames, UsersWhoTypedCapitalsAreRelayedThroughTheCentralServer) {
    const quint16 gamePort = 0;
    Player red(name("HoSt"), "pw", gamePort), blue(name("Joiner"), "pw", 0);
    ASSERT_TRUE(red.logIn()) << red.trace();
    ASSERT_TRUE(blue.logIn()) << blue.trace();
    red.games().IPAddress = "::1";
    blue.l().DirectConnectTimer->setInterval(500);
    red.create("capitals relayed");
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.listedCreators().size() == 1; }, WaitMs)) << blue.trace();
    blue.l().sgGamesList->selectRow(0);
    blue.l().bJoin->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return red.f().ServerBasedGame && blue.f().ServerBasedGame; }, WaitMs))
        << ChatLines(blue.f()).join("\n").toStdString() << red.trace();
    ASSERT_TRUE(Seated(red, blue)) << red.trace() << "\n" << blue.trace();
    red.f().SendData(SaysCommand(spoken(red), "through the server"));
    ASSERT_TRUE(
        WaitUntil([&] { return ChatLines(blue.f()).contains(spoken(red) + " says: through the server"); }, WaitMs));
    blue.f().SendData(SaysCommand(spoken(blue), "likewise"));
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(red.f()).contains(spoken(blue) + " says: likewise"); }, WaitMs));
}

// An existing account needs its password once, typed in any case.
TEST_F(LobbyGames, AnExistingAccountLogsInWithItsPasswordOnceInAnyCase) {
    const QString typed = name("Mixed");
    {
        Player first(typed, "pw 1", 0);
        ASSERT_TRUE(first.logIn()) << first.trace();
        ASSERT_TRUE(first.waitLine("Game server registration successful!")) << first.trace();
    }
    Player again(typed.toUpper(), "pw 1", 0, true);
    again.l().meVerify->clear();
    EXPECT_FALSE(again.l().meVerify->isEnabled());
    ASSERT_TRUE(again.logIn()) << again.trace();
    EXPECT_FALSE(again.l().lbBadPass->isVisibleTo(&again.l()));
    EXPECT_TRUE(again.waitLine("Game server login successful!")) << again.trace();
    // A new account still needs it twice.
    Player fresh(name("Fresh"), "pw", 0);
    EXPECT_TRUE(fresh.l().meVerify->isEnabled());
}

TEST_F(LobbyGames, AGamePasswordStaysWithItsHostWhichChecksIt) {
    const quint16 gamePort = 0;
    Player red(name("red"), "pw", gamePort), blue(name("blue"), "pw", gamePort), old(name("old"), "pw", gamePort);
    for (Player *p : {&red, &blue, &old})
        ASSERT_TRUE(p->logIn()) << p->trace();
    red.games().IPAddress = "127.0.0.3";
    const QString host = red.l().ebUserName->text(), oldName = old.l().ebUserName->text();
    red.create("members only", "open sesame");
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.listedCreators() == QStringList{host}; }, WaitMs)) << blue.trace();
    // Every lobby learns only that a password is needed, in the form older
    // copies read as a game with a password.
    EXPECT_EQ(blue.l().sgGamesList->item(0, 5)->text(), "Y");
    ASSERT_TRUE(blue.games().Games.Entry(host));
    EXPECT_EQ(blue.games().Games.Entry(host)->TimeOutPassword, "Y");
    EXPECT_FALSE(red.games().BroadcastData.contains("open sesame"));

    // An older copy asks without a password (what it sends, word for word):
    // it is told in words it shows, and the game stays open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return old.listedCreators() == QStringList{host}; }, WaitMs)) << old.trace();
    old.games().RequestedHost = host;
    old.games().SendPersonal(host, old.games().xmppEncrypt("BeginPlayRequest|" + oldName.toUtf8() + "|"));
    ASSERT_TRUE(old.waitLine(host + " (private message): This game needs a password, and your copy of Tessarolde "
                                    "cannot send one.  Join it with a newer copy of Tessarolde."))
        << old.trace();
    EXPECT_TRUE(red.waitLine(oldName + " asked to join your game without its password")) << red.trace();
    // A proof made for another joiner is no proof for this one; nor is one
    // made for another game of this host (another nonce).
    const QByteArray nonce = old.games().Games.Entry(host)->TimeOutNonce;
    EXPECT_EQ(nonce, red.games().AdvertNonce);
    for (const QByteArray &proof :
         {GamePasswordProof("open sesame", host, blue.l().ebUserName->text(), nonce),
          GamePasswordProof("open sesame", host, oldName, "0123456789abcdef0123456789abcdef")}) {
        const qsizetype before = old.pane().join(QChar(10)).count("Incorrect Password.");
        old.games().RequestedHost = host;
        old.games().SendPersonal(host,
                                 old.games().xmppEncrypt("BeginPlayRequest|" + oldName.toUtf8() + "|" + proof + "|"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return old.pane().join(QChar(10)).count("Incorrect Password.") > before; }, WaitMs))
            << old.trace();
    }
    EXPECT_TRUE(red.games().AdvertOpen());
    EXPECT_TRUE(red.games().ArrivingJoiner.isEmpty());

    // The newer joiner with the right password is let in.
    blue.prompts.InputAnswers = QStringList{"open sesame"};
    blue.l().sgGamesList->selectRow(0);
    blue.l().bJoin->click();
    ASSERT_TRUE(Seated(red, blue)) << red.trace() << "\n" << blue.trace();
}

TEST_F(LobbyGames, AnOlderHostsPublishedPasswordIsCheckedByTheJoiner) {
    const quint16 gamePort = 0;
    Player red(name("red"), "pw", gamePort), blue(name("blue"), "pw", gamePort);
    ASSERT_TRUE(red.logIn()) << red.trace();
    ASSERT_TRUE(blue.logIn()) << blue.trace();
    red.games().IPAddress = "127.0.0.3";
    const QString host = red.l().ebUserName->text();
    // An older host: its advert carries the password itself, and it checks
    // nothing.
    red.create("old style");
    red.games().CancelGame();
    red.games().GamePassword.clear();
    red.games().BroadcastData = "AdvertizeGame|" + host.toUtf8() + "|Magic|Standard|Casual|old style|kept|2|0|" +
                                red.games().IPAddress.toUtf8() + "|";
    red.games().GameBroadcast->start();
    red.games().GameBroadcastTimer();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return blue.games().Games.Entry(host) && blue.games().Games.Entry(host)->TimeOutPassword == "kept"; },
        WaitMs))
        << blue.trace();
    blue.prompts.InputAnswers = QStringList{"wrong", "kept"};
    blue.l().sgGamesList->selectRow(0);
    blue.l().bJoin->click();
    EXPECT_EQ(blue.prompts.Messages, QStringList{"Incorrect Password."});
    EXPECT_TRUE(blue.games().RequestedHost.isEmpty());
    blue.l().bJoin->click();
    ASSERT_TRUE(Seated(red, blue)) << red.trace() << "\n" << blue.trace();
}

TEST_F(LobbyGames, ASameNamedAccountOnAnotherChatDomainIsNobodyTheLobbyKnows) {
    const quint16 gamePort = 0;
    Player red(name("red"), "pw", gamePort), blue(name("blue"), "pw", gamePort);
    const QString redName = red.l().ebUserName->text(), blueName = blue.l().ebUserName->text();
    // The same names on the other chat domain.
    Player fakeRed(redName, "pw", gamePort, false, chat->caFile(), chat->otherHost()),
        fakeBlue(blueName, "pw", gamePort, false, chat->caFile(), chat->otherHost());
    // The central server's names are its own: these two chat without it.
    for (Player *p : {&fakeRed, &fakeBlue}) {
        p->games().CentralServerPort = QString::number(RefusingLoopbackPort());
        p->l().tiCentralServerConnect->setInterval(300);
    }
    for (Player *p : {&red, &blue, &fakeRed, &fakeBlue})
        ASSERT_TRUE(p->logIn()) << p->trace();
    red.games().IPAddress = "127.0.0.3";
    red.create("the real one");
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.listedCreators() == QStringList{redName}; }, WaitMs)) << blue.trace();

    // What the same-named accounts send, each enciphered under the name it
    // shares, then a plain line that shows it has all arrived.
    TXmpp &x = *fakeRed.l().Xmpp;
    auto toUser = [&](Player &from, const QString &user, const QByteArray &command, const QString &mark) {
        from.l().Xmpp->SendPersonalMessage(user.toUtf8() + "@" + chat->host().toUtf8(),
                                           from.games().xmppEncrypt(command));
        from.l().Xmpp->SendPersonalMessage(user.toUtf8() + "@" + chat->host().toUtf8(), mark.toUtf8());
    };
    // In the game room: Red's advert cancelled in Red's name.
    x.SendRoomMessage("qtessdata@" + x.FConference,
                      fakeRed.games().xmppEncrypt("CancelGame|" + redName.toUtf8() + "|"));
    x.SendRoomMessage("qtessdata@" + x.FConference, "room mark");
    ASSERT_TRUE(blue.waitLine(redName + ": room mark")) << blue.trace();
    EXPECT_EQ(blue.listedCreators(), QStringList{redName});
    // To Blue, waiting for Red's answer: an answer in Red's name.
    blue.games().RequestedHost = redName;
    toUser(fakeRed, blueName, "BeginPlayAccept|127.0.0.9|" + redName.toUtf8() + "|", "mark 1");
    ASSERT_TRUE(blue.waitLine(redName + " (private message): mark 1")) << blue.trace();
    EXPECT_EQ(blue.games().RequestedHost, redName);
    EXPECT_TRUE(blue.games().JoiningHost.isEmpty());
    blue.games().RequestedHost.clear();
    // To Red: a join request in Blue's name.
    toUser(fakeBlue, redName, "BeginPlayRequest|" + blueName.toUtf8() + "|", "mark 2");
    ASSERT_TRUE(red.waitLine(blueName + " (private message): mark 2")) << red.trace();
    EXPECT_TRUE(red.games().AdvertOpen());
    EXPECT_TRUE(red.games().ArrivingJoiner.isEmpty());

    // The real Blue joins; the same-named account cannot call it off.
    blue.l().sgGamesList->selectRow(0);
    blue.l().bJoin->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return red.games().ArrivingJoiner == blueName || !red.f().PlayerList.isEmpty(); },
                                WaitMs))
        << red.trace();
    toUser(fakeBlue, redName, "BeginPlayCancel|" + blueName.toUtf8() + "|", "mark 3");
    ASSERT_TRUE(Seated(red, blue)) << red.trace() << "\n" << blue.trace();
    ASSERT_TRUE(red.waitLine(blueName + " (private message): mark 3")) << red.trace();
    EXPECT_FALSE(red.pane().join('\n').contains("did not start")) << red.trace();
}

TEST_F(LobbyGames, WithdrawnAndSilentAdvertsLeaveTheList) {
    const quint16 gamePort = 0;
    Player red(name("red"), "pw", gamePort), blue(name("blue"), "pw", gamePort);
    ASSERT_TRUE(red.logIn()) << red.trace();
    ASSERT_TRUE(blue.logIn()) << blue.trace();
    red.create("soon withdrawn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.listedCreators().size() == 1; }, WaitMs)) << blue.trace();
    red.l().bCancelGame->click();
    EXPECT_TRUE(red.l().bCreateGame->isEnabled());
    EXPECT_TRUE(red.l().bJoin->isEnabled());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return blue.listedCreators().isEmpty() && red.listedCreators().isEmpty(); }, WaitMs));

    // A host that falls silent is dropped when its time-out runs out.
    blue.games().Games.AdvertTimeoutMs = 1500;
    red.create("soon silent");
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.listedCreators().size() == 1; }, WaitMs)) << blue.trace();
    red.games().GameBroadcast->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.listedCreators().isEmpty(); }, WaitMs));
}

TEST_F(LobbyGames, WhatGoesWrongIsShownInPlainWords) {
    const QString taken = name("taken");
    {
        Player first(taken, "right", 0);
        ASSERT_TRUE(first.logIn()) << first.trace();
    }
    // A name somebody has: the server's message in a box and in the pane.
    Player again(taken, "other", 0);
    again.l().bRegister->click();
    ASSERT_TRUE(again.waitLine("That username is already taken.")) << again.trace();
    EXPECT_EQ(again.prompts.Messages.value(0), "That username is already taken.  Please choose another one.");
    EXPECT_EQ(again.l().PageControl->currentWidget(), again.l().tsLogin);

    // A wrong password for an existing account.
    Player wrong(taken, "wrong", 0, true);
    wrong.l().bRegister->click();
    ASSERT_TRUE(wrong.waitLine("Wrong username or password.")) << wrong.trace();

    // Passwords that differ send nothing.
    Player typo(name("typo"), "one", 0);
    typo.l().meVerify->setText("two");
    typo.l().bRegister->click();
    EXPECT_TRUE(typo.l().lbBadPass->isVisibleTo(&typo.l()));
    EXPECT_TRUE(typo.games().CentralServerSocket.FCon.Connected() == false);

    // No central server: the lobby says so and goes on to chat.
    Player alone(name("alone"), "pw", 0);
    alone.games().CentralServerPort = QString::number(RefusingLoopbackPort());
    alone.l().tiCentralServerConnect->setInterval(500);
    QElapsedTimer clock;
    const double readyBefore = EventLoopGap::threadReadyWaitMs();
    clock.start();
    alone.l().bRegister->click();
    // The window is not held while the server is tried (the time other
    // programs had the processors is the machine's, not the window's).
    EXPECT_LT(clock.elapsed() - (EventLoopGap::threadReadyWaitMs() - readyBefore), 400);
    ASSERT_TRUE(alone.waitLine("You were unable to connect to the central server.")) << alone.trace();
    // The hint names the game port this program hosts on.
    EXPECT_TRUE(
        alone.waitLine("host games if port " + QString::number(alone.games().GamePortNumber()) + " is forwarded"))
        << alone.trace();
    EXPECT_EQ(alone.l().PageControl->currentWidget(), alone.l().tsChat);
    ASSERT_TRUE(alone.waitLine("Joining Games...")) << alone.trace();

    // No chat server.
    Player nochat(name("nochat"), "pw", 0);
    TIniFile(nochat.f().SettingsFileName())
        .WriteString("Settings", "ChatPort", QString::number(RefusingLoopbackPort()));
    nochat.l().bRegister->click();
    ASSERT_TRUE(nochat.waitLine("could not be reached")) << nochat.trace();
    EXPECT_TRUE(nochat.pane().join('\n').contains("The chat server at localhost could not be reached"));

    // A chat server whose certificate nobody vouches for.
    Player untrusted(name("untrusted"), "pw", 0, false, QString());
    untrusted.l().bRegister->click();
    ASSERT_TRUE(untrusted.waitLine("certificate is not trusted")) << untrusted.trace();

    // None of them shows the raw exchanges.
    for (Player *p : {&again, &wrong, &alone, &nochat, &untrusted}) {
        const QString text = p->pane().join('\n');
        EXPECT_FALSE(text.contains("<iq") || text.contains("<stream") || text.contains("ServerBegin")) << p->trace();
    }
}

TEST_F(LobbyGames, AdvertsCountAsSentByTheAccountNotTheNickname) {
    const quint16 gamePort = 0;
    Player red(name("red"), "pw", gamePort), blue(name("blue"), "pw", gamePort),
        mallory(name("mallory"), "pw", gamePort);
    for (Player *p : {&red, &blue, &mallory})
        ASSERT_TRUE(p->logIn()) << p->trace();
    const QString host = red.l().ebUserName->text();
    red.create("the real one");
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.listedCreators() == QStringList{host}; }, WaitMs)) << blue.trace();
    // Red leaves the chat; its advert stays listed until it times out.
    red.l().bxDisconnectClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !blue.l().Xmpp->FNicksInRoom.value(1).contains(host.toUtf8()); }, WaitMs));

    // Mallory takes Red's nickname in the game-data room, then cancels Red's
    // advert and advertises one for a user who is not there, each enciphered
    // under the name it claims.
    TXmpp &x = *mallory.l().Xmpp;
    const QByteArray room = "qtessdata@" + x.FConference;
    x.SendCommand("<presence to='" + room + "/" + host.toUtf8() + "@" + chat->host().toUtf8() + "'/>");
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.l().Xmpp->FNicksInRoom.value(1).contains(host.toUtf8()); }, WaitMs))
        << blue.trace();
    TLobbyGames &m = mallory.games();
    const QString own = m.OwnName;
    auto claim = [&](const QString &as, const QByteArray &command) {
        m.OwnName = as;
        m.SendRoom(m.xmppEncrypt(command));
    };
    claim(host, "CancelGame|" + host.toUtf8() + "|");
    claim("ghost", "AdvertizeGame|ghost|Magic|Standard|Casual|forged||2|0|127.0.0.1|");
    // Under the nickname, Mallory's own account still advertises as itself.
    claim(own, "AdvertizeGame|" + own.toUtf8() + "|Magic|Standard|Casual|honest||2|0|127.0.0.1|");
    m.OwnName = own;
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.listedCreators().contains(own); }, WaitMs)) << blue.trace();
    EXPECT_EQ(blue.listedCreators(), (QStringList{host, own}));
}

TEST_F(LobbyGames, ALostChatServerTakesTheLobbyOfflineUntilTheNextLogIn) {
    // This test stops its chat server: it has one of its own.
    ProsodyServer own;
    ASSERT_TRUE(own.ok()) << own.error().toStdString();
    struct Swap {
        ProsodyServer *shared;
        ~Swap() { chat = shared; }
    } swap{chat};
    chat = &own;
    Player red(name("red"), "pw", 0);
    chat = swap.shared;
    ASSERT_TRUE(red.logIn()) << red.trace();
    red.create("soon offline");
    ASSERT_EQ(red.listedCreators(), QStringList{red.l().ebUserName->text()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return red.l().sgNickList->rowCount() > 0; }, WaitMs));
    EXPECT_FALSE(red.l().lbLobbyOffline->isVisibleTo(red.l().tsGames));

    own.stop();
    ASSERT_TRUE(red.waitLine("The connection to the chat server was lost.")) << red.trace();
    EXPECT_TRUE(red.l().lbLobbyOffline->isVisibleTo(red.l().tsGames));
    EXPECT_EQ(red.l().lbLobbyOffline->text(),
              "The lobby is offline: the chat server was lost.  Log in again to see, create and join games.");
    // The own advert is withdrawn here, nobody can join or create meanwhile,
    // and the member list is no longer shown as if current.
    EXPECT_TRUE(red.listedCreators().isEmpty());
    EXPECT_FALSE(red.games().AdvertOpen());
    EXPECT_FALSE(red.l().bCreateGame->isEnabled());
    EXPECT_FALSE(red.l().bJoin->isEnabled());
    EXPECT_EQ(red.l().sgNickList->rowCount(), 0);
    EXPECT_EQ(red.l().bRegister->text(), "Login");
    // A typed line says it was not sent.
    red.l().edChat->setText("anyone there?");
    QTest::keyClick(red.l().edChat, Qt::Key_Return);
    EXPECT_TRUE(red.waitLine("Not sent: you are not connected to the chat server.  Log in to chat.")) << red.trace();
    // The central-server link is another server's and stays up.
    EXPECT_TRUE(red.games().CentralServerSocket.Up());

    // Logging in again brings the lobby back.
    ASSERT_TRUE(own.restart()) << own.error().toStdString();
    TIniFile(red.f().SettingsFileName()).WriteString("Settings", "ChatPort", QString::number(own.port()));
    ASSERT_TRUE(red.logIn()) << red.trace();
    EXPECT_FALSE(red.l().lbLobbyOffline->isVisibleTo(red.l().tsGames));
    EXPECT_TRUE(red.l().bCreateGame->isEnabled());
    EXPECT_TRUE(red.l().bJoin->isEnabled());
    EXPECT_EQ(red.l().bRegister->text(), "Logoff");
}

TEST_F(LobbyGames, LoggingOffAndInAgainLogsInCancelsAndKeepsTheChatStraight) {
    const quint16 gamePort = 0;
    Player red(name("red"), "pw", gamePort), blue(name("blue"), "pw", gamePort);
    const QString redName = red.l().ebUserName->text(), blueName = blue.l().ebUserName->text();
    ASSERT_TRUE(red.logIn()) << red.trace();
    ASSERT_TRUE(blue.logIn()) << blue.trace();
    // A registered account is one to log into from now on.
    for (Player *p : {&red, &blue}) {
        EXPECT_TRUE(p->l().cbAlreadyRegistered->isChecked());
        EXPECT_TRUE(p->l().Registered);
    }
    auto count = [](Player &p, const QString &line) { return int(p.pane().count(line)); };
    auto say = [](Player &p, const QString &text) {
        p.l().edChat->setText(text);
        QTest::keyClick(p.l().edChat, Qt::Key_Return);
    };

    say(blue, "before the break");
    const QString roomLine = blueName + ": before the break";
    ASSERT_TRUE(red.waitLine(roomLine)) << red.trace();
    red.create("left behind");
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.listedCreators() == QStringList{redName}; }, WaitMs)) << blue.trace();

    // Log off, then the same button logs in again: no second registration.
    red.l().bRegister->click();
    EXPECT_EQ(red.l().bRegister->text(), "Login");
    ASSERT_EQ(count(red, "Joining Games..."), 1);
    red.l().bRegister->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(red, "Joining Games...") == 2; }, WaitMs)) << red.trace();
    ASSERT_TRUE(red.waitLine("Game server login successful!")) << red.trace();
    EXPECT_FALSE(red.pane().join('\n').contains("already taken")) << red.trace();
    EXPECT_EQ(count(red, "Chat server registration successful!"), 1) << red.trace();
    EXPECT_EQ(red.l().bRegister->text(), "Logoff");

    // The room's replayed lines are marked as earlier ones, not new lines.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList lines = red.pane();
            return std::any_of(lines.begin(), lines.end(), [&](const QString &l) {
                return l.startsWith("(earlier, ") && l.endsWith(") " + roomLine);
            });
        },
        WaitMs))
        << red.trace();
    EXPECT_EQ(count(red, roomLine), 1) << red.trace();

    // The advert posted before the log-off is still withdrawn everywhere.
    EXPECT_FALSE(red.l().bCreateGame->isEnabled());
    red.l().bCancelGame->click();
    EXPECT_TRUE(red.l().bCreateGame->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return blue.listedCreators().isEmpty(); }, WaitMs))
        << blue.listedCreators().join(',').toStdString();

    // A private message reads as one on both sides.
    say(blue, "/msg " + redName + " just you");
    ASSERT_TRUE(red.waitLine(blueName + " (private message): just you")) << red.trace();
    EXPECT_TRUE(blue.pane().contains(blueName + " (private message to " + redName + "): just you")) << blue.trace();
    EXPECT_FALSE(blue.pane().contains(blueName + ": just you")) << blue.trace();
    EXPECT_FALSE(red.pane().contains(blueName + ": just you")) << red.trace();
}
