// The New Game dialog's connection panel: host, dial or play alone.
#include "gamesetup/ui/NewGameDialog.h"

#include "connection/PlayerList.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/Prompts.h"
#include "session/ui/GameLinkWatch.h"
#include "session/ui/GameSockets.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {
// Returns the widget it was given, in its own type, so that creating, naming and placing it fit in
// one assignment.
template <typename T> T *placed(T *w, const char *name, int x, int y, int width, int height) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(x, y, width, height);
    return w;
}
} // namespace

// Builds the panel in its "Play Solo" state, then wires it up. App.Form1 and its ClientSocket must
// exist by now, since the handlers and the two callbacks at the end are attached to them.
void TForm2::BuildConnectionPanel() {
    // The right half; the deck panel takes the left.
    ConnectionPanel = placed(new QWidget(this), "ConnectionPanel", 320, 0, 320, 480);
    QWidget *p = ConnectionPanel;
    rbDial = placed(new QRadioButton("Connect to Remote Player ", p), "rbDial", 10, 10, 300, 22);
    Label3 = placed(new QLabel("IP Address:", p), "Label3", 30, 38, 90, 22);
    ebIP = placed(new QLineEdit("127.0.0.1", p), "ebIP", 120, 38, 180, 22);
    lbDialPort = placed(new QLabel("Port:", p), "lbDialPort", 30, 64, 90, 22);
    ebDialPort = placed(new QLineEdit("4747", p), "ebDialPort", 120, 64, 80, 22);
    bDial = placed(new QPushButton("Dial", p), "bDial", 210, 62, 90, 26);

    rbHost = placed(new QRadioButton("Wait for Player to Connect ", p), "rbHost", 10, 104, 300, 22);
    lbJoined = placed(new QLabel("Joined Players:", p), "lbJoined", 30, 130, 200, 22);
    lbPlayers = placed(new QListWidget(p), "lbPlayers", 30, 154, 270, 90);
    lbYourIP = placed(new QLabel("Your IP:", p), "lbYourIP", 30, 252, 90, 22);
    ebYourIP = placed(new QLineEdit(p), "ebYourIP", 120, 252, 180, 22);
    ebYourIP->setReadOnly(true);
    lbWaitPort = placed(new QLabel("Port:", p), "lbWaitPort", 30, 278, 90, 22);
    ebWaitPort = placed(new QLineEdit("4747", p), "ebWaitPort", 120, 278, 80, 22);
    bHost = placed(new QPushButton("Host", p), "bHost", 210, 276, 90, 26);

    rbSolitaire = placed(new QRadioButton("Play Solo ", p), "rbSolitaire", 10, 318, 300, 22);
    // setChecked does not emit clicked, so rbSolitaireClick does not run for this; the loop below
    // sets the same ten controls by hand, and the two lists must stay alike.
    rbSolitaire->setChecked(true);

    bCancel = placed(new QPushButton("Cancel", p), "bCancel", 110, 440, 90, 28);
    bPlay = placed(new QPushButton("Play", p), "bPlay", 210, 440, 90, 28);
    bPlay->setDefault(true);

    for (QWidget *w : std::initializer_list<QWidget *>{Label3, ebIP, lbDialPort, ebDialPort, bDial, lbYourIP, ebYourIP,
                                                       lbWaitPort, ebWaitPort, bHost})
        w->setEnabled(false);

    HostingClock = new QTimer(this);
    HostingClock->setObjectName("HostingClock");
    HostingClock->setInterval(1000);
    PlayersClock = new QTimer(this);
    PlayersClock->setObjectName("PlayersClock");
    PlayersClock->setInterval(500);
    // No interval is set here: OpenLink starts this clock with the socket's own waiting time for
    // each dial, and single shot makes it report that dial at most once.
    DialWatch = new QTimer(this);
    DialWatch->setObjectName("DialWatch");
    DialWatch->setSingleShot(true);

    TForm1 &f = *App.Form1;
    // Runs each handler through TForm1::Guarded. The handler is captured by copy because the
    // returned lambda lives on after this function has ended; f refers to the form itself, not to
    // a local.
    const auto guarded = [&f](auto handler) { return [&f, handler] { f.Guarded(handler); }; };
    connect(rbDial, &QRadioButton::clicked, this, guarded([this] { rbDialClick(); }));
    connect(rbHost, &QRadioButton::clicked, this, guarded([this] { rbHostClick(); }));
    connect(rbSolitaire, &QRadioButton::clicked, this, guarded([this] { rbSolitaireClick(); }));
    connect(bDial, &QPushButton::clicked, this, guarded([this] { bDialClick(); }));
    // Host shares Dial's handler: bDialClick and OpenLink tell the two apart by the radio button
    // that is checked, not by the button pressed.
    connect(bHost, &QPushButton::clicked, this, guarded([this] { bDialClick(); }));
    connect(bCancel, &QPushButton::clicked, this, guarded([this] { bCancelClick(); }));
    connect(bPlay, &QPushButton::clicked, this, guarded([this] { bPlayClick(); }));
    connect(HostingClock, &QTimer::timeout, this, guarded([this] { HostingClockTimer(); }));
    connect(PlayersClock, &QTimer::timeout, this, guarded([this] { ShowPlayers(); }));
    connect(DialWatch, &QTimer::timeout, this, guarded([this] { DialTimedOut(); }));

    // These callbacks are assigned rather than connected, so Qt does not remove them along with
    // the dialog: the dialog must live as long as the socket may call them.
    f.ClientSocket->OnControlsUsable = [this](bool lost) { ConnectionControlsUsable(lost); };
    f.ClientSocket->OnDialled = [this] { DialCompleted(); };
}

// Only switches controls: Play is usable at once because a solo game needs no link. Links and
// clocks are left as they are.
void TForm2::rbSolitaireClick() {
    rbSolitaire->setChecked(true);
    bPlay->setEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *>{bHost, bDial, Label3, ebIP, ebWaitPort, ebDialPort, lbYourIP,
                                                       ebYourIP, lbDialPort, lbWaitPort})
        w->setEnabled(false);
}

// The addresses this computer has on its networks, for the other player to
// dial; only the loopback address when it is on none.
static QString OwnAddresses() {
    // Two lists, so that the IPv4 addresses come first in the text whatever order the system
    // reports them in.
    QStringList v4, v6;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        // None of these helps another player dial in: loopback stays inside this computer,
        // link-local does not pass a router, and multicast names a group rather than a host.
        if (address.isLoopback() || address.isLinkLocal() || address.isMulticast())
            continue;
        (address.protocol() == QAbstractSocket::IPv4Protocol ? v4 : v6) << address.toString();
    }
    const QStringList all = v4 + v6;
    return all.isEmpty() ? QStringLiteral("127.0.0.1") : all.join(", ");
}

void TForm2::ShowOwnAddress() {
    // The public address the central server reports stands; else the
    // computer's own, which a player on the same network dials.
    if (!ebYourIP->text().isEmpty())
        return;
    ebYourIP->setText(OwnAddresses());
    // setText leaves the cursor at the end, which would scroll a long list of addresses to its
    // tail; position 0 shows the first one.
    ebYourIP->setCursorPosition(0);
    ebYourIP->setToolTip("This computer's address on its network.  A player elsewhere on the internet dials your "
                         "router's public address, with the port forwarded to this computer.");
}

// Choosing to host opens nothing yet. Play stays disabled until Host is pressed and OpenLink
// enables it.
void TForm2::rbHostClick() {
    ShowOwnAddress();
    rbHost->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{bHost, ebWaitPort, lbYourIP, ebYourIP, lbWaitPort})
        w->setEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *>{bPlay, bDial, Label3, ebIP, ebDialPort, lbDialPort})
        w->setEnabled(false);
}

// Enables rbHost as well, because OpenLink disables it while hosting and the player must be able
// to switch back.
void TForm2::rbDialClick() {
    rbDial->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{bDial, Label3, ebIP, rbHost, ebDialPort, lbDialPort})
        w->setEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *>{bPlay, bHost, ebWaitPort, lbYourIP, ebYourIP, lbWaitPort})
        w->setEnabled(false);
    // The running clock is the sign that this table is hosting. The other side is told while the
    // link still stands; the sockets themselves are closed by OpenLink when Dial is pressed.
    if (HostingClock->isActive()) {
        App.Form1->SendData(PeerCommand({"TerminateConnection"}));
        HostingClock->stop();
        App.Form1->FreshGameOffered = false;
    }
    lbPlayers->clear();
}

// Gives the port, or a negative number after telling the player why the text is refused. Callers
// must test for that before they touch the link. The text is selected so that typing replaces it.
qint32 TForm2::TakePort(QLineEdit *field) {
    const qint32 port = PanelPort(field->text());
    if (port < 0) {
        App.Prompts.ShowMessage(this, "\"" + field->text().left(20) +
                                          "\" is no port for a game: the port is a number from " +
                                          QString::number(LowestPanelPort) + " to " +
                                          QString::number(HighestPanelPort) + ".  Nothing was changed.");
        field->setFocus();
        field->selectAll();
    }
    return port;
}

void TForm2::bDialClick() {
    // A port the panel cannot use changes nothing: the game goes on.
    const qint32 port = TakePort(rbDial->isChecked() ? ebDialPort : ebWaitPort);
    // The cast loses nothing only while HighestPanelPort fits in 16 bits, that is, up to 65535.
    if (port >= 0)
        OpenLink(quint16(port));
}

// Drops the old links and starts one of two kinds: the dialler takes seat 1 and waits for an
// answer, the host takes seat 0 and listens. A dial is only begun here; it ends in DialCompleted,
// DialTimedOut, bCancelClick or ConnectionControlsUsable.
void TForm2::OpenLink(quint16 port) {
    if (!rbDial->isChecked() && !rbHost->isChecked())
        return;
    TForm1 &f = *App.Form1;
    f.ServerBasedGame = false;
    // Stays false until DialCompleted, so ReceiveSetPlayers refuses a player list that arrives
    // before this table has asked for one.
    f.AwaitingPlayerList = false;
    // A new link to whoever comes: a new numbering of the commands.
    f.LinkWatch->NewConversation();
    f.PreviousPacketNumber = 0;
    if (rbDial->isChecked()) {
        f.ClientSocket->FCon.Disconnect(true);
        f.ServerSocket->FCon.Disconnect(true);
        f.PlayerList.clear();
        lbPlayers->clear();
        // Locked so that a second dial or a hosting cannot start over this one;
        // ConnectionControlsUsable unlocks them.
        rbDial->setEnabled(false);
        bDial->setEnabled(false);
        bHost->setEnabled(false);
        bPlay->setEnabled(true);
        // ReceiveSetPlayers accepts only a list that has this table's name at this index: a host's
        // list of "Ann", "Bob" seats the dialler Bob at 1.
        f.PlayerNumber = 1;
        f.InitializeAll();
        // The handshake with another machine runs the lobby's completion,
        // which already asks for a fresh game.
        f.DirectConnect = false;
        f.ClientTimer->start();
        // The dial holds nothing: the window answers while it runs, and
        // DialCompleted goes on once it is connected.
        PanelDialPending = true;
        // The flag and the clock are set before Dial, so that even a result reported from inside
        // that call finds them in place.
        DialWatch->start(f.ClientSocket->ConnectWaitMs);
        f.ClientSocket->Dial(ebIP->text(), QString::number(port));
    } else if (rbHost->isChecked()) {
        ShowOwnAddress();
        f.ClientSocket->FCon.Disconnect(true);
        f.ServerSocket->FCon.Disconnect(true);
        f.PlayerList.clear();
        lbPlayers->clear();
        // Seat 0 marks the host: ReceiveAddPlayer drops the command at a table in another seat.
        f.PlayerNumber = 0;
        bDial->setEnabled(false);
        bHost->setEnabled(false);
        bPlay->setEnabled(true);
        f.InitializeAll();
        // The joiner's "DontSendMeLoadedGamePls" takes it up.
        f.FreshGameOffered = true;
        // The host's name must open the list, so that the joiner ReceiveAddPlayer appends lands at
        // index 1.
        if (f.PlayerList.isEmpty())
            f.PlayerList.append(f.Player[f.PlayerNumber].Name);
        // Refreshes the shown players every second, and by running tells rbDialClick that this
        // table hosts.
        HostingClock->start();
        rbHost->setEnabled(false);
        f.ServerTimer->start();
        // The server must listen first, because the host's own client then connects to the port it
        // reports. That client counts as one connection, which is why StopHostingAlone compares
        // with 1 and not 0.
        f.ServerSocket->Run(QString::number(port));
        f.ClientTimer->start();
        f.ClientSocket->Run("127.0.0.1", QString::number(f.ServerSocket->FCon.ListeningPort()));
    }
}

// Introduces this table to the host. Without a pending panel dial it does nothing, so a connection
// made in another way, or one after a cancel, sends no "AddPlayer".
void TForm2::DialCompleted() {
    if (!PanelDialPending)
        return;
    PanelDialPending = false;
    DialWatch->stop();
    TForm1 &f = *App.Form1;
    // Set before "AddPlayer" goes out, since the host answers it with "SetPlayers" and
    // ReceiveSetPlayers refuses that while this is false.
    f.AwaitingPlayerList = true;
    f.SendData(PeerCommand({"AddPlayer", f.Player[f.PlayerNumber].Name}));
    if (!f.DirectConnect)
        f.SendData(PeerCommand({"DontSendMeLoadedGamePls"}));
}

// The flag is tested again because the dial may have been completed or cancelled before this
// timeout is handled.
void TForm2::DialTimedOut() {
    if (!PanelDialPending)
        return;
    TForm1 &f = *App.Form1;
    PanelDialPending = false;
    f.ClientSocket->AbandonDial();
    f.ClientSocket->FCon.Disconnect(true);
    // Rounds up to whole seconds and never says 0: a wait of 1500 ms gives 2499 / 1000 = 2, and a
    // wait of 0 gives 1.
    const int seconds = qMax(1, (f.ClientSocket->ConnectWaitMs + 999) / 1000);
    f.AddChatLine("Could not connect to " + ebIP->text() + " on port " + ebDialPort->text().trimmed() +
                      ": no answer within " + QString::number(seconds) + (seconds == 1 ? " second." : " seconds."),
                  "Status");
    ConnectionControlsUsable(false);
}

void TForm2::HostingClockTimer() {
    ShowPlayers();
}

// Brings the shown list in line with PlayerList. RenameDuplicates works on the form's own list, so
// renamed players stay renamed for the rest of the program too.
void TForm2::ShowPlayers() {
    TForm1 &f = *App.Form1;
    RenameDuplicates(f.PlayerList);
    QStringList shown;
    for (int i = 0; i < lbPlayers->count(); ++i)
        shown.append(lbPlayers->item(i)->text());
    // Called again and again by clocks: refilling an unchanged list would lose its selection and
    // scroll position each time.
    if (shown == f.PlayerList)
        return;
    lbPlayers->clear();
    lbPlayers->addItems(f.PlayerList);
}

// Ends a hosting that only the host's own client has reached. It reports nothing back, so
// Disconnect1Click asks Listening() again to learn whether it took effect.
void TForm2::StopHostingAlone() {
    TForm1 &f = *App.Form1;
    // Somebody joined: the game goes on, whatever this dialog does.
    if (!f.ServerSocket->FCon.Listening() || f.ServerSocket->FCon.Connections().size() > 1)
        return;
    HostingClock->stop();
    f.FreshGameOffered = false;
    f.ClientSocket->FCon.Disconnect(true);
    f.ServerSocket->FCon.Disconnect(true);
    f.PlayerList.clear();
    f.AddChatLine("Stopped waiting for a player to connect.", "Status");
    ConnectionControlsUsable(true);
}

void TForm2::bCancelClick() {
    TForm1 &f = *App.Form1;
    // Cancel leaves nothing running that the player did not see through.
    if (PanelDialPending) {
        // Cleared before the socket is touched, so that DialCompleted and DialTimedOut ignore
        // whatever the abandoned dial still reports.
        PanelDialPending = false;
        DialWatch->stop();
        f.ClientSocket->AbandonDial();
        f.ClientSocket->FCon.Disconnect(true);
        ConnectionControlsUsable(false);
    }
    // Can be called without a test: it returns at once when nothing is hosted or a player has
    // joined.
    StopHostingAlone();
    const QString text = f.Player.value(f.PlayerNumber).Name + " has cancelled the new game.";
    f.SendAndShowLine(text, "Status");
    hide();
}

// Ends any pending dial and frees the four controls that choose and start a link; the address and
// port fields and Play keep their state. With lost, only the shown list is emptied, not
// PlayerList, from which ShowPlayers would fill it again.
void TForm2::ConnectionControlsUsable(bool lost) {
    PanelDialPending = false;
    DialWatch->stop();
    for (QWidget *w : std::initializer_list<QWidget *>{rbDial, bDial, rbHost, bHost})
        w->setEnabled(true);
    if (lost)
        lbPlayers->clear();
}
