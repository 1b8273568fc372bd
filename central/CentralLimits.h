#pragma once
// The bounds the central game server keeps under load and abuse;
// FOLDER/central.ini section [Limits] may set each (see ReadCentralLimits).
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct TCentralLimits {
    // At it, a new connection takes the place of the one that has not
    // checked in and has been idle longest; only when every connection has
    // checked in is the newcomer refused.
    int MaxConnections = 5000;
    // Per address: an IPv4 address, or the /64 network of an IPv6 one (one
    // host commonly owns a whole /64). Also the key of the back-offs.
    int MaxConnectionsPerAddress = 20;
    // Per IPv6 /56 network (one home line's, commonly): its /64 networks
    // together (see NetworkKey).
    int MaxConnectionsPerNetwork = 80;
    // A connection must check in this soon after it opens.
    qint64 CheckInTimeoutMs = 30000;
    // A checked-in connection that sends nothing (the lobby pings every
    // minute) for this long is closed.
    qint64 IdleTimeoutMs = 300000;
    // Password hashing: threads and how many checks may wait for them; new
    // accounts' hashes wait apart, behind every check.
    int PasswordWorkers = 2;
    int PasswordQueue = 64;
    int RegistrationQueue = 16;
    // Failed log-ins per account and per address that cost no wait, and the
    // first and the longest wait after them.
    int FreeLogInFailures = 5;
    qint64 FirstBackOffMs = 1000;
    qint64 MaxBackOffMs = 300000;
    // Accounts one address may create before each further one waits as a
    // failed log-in does.
    int FreeRegistrations = 5;
    // Per connection: the unread bytes of one unfinished message; the
    // message rate (a burst may reach twice it; every 64 bytes outside
    // messages cost one message); the bytes outside messages in all; what
    // may wait unsent to a client (past it the connection is closed); and
    // how much is read from it in one turn of the relay loop.
    qint64 MaxMessageBytes = 64 * 1024;
    int MessagesPerSecond = 1000;
    qint64 MaxJunkBytes = 512;
    qint64 MaxOutputBytes = 1024 * 1024;
    qint64 ReadBytesPerTurn = 16 * 1024;
    // Threads that read, write and relay the connections (each connection
    // belongs to one).
    int RelayThreads = 4;
};

class TIniFile;

// The section of central.ini that sets them.
inline constexpr char LimitsSection[] = "Limits";

// The [Limits] keys, in the order the start log names them: MaxConnections,
// MaxConnectionsPerAddress, MaxConnectionsPerNetwork, CheckInTimeoutSeconds, IdleTimeoutSeconds,
// PasswordWorkers, PasswordQueue, RegistrationQueue, FreeLogInFailures,
// FirstBackOffSeconds, MaxBackOffSeconds, FreeRegistrations,
// MessagesPerSecond, MaxMessageKiB, MaxJunkBytes, MaxOutputKiB,
// ReadKiBPerTurn, RelayThreads.
QStringList CentralLimitKeys();

// The limits from [Limits] of central.ini; missing values keep the
// defaults, and so do bad ones, each told in notes (for the start log).
TCentralLimits ReadCentralLimits(const TIniFile &ini, QStringList *notes = nullptr);

// "limits: MaxConnections=5000, MaxConnectionsPerAddress=20, ...": every
// limit the server runs with, as central.ini would set it.
QString DescribeCentralLimits(const TCentralLimits &limits);
