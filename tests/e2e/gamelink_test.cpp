// Every command that waits for a game link goes out on whichever link is up:
// the dialled game client, the host's client on its own hub, or the central
// server's relay; with no link up, none goes out and the table still shows
// the change.
#include "central/AccountStore.h"
#include "central/CentralGameServer.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "session/ui/GameSockets.h"
#include "support/CentralProcess.h"
#include "support/QtPrint.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"
#include "support/TwoTables.h"

#include <QLineEdit>
#include <functional>
#include <gtest/gtest.h>

namespace {

enum class LinkKind { DialledClient, HostedHub, Relay, RelayDown, None };

const char *kindName(LinkKind k) {
    switch (k) {
    case LinkKind::DialledClient:
        return "dialled client";
    case LinkKind::HostedHub:
        return "hosted hub";
    case LinkKind::Relay:
        return "relay";
    case LinkKind::RelayDown:
        return "relay with the central server gone";
    case LinkKind::None:
        return "no link";
    }
    return "";
}

struct Sender {
    const char *name;
    // Acts on the sending table; its prompts answer what it asks.
    std::function<void(TForm1 &, TScriptedPrompts &)> act;
    // The command the other table receives.
    std::function<QString(TForm1 &)> command;
};

QString seat(TForm1 &f) {
    return QString::number(f.PlayerNumber);
}

const QList<Sender> &senders() {
    static const QList<Sender> list = {
        {"life", [](TForm1 &f, TScriptedPrompts &) { f.miLifeDownClick(); },
         [](TForm1 &f) { return "SetLife|19|" + seat(f) + "|"; }},
        {"poison", [](TForm1 &f, TScriptedPrompts &) { f.miIncrementPoisonClick(); },
         [](TForm1 &f) { return "SetPoison|1|" + seat(f) + "|"; }},
        {"hand shown", [](TForm1 &f, TScriptedPrompts &) { f.MyHand1Click(); },
         [](TForm1 &f) { return "ShowDeck|" + seat(f) + "|Tabletop|0|"; }},
        {"new name",
         [](TForm1 &f, TScriptedPrompts &p) {
             p.InputAnswers = {"Renamed"};
             f.SetName1Click();
         },
         [](TForm1 &f) { return "SetNameSilent|" + seat(f) + "|Renamed|"; }},
        {"saved game offered",
         [](TForm1 &f, TScriptedPrompts &p) {
             const QString file = f.SavesFolder() + "offer.sav";
             ASSERT_TRUE(f.SaveGame(file));
             p.FileAnswers = {file};
             f.LoadGame1Click();
         },
         [](TForm1 &) { return QString("IWantToLoadAGame|"); }},
        {"farewell on closing", [](TForm1 &f, TScriptedPrompts &) { f.FormDestroy(); },
         [](TForm1 &f) { return "TerminateConnection|" + f.Player[f.PlayerNumber].Name + "|"; }},
    };
    return list;
}

class GameLinks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(accounts.Open(data.path()));
        central.OnLog = [](const QString &) {};
        // The lobby's link goes through TLS, its certificate vouched for by
        // the test authority (for the name "localhost").
        ASSERT_TRUE(central.UseTls(TestAuthority().certFile(), TestAuthority().keyFile()));
        central.AllowPlain = true; // the tests' own bare clients
        ASSERT_TRUE(central.Listen(QHostAddress::LocalHost, 0));
    }

    TLobbyGames &lobby(TInstance &app) { return *app.xmppChatForm->Lobby; }

    // Both tables checked in at the central server, in a relayed game with
    // each other; the joiner has no game socket at all.
    void relay(TwoTables &t) {
        const QString port = QString::number(central.Port());
        for (TInstance *app : {t.host.get(), t.joiner.get()}) {
            const QString name = app == t.host.get() ? "Red" : "Blue";
            app->xmppChatForm->ebUserName->setText(name);
            lobby(*app).SetAccount(name + "@localhost");
            const bool known = accounts.Check(name.toUtf8(), "pw") == TAccountStore::TResult::Ok;
            lobby(*app).CentralServerSocket.ExtraAuthorities = QSslCertificate::fromPath(TestAuthority().caFile());
            ASSERT_TRUE(lobby(*app).ConnectCentralServer("localhost", port, name, "pw", known));
            ASSERT_TRUE(WaitUntil([&] { return !lobby(*app).IPAddress.isEmpty(); }));
            // Each names the other to the server, as a join does.
            lobby(*app).SetPartner(name == "Red" ? "Blue" : "Red");
            app->Form1->ServerBasedGame = true;
            app->Form1->PlayerList = QStringList{"Red", "Blue"};
        }
    }

    TempFolder data;
    TAccountStore accounts{TAccountStore::TCost{64, 1}};
    TCentralGameServer central{"%7/\\KW,!(5|\\|\\8M", accounts};
};

} // namespace

TEST_F(GameLinks, EverySenderGoesOutOnEveryKindOfLinkAndOnNoneWithoutOne) {
    for (LinkKind kind :
         {LinkKind::DialledClient, LinkKind::HostedHub, LinkKind::Relay, LinkKind::RelayDown, LinkKind::None}) {
        SCOPED_TRACE(kindName(kind));
        TwoTables t;
        const bool hostSends = kind == LinkKind::HostedHub;
        TForm1 &from = hostSends ? t.H() : t.J();
        TForm1 &to = hostSends ? t.J() : t.H();
        TScriptedPrompts &prompts = hostSends ? t.hostPrompts : t.joinerPrompts;
        // The other table declines the offered game.
        (hostSends ? t.joinerPrompts : t.hostPrompts).YesNoAnswers = {TPrompts::Answer::No};
        if (kind == LinkKind::DialledClient || kind == LinkKind::HostedHub)
            ASSERT_TRUE(t.ConnectSockets());
        if (kind == LinkKind::Relay || kind == LinkKind::RelayDown)
            relay(t);
        if (kind == LinkKind::RelayDown) {
            central.Stop();
            // The table takes the loss as its game link's, a moment after the socket's.
            ASSERT_TRUE(WaitUntil(
                [&] { return !lobby(*t.joiner).CentralServerSocket.Connected() && t.J().LinkWatch->Down(); }));
        }
        const bool up = kind != LinkKind::None && kind != LinkKind::RelayDown;
        // A game whose link was lost is still played over it: its senders
        // send, and the link decides what goes.
        const bool lost = kind == LinkKind::RelayDown;
        EXPECT_EQ(GameLinkUp(from), up || lost);
        EXPECT_FALSE(t.J().ClientConnected() && kind == LinkKind::Relay) << "a relayed game has no game socket";

        const TempFolder &fromFolder = hostSends ? t.hostFolder : t.joinerFolder;
        TInstance &receiver = hostSends ? *t.joiner : *t.host;
        for (const Sender &s : senders()) {
            SCOPED_TRACE(s.name);
            const QString expected = s.command(from);
            s.act(from, prompts);
            if (up) {
                EXPECT_TRUE(WaitUntil([&] { return EchoedCommands(receiver).contains(expected); }))
                    << EchoedCommands(receiver).join("\n").toStdString();
            } else if (lost) {
                // Sent (so logged), and said not to reach the other table.
                PumpEvents(50);
                EXPECT_TRUE(GameLogLines(fromFolder).contains(expected));
                EXPECT_FALSE(EchoedCommands(receiver).contains(expected));
            } else {
                // Every command sent is logged first: this one never was.
                PumpEvents(50);
                EXPECT_FALSE(GameLogLines(fromFolder).contains(expected));
            }
        }
        if (lost)
            EXPECT_EQ(ChatLines(from).filter("Not sent: the link to").size(), 1) << "said once, for the first";
        // The own table shows the change whether or not it went out.
        EXPECT_EQ(from.Player[from.PlayerNumber].Life, 19);
        EXPECT_TRUE(ChatLines(from).join('\n').contains(" has 19 life. (-1)"));
        if (up)
            EXPECT_EQ(to.Player[from.PlayerNumber].Life, 19);
    }
}
