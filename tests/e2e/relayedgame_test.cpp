// Two full tables play one scripted game through a proxy that cuts every
// write into small pieces: relayed by the central server program after a
// join whose dial cannot reach the host, and dialled directly. After every
// step both tables hold the same game, card by card, life and poison too.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "platform/ui/LayeredImage.h"
#include "session/ui/GameSockets.h"
#include "support/CentralProcess.h"
#include "support/FaultProxy.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TLobbyGames &relayedLobby(TInstance &app) {
    return *app.xmppChatForm->Lobby;
}

TDeck &ownZone(TForm1 &f, qint32 zone) {
    return f.Player[f.PlayerNumber].Tabletop.Deck[zone];
}

TCard &ownCard(TForm1 &f, qint32 zone, qint32 uid) {
    TDeck &deck = ownZone(f, zone);
    return deck.Self[f.FindIndexByID(deck, uid)];
}

// The card a popup menu command acts on, as a right-click picks it.
void pick(TForm1 &f, qint32 zone, qint32 uid) {
    f.PopupCard = ownCard(f, zone, uid);
    f.PopupCard.Location = zone;
}

qint32 firstId(TForm1 &f) {
    return (f.PlayerNumber + 1) * 1000;
}

class ScriptedGame : public ::testing::Test {
protected:
    std::string trace() {
        return "\n-- host:\n" +
               ChatLines(t.H()).mid(qMax(0, int(ChatLines(t.H()).size()) - 12)).join('\n').toStdString() +
               "\n-- joiner:\n" +
               ChatLines(t.J()).mid(qMax(0, int(ChatLines(t.J()).size()) - 12)).join('\n').toStdString();
    }

    void agree(const char *step) {
        ASSERT_TRUE(WaitUntil([&] { return GameDifference(t.H(), t.J()).isEmpty(); }, 20000))
            << step << ": " << GameDifference(t.H(), t.J()).toStdString() << trace();
        EXPECT_EQ(UnpairedLayers(t.H()), QString()) << step;
        EXPECT_EQ(UnpairedLayers(t.J()), QString()) << step;
    }

    // Set-up, draws, moves, taps, life, poison, counters and a saved game
    // sent across; both tables compared after every step.
    void play() {
        TForm1 &h = t.H(), &j = t.J();
        PrepareBearTable(h, t.hostFolder);
        PrepareBearTable(j, t.joinerFolder);
        TForm1 *sides[] = {&h, &j};

        for (TForm1 *f : sides)
            for (int i = 0; i < 7; ++i)
                DealBear(*f, firstId(*f) + i, 40 + 60 * i);
        agree("seven cards dealt to each");
        for (TForm1 *f : sides)
            for (int i = 4; i < 7; ++i)
                f->VisualAddCard(f->Player[f->PlayerNumber].Tabletop.Self[ZoneLibrary], ownZone(*f, ZoneHand),
                                 ownZone(*f, ZoneLibrary), firstId(*f) + i, false, true);
        agree("three of them onto the library");

        for (TForm1 *f : sides)
            f->SpawnCard(f->ttHand, 300, 40, ownZone(*f, ZoneLibrary), ownZone(*f, ZoneHand),
                         ownZone(*f, ZoneLibrary).Self.last().UniqueID, true);
        agree("one card drawn by each");

        for (TForm1 *f : sides) {
            f->SpawnCard(f->Image32, 100, 80, ownZone(*f, ZoneHand), ownZone(*f, ZoneTable), firstId(*f), false);
            f->SpawnCard(f->Image32, 260, 120, ownZone(*f, ZoneHand), ownZone(*f, ZoneTable), firstId(*f) + 1, false);
            f->VisualAddCard(f->Player[f->PlayerNumber].Tabletop.Self[ZoneGraveyard], ownZone(*f, ZoneTable),
                             ownZone(*f, ZoneGraveyard), firstId(*f) + 1, false, true);
        }
        agree("two cards played, one of them on to the graveyard");

        for (TForm1 *f : sides) {
            pick(*f, ZoneTable, firstId(*f));
            f->Tap1Click();
        }
        agree("a card tapped on each side");
        EXPECT_TRUE(ownCard(h, ZoneTable, firstId(h)).Turned);

        // The joiner's life reaches the host's table.
        for (int i = 0; i < 3; ++i)
            j.miLifeDownClick();
        h.miLifeDownClick();
        j.miIncrementPoisonClick();
        agree("life and poison");
        EXPECT_EQ(h.Player[1].Life, 17);
        EXPECT_EQ(h.lboLife->text(), "17");
        EXPECT_EQ(h.Player[1].Poison, 1);
        EXPECT_EQ(j.Player[0].Life, 19);
        EXPECT_TRUE(ChatLines(h).contains("Blue has 17 life. (-1)")) << trace();

        for (TForm1 *f : sides) {
            pick(*f, ZoneTable, firstId(*f));
            f->AddCounter1Click();
            pick(*f, ZoneTable, firstId(*f));
            f->AddCounter1Click();
        }
        agree("two counters on each tapped card");
        EXPECT_EQ(ownCard(j, ZoneTable, firstId(j)).Counters, "2");

        // The game so far is saved, play goes on, and the saved game is sent
        // across: both tables return to it.
        for (TForm1 *f : sides) {
            f->Player[0].SecurityCode = 1111;
            f->Player[1].SecurityCode = 2222;
        }
        const QString file = h.SavesFolder() + "script.sav";
        ASSERT_TRUE(h.SaveGame(file));
        j.miLifeDownClick();
        h.SpawnCard(h.Image32, 400, 60, ownZone(h, ZoneHand), ownZone(h, ZoneTable), firstId(h) + 2, false);
        agree("play after the save");
        t.hostPrompts.FileAnswers = {file};
        h.LoadGame1Click();
        ASSERT_TRUE(WaitUntil([&] { return BothFinishedLoading(h, j); }, 30000)) << trace();
        agree("the saved game loaded on both");
        EXPECT_EQ(h.Player[1].Life, 17);
        EXPECT_EQ(j.Player[1].Life, 17);
        EXPECT_EQ(ownZone(h, ZoneTable).Self.size(), 1);
        for (TForm1 *f : sides)
            EXPECT_FALSE(ChatLines(*f).join('\n').contains("small bug")) << trace();
    }

    TwoTables t{"Red", "Blue"};
    QList<TLobbyGames *> lobbies;
};

} // namespace

TEST_F(ScriptedGame, RelayedThroughTheCentralServerBehindAProxyThatCutsEverything) {
    CentralProcess central;
    ASSERT_TRUE(central.ok()) << central.log().toStdString();
    FaultProxy proxy("127.0.0.1", central.port());
    proxy.Cut(1, 40, 27);
    ASSERT_TRUE(proxy.Listen());

    lobbies = {&relayedLobby(*t.host), &relayedLobby(*t.joiner)};
    // The chat service's part: room messages reach every lobby, personal
    // ones their addressee, each a moment later.
    auto deliver = [](TLobbyGames *to, const QByteArray &body, const QString &from) {
        QTimer::singleShot(0, to, [to, body, from] { to->ServerCommand(body, from); });
    };
    for (TLobbyGames *l : lobbies) {
        l->GamePort = "0"; // the system picks the port as the game is hosted
        l->SendRoom = [this, deliver, l](const QByteArray &body) {
            for (TLobbyGames *to : lobbies)
                deliver(to, body, l->Account());
        };
        l->SendPersonal = [this, deliver, l](const QString &user, const QByteArray &body) {
            for (TLobbyGames *to : lobbies)
                if (to->OwnName == user)
                    deliver(to, body, l->Account());
        };
    }
    for (auto [app, name] : {std::pair{t.host.get(), QString("Red")}, std::pair{t.joiner.get(), QString("Blue")}}) {
        app->xmppChatForm->ebUserName->setText(name);
        relayedLobby(*app).SetAccount(name + "@localhost");
        ASSERT_TRUE(
            relayedLobby(*app).ConnectCentralServer("127.0.0.1", QString::number(proxy.port()), name, "pw", false));
        // The check-in and its replies arrive in pieces.
        ASSERT_TRUE(WaitUntil([&] { return !relayedLobby(*app).IPAddress.isEmpty(); }, 10000)) << trace();
    }
    EXPECT_EQ(proxy.Links(), 2);
    // Nothing takes the host's game port at its reported address.
    relayedLobby(*t.host).IPAddress = "::1";

    relayedLobby(*t.host).CreateGame("Magic", "Standard", "Casual", "scripted", "");
    t.port = t.H().ServerSocket->FCon.ListeningPort();
    ASSERT_TRUE(WaitUntil([&] { return relayedLobby(*t.joiner).Games.Rows().size() == 1; }));
    ASSERT_TRUE(relayedLobby(*t.joiner).Join(0));
    ASSERT_TRUE(WaitUntil([&] { return t.H().ServerBasedGame && t.J().ServerBasedGame; }, 10000)) << trace();
    ASSERT_TRUE(WaitUntil(
        [&] { return t.H().Action1->menuAction()->isVisible() && t.J().Action1->menuAction()->isVisible(); }, 10000))
        << trace();
    PumpEvents(500);
    EXPECT_FALSE(t.J().ClientConnected()) << "the joiner plays without a game socket";
    const qint64 piecesBefore = proxy.PiecesWritten();

    play();
    // Everything went through the proxy, in many small pieces.
    EXPECT_GT(proxy.PiecesWritten() - piecesBefore, 500);
    EXPECT_EQ(proxy.LinksMade(), 2);
    EXPECT_TRUE(t.H().ServerBasedGame);
}

TEST_F(ScriptedGame, DialledDirectlyThroughAProxyThatCutsEverything) {
    t.port = HostOnLoopback(t.H());
    FaultProxy proxy("127.0.0.1", t.port);
    proxy.Cut(1, 40, 31);
    ASSERT_TRUE(proxy.Listen());
    t.J().ClientTimer->start();
    t.J().ClientSocket->Run("127.0.0.1", QString::number(proxy.port()));
    ASSERT_TRUE(
        WaitUntil([&] { return t.H().ServerSocket->FCon.Connections().size() == 2 && t.J().ClientConnected(); }));
    for (TForm1 *f : {&t.H(), &t.J()}) {
        f->Player[0].Name = "Red";
        f->Player[1].Name = "Blue";
        f->PlayerList = QStringList{"Red", "Blue"};
    }
    play();
    EXPECT_GT(proxy.PiecesWritten(), 500);
    EXPECT_FALSE(t.H().ServerBasedGame);
}
