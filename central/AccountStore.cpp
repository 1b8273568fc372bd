#include "AccountStore.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <botan/argon2.h>
#include <botan/auto_rng.h>

namespace {
QAtomicInt connectionCount;
}

TAccountStore::TAccountStore() : TAccountStore(TCost{}) {}

TAccountStore::TAccountStore(TCost cost)
    : connection_(QStringLiteral("central-accounts-%1").arg(connectionCount.fetchAndAddRelaxed(1))), cost_(cost) {}

TAccountStore::~TAccountStore() {
    if (QSqlDatabase::contains(connection_)) {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

bool TAccountStore::Open(const QString &folder) {
    if (!QDir().mkpath(folder)) {
        error_ = "cannot create the data folder " + folder;
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        error_ = "the Qt SQLite driver is not installed";
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection_);
    db.setDatabaseName(QDir(folder).filePath("accounts.sqlite"));
    if (!db.open()) {
        error_ = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    if (!q.exec("CREATE TABLE IF NOT EXISTS accounts (name BLOB PRIMARY KEY, hash TEXT NOT NULL, created TEXT)")) {
        error_ = q.lastError().text();
        return false;
    }
    return true;
}

bool TAccountStore::ValidName(const QByteArray &name) {
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

bool TAccountStore::Exists(const QByteArray &name) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("SELECT 1 FROM accounts WHERE name = ?");
    q.addBindValue(name);
    return q.exec() && q.next();
}

TAccountStore::TResult TAccountStore::Create(const QByteArray &name, const QByteArray &password) {
    if (!ValidName(name))
        return TResult::BadName;
    if (Exists(name))
        return TResult::Taken;
    Botan::AutoSeeded_RNG rng;
    const std::string hash = Botan::argon2_generate_pwhash(password.constData(), size_t(password.size()), rng, 1,
                                                           cost_.MemoryKiB, cost_.Passes, 2 /* Argon2id */);
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("INSERT INTO accounts (name, hash, created) VALUES (?, ?, ?)");
    q.addBindValue(name);
    q.addBindValue(QString::fromStdString(hash));
    q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    if (!q.exec())
        return Exists(name) ? TResult::Taken : TResult::Failed;
    return TResult::Ok;
}

TAccountStore::TResult TAccountStore::Check(const QByteArray &name, const QByteArray &password) {
    if (!ValidName(name))
        return TResult::BadName;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("SELECT hash FROM accounts WHERE name = ?");
    q.addBindValue(name);
    if (!q.exec())
        return TResult::Failed;
    if (!q.next())
        return TResult::Unknown;
    const std::string hash = q.value(0).toString().toStdString();
    try {
        return Botan::argon2_check_pwhash(password.constData(), size_t(password.size()), hash) ? TResult::Ok
                                                                                               : TResult::WrongPassword;
    } catch (const std::exception &) {
        return TResult::Failed;
    }
}
