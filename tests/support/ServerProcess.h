#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

// A TCP port on 127.0.0.1 that nothing listens on right now.
quint16 FreeLoopbackPort();

// A TCP port on 127.0.0.1 where every dial is refused for as long as the
// test program runs: it is held, bound and never listening, so no test or
// server beside it can take it meanwhile.
quint16 RefusingLoopbackPort();

// Starts a test server in the foreground (it dies with the test program),
// its output in outputFile, and waits up to waitMs until it listens on port.
// Empty when it does; otherwise why not, with what log() holds by then.
QString StartServerProcess(QProcess &process, const QString &name, const QString &program, const QStringList &args,
                           const QString &outputFile, quint16 port, int waitMs, const std::function<QByteArray()> &log);

// SIGTERM (a clean shutdown), then a kill when it does not end in time.
void StopServerProcess(QProcess &process);
