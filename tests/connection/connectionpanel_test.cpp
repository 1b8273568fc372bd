// The New Game dialog's connection panel without a peer.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "session/ui/GameSockets.h"
#include "support/ServerProcess.h"
#include "support/TwoTables.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Checks which controls each mode enables, and what hosting, dialling and cancelling do to the
// main form's socket, seat, player list and chat. Some tests click the buttons, so the typed port
// has to pass the port rule; others call OpenLink directly with a port of their own. Results that
// arrive later are awaited with WaitUntil. Where the game log matters, its length is taken first
// and only the lines added after that are compared.
struct Panel : OneTableTest {
    TForm2 *d = nullptr;
    void SetUp() override {
        OneTableTest::SetUp();
        d = app->Form2;
    }
    // Searches the panel at every depth; isEnabled is also false for a widget whose parent is
    // disabled. Names starting with "qt_" belong to Qt's own inner widgets. The sort makes the
    // result independent of creation order and puts capitals first, so "Label3" comes before
    // "bCancel".
    QString enabledOnes() const {
        QStringList out;
        for (QWidget *w : d->ConnectionPanel->findChildren<QWidget *>())
            if (w->isEnabled() && !w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
                out.append(w->objectName());
        out.sort();
        return out.join(' ');
    }
};

} // namespace

TEST_F(Panel, ModesEnableTheirControls) {
    EXPECT_EQ(enabledOnes(), "bCancel bPlay lbJoined lbPlayers rbDial rbHost rbSolitaire");
    EXPECT_TRUE(d->rbSolitaire->isChecked());
    EXPECT_TRUE(d->ebYourIP->isReadOnly());
    EXPECT_TRUE(d->bPlay->isDefault());

    d->rbHost->click();
    EXPECT_TRUE(d->rbHost->isChecked());
    EXPECT_EQ(enabledOnes(),
              "bCancel bHost ebWaitPort ebYourIP lbJoined lbPlayers lbWaitPort lbYourIP rbDial rbHost rbSolitaire");
    d->rbDial->click();
    EXPECT_EQ(enabledOnes(),
              "Label3 bCancel bDial ebDialPort ebIP lbDialPort lbJoined lbPlayers rbDial rbHost rbSolitaire");
    // Going back must give exactly the starting set, so nothing enabled for hosting or dialling
    // may linger.
    d->rbSolitaire->click();
    EXPECT_EQ(enabledOnes(), "bCancel bPlay lbJoined lbPlayers rbDial rbHost rbSolitaire");
}

// A port outside 1000..9999 is refused with a message and left as typed;
// hosting or dialling with it changes nothing.
TEST_F(Panel, PortRule) {
    struct Row {
        const char *text;
        qint32 port;
    } rows[] = {{"80", -1}, {"abc", -1},    {"999", -1},    {"10000", -1},  {"70000", -1},
                {"", -1},   {"1000", 1000}, {"9999", 9999}, {"4747", 4747}, {" 5000 ", 5000}};
    for (const Row &r : rows) {
        // Counted anew for each row: a refused port adds exactly one message and an accepted one
        // adds none. " 5000 " yields 5000, yet its blanks stay in the field.
        const qsizetype messages = prompts.Messages.size();
        d->ebDialPort->setText(r.text);
        EXPECT_EQ(d->TakePort(d->ebDialPort), r.port) << r.text;
        EXPECT_EQ(d->ebDialPort->text(), r.text) << "the field is not replaced";
        EXPECT_EQ(prompts.Messages.size(), messages + (r.port < 0 ? 1 : 0)) << r.text;
    }
    EXPECT_EQ(prompts.Messages.last(),
              "\"\" is no port for a game: the port is a number from 1000 to 9999.  Nothing was changed.");

    TForm1 &f = *app->Form1;
    // Recognisable values, so that a table reset by either button would show.
    f.PlayerList = {"Red", "Blue"};
    f.Player[0].Life = 13;
    for (QRadioButton *mode : {d->rbHost, d->rbDial}) {
        mode->click();
        d->ebWaitPort->setText("80");
        // Both fields hold the refused port, so the check holds whichever button the mode selects.
        d->ebDialPort->setText("80");
        (mode == d->rbHost ? d->bHost : d->bDial)->click();
        EXPECT_EQ(f.PlayerList, QStringList({"Red", "Blue"}));
        EXPECT_EQ(f.Player[0].Life, 13) << "no table was reset";
        EXPECT_FALSE(f.ServerSocket->FCon.Listening());
        EXPECT_FALSE(d->PanelDialPending);
    }
}

TEST_F(Panel, ShowEmptiesTheLoopbackAddressAndCancelTellsThePeer) {
    d->show();
    EXPECT_TRUE(d->ebIP->text().isEmpty());
    // A typed address must survive hiding and showing, so show may not clear the field every time.
    d->ebIP->setText("10.1.2.3");
    d->hide();
    d->show();
    EXPECT_EQ(d->ebIP->text(), "10.1.2.3");
    const int logLines = int(GameLogLines(folder).size());
    d->bCancel->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(ChatLines(*app->Form1).last(), "Red has cancelled the new game.");
    EXPECT_EQ(GameLogLines(folder).mid(logLines), QStringList({"Chat|Status|Red has cancelled the new game.|"}));
}

TEST_F(Panel, HostingListsTheHostAndLeavingHostModeEndsTheConnectionOnce) {
    d->rbHost->click();
    // Must be set before OpenLink, which starts the listening.
    app->Form1->ServerSocket->FCon.ListenAddress = QHostAddress::LocalHost;
    // Port 0 skips the 1000 to 9999 rule of TakePort, and the system picks a free port.
    d->OpenLink(0);
    TForm1 &f = *app->Form1;
    EXPECT_EQ(f.PlayerNumber, 0);
    EXPECT_EQ(f.PlayerList, QStringList({"Red"}));
    EXPECT_FALSE(d->rbHost->isEnabled());
    EXPECT_TRUE(d->HostingClock->isActive());
    // The list fills with a delay. The assertion stops the test on failure, because item(0) of an
    // empty list is null.
    ASSERT_TRUE(WaitUntil([&] { return d->lbPlayers->count() == 1; }, 3000));
    EXPECT_EQ(d->lbPlayers->item(0)->text(), "Red");

    const int logLines = int(GameLogLines(folder).size());
    // Only the first click has a connection to end. Selecting host mode again without OpenLink
    // opens nothing, so the last click must not log a second TerminateConnection.
    d->rbDial->click();
    d->rbHost->click();
    d->rbDial->click();
    EXPECT_EQ(GameLogLines(folder).mid(logLines), QStringList({"TerminateConnection|"}));
    EXPECT_FALSE(d->HostingClock->isActive());
    EXPECT_EQ(d->lbPlayers->count(), 0);
}

TEST_F(Panel, DiallingWhereNobodyListensLeavesUsableControls) {
    TForm1 &f = *app->Form1;
    d->rbDial->click();
    d->ebIP->setText("127.0.0.1");
    const quint16 port = RefusingLoopbackPort();
    d->ebDialPort->setText(QString::number(port));
    const int logLines = int(GameLogLines(folder).size());
    d->OpenLink(port);
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(f).last() == "Could not connect directly."; }));
    EXPECT_FALSE(f.ClientConnected());
    // Both modes' buttons are usable after the failure, whereas merely selecting dial mode leaves
    // bHost disabled.
    EXPECT_TRUE(d->bDial->isEnabled() && d->rbDial->isEnabled() && d->bHost->isEnabled() && d->rbHost->isEnabled());
    EXPECT_FALSE(d->PanelDialPending);
    EXPECT_EQ(f.PlayerNumber, 1);
    EXPECT_EQ(f.PacketCount, 0);
    // Nothing is said to a table that was never reached.
    EXPECT_EQ(GameLogLines(folder).mid(logLines), QStringList());
}

// Hosting alone, Cancel stops listening: nobody can join a game the player
// walked away from.
TEST_F(Panel, CancelStopsListeningWhileNobodyHasJoined) {
    TForm1 &f = *app->Form1;
    d->show();
    d->rbHost->click();
    f.ServerSocket->FCon.ListenAddress = QHostAddress::LocalHost;
    d->OpenLink(0);
    // Read while the socket still listens, for the late connection attempt at the end.
    const quint16 port = f.ServerSocket->FCon.ListeningPort();
    ASSERT_TRUE(f.ServerSocket->FCon.Listening());
    EXPECT_TRUE(f.FreshGameOffered);
    d->bCancel->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(f.ServerSocket->FCon.Listening());
    EXPECT_FALSE(f.ClientConnected());
    EXPECT_FALSE(d->HostingClock->isActive());
    EXPECT_FALSE(f.FreshGameOffered);
    EXPECT_TRUE(f.PlayerList.isEmpty());
    EXPECT_TRUE(ChatLines(f).contains("Stopped waiting for a player to connect."));
    EXPECT_TRUE(d->rbHost->isEnabled() && d->bHost->isEnabled() && d->rbDial->isEnabled());
    // A plain socket asks the system itself, independently of what Listening() reports.
    QTcpSocket late;
    late.connectToHost("127.0.0.1", port);
    EXPECT_FALSE(late.waitForConnected(500)) << "nobody listens on the port any more";
}
