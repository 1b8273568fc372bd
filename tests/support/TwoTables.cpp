/*
 * Starts program instances inside the test's own process, links them over loopback sockets and
 * compares what their tables hold. Everything runs on one event loop, so a test has to wait
 * through WaitUntil or AwaitEvents for either side to make progress. Settings go to disk before an
 * instance is created on the folder, and the seat number is set before InitializeAll. A link is
 * then made either on the sockets directly or through the New Game dialogs. The comparison
 * functions turn cards into text lines and return the first difference found, or an empty string.
 */
#include "TwoTables.h"
#include "ServerProcess.h"

#include "core/Protocol.h"
#include "core/ui/CommunicationsWindow.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "platform/Cipher.h"
#include "platform/ui/LayeredImage.h"
#include "session/ui/GameLinkWatch.h"
#include "session/ui/GameSockets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

// The condition is looked at before the clock, so one that already holds returns true without any
// event being run.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // The 5 ms limit brings control back to the condition and the clock even while new events
        // keep arriving.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

bool AwaitEvents(const std::function<bool()> &condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // The tick bounds the sleep when the condition changes without an event.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // This call blocks until something arrives, and the clock is read only between calls, so
        // without the tick a silent event loop would also never reach the time-out.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void PumpEvents(int ms) {
    // The condition never holds, so the wait runs its full time; its false result is expected and
    // dropped.
    WaitUntil([] { return false; }, ms);
}

quint16 FreePort() {
    return FreeLoopbackPort();
}

bool BothFinishedLoading(TForm1 &host, TForm1 &joiner, qsizetype hostFrom, qsizetype joinerFrom) {
    // Lines before the given positions are skipped, so a message from an earlier load does not
    // count. The match is on a whole line, not on part of one.
    return ChatLines(host).mid(hostFrom).contains("Finished loading saved game.") &&
           ChatLines(joiner).mid(joinerFrom).contains("Finished loading saved game.");
}

QStringList ChatLines(TForm1 &form) {
    // Empty lines are kept so that positions in the list stay usable as starting points for later
    // looks. An empty pane gives one empty line, not an empty list.
    return form.reChat->toPlainText().split('\n', Qt::KeepEmptyParts);
}

QStringList LobbyLines(TInstance &app) {
    QStringList lines;
    for (QTextBlock b = app.xmppChatForm->RichMemo1->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

QStringList EchoedCommands(TInstance &app) {
    const QString text = app.Form8->EchoedText();
    // Splitting an empty text would give one empty entry, which would look like a command.
    return text.isEmpty() ? QStringList() : text.split('\n');
}

QStringList GameLogLines(const TempFolder &folder, const QByteArray &key, const QString &file) {
    QStringList out;
    QByteArray text = folder.read(file);
    // The final line end would otherwise add an empty line to decipher. Just one is removed, so
    // blank lines at the end of the log survive; a missing or empty log still yields one entry.
    if (text.endsWith('\n'))
        text.chop(1);
    for (const QByteArray &line : text.split('\n'))
        out.append(QString::fromUtf8(Decrypt(line, key)));
    return out;
}

TwoTables::TwoTables(const QString &hostName, const QString &joinerName) : port(FreePort()) {
    // Both settings files must be in place before start() creates the programs on these folders.
    hostFolder.write("Tessarolde.ini", "[Settings]\nName=" + hostName.toUtf8() + "\n");
    joinerFolder.write("Tessarolde.ini", "[Settings]\nName=" + joinerName.toUtf8() + "\n");
    start();
}

void TwoTables::start() {
    // Each program gets a pointer to prompts owned by this object; they are declared before the
    // programs and so outlive them.
    host = std::make_unique<TInstance>(hostFolder.path(), &hostPrompts);
    joiner = std::make_unique<TInstance>(joinerFolder.path(), &joinerPrompts);
    KeepToLoopback(*host);
    KeepToLoopback(*joiner);
    H().InitializeAll();
    // A new instance does not know it is the joiner, so seat 1 is set each time one is made,
    // before the table is reset. The host keeps the number it was created with.
    J().PlayerNumber = 1;
    J().InitializeAll();
}

void TwoTables::Restart() {
    // Both old programs are gone before start() creates new ones, so no two instances share a data
    // folder.
    joiner.reset();
    host.reset();
    port = FreePort();
    start();
}

namespace {

// A killed program closes no link on purpose: its sockets just go.
void Kill(std::unique_ptr<TInstance> &app) {
    // The links are cut while the program still exists, so its destructor finds them already down.
    // The chat form and its lobby may be absent, hence the test before closing the central server.
    app->Form1->ClientSocket->FCon.Disconnect(true);
    app->Form1->ServerSocket->FCon.Disconnect(true);
    if (app->xmppChatForm && app->xmppChatForm->Lobby)
        app->xmppChatForm->Lobby->CloseCentralServer();
    app.reset();
}

} // namespace

void TwoTables::KillAndRestartJoiner() {
    // The host is left running with whatever it holds, and port is not changed; a later connect
    // call sets it.
    Kill(joiner);
    joiner = std::make_unique<TInstance>(joinerFolder.path(), &joinerPrompts);
    KeepToLoopback(*joiner);
    J().PlayerNumber = 1;
    J().InitializeAll();
}

void TwoTables::KillAndRestartHost() {
    Kill(host);
    host = std::make_unique<TInstance>(hostFolder.path(), &hostPrompts);
    KeepToLoopback(*host);
    H().InitializeAll();
}

TwoTables::~TwoTables() {
    // The joiner goes first, so the host does not see it leave mid-teardown.
    joiner.reset();
    host.reset();
}

TForm1 &TwoTables::H() const {
    return *host->Form1;
}
TForm1 &TwoTables::J() const {
    return *joiner->Form1;
}

bool TwoTables::ConnectSockets() {
    // This replaces the port picked at construction, and the joiner must dial the new one.
    port = HostOnLoopback(H());
    J().ClientTimer->start();
    J().ClientSocket->Run("127.0.0.1", QString::number(port));
    // The hub's two connections are the host's own client and the joiner. The joiner is asked as
    // well, because the two ends of a link learn of it separately.
    return WaitUntil([this] { return H().ServerSocket->FCon.Connections().size() == 2 && J().ClientConnected(); });
}

void KeepToLoopback(TInstance &app) {
    // This has to be set before the hub starts to listen, since a listening socket keeps the
    // address it was opened on.
    app.Form1->ServerSocket->FCon.ListenAddress = QHostAddress::LocalHost;
}

quint16 HostOnLoopback(TForm1 &f) {
    f.ServerSocket->FCon.ListenAddress = QHostAddress::LocalHost;
    f.ServerTimer->start();
    f.ServerSocket->Run("0");
    // Run was given port 0, so the real number is known only from the listening socket and must be
    // read before the client can dial.
    const quint16 port = f.ServerSocket->FCon.ListeningPort();
    f.ClientTimer->start();
    f.ClientSocket->Run("127.0.0.1", QString::number(port));
    return port;
}

// The ports the system picks lie beyond the panel's typed range: the panel
// is filled in as a user does, and opened past its port rule.
quint16 HostOnPanel(TInstance &hosting, quint16 port) {
    TForm2 &h = *hosting.Form2;
    h.show();
    h.rbHost->click();
    h.ebWaitPort->setText(QString::number(port));
    h.OpenLink(port);
    // With port 0 the field shows 0, so a caller must dial the number returned here, not the one
    // it passed in.
    return hosting.Form1->ServerSocket->FCon.ListeningPort();
}

void DialOnPanel(TInstance &dialling, quint16 port, const QString &address) {
    TForm2 &j = *dialling.Form2;
    j.show();
    j.rbDial->click();
    // OpenLink is given only the port; the address has to be in this field before the call.
    j.ebIP->setText(address);
    j.ebDialPort->setText(QString::number(port));
    j.OpenLink(port);
}

quint16 HostAndDial(TInstance &hosting, TInstance &dialling, quint16 port, const QString &address) {
    // Hosting comes first because a port of 0 turns into a real number only once the hub listens.
    const quint16 hosted = HostOnPanel(hosting, port);
    DialOnPanel(dialling, hosted, address);
    return hosted;
}

void QuickenLink(TForm1 &f) {
    TGameLinkWatch &w = *f.LinkWatch;
    // The values keep their order: five beats of 200 ms fit into SilentSayMs, which in turn lies
    // well below SilentLostMs. Keep these gaps when changing one of them.
    w.BeatMs = 200;
    w.SilentSayMs = 1000;
    w.SilentLostMs = 2500;
    w.RetryMs = 200;
    w.RetryMaxMs = 1000;
    w.AttemptWaitMs = 1500;
    w.PartnerWaitMs = 20000;
}

bool TwoTables::ConnectThroughPanel(const QString &address) {
    port = HostAndDial(*host, *joiner, 0, address);
    // Waiting for the player lists, not just the sockets, means both programs have already handled
    // each other's joining.
    return WaitUntil([this] { return H().PlayerList.size() == 2 && J().PlayerList.size() == 2; });
}

void OneTableTest::SetUp() {
    folder.write("Tessarolde.ini", "[Settings]\nName=" + name_.toUtf8() + "\n");
    app = std::make_unique<TInstance>(folder.path(), &prompts);
    // The pointer is borrowed from app and is valid only as long as app holds this instance.
    f = app->Form1;
    f->PlayerNumber = seat_;
    f->InitializeAll();
}

void FeedCommand(TForm1 &f, const QString &command) {
    // Numbered as the next command from the other table, and that number
    // given back afterwards: the other table's own next command still fits.
    const qint32 applied = f.CurrentPacketNumber;
    // If the last command applied was 41, this one is framed as 42 and the counter then goes back
    // to 41, so the other table's real 42 is still accepted.
    f.TessaroldeCommand(CommandFrame(applied + 1, command.toUtf8(), f.Passphrases.PeerCommandPassphrase));
    f.CurrentPacketNumber = applied;
}

QStringList CommandFields(const QString &command) {
    QStringList out;
    for (const QByteArray &f : SplitFields(command.toUtf8()))
        out.append(QString::fromUtf8(f));
    return out;
}

void PrepareBearTable(TForm1 &f, const TempFolder &folder) {
    folder.write("Pictures/M10/Bear.jpg", "cached");
    folder.write("Games/Magic/Database/Bear.card", "Name: Bear\nColor: Green\nType: Creature\nPower: 2/2\n");
    f.CustomPicturesDirectory = folder.path() + "Pictures/";
    f.cbLoadPictures->setChecked(true);
    f.miWorkstationPictures->setChecked(false);
    QImage card(80, 111, QImage::Format_ARGB32);
    // The file written above holds no real image; the picture is put into the list directly, and
    // its name is appended along with it to keep the two lists in step.
    card.fill(Qt::darkGreen);
    f.CardList.append(card);
    f.CardNames.append("M10Bear");
    // Equal sizes on both sides, so that arranged hands agree to the pixel.
    f.ttHand->resize(700, 120);
    f.Image32->resize(600, 300);
    f.ttNet1->resize(600, 300);
    // Images on the main window are left alone here. Those in windows of their own get the fixed
    // hand size or fill their window.
    for (TPlayer &p : f.Player)
        for (TLayeredImage *image : p.Tabletop.Self)
            if (image && image->window() != &f)
                image->resize(image->Tag == ZoneHand ? QSize(700, 120) : image->window()->size());
}

void DealBear(TForm1 &f, qint32 id, qint32 x) {
    const qint32 me = f.PlayerNumber;
    TDeck &hand = f.Player[me].Tabletop.Deck[ZoneHand];
    // The fields the command below carries, so that both tables hold the same card.
    f.CreateCard(f.ttHand, x, 40, "Bear", id, false, false, "", me, hand, true, "M10", me, "", "2/2", false, "", "");
    const QString p = QString::number(me);
    // For seat 0, x 10 and id 5 this sends
    // "CreateCard|0|0|10|40|Bear|0|5|0||0|0|-1|M10|0||2/2|0|||". A change to the local call above
    // needs the same change here, or the tables differ from the start.
    f.SendData(QString("CreateCard|%1|0|%2|40|Bear|0|%3|0||%1|%1|-1|M10|%1||2/2|0|||").arg(p).arg(x).arg(id));
}

namespace {

QString flag(bool b) {
    return b ? "1" : "0";
}

} // namespace

QString CardFacts(const TCard &c, bool mirrored, bool withFace) {
    qint32 location = c.Location;
    if (mirrored && (location == ZoneTable || location == ZoneOpponentTable))
        location = ZoneTable + ZoneOpponentTable - location;
    return QString("%1 %2 @%3,%4 T%5 A%6 U%7 F%8 L%9 O%10 C%11 [%12|%13|%14|%15|%16|%17|%18] tr[%19] note[%20]")
        .arg(c.UniqueID)
        .arg(c.Name)
        .arg(c.X)
        .arg(c.Y)
        .arg(flag(c.Turned), flag(c.Attacking), flag(c.Untaps), withFace ? flag(c.Flipped) : "-")
        .arg(location)
        .arg(c.Owner)
        .arg(c.Controller)
        .arg(c.Text, c.Cost, c.Kind, c.Color, c.Points, c.Counters, c.CardSet)
        .arg(c.Transform, c.Note);
}

QStringList ZoneFacts(const TDeck &zone, bool mirrored, bool withFace) {
    QStringList out;
    for (const TCard &c : zone.Self)
        out.append(CardFacts(c, mirrored, withFace));
    return out;
}

// Every zone of both tables, card by card and field by field; a table is
// zone 1 on its owner's side and zone 7 on the other, and each side keeps its
// arrows in its own record.
QString TableDifference(TForm1 &h, TForm1 &j) {
    struct Pair {
        qint32 player, hostZone, joinerPlayer, joinerZone;
    };
    QList<Pair> pairs;
    // These zones have the same number and the same player on both sides, so they pair directly.
    for (qint32 p = 0; p < 2; ++p)
        for (qint32 z : {ZoneHand, ZoneGraveyard, ZoneExile, ZoneSideboard, ZoneLibrary})
            pairs.append({p, z, p, z});
    // Each program files both halves of the battlefield under its own seat, so player 0's zone 1
    // at the host is player 1's zone 7 at the joiner. This relies on the host sitting at 0 and the
    // joiner at 1.
    pairs.append({0, ZoneTable, 1, ZoneOpponentTable});
    pairs.append({0, ZoneOpponentTable, 1, ZoneTable});
    pairs.append({0, ZoneBar, 1, ZoneBar});
    for (const Pair &pair : pairs) {
        const QStringList a = ZoneFacts(h.Player[pair.player].Tabletop.Deck[pair.hostZone], false, true);
        const QStringList b = ZoneFacts(j.Player[pair.joinerPlayer].Tabletop.Deck[pair.joinerZone], true, true);
        // The loop runs to the longer list. With 3 cards against 2, index 2 has no partner;
        // value() gives an empty string there, which no card's line equals, so the extra card is
        // reported against "(none)".
        for (int i = 0; i < qMax(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i))
                return QString("player %1 zone %2 (the joiner's zone %3), card %4 of %5/%6:\n  host   %7\n  joiner %8")
                    .arg(pair.player)
                    .arg(pair.hostZone)
                    .arg(pair.joinerZone)
                    .arg(i)
                    .arg(a.size())
                    .arg(b.size())
                    .arg(a.value(i, "(none)"), b.value(i, "(none)"));
    }
    return QString();
}

QString GameDifference(TForm1 &h, TForm1 &j) {
    const QString cards = TableDifference(h, j);
    if (!cards.isEmpty())
        return cards;
    // Both programs number the players alike here, so nothing is swapped. These totals are reached
    // only when all the cards agree.
    for (qint32 p = 0; p < 2; ++p)
        if (h.Player[p].Life != j.Player[p].Life || h.Player[p].Poison != j.Player[p].Poison)
            return QString("player %1 life/poison: %2/%3 against %4/%5")
                .arg(p)
                .arg(h.Player[p].Life)
                .arg(h.Player[p].Poison)
                .arg(j.Player[p].Life)
                .arg(j.Player[p].Poison);
    return QString();
}

QString UnpairedLayers(TForm1 &f) {
    for (const TPlayer &p : f.Player)
        for (qint32 z = 0; z < p.Tabletop.Self.size(); ++z)
            if (TLayeredImage *image = p.Tabletop.Self[z]) {
                const TDeck &deck = p.Tabletop.Deck[z];
                // Layer i belongs to card i. The counts are compared first because the loop below
                // uses card positions to fetch layers.
                if (image->LayerCount() != deck.Self.size())
                    return QString("seat %1 zone %2 of %3: %4 layers, %5 cards")
                        .arg(f.PlayerNumber)
                        .arg(z)
                        .arg(p.Number)
                        .arg(image->LayerCount())
                        .arg(deck.Self.size());
                // An arrow's record keeps the numbers of its two cards in X and Y.
                for (int i = 0; i < deck.Self.size(); ++i)
                    if (deck.Self[i].Name != ArrowCardName &&
                        image->Layer(i).Position != QPointF(deck.Self[i].X, deck.Self[i].Y))
                        return QString("seat %1 zone %2 of %3: layer %4 at %5,%6, its card %7 at %8,%9")
                            .arg(f.PlayerNumber)
                            .arg(z)
                            .arg(p.Number)
                            .arg(i)
                            .arg(image->Layer(i).Position.x())
                            .arg(image->Layer(i).Position.y())
                            .arg(deck.Self[i].UniqueID)
                            .arg(deck.Self[i].X)
                            .arg(deck.Self[i].Y);
            }
    return QString();
}
