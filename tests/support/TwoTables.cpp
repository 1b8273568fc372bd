#include "TwoTables.h"

#include "core/ui/GameSockets.h"
#include "core/ui/MainUnit.h"
#include "core/ui/Unit8.h"
#include "decks/ui/Unit2.h"
#include "platform/Cipher.h"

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

void PumpEvents(int ms) {
    WaitUntil([] { return false; }, ms);
}

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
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
    const QString text = app.Form8->reDebug->toPlainText();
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
