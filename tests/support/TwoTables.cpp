#include "TwoTables.h"
#include "ServerProcess.h"

#include "core/ui/GameSockets.h"
#include "core/ui/MainUnit.h"
#include "core/ui/Unit8.h"
#include "decks/ui/Unit2.h"
#include "platform/Cipher.h"
#include "platform/ui/LayeredImage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTextBlock>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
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
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void PumpEvents(int ms) {
    WaitUntil([] { return false; }, ms);
}

quint16 FreePort() {
    return FreeLoopbackPort();
}

quint16 FreePanelPort() {
    // Start at a spot that differs between test programs running side by side.
    static quint16 next = quint16(5000 + QCoreApplication::applicationPid() % 4000);
    for (int tries = 0; tries < 9000; ++tries) {
        const quint16 p = next;
        next = next >= 9999 ? 1000 : quint16(next + 1);
        QTcpServer probe;
        if (probe.listen(QHostAddress::AnyIPv4, p))
            return p;
    }
    return 0;
}

QStringList ChatLines(TForm1 &form) {
    return form.reChat->toPlainText().split('\n', Qt::KeepEmptyParts);
}

QStringList EchoedCommands(TInstance &app) {
    const QString text = app.Form8->EchoedText();
    return text.isEmpty() ? QStringList() : text.split('\n');
}

QStringList GameLogLines(const TempFolder &folder, const QByteArray &key) {
    QStringList out;
    QByteArray text = folder.read("gamelog.txt");
    if (text.endsWith('\n'))
        text.chop(1);
    for (const QByteArray &line : text.split('\n'))
        out.append(QString::fromUtf8(Decrypt(line, key)));
    return out;
}

TwoTables::TwoTables(const QString &hostName, const QString &joinerName) : port(FreePanelPort()) {
    hostFolder.write("Tessarolde.ini", "[Settings]\nName=" + hostName.toUtf8() + "\n");
    joinerFolder.write("Tessarolde.ini", "[Settings]\nName=" + joinerName.toUtf8() + "\n");
    host = std::make_unique<TInstance>(hostFolder.path(), &hostPrompts);
    joiner = std::make_unique<TInstance>(joinerFolder.path(), &joinerPrompts);
    H().InitializeAll();
    J().PlayerNumber = 1;
    J().InitializeAll();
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
    const QString p = QString::number(port);
    H().ServerTimer->start();
    H().ServerSocket->Run(p);
    H().ClientTimer->start();
    H().ClientSocket->Run("127.0.0.1", p);
    J().ClientTimer->start();
    J().ClientSocket->Run("127.0.0.1", p);
    return WaitUntil([this] { return H().ServerSocket->FCon.Connections().size() == 2 && J().ClientConnected(); });
}

void HostAndDial(TInstance &hosting, TInstance &dialling, quint16 port, const QString &address) {
    TForm2 &h = *hosting.Form2;
    TForm2 &j = *dialling.Form2;
    h.show();
    h.rbHost->click();
    h.ebWaitPort->setText(QString::number(port));
    h.bHost->click();
    j.show();
    j.rbDial->click();
    j.ebIP->setText(address);
    j.ebDialPort->setText(QString::number(port));
    j.bDial->click();
}

bool TwoTables::ConnectThroughPanel(const QString &address) {
    HostAndDial(*host, *joiner, port, address);
    return WaitUntil([this] { return H().PlayerList.size() == 2 && J().PlayerList.size() == 2; });
}

void OneTableTest::SetUp() {
    folder.write("Tessarolde.ini", "[Settings]\nName=" + name_.toUtf8() + "\n");
    app = std::make_unique<TInstance>(folder.path(), &prompts);
    f = app->Form1;
    f->PlayerNumber = seat_;
    f->InitializeAll();
}

void PrepareBearTable(TForm1 &f, const TempFolder &folder) {
    folder.write("Pictures/M10/Bear.jpg", "cached");
    folder.write("Games/Magic/Database/Bear.card", "Name: Bear\nColor: Green\nType: Creature\nPower: 2/2\n");
    f.CustomPicturesDirectory = folder.path() + "Pictures/";
    f.cbLoadPictures->setChecked(true);
    f.miWorkstationPictures->setChecked(false);
    QImage card(80, 111, QImage::Format_ARGB32);
    card.fill(Qt::darkGreen);
    f.CardList.append(card);
    f.CardNames.append("M10Bear");
    // Equal sizes on both sides, so that arranged hands agree to the pixel.
    f.ttHand->resize(700, 120);
    f.Image32->resize(600, 300);
    f.ttNet1->resize(600, 300);
    for (TPlayer &p : f.Player)
        for (TLayeredImage *image : p.Tabletop.Self)
            if (image && image->window() != &f)
                image->resize(image->Tag == ZoneHand ? QSize(700, 120) : image->window()->size());
}

void DealBear(TForm1 &f, qint32 id, qint32 x) {
    const qint32 me = f.PlayerNumber;
    TDeck &hand = f.Player[me].Tabletop.Deck[ZoneHand];
    f.CreateCard(f.ttHand, x, 40, "Bear", id, false, false, "", me, hand, true, "M10", me, "", "", false, "", "");
    const QString p = QString::number(me);
    f.SendData(QString("CreateCard|%1|0|%2|40|Bear|0|%3|0||%1|%1|-1|M10|%1||2/2|0|||").arg(p).arg(x).arg(id));
}

namespace {

struct Seen {
    qint32 id, x, y;
    bool flipped;
    bool operator==(const Seen &) const = default;
};

QList<Seen> zoneOf(TForm1 &f, qint32 player, qint32 zone) {
    QList<Seen> out;
    for (const TCard &c : f.Player[player].Tabletop.Deck[zone].Self)
        out.append({c.UniqueID, c.X, c.Y, c.Flipped});
    return out;
}

} // namespace

// Every zone of both tables, card by card; a table is zone 1 on its owner's
// side and zone 7 on the other.
QString TableDifference(TForm1 &h, TForm1 &j) {
    for (qint32 p = 0; p < 2; ++p)
        for (qint32 z : {0, 3, 4, 5, 6})
            if (zoneOf(h, p, z) != zoneOf(j, p, z)) {
                QString text = QString("player %1 zone %2:").arg(p).arg(z);
                for (TForm1 *f : {&h, &j}) {
                    text += "\n ";
                    for (const Seen &s : zoneOf(*f, p, z))
                        text += QString(" %1@%2,%3").arg(s.id).arg(s.x).arg(s.y);
                }
                return text;
            }
    if (zoneOf(h, 0, 1) != zoneOf(j, 1, 7))
        return "the host's table";
    if (zoneOf(h, 0, 7) != zoneOf(j, 1, 1))
        return "the joiner's table";
    return QString();
}

namespace {

QStringList cardStates(TForm1 &f, qint32 player, qint32 zone) {
    QStringList out;
    for (const TCard &c : f.Player[player].Tabletop.Deck[zone].Self)
        out.append(QString("%1%2%3 [%4] [%5]")
                       .arg(c.UniqueID)
                       .arg(c.Turned ? " tapped" : "")
                       .arg(c.Attacking ? " attacking" : "")
                       .arg(c.Counters, c.Note));
    return out;
}

} // namespace

QString GameDifference(TForm1 &h, TForm1 &j) {
    const QString places = TableDifference(h, j);
    if (!places.isEmpty())
        return places;
    struct Pair {
        qint32 player, hostZone, joinerPlayer, joinerZone;
    };
    QList<Pair> pairs = {{0, 1, 1, 7}, {0, 7, 1, 1}};
    for (qint32 p = 0; p < 2; ++p)
        for (qint32 z : {0, 3, 4, 5, 6})
            pairs.append({p, z, p, z});
    for (const Pair &pair : pairs) {
        const QStringList a = cardStates(h, pair.player, pair.hostZone);
        const QStringList b = cardStates(j, pair.joinerPlayer, pair.joinerZone);
        if (a != b)
            return QString("card states of player %1 zone %2:\n  %3\n  %4")
                .arg(pair.player)
                .arg(pair.hostZone)
                .arg(a.join(", "), b.join(", "));
    }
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
