#include "SystemUser.h"

#include <QtGlobal>

#include <pwd.h>
#include <unistd.h>

QString SystemUserName() {
    // The account database first: the environment may be a service's own.
    if (const passwd *entry = getpwuid(geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    for (const char *variable : {"USER", "LOGNAME"})
        if (const QString name = qEnvironmentVariable(variable).trimmed(); !name.isEmpty())
            return name;
    return QString();
}
