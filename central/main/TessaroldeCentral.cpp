// TessaroldeCentral: the central game server. Usage:
//   TessaroldeCentral [--port N] [--data FOLDER] [--config FILE] [--tls-cert FILE --tls-key FILE]
//                     [--allow-plain]
// Accounts live in FOLDER/accounts.sqlite; FILE (default FOLDER/central.ini)
// may set [Passphrases] ServerEnvelopePassphrase to match the players'
// settings, the certificate in [TLS] (CertificateFile, KeyFile, AllowPlain),
// and the connection and log-in limits in [Limits] (see CentralLimits.h).
#include "central/AccountStore.h"
#include "central/CentralGameServer.h"
#include "central/CentralSettings.h"
#include "platform/CommandLine.h"
#include "platform/DataFolder.h"
#include "platform/IniFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes to [1] and the event loop watches [0]. It is global because a signal handler
// is passed nothing but the signal's number.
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

// Settles every setting before the port is opened, then hands over to the event loop. Returns 2
// when the options or settings cannot be used as given, and 1 when something they name fails: the
// account store, the certificate, the port or the stop signal.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("TessaroldeCentral");
    QCoreApplication::setApplicationVersion(ProgramVersion());
    QCommandLineParser parser;
    parser.setApplicationDescription("The central game server of Tessarolde: accounts and relayed games.");
    parser.addHelpOption();
    parser.addVersionOption();
    // An installed server writes nothing beside itself: its user's data folder instead.
    const TDataPlaces places = ProgramPlaces();
    // cleanPath folds the "..", which gives a folder beside the user's own: "/a/b/" becomes
    // "/a/tessarolde-central". This counts on places.User ending in a slash.
    const QString defaultData = places.Installed ? QDir::cleanPath(places.User + "../tessarolde-central")
                                                 : QDir(QCoreApplication::applicationDirPath()).filePath("CentralData");
    parser.addOption({"port", "TCP port to listen on (default 4447).", "N", "4447"});
    parser.addOption({"data",
                      "Folder for the account database (default: CentralData beside the program, or "
                      "tessarolde-central in the user's data folder for an installed copy).",
                      "FOLDER", defaultData});
    parser.addOption({"config", "Settings file (default: central.ini in the data folder).", "FILE"});
    parser.addOption({"listen", "Address to listen on (default: every interface).", "ADDRESS", "0.0.0.0"});
    parser.addOption({"tls-cert", "PEM certificate (chain) of the server: connections use TLS.", "FILE"});
    parser.addOption({"tls-key", "PEM private key of that certificate.", "FILE"});
    parser.addOption({"allow-plain", "Also serve connections without TLS (older copies); their passwords and games "
                                     "cross the network readable."});
    // Ends the program itself for --help, --version and options it does not know.
    parser.process(app);

    bool ok = false;
    const uint port = parser.value("port").toUInt(&ok);
    // The upper bound keeps the later cast to quint16 exact; 65536 would turn into 0 there. Text
    // and negative numbers already fail in toUInt.
    if (!ok || port > 65535) {
        printLine("TessaroldeCentral: --port needs a number from 0 to 65535");
        return 2;
    }
    // Takes numeric addresses only; a host name is not looked up and gives a null address.
    const QHostAddress address(parser.value("listen"));
    if (address.isNull()) {
        printLine("TessaroldeCentral: --listen needs an IP address");
        return 2;
    }
    const QString folder = QDir(parser.value("data")).absolutePath();
    // Declared before the server, so it is destroyed after it.
    TAccountStore accounts;
    if (!accounts.Open(folder)) {
        printLine("TessaroldeCentral: " + accounts.error());
        return 1;
    }
    if (!accounts.notice().isEmpty())
        printLine(accounts.notice());
    const TIniFile ini(parser.isSet("config") ? parser.value("config") : QDir(folder).filePath("central.ini"));
    // A file named but missing, and anything in it the server does not
    // read, is said: a setting that seems to hold but does not misleads.
    if (::access(QFile::encodeName(ini.FileName()).constData(), R_OK) != 0) {
        // Kept at once, because the calls that follow may overwrite errno.
        const int why = errno;
        // No settings file in the data folder is the usual case.
        if (why != ENOENT || parser.isSet("config"))
            printLine(QStringLiteral("%1: cannot be read (%2); every setting keeps its default")
                          .arg(ini.FileName(), QString::fromLocal8Bit(std::strerror(why))));
    }
    for (const QString &note : CentralSettingsNotes(ini))
        printLine(note);
    const QByteArray envelopeKey =
        ini.ReadString("Passphrases", "ServerEnvelopePassphrase", DefaultServerEnvelopePassphrase).toUtf8();

    // The command line wins over [TLS]; paths there are relative to the
    // settings file's folder.
    const QDir data = QFileInfo(ini.FileName()).absoluteDir();
    QString cert = parser.value("tls-cert"), key = parser.value("tls-key");
    // The file's pair is read only when neither option is given, so the two sources never mix.
    // With --tls-cert alone, key stays empty even if the file names one, and the check below ends
    // the start.
    if (cert.isEmpty() && key.isEmpty()) {
        cert = ini.ReadString("TLS", "CertificateFile", QString()).trimmed();
        key = ini.ReadString("TLS", "KeyFile", QString()).trimmed();
        // An unset path must stay empty: made absolute, it would become the folder itself and
        // count as given. A path that is already absolute is left as it is.
        if (!cert.isEmpty())
            cert = data.absoluteFilePath(cert);
        if (!key.isEmpty())
            key = data.absoluteFilePath(key);
    }
    // Either source can switch this on; the command line cannot switch off what the file allows.
    const bool allowPlain = parser.isSet("allow-plain") || ini.ReadBool("TLS", "AllowPlain", false);
    if (cert.isEmpty() != key.isEmpty()) {
        printLine("TessaroldeCentral: a TLS certificate needs its key and the key its certificate (--tls-cert and "
                  "--tls-key, or CertificateFile and KeyFile in [TLS] of central.ini)");
        return 2;
    }
    // Serving without TLS has to be asked for; a missing certificate alone never leads to it.
    if (cert.isEmpty() && !allowPlain) {
        printLine("TessaroldeCentral: give a TLS certificate and key (--tls-cert FILE --tls-key FILE, or [TLS] in "
                  "central.ini), or --allow-plain to serve without TLS");
        return 2;
    }

    QStringList limitNotes;
    const TCentralLimits limits = ReadCentralLimits(ini, &limitNotes);
    for (const QString &note : limitNotes)
        printLine(note);
    // Every connection is a descriptor: allow as many as the limit admits.
    struct rlimit files = {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < rlim_t(limits.MaxConnections) + 64) {
        // Raises the soft limit no further than the hard one. For 1000 connections 1064 are
        // wanted: a soft limit of 1024 under a hard one of 4096 becomes 1064, while a hard limit
        // of 1024 keeps it at 1024 and the shortage is reported. The 64 extra leave room for
        // descriptors that are not connections.
        files.rlim_cur = qMin<rlim_t>(files.rlim_max, rlim_t(limits.MaxConnections) + 64);
        ::setrlimit(RLIMIT_NOFILE, &files);
        if (files.rlim_cur < rlim_t(limits.MaxConnections) + 64)
            printLine(QStringLiteral("TessaroldeCentral: the system allows %1 open files, fewer than MaxConnections "
                                     "needs; connections beyond them fail")
                          .arg(files.rlim_cur));
    }
    TCentralGameServer server(envelopeKey, accounts, limits);
    // Log, plain and TLS settings are all in place before Listen, so they hold from the first
    // connection, and a bad certificate ends the start before the port is opened.
    server.OnLog = printLine;
    server.AllowPlain = allowPlain;
    if (!cert.isEmpty()) {
        if (!server.UseTls(cert, key)) {
            printLine("TessaroldeCentral: " + server.errorString());
            return 1;
        }
        printLine("TLS certificate " + cert + ", SHA-256 fingerprint " + server.Tls().Fingerprint());
    }
    if (allowPlain)
        printLine(QStringLiteral("warning: plain connections are allowed: their passwords and games cross the "
                                 "network readable by anyone on the way"));
    printLine(DescribeCentralLimits(limits));
    if (!server.Listen(address, quint16(port))) {
        printLine("TessaroldeCentral: cannot listen on port " + QString::number(port) + ": " + server.errorString());
        return 1;
    }

    // Has to exist before the handlers are installed, since they write to it. Until then a stop
    // signal has its default effect and simply ends the program.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe) != 0) {
        printLine("TessaroldeCentral: cannot set up the stop signal");
        return 1;
    }
    QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
        char c;
        // Takes the byte out, as the notifier would fire again for as long as it is there. This
        // runs in the event loop and not in the handler, so stopping the server may lock and
        // allocate.
        [[maybe_unused]] const ssize_t n = ::read(stopPipe[0], &c, 1);
        server.Stop();
        app.quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    // System calls that a signal interrupts are resumed where the system can do so, instead of
    // failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // A signal that came just before this is not lost: its byte waits in the socket until the loop
    // runs.
    return app.exec();
}
