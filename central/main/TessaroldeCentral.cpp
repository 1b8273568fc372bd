// TessaroldeCentral: the central game server. Usage:
//   TessaroldeCentral [--port N] [--data FOLDER]
// Accounts live in FOLDER/accounts.sqlite; FOLDER/central.ini may set
// [Passphrases] ServerEnvelopePassphrase to match the players' settings.
#include "central/AccountStore.h"
#include "central/CentralGameServer.h"
#include "platform/IniFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char c = 1;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &c, 1);
}

void printLine(const QString &line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("TessaroldeCentral");
    QCommandLineParser parser;
    parser.setApplicationDescription("The central game server of Tessarolde: accounts and relayed games.");
    parser.addHelpOption();
    parser.addOption({"port", "TCP port to listen on (default 4447).", "N", "4447"});
    parser.addOption({"data", "Folder for the account database (default: CentralData beside the program).", "FOLDER",
                      QDir(QCoreApplication::applicationDirPath()).filePath("CentralData")});
    parser.addOption({"listen", "Address to listen on (default: every interface).", "ADDRESS", "0.0.0.0"});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value("port").toUInt(&ok);
    if (!ok || port > 65535) {
        printLine("TessaroldeCentral: --port needs a number from 0 to 65535");
        return 2;
    }
    const QHostAddress address(parser.value("listen"));
    if (address.isNull()) {
        printLine("TessaroldeCentral: --listen needs an IP address");
        return 2;
    }
    const QString folder = QDir(parser.value("data")).absolutePath();
    TAccountStore accounts;
    if (!accounts.Open(folder)) {
        printLine("TessaroldeCentral: " + accounts.error());
        return 1;
    }
    const TIniFile ini(QDir(folder).filePath("central.ini"));
    const QByteArray key =
        ini.ReadString("Passphrases", "ServerEnvelopePassphrase", QStringLiteral("%7/\\KW,!(5|\\|\\8M")).toUtf8();

    TCentralGameServer server(key, accounts);
    server.OnLog = printLine;
    if (!server.Listen(address, quint16(port))) {
        printLine("TessaroldeCentral: cannot listen on port " + QString::number(port) + ": " + server.errorString());
        return 1;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe) != 0) {
        printLine("TessaroldeCentral: cannot set up the stop signal");
        return 1;
    }
    QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(stopPipe[0], &c, 1);
        server.Stop();
        app.quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    return app.exec();
}
