#include "CentralLimits.h"

#include "platform/IniFile.h"

TCentralLimits ReadCentralLimits(const TIniFile &ini) {
    TCentralLimits l;
    auto count = [&](const char *key, int &value, int least) {
        const qint32 v = ini.ReadInteger("Limits", key, value);
        if (v >= least)
            value = v;
    };
    auto scaled = [&](const char *key, qint64 &value, qint64 unit, qint32 least) {
        const qint32 v = ini.ReadInteger("Limits", key, qint32(value / unit));
        if (v >= least)
            value = qint64(v) * unit;
    };
    count("MaxConnections", l.MaxConnections, 1);
    count("MaxConnectionsPerAddress", l.MaxConnectionsPerAddress, 1);
    count("MaxConnectionsPerNetwork", l.MaxConnectionsPerNetwork, 1);
    scaled("CheckInTimeoutSeconds", l.CheckInTimeoutMs, 1000, 1);
    scaled("IdleTimeoutSeconds", l.IdleTimeoutMs, 1000, 1);
    count("PasswordWorkers", l.PasswordWorkers, 1);
    count("PasswordQueue", l.PasswordQueue, 1);
    count("RegistrationQueue", l.RegistrationQueue, 1);
    count("FreeLogInFailures", l.FreeLogInFailures, 0);
    scaled("FirstBackOffSeconds", l.FirstBackOffMs, 1000, 1);
    scaled("MaxBackOffSeconds", l.MaxBackOffMs, 1000, 1);
    count("FreeRegistrations", l.FreeRegistrations, 0);
    scaled("MaxMessageKiB", l.MaxMessageBytes, 1024, 1);
    count("MessagesPerSecond", l.MessagesPerSecond, 1);
    scaled("MaxJunkBytes", l.MaxJunkBytes, 1, 0);
    scaled("MaxOutputKiB", l.MaxOutputBytes, 1024, 64);
    scaled("ReadKiBPerTurn", l.ReadBytesPerTurn, 1024, 1);
    count("RelayThreads", l.RelayThreads, 1);
    return l;
}
