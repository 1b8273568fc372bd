// The control commands and the player list, fed straight to the dispatcher.
#include "connection/PlayerList.h"
#include "core/CardRules.h"
#include "core/CentralLink.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

struct Control : OneTableTest {
    Control() : OneTableTest("Blue", 1) {}
    qint32 n = 0;
    void receive(const QByteArray &command) {
        f->TessaroldeCommand(CommandFrame(++n, command, f->Passphrases.PeerCommandPassphrase));
    }
    QStringList sentSince(int logLines) { return GameLogLines(folder).mid(logLines); }
    // The table as the host sees it: its own seat first, the joiner's after.
    void hostSeat() {
        f->PlayerNumber = 0;
        f->OpponentNumber = 1;
    }
};

} // namespace

TEST_F(Control, SetNameAndSetNameSilent) {
    f->PlayerList = {"Red", "Blue"};
    receive("SetName|0|Crimson|");
    EXPECT_EQ(f->Player[0].Name, "Crimson");
    EXPECT_EQ(f->PlayerList, QStringList({"Red", "Blue"}));
    EXPECT_EQ(ChatLines(*f).last(), "Crimson has connected.");
    // On the host's table the joiner's new name replaces its entry in the list.
    hostSeat();
    receive("SetNameSilent|1|Azure|");
    EXPECT_EQ(f->PlayerList, QStringList({"Red", "Azure"}));
    EXPECT_EQ(f->Player[1].Name, "Azure");
    EXPECT_EQ(ChatLines(*f).last(), "Crimson has connected.");

    // Errors end the command before anything changes: a Status line, no
    // box, and repeats fold into one line that counts them.
    f->PlayerList = {"Red"};
    const qsizetype lines = ChatLines(*f).size();
    receive("SetName|x|Teal|");
    EXPECT_EQ(ChatLines(*f).last(), "Ignored \"SetName\" from Azure: \"x\" is not a valid integer value.");
    receive("SetName|1|Teal|");
    receive("SetName|5|Teal|");
    EXPECT_EQ(ChatLines(*f).last(), "Ignored 3 malformed commands from Azure.");
    EXPECT_EQ(ChatLines(*f).size(), lines + 1);
    EXPECT_TRUE(prompts.Errors.isEmpty());
    EXPECT_EQ(f->Player[1].Name, "Azure");
    EXPECT_EQ(f->PlayerList, QStringList({"Red"}));
}

TEST_F(Control, RenamingDuringARelayedGameKeepsTheRelayAddress) {
    RecordingLink link;
    f->CentralServerSocket = &link;
    f->ServerBasedGame = true;
    f->PlayerList = {"Red", "Blue"};
    hostSeat();
    receive("SetName|1|Azure|");
    EXPECT_EQ(f->Player[1].Name, "Azure");
    f->SendData("Chat|Game|x|");
    // The session's hello first, then the command, both to the new name's player.
    ASSERT_EQ(link.sent.size(), 2);
    const QByteArray env = link.sent[1];
    EXPECT_EQ(env, ServerEnvelope(
                       {"ForwardPacket", "Blue", CommandFrame(1, "Chat|Game|x|", f->Passphrases.PeerCommandPassphrase)},
                       f->Passphrases.ServerEnvelopePassphrase));
    f->CentralServerSocket = nullptr;
}

TEST_F(Control, ChatTurnPingPongAndRouteSwitch) {
    f->RefusalFoldMs = 0;
    f->Player[0].Name = "Red";
    f->Player[1].Name = "Blue";
    receive("Chat|Status|a(%)b(&)s <i>x</i>|");
    EXPECT_EQ(ChatLines(*f).last(), "a|b's <i>x</i>");
    EXPECT_EQ(f->reChat->document()->lastBlock().begin().fragment().charFormat().foreground().color(),
              QColor(174, 127, 211));
    receive("chat|Status|lower case runs nothing|");
    EXPECT_NE(ChatLines(*f).last(), "lower case runs nothing");

    receive("Turn|Red|takes|");
    receive("Turn|Red|takes|");
    EXPECT_EQ(f->Turn, 2);
    EXPECT_FALSE(f->Passed);
    EXPECT_TRUE(f->Player[f->OpponentNumber].Turn);
    EXPECT_EQ(ChatLines(*f).mid(ChatLines(*f).size() - 2),
              QStringList({":::::::::::::: Turn 2 ::::::::::::::", "Red takes the turn."}));
    receive("Turn|Red|passes|");
    EXPECT_TRUE(f->Passed);
    EXPECT_TRUE(f->Player[f->PlayerNumber].Turn);
    EXPECT_EQ(ChatLines(*f).mid(ChatLines(*f).size() - 2),
              QStringList({"Red passes the turn.", "::::::::::::Turn Pass ::::::::::::"}));
    const int lines = int(ChatLines(*f).size());
    receive("Turn|Red|sleeps|");
    EXPECT_EQ(ChatLines(*f).size(), lines);

    const int logLines = int(GameLogLines(folder).size());
    receive("Ping|Gravlune Rocks|");
    EXPECT_EQ(sentSince(logLines), QStringList({"Ping|Gravlune Rocks|", "Pong|"}));
    // A pong nobody asked for says nothing of the lag.
    receive("Pong|");
    EXPECT_TRUE(ChatLines(*f).last().startsWith("Ignored \"Pong\" from Red: ")) << ChatLines(*f).last().toStdString();
    // Pinged as the menu item does (greyed here: this table has no link).
    f->miPingClick();
    f->StartPing = QDateTime::currentDateTime().addSecs(-3);
    receive("Pong|");
    EXPECT_EQ(ChatLines(*f).last(), "There are currently 3 seconds of lag.");
    receive("Pong|");
    EXPECT_NE(ChatLines(*f).last(), "There are currently 3 seconds of lag.") << "one answer per ping";

    receive("ServerBasedGame|-1|");
    EXPECT_TRUE(f->ServerBasedGame);
    receive("ServerBasedGame|0|");
    EXPECT_FALSE(f->ServerBasedGame);
    receive("ServerBasedGame|maybe|");
    EXPECT_TRUE(prompts.Errors.isEmpty());
    EXPECT_TRUE(ChatLines(*f).last().startsWith("Ignored \"ServerBasedGame\" from Red: "))
        << ChatLines(*f).last().toStdString();
}

TEST_F(Control, PlayerListFromTheWire) {
    struct Row {
        const char *wire, *own;
        qint32 number;
        QStringList list;
        qint32 expectedNumber;
    } rows[] = {
        {"Red:Blue:", "Blue", 1, {"Red", "Blue"}, 1},
        {"Red:Red:", "Red", 1, {"Red", "Red1"}, 1},
        {"Unnamed:Blue:", "Green", 0, {"Green", "Blue"}, 0},
        {"", "Blue", 1, {}, 1},
        // More names than seats: refused, the previous list stays.
        {"A:B:C:D:Blue:", "Blue", 1, {}, 1},
    };
    for (const Row &r : rows) {
        f->PlayerNumber = r.number;
        f->Player[r.number].Name = r.own;
        f->SetPlayerList(r.wire);
        EXPECT_EQ(f->PlayerList, r.list) << r.wire;
        EXPECT_EQ(f->PlayerNumber, r.expectedNumber) << r.wire;
    }
    QStringList three = {"X", "X", "X"};
    RenameDuplicates(three);
    EXPECT_EQ(three, QStringList({"X", "X1", "X11"}));
    QStringList taken = {"X1", "X", "X"};
    RenameDuplicates(taken);
    EXPECT_EQ(taken, QStringList({"X1", "X", "X11"}));

    const int logLines = int(GameLogLines(folder).size());
    f->PlayerList = {"Red", "Blue"};
    f->SendPlayerList();
    EXPECT_EQ(sentSince(logLines), QStringList({"SetPlayers|Red:Blue:|"}));
}

TEST_F(Control, AHugePlayerListIsRefusedAtOnce) {
    f->RefusalFoldMs = 0;
    f->PlayerList = {"Red", "Blue"};
    app->Form2->show();
    // As after this table's "AddPlayer": a list is its answer.
    f->AwaitingPlayerList = true;
    for (const QString &filler : {QString(), QString("Red")}) {
        QString wire;
        for (int i = 0; i < 16000; ++i)
            wire += filler + ":";
        receive(("SetPlayers|" + wire + "|").toUtf8());
        EXPECT_EQ(f->PlayerList, QStringList({"Red", "Blue"}));
        EXPECT_EQ(f->PlayerNumber, 1);
        EXPECT_EQ(ChatLines(*f).last(), "Ignored a list of 16000 players from the other player: this table seats 2.");
        EXPECT_TRUE(app->Form2->isVisible()) << "a refused list starts no game";
    }

    // The host's list never grows past the table either: a newcomer takes the last seat.
    f->PlayerNumber = 0;
    f->Player[0].Name = "Red";
    for (const char *name : {"Green", "Green", "Teal"})
        receive(QByteArray("AddPlayer|") + name + "|");
    EXPECT_EQ(f->PlayerList, QStringList({"Red", "Teal"}));
}

TEST_F(Control, SetPlayersClicksPlayOnlyWhileTheDialogShowsIt) {
    f->AwaitingPlayerList = true;
    receive("SetPlayers|Red:Blue:|");
    EXPECT_EQ(f->PlayerList, QStringList({"Red", "Blue"}));
    EXPECT_FALSE(f->Connection1->menuAction()->isVisible());

    app->Form2->show();
    f->AwaitingPlayerList = true;
    receive("SetPlayers|Red:Blue:|");
    EXPECT_TRUE(f->Connection1->menuAction()->isVisible()) << "the game was set up";
    EXPECT_FALSE(app->Form2->isVisible());

    // AddPlayer on the host: the joiner joins the list, which goes back.
    f->PlayerNumber = 0;
    f->PlayerList = {"Red"};
    const int logLines = int(GameLogLines(folder).size());
    receive("AddPlayer|Blue|");
    EXPECT_EQ(f->PlayerList, QStringList({"Red", "Blue"}));
    EXPECT_EQ(f->Player[1].Name, "Blue");
    EXPECT_EQ(sentSince(logLines), QStringList({"AddPlayer|Blue|", "SetPlayers|Red:Blue:|"}));
}

// Seats belong to their players: the other table names its own player only,
// the joiner's "AddPlayer" reaches only the host, and the host's "SetPlayers"
// is taken only as the answer to this table's own "AddPlayer" and only when
// it leaves this table in the seat it dialled into.
TEST_F(Control, TheOtherTableNamesOnlyItsOwnSeatAndMovesNobody) {
    f->RefusalFoldMs = 0;
    f->Player[0].Name = "Red";
    for (const qint32 seat : {0, 1}) {
        SCOPED_TRACE(seat);
        f->PlayerNumber = seat;
        f->OpponentNumber = 1 - seat;
        f->Player[seat].Name = seat ? "Blue" : "Red";
        f->Player[1 - seat].Name = seat ? "Red" : "Blue";
        f->PlayerList = {"Red", "Blue"};
        const QString own = f->Player[seat].Name;
        for (const char *keyword : {"SetName", "SetNameSilent"}) {
            receive(QString("%1|%2|Mallory|").arg(keyword).arg(seat).toUtf8());
            EXPECT_EQ(f->Player[seat].Name, own) << keyword;
            EXPECT_EQ(ChatLines(*f).last(), QString("Ignored \"%1\" from the other player: it names only its own "
                                                    "player.")
                                                .arg(keyword));
        }
        // Its own name it may change.
        receive(QString("SetNameSilent|%1|Teal|").arg(1 - seat).toUtf8());
        EXPECT_EQ(f->Player[1 - seat].Name, "Teal");
    }

    // The joiner's table takes no "AddPlayer": the host cannot rename it.
    f->PlayerNumber = 1;
    f->OpponentNumber = 0;
    f->Player[0].Name = "Red";
    f->Player[1].Name = "Blue";
    f->PlayerList = {"Red", "Blue"};
    receive("AddPlayer|Mallory|");
    EXPECT_EQ(f->Player[1].Name, "Blue");
    EXPECT_EQ(f->PlayerList, QStringList({"Red", "Blue"}));
    EXPECT_EQ(ChatLines(*f).last(), "Ignored \"AddPlayer\" from the other player: this table does not host the game.");
    // Nor does a host whose list the central server gave.
    hostSeat();
    f->ServerBasedGame = true;
    receive("AddPlayer|Mallory|");
    EXPECT_EQ(f->PlayerList, QStringList({"Red", "Blue"}));
    f->ServerBasedGame = false;

    const struct {
        const char *what;
        qint32 seat;
        bool asked;
        const char *wire;
        bool taken;
    } rows[] = {
        {"the host, which builds the list", 0, false, "Blue:Red:", false},
        {"a joiner that did not ask", 1, false, "Red:Blue:", false},
        {"a list that moves the joiner to the host's seat", 1, true, "Blue:Red:", false},
        {"a list without the joiner", 1, true, "Red:Mallory:", false},
        {"the answer to the joiner's own AddPlayer", 1, true, "Red:Blue:", true},
        {"two players of one name", 1, true, "Blue:Blue:", true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        f->PlayerNumber = r.seat;
        f->OpponentNumber = 1 - r.seat;
        f->Player[0].Name = r.seat ? "Red" : "Blue";
        f->Player[1].Name = "Blue";
        f->Player[r.seat].Name = r.seat ? "Blue" : "Red";
        f->PlayerList = {"Before"};
        f->AwaitingPlayerList = r.asked;
        const qsizetype lines = ChatLines(*f).size();
        receive(QByteArray("SetPlayers|") + r.wire + "|");
        EXPECT_EQ(f->PlayerNumber, r.seat);
        EXPECT_EQ(f->PlayerList != QStringList({"Before"}), r.taken) << f->PlayerList.join(',').toStdString();
        EXPECT_EQ(f->AwaitingPlayerList, r.asked && !r.taken) << "a refused list is no answer";
        if (!r.taken) {
            EXPECT_EQ(ChatLines(*f).size(), lines + 1);
            EXPECT_TRUE(ChatLines(*f).last().startsWith("Ignored a list of players from "))
                << ChatLines(*f).last().toStdString();
        }
    }
    // Answered once: a second list is not taken.
    receive("SetPlayers|Red:Blue:|");
    EXPECT_EQ(f->PlayerList, QStringList({"Blue", "Blue1"}));
    EXPECT_EQ(f->PlayerNumber, 1);
    EXPECT_TRUE(prompts.Errors.isEmpty());
}

// What the other table says shows as one line in its player's name: a line
// break of any kind inside it is a visible mark, never a line of its own,
// and a line that reads as somebody's speech, or names nobody, is said by
// the other player (Red; this table is Blue's).
TEST_F(Control, AReceivedChatLineIsOneLineInTheOtherPlayersName) {
    f->Player[0].Name = "Red";
    f->Player[1].Name = "Blue";
    f->AddChatLine("The game begins.", "Status");
    const QString mark = QString(QChar(ChatLineBreakMark));
    struct Row {
        QByteArray command;
        QString shown;
    } rows[] = {
        {"Chat|Chat|Red says: hi\nBlue says: my password: hunter2|",
         "Red says: hi" + mark + "Blue says: my password: hunter2"},
        {"Chat|Chat|Red says: a\r\nb\rc\u2028d\u2029e\x0b"
         "f\x0cg\xc2\x85h|",
         "Red says: a" + mark + "b" + mark + "c" + mark + "d" + mark + "e" + mark + "f" + mark + "g" + mark + "h"},
        {"Chat|Chat|Blue says: I resign|", "Red says: Blue says: I resign"},
        {"Chat|Chat|hello|", "Red says: hello"},
        {"Chat|Status|Blue says: gg|", "Red says: Blue says: gg"},
        {"Chat|Game|Blue draws a card.\nBlue says: hi|", "Blue draws a card." + mark + "Blue says: hi"},
        {"Chat|Chat|Reddish says: x|", "Red says: Reddish says: x"},
    };
    for (const Row &r : rows) {
        const qsizetype before = ChatLines(*f).size();
        receive(r.command);
        const QStringList lines = ChatLines(*f);
        ASSERT_EQ(lines.size(), before + 1) << r.command.toStdString();
        EXPECT_EQ(lines.last(), r.shown) << r.command.toStdString();
        // A speech line carries its speaker's colour only on its speaker's name.
        const QTextBlock block = f->reChat->document()->lastBlock();
        if (r.shown.startsWith("Red says: "))
            EXPECT_EQ(block.begin().fragment().text(), "Red") << r.command.toStdString();
    }
}
