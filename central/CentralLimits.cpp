/*
 * Maps settings in an ini file's limits section onto the fields of TCentralLimits and back to
 * text. One table ties each key to its field, unit and least value, and reading, listing and
 * describing all walk it, so a new row reaches all three. Reading starts from the default limits
 * and overwrites just the fields whose key holds an acceptable number.
 */
#include "CentralLimits.h"

#include "platform/Compat.h"
#include "platform/IniFile.h"

#include <QFileInfo>

namespace {

// One key of [Limits]: the field it sets, in the unit the file writes it
// in, and the least value taken.
struct TLimitKey {
    const char *Key;
    // Each row sets exactly one of Count and Amount. The code tests Count alone and otherwise goes
    // through Amount, so a row with both null would dereference a null member pointer.
    int TCentralLimits::*Count;     // a plain number, or
    qint64 TCentralLimits::*Amount; // an amount in Unit
    qint64 Unit;
    qint32 Least;
};

constexpr qint64 Ms = 1000;
constexpr qint64 KiB = 1024;

// In the order the start log names them.
const TLimitKey kLimitKeys[] = {
    {"MaxConnections", &TCentralLimits::MaxConnections, nullptr, 1, 1},
    {"MaxConnectionsPerAddress", &TCentralLimits::MaxConnectionsPerAddress, nullptr, 1, 1},
    {"MaxConnectionsPerNetwork", &TCentralLimits::MaxConnectionsPerNetwork, nullptr, 1, 1},
    {"CheckInTimeoutSeconds", nullptr, &TCentralLimits::CheckInTimeoutMs, Ms, 1},
    {"IdleTimeoutSeconds", nullptr, &TCentralLimits::IdleTimeoutMs, Ms, 1},
    {"PasswordWorkers", &TCentralLimits::PasswordWorkers, nullptr, 1, 1},
    {"PasswordQueue", &TCentralLimits::PasswordQueue, nullptr, 1, 1},
    {"RegistrationQueue", &TCentralLimits::RegistrationQueue, nullptr, 1, 1},
    {"FreeLogInFailures", &TCentralLimits::FreeLogInFailures, nullptr, 1, 0},
    {"FirstBackOffSeconds", nullptr, &TCentralLimits::FirstBackOffMs, Ms, 1},
    {"MaxBackOffSeconds", nullptr, &TCentralLimits::MaxBackOffMs, Ms, 1},
    {"FreeRegistrations", &TCentralLimits::FreeRegistrations, nullptr, 1, 0},
    {"MessagesPerSecond", &TCentralLimits::MessagesPerSecond, nullptr, 1, 1},
    {"MaxMessageKiB", nullptr, &TCentralLimits::MaxMessageBytes, KiB, 1},
    {"MaxJunkBytes", nullptr, &TCentralLimits::MaxJunkBytes, 1, 0},
    // Room for at least a whole message.
    {"MaxOutputKiB", nullptr, &TCentralLimits::MaxOutputBytes, KiB, 64},
    {"ReadKiBPerTurn", nullptr, &TCentralLimits::ReadBytesPerTurn, KiB, 1},
    {"RelayThreads", &TCentralLimits::RelayThreads, nullptr, 1, 1},
};

// Gives the value in the file's unit: 30000 ms with Unit 1000 gives 30. The division drops any
// remainder, so 1500 ms would show as 1.
qint64 valueOf(const TCentralLimits &limits, const TLimitKey &key) {
    return key.Count ? limits.*key.Count : limits.*key.Amount / key.Unit;
}

} // namespace

QStringList CentralLimitKeys() {
    QStringList keys;
    for (const TLimitKey &key : kLimitKeys)
        keys.append(QLatin1String(key.Key));
    return keys;
}

TCentralLimits ReadCentralLimits(const TIniFile &file, QStringList *notes) {
    const TIniFile ini = file.Snapshot();
    const QString fileName = QFileInfo(ini.FileName()).fileName();
    TCentralLimits l;
    for (const TLimitKey &key : kLimitKeys) {
        if (!ini.ValueExists(LimitsSection, key.Key))
            continue;
        const QString text = ini.ReadString(LimitsSection, key.Key, QString());
        qint32 v = 0;
        // The range test runs only after a successful parse. Zero passes where Least is 0, as for
        // FreeRegistrations.
        if (!TryStrToInt(text, v) || v < key.Least) {
            if (notes)
                notes->append(QStringLiteral("%1: [%2] %3=%4 is no whole number of at least %5; the server keeps %6")
                                  .arg(fileName, LimitsSection, QLatin1String(key.Key), text.trimmed())
                                  .arg(key.Least)
                                  .arg(valueOf(l, key)));
            // The field has not been touched yet, so it keeps its default, which is also the value
            // the note reports. Without notes the rejection is silent.
            continue;
        }
        // An amount is widened before multiplying: 3000000 seconds becomes 3000000000 ms, too
        // large for 32 bits.
        if (key.Count)
            l.*key.Count = v;
        else
            l.*key.Amount = qint64(v) * key.Unit;
    }
    return l;
}

QString DescribeCentralLimits(const TCentralLimits &limits) {
    QStringList parts;
    for (const TLimitKey &key : kLimitKeys)
        parts.append(QStringLiteral("%1=%2").arg(QLatin1String(key.Key)).arg(valueOf(limits, key)));
    return QStringLiteral("limits: ") + parts.join(QStringLiteral(", "));
}
