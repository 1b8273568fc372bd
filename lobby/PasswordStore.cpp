/*
 * Reads, writes and deletes a user's password through QtKeychain jobs, and finds out over D-Bus
 * whether a secret service is there to hold it. Each request starts a job of its own and returns
 * at once; the answer arrives later through the callback. The service name and the user name
 * together identify an entry, so the three requests must use the same pair. The jobs do not
 * consult SecretServiceRuns, which leaves that question to the caller.
 */
#include "PasswordStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <qt6keychain/keychain.h>

namespace {
// The freedesktop secret service (GNOME Keyring, KeePassXC, ...) and KWallet.
const char *const SecretServices[] = {"org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5"};
} // namespace

TPasswordStore::TPasswordStore(QObject *parent) : QObject(parent) {}

QString TPasswordStore::ServiceName() {
    return QStringLiteral("Tessarolde lobby");
}

bool TPasswordStore::SecretServiceRuns() const {
    if (runs_ >= 0)
        return runs_ == 1;
    // Set before the tests so that the early returns below are remembered as "no" as well.
    runs_ = 0;
    // No session bus (a bare server, the offscreen tests): nothing to ask.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    // A service that is not running but can be started on demand counts too. If the list of those
    // could not be had, the running ones still decide.
    for (const char *name : SecretServices)
        if (bus.interface()->isServiceRegistered(name).value() ||
            (activatable.isValid() && activatable.value().contains(name)))
            runs_ = 1;
    return runs_ == 1;
}

void TPasswordStore::Read(const QString &user, std::function<void(bool, const QString &)> done) {
    auto *job = new QKeychain::ReadPasswordJob(ServiceName(), this);
    // The job deletes itself once it has finished, so no pointer to it may be kept. Having this
    // object as parent and receiver means that no callback comes after the store is destroyed.
    job->setAutoDelete(true);
    job->setKey(user);
    connect(job, &QKeychain::Job::finished, this, [done = std::move(done)](QKeychain::Job *j) {
        const bool found = j->error() == QKeychain::NoError;
        // done is called untested here and in Write, so it must not be empty; Remove does allow
        // that.
        done(found, found ? static_cast<QKeychain::ReadPasswordJob *>(j)->textData() : QString());
    });
    job->start();
}

void TPasswordStore::Write(const QString &user, const QString &password,
                           std::function<void(bool, const QString &)> done) {
    auto *job = new QKeychain::WritePasswordJob(ServiceName(), this);
    job->setAutoDelete(true);
    job->setKey(user);
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this,
            [done = std::move(done)](QKeychain::Job *j) { done(j->error() == QKeychain::NoError, j->errorString()); });
    job->start();
}

void TPasswordStore::Remove(const QString &user, std::function<void(bool)> done) {
    auto *job = new QKeychain::DeletePasswordJob(ServiceName(), this);
    job->setAutoDelete(true);
    job->setKey(user);
    connect(job, &QKeychain::Job::finished, this, [done = std::move(done)](QKeychain::Job *j) {
        // An entry that was not there counts as success, because the caller wants it gone.
        if (done)
            done(j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound);
    });
    job->start();
}
