#pragma once
// Two tables with the bundled demo decks in a started game, whose link runs
// through the fault proxy: dialled directly (the joiner dials the proxy,
// which passes on to the host's hub), or relayed by the real central server
// program that both reach through the proxy. The link watch's times are
// scaled down, so an outage of seconds stands for one of minutes.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "session/ui/GameLinkWatch.h"
#include "session/ui/GameSockets.h"
#include "support/BundledData.h"
#include "support/CentralProcess.h"
#include "support/FaultProxy.h"
#include "support/QtPrint.h"
#include "support/StandInChat.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

struct LinkFaultFixture : ::testing::Test {
    TwoTables t{"Red", "Blue"};
    std::unique_ptr<CentralProcess> central;
    std::unique_ptr<FaultProxy> proxy;
    // The host's own route to the central server, when it has one apart
    // from the joiner's.
    std::unique_ptr<FaultProxy> hostRoute;

    static TLobbyGames &lobby(TInstance &app) { return *app.xmppChatForm->Lobby; }
    TForm1 &side(int seat) const { return seat ? t.J() : t.H(); }
    static TDeck &own(TForm1 &f, qint32 z) { return f.Player[f.PlayerNumber].Tabletop.Deck[z]; }

    // The game folders, the Magic game and the seat's demo deck, as a user
    // chooses them; shuffles and identifiers follow a fixed seed.
    void PrepareSeat(int s, bool copyData = true) {
        const QString decks[] = {"Red and Green Demo.deck", "White and Blue Demo.deck"};
        TForm1 &f = side(s);
        const TempFolder &folder = s ? t.joinerFolder : t.hostFolder;
        if (copyData)
            ASSERT_TRUE(CopyBundledData(folder.path()));
        f.ScanGameFolders();
        for (QAction *game : f.miGame->actions())
            if (game->text() == "Magic")
                game->trigger();
        TInstance &app = s ? *t.joiner : *t.host;
        ASSERT_TRUE(app.Form2->ReadDeckIntoGrids(folder.path() + "Games/Magic/Decks/" + decks[s]));
        f.SeedShuffle(quint64(77 + s));
        f.SeedRandom(quint32(991 + 7 * s));
        f.miAutoarrangeHand->setChecked(false);
        QuickenLink(f);
    }
    void LoadDecks() {
        for (int s = 0; s < 2; ++s)
            PrepareSeat(s);
    }

    // The joiner dials the host (through the proxy) on its New Game dialog.
    void JoinerDials() { DialOnPanel(*t.joiner, proxy->port()); }

    // Both libraries dealt and both tables equal.
    void AwaitStartedGame() {
        ASSERT_TRUE(WaitUntil(
            [&] {
                return own(t.H(), ZoneLibrary).Self.size() > 20 &&
                       t.J().Player[0].Tabletop.Deck[ZoneLibrary].Self.size() > 20 &&
                       own(t.J(), ZoneLibrary).Self.size() > 20 &&
                       t.H().Player[1].Tabletop.Deck[ZoneLibrary].Self.size() > 20 &&
                       GameDifference(t.H(), t.J()).isEmpty();
            },
            15000))
            << GameDifference(t.H(), t.J()).toStdString() << Trace();
    }

    // The host hosts on its panel; the joiner dials the proxy in front of it.
    void StartDirect() {
        LoadDecks();
        TForm2 &h = *t.host->Form2, &j = *t.joiner->Form2;
        t.port = HostOnPanel(*t.host);
        proxy = std::make_unique<FaultProxy>("127.0.0.1", t.port);
        ASSERT_TRUE(proxy->Listen());
        JoinerDials();
        ASSERT_TRUE(WaitUntil([&] { return t.H().PlayerList.size() == 2 && t.J().PlayerList.size() == 2; }));
        if (h.isVisible())
            h.bPlay->click();
        if (j.isVisible())
            j.bPlay->click();
        AwaitStartedGame();
    }

    // Both check in at the central server through the proxy, meet in the
    // lobby and play relayed (the host's game port is reported where
    // nothing listens). With hostOwnRoute the host reaches the server
    // through a proxy of its own (hostRoute), which fails apart from the
    // joiner's.
    void StartRelayed(bool hostOwnRoute = false) {
        LoadDecks();
        central = std::make_unique<CentralProcess>();
        ASSERT_TRUE(central->ok()) << central->log().toStdString();
        proxy = std::make_unique<FaultProxy>("127.0.0.1", central->port());
        ASSERT_TRUE(proxy->Listen());
        if (hostOwnRoute) {
            hostRoute = std::make_unique<FaultProxy>("127.0.0.1", central->port());
            ASSERT_TRUE(hostRoute->Listen());
        }
        MeetInTheLobby(false);
        AwaitStartedGame();
    }
    // Both check in at the central server through the proxy (accounts made
    // anew, or those they have), and the joiner joins the host's lobby game.
    void MeetInTheLobby(bool accountsMade) {
        LogInBoth(accountsMade);
        lobby(*t.host).IPAddress = "::1";
        t.joiner->xmppChatForm->DirectConnectTimer->setInterval(300);
        lobby(*t.host).CreateGame("Magic", "Standard", "Casual", "faults", "");
        t.port = t.H().ServerSocket->FCon.ListeningPort();
        ASSERT_TRUE(WaitUntil([&] { return lobby(*t.joiner).Games.Rows().size() == 1; }));
        ASSERT_TRUE(lobby(*t.joiner).Join(0));
        ASSERT_TRUE(WaitUntil([&] { return t.H().ServerBasedGame && t.J().ServerBasedGame; }, 10000)) << Trace();
    }
    void LogInBoth(bool accountsMade) {
        QList<TLobbyGames *> lobbies = {&lobby(*t.host), &lobby(*t.joiner)};
        for (TLobbyGames *l : lobbies)
            l->GamePort = "0"; // the system picks the port as the game is hosted
        WireStandInChat(lobbies);
        for (int s = 0; s < 2; ++s) {
            TInstance &app = s ? *t.joiner : *t.host;
            const QString name = s ? "Blue" : "Red";
            const quint16 route = s == 0 && hostRoute ? hostRoute->port() : proxy->port();
            app.xmppChatForm->ebUserName->setText(name);
            lobby(app).SetAccount(name + "@localhost");
            ASSERT_TRUE(lobby(app).ConnectCentralServer("127.0.0.1", QString::number(route), name, "pw", accountsMade));
            ASSERT_TRUE(WaitUntil([&] { return lobby(app).CentralServerSocket.Up(); }, 10000)) << Trace();
            lobby(app).CentralServerSocket.tiCentralServerConnect.setInterval(1000);
            lobby(app).CentralServerSocket.HeartbeatMs = 300;
            lobby(app).CentralServerSocket.SilentSayMs = 1000;
            lobby(app).CentralServerSocket.SilentLostMs = 2500;
        }
    }

    std::string Trace() const {
        const auto tail = [](TForm1 &f) {
            const QStringList lines = ChatLines(f);
            const int keep = qEnvironmentVariableIsSet("LINK_FAULT_TRACE") ? 100000 : 25;
            return lines.mid(qMax(0, int(lines.size()) - keep)).join("\n").toStdString();
        };
        return "\n-- Red:\n" + tail(t.H()) + "\n-- Blue:\n" + tail(t.J());
    }

    static bool Said(TForm1 &f, const QString &part) { return ChatLines(f).join('\n').contains(part); }
    // Both tables say it, each of the other ("%1" the other player's name).
    bool AwaitBothSay(const QString &pattern, int ms = 15000) {
        const auto of = [&pattern](const char *other) { return pattern.contains("%1") ? pattern.arg(other) : pattern; };
        return WaitUntil([&] { return Said(t.H(), of("Blue")) && Said(t.J(), of("Red")); }, ms);
    }
    static int Count(TForm1 &f, const QString &part) {
        int n = 0;
        for (const QString &line : ChatLines(f))
            n += line.contains(part) ? 1 : 0;
        return n;
    }

    // Each side draws, plays a card from its hand and changes its life (and
    // the joiner its poison): moves of both tables, made whatever the link.
    void MovesOnBothSides() {
        for (int s = 0; s < 2; ++s) {
            TForm1 &f = side(s);
            f.miDrawClick();
            TDeck &hand = own(f, ZoneHand);
            if (!hand.Self.isEmpty())
                f.SpawnCard(f.Image32, 150 + 90 * (hand.Self.size() % 5), 120, hand, own(f, ZoneTable),
                            hand.Self.last().UniqueID, true);
            if (s == 0) {
                f.miLifeDownClick();
            } else {
                f.miLifeUpClick();
                f.miIncrementPoisonClick();
            }
        }
    }

    // What the moves of MovesOnBothSides leave, on both tables.
    void ExpectBothSidesMoves(qint32 hostLife, qint32 joinerLife, qint32 joinerPoison) {
        for (TForm1 *f : {&t.H(), &t.J()}) {
            EXPECT_EQ(f->Player[0].Life, hostLife) << "seat " << f->PlayerNumber << Trace();
            EXPECT_EQ(f->Player[1].Life, joinerLife) << "seat " << f->PlayerNumber << Trace();
            EXPECT_EQ(f->Player[1].Poison, joinerPoison) << "seat " << f->PlayerNumber << Trace();
        }
        EXPECT_EQ(GameDifference(t.H(), t.J()), QString());
    }

    // Both tables hold the same game, and are at rest.
    bool AwaitEqual(int ms) {
        return WaitUntil(
            [&] {
                for (TForm1 *f : {&t.H(), &t.J()})
                    if (f->LinkWatch->Down() || f->LinkWatch->Holding() || f->LinkWatch->CatchingUp())
                        return false;
                return GameDifference(t.H(), t.J()).isEmpty();
            },
            ms);
    }
};
