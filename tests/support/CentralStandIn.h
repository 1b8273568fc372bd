#pragma once
// A scripted central game server on a free loopback port: it reads the
// program's envelopes, answers check-in, login, registration and pings, and
// relays "ForwardPacket" frames to the addressed user's connection.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

class CentralStandIn : public QObject {
    Q_OBJECT
public:
    explicit CentralStandIn(const QByteArray &key = "%7/\\KW,!(5|\\|\\8M");
    ~CentralStandIn() override;

    quint16 port() const;
    // Script: the address reported to a user on check-in (empty: none), and
    // the check-in answer.
    QString reportedAddress = "127.0.0.1";
    bool checkInOk = true;
    QByteArray checkInMessage = "Welcome";

    // Every message received, deciphered ("CheckIn|Red|pw|Login|").
    QList<QByteArray> received;
    // Messages received whose first field is name.
    QList<QByteArray> receivedNamed(const QByteArray &name) const;
    // Frames relayed so far.
    int relayed = 0;

    // Sends one envelope to the connection of user (the last one checked in
    // when user is empty), fields joined with "|" (no "|" after the last).
    void sendTo(const QString &user, const QList<QByteArray> &fields, bool trailingBar = false);
    // Writes raw bytes to a user's connection.
    void writeRaw(const QString &user, const QByteArray &bytes);

private:
    void readFrom(QTcpSocket *s);
    void handle(QTcpSocket *s, const QList<QByteArray> &fields);

    QByteArray key_;
    QTcpServer *server_;
    QHash<QTcpSocket *, QByteArray> buffers_;
    QHash<QString, QTcpSocket *> users_;
    QString last_;
};
