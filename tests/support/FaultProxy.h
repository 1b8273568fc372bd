#pragma once
// A TCP proxy on loopback that misbehaves on purpose, to stand between a
// table and the central server or between two tables: it passes every byte
// on, in order, but cut into small pieces, late, and it drops its links or
// stops taking new ones when told. Stalled, it carries nothing while every
// link stays open, as a route does that stops passing packets without a word.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <random>

class QTcpServer;
class QTcpSocket;

class FaultProxy : public QObject {
    Q_OBJECT
public:
    // How a dial to the proxy's port is met.
    enum class Admit {
        Accept, // taken and passed on to the target
        Refuse, // nothing listens: the dial is refused at once
        Ignore, // the attempt is dropped unanswered: the dial hangs until the dialler gives up
    };

    FaultProxy(const QString &targetHost, quint16 targetPort, QObject *parent = nullptr);
    ~FaultProxy() override;

    // Listens on the address (port 0: a free one). False when it cannot.
    bool Listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const { return port_; }
    // Where new links go; open links keep their target.
    void SetTarget(const QString &host, quint16 port);

    // Every write is passed on in pieces of minBytes to maxBytes (equal:
    // fixed), their sizes drawn from seed. 0, 0 passes each read on whole.
    void Cut(int minBytes, int maxBytes, quint32 seed = 1);
    // Each piece waits minMs to maxMs before it is written.
    void Delay(int minMs, int maxMs = -1);
    // How new dials are met from now on; open links stay.
    void SetAdmit(Admit admit);
    Admit admit() const { return admit_; }

    // Stalled: nothing is written on any link, open or new, nothing is
    // closed and, on a route that is gone, a new dial is taken but not
    // passed on; what arrives meanwhile waits. Unstalled, it goes on in
    // order, new links are dialled onward, and a side that closed meanwhile
    // is closed on the other side after it. `Reach`: the open links are
    // stuck but a new dial still reaches the other side, as after a router
    // that forgot its old connections.
    enum class TNewDials { Held, Reach };
    void Stall(bool stalled, TNewDials newDials = TNewDials::Held);
    bool stalled() const { return stalled_; }

    // Deaf: nothing more is read from the target on any link (the dialler's
    // bytes still go to it), so what the target sends piles up at the
    // target, as with a dialler that reads nothing. Deaf no more, the reading
    // goes on where it stopped.
    void Deaf(bool deaf);

    // Closes both sides of every open link at once; queued bytes are lost.
    void CloseAll();
    // Closes both sides of every link once this many more bytes have passed
    // (both directions together); the piece that reaches the mark is cut there.
    void CloseAfter(qint64 bytes);

    // Links open now, and links accepted since the start.
    int Links() const { return int(links_.size()); }
    int LinksMade() const { return linksMade_; }
    // Bytes passed on and pieces written, both directions together.
    qint64 BytesPassed() const { return bytesPassed_; }
    // Every byte that came from the dialling sides (toward the target), and
    // from the target's side, on every link since the start, in order per link.
    const QByteArray &TowardTarget() const { return towardTarget_; }
    const QByteArray &FromTarget() const { return fromTarget_; }
    qint64 PiecesWritten() const { return pieces_; }

private:
    struct Link;
    struct Direction;
    void accept();
    void readInto(Link *link, Direction &d);
    void schedule(Link *link, Direction &d);
    void writePiece(Link *link, Direction &d);
    void finish(Link *link, Direction &d);
    void drop(Link *link);
    int pieceSize();
    int pieceDelay();
    bool openServer();
    void closeServer();

    QString targetHost_;
    quint16 targetPort_;
    quint16 port_ = 0;
    QHostAddress address_;
    QTcpServer *server_ = nullptr;
    // Holds the one connection that fills a silent listener's queue.
    QTcpSocket *filler_ = nullptr;
    Admit admit_ = Admit::Accept;
    bool stalled_ = false;
    bool deaf_ = false;
    bool newDialsPass_ = false;
    int minBytes_ = 0, maxBytes_ = 0, minMs_ = 0, maxMs_ = 0;
    std::mt19937 dice_;
    qint64 closeAfter_ = -1;
    QList<Link *> links_;
    int linksMade_ = 0;
    qint64 bytesPassed_ = 0;
    qint64 pieces_ = 0;
    QByteArray towardTarget_, fromTarget_;
};
