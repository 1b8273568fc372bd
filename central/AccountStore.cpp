/*
 * Keeps accounts in SQLite through a named Qt connection that Open sets up and the later queries
 * look up by name, so Open has to succeed first. Names pass through ChatNameKey before they reach
 * a query, which makes the key the identity of a row. Create and Check do a whole operation in one
 * blocking call. StoredHash, Verify, MakeHash and Insert are the same work in pieces: the database
 * pieces stay with the connection's thread, while the two static hash functions touch no member
 * and can run elsewhere.
 */
#include "AccountStore.h"

#include "platform/AccountNames.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <botan/argon2.h>
#include <botan/auto_rng.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Qt's connection names are shared by the whole process, so each store takes the next number:
// central-accounts-0, then central-accounts-1. With one name for two stores, the second would
// replace the first one's connection.
QAtomicInt connectionCount;
}

TAccountStore::TAccountStore() : TAccountStore(TCost{}) {}

TAccountStore::TAccountStore(TCost cost)
    : connection_(QStringLiteral("central-accounts-%1").arg(connectionCount.fetchAndAddRelaxed(1))), cost_(cost) {}

// Open may have failed before it added the connection, hence the test. The false keeps Qt from
// opening the database just to close it, and the temporary handle is gone before removeDatabase,
// which wants no handle left in use.
TAccountStore::~TAccountStore() {
    if (QSqlDatabase::contains(connection_)) {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

// Works on the folder's permission bits and reports only through notice_: empty when there was
// nothing to do, otherwise what was changed or why the folder was left. It never makes Open fail.
void TAccountStore::tightenFolder(const QByteArray &dir, const QByteArray &file) {
    notice_.clear();
    struct stat st = {};
    // 077 picks the group's and others' bits: mode 0750 leaves 050 and goes on, mode 0700 leaves 0
    // and returns. A folder that cannot be examined returns here too.
    if (::stat(dir.constData(), &st) != 0 || (st.st_mode & 077) == 0)
        return;
    const QString shown = QFile::decodeName(dir);
    const QString mode = QString::number(st.st_mode & 07777, 8).rightJustified(4, '0');
    // Only a folder of the server's own (its database, its settings and
    // certificate files, nothing else): a shared one given by mistake would
    // break whatever else uses it.
    static const QStringList serverFiles = {QStringLiteral("accounts.sqlite*"), QStringLiteral("central.ini"),
                                            QStringLiteral("*.crt"), QStringLiteral("*.key"), QStringLiteral("*.pem")};
    const QDir folder(shown);
    const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // Own means that the database is already there, or that every entry matches one of the
    // server's patterns. An empty folder gives 0 == 0 and counts as own; central.ini beside
    // notes.txt gives 2 against 1 and does not.
    const bool own = QFileInfo::exists(QFile::decodeName(file)) ||
                     folder.entryList(filters).size() == folder.entryList(serverFiles, filters).size();
    if (own && (st.st_uid == ::geteuid() || ::geteuid() == 0) && ::chmod(dir.constData(), 0700) == 0) {
        notice_ = QStringLiteral("the data folder %1 was open to other users (mode %2); it is private (0700) now")
                      .arg(shown, mode);
        return;
    }
    notice_ = QStringLiteral("warning: the data folder %1 is open to other users (mode %2) and was left so, as it %3; "
                             "make it private (chmod 700) or give the server a folder of its own")
                  .arg(shown, mode,
                       own ? QStringLiteral("is not the server's user's")
                           : QStringLiteral("holds files other than the server's"));
}

// Each step returns at the first failure with error_ set. The order is folder, file permissions,
// driver, connection, table, missing column, and last the move of old names, which needs the
// finished table.
bool TAccountStore::Open(const QString &folder) {
    // Only the server's user may read the hashes: a folder made here is
    // private, and the file is made (or, from older versions, set) private
    // before SQLite opens it; its journals take the file's mode.
    const QByteArray dir = QFile::encodeName(QDir(folder).absolutePath());
    const QFileInfo info(QDir(folder).absolutePath());
    // Parents are made with the usual mode, but the last folder is made by mkdir with 0700, so
    // there is no moment in which it exists and is open to others.
    if (!info.exists() && (!QDir().mkpath(info.absolutePath()) || ::mkdir(dir.constData(), 0700) != 0)) {
        error_ = "cannot create the data folder " + folder;
        return false;
    }
    const QByteArray file = QFile::encodeName(QDir(folder).filePath("accounts.sqlite"));
    // This has to run before the file is created: it takes an existing database as a sign that the
    // folder is the server's own, and a file made first would make any folder look so.
    tightenFolder(dir, file);
    // The mode given to open counts only for a file it creates; the fchmod after it covers one
    // that already existed with wider permissions.
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        if (fd >= 0)
            ::close(fd);
        error_ = "cannot make the account database " + QFile::decodeName(file) + " private";
        return false;
    }
    ::close(fd);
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
    // A write-ahead log: a new account or a log-in's address costs the
    // server's thread a fraction of a millisecond, not the several syncs of
    // a rollback journal; after a power cut the last few may be missing,
    // never the file damaged.
    q.exec("PRAGMA journal_mode=WAL");
    q.exec("PRAGMA synchronous=NORMAL");
    if (!q.exec("CREATE TABLE IF NOT EXISTS accounts (name BLOB PRIMARY KEY, hash TEXT NOT NULL, created TEXT)")) {
        error_ = q.lastError().text();
        return false;
    }
    // Databases of older versions lack the last log-in's address.
    bool hasAddress = false;
    // Column 1 of each table_info row is the column's name. A table just created above lacks
    // last_address too, so new and old databases both get it from the ALTER below, which would
    // fail if the column were already there.
    if (q.exec("PRAGMA table_info(accounts)"))
        while (q.next())
            hasAddress = hasAddress || q.value(1).toString() == "last_address";
    if (!hasAddress && !q.exec("ALTER TABLE accounts ADD COLUMN last_address TEXT")) {
        error_ = q.lastError().text();
        return false;
    }
    return moveToKeys(db);
}

// The names are read into a list before the first update, so the query is not stepping through the
// table while its keys change. Only a failed SELECT makes this return false; a row that cannot be
// moved stays as it is.
bool TAccountStore::moveToKeys(QSqlDatabase &db) {
    QSqlQuery q(db);
    // Only names with an ASCII capital or a byte beyond ASCII can differ
    // from their key; the rest are not read.
    if (!q.exec("SELECT name FROM accounts WHERE CAST(name AS TEXT) <> lower(CAST(name AS TEXT)) OR "
                "CAST(name AS TEXT) GLOB '*[^ -~]*'")) {
        error_ = q.lastError().text();
        return false;
    }
    QList<QByteArray> names;
    while (q.next())
        names << q.value(0).toByteArray();
    QSqlQuery move(db);
    // name is the primary key, so if "Red" should become "red" and a "red" row exists, OR IGNORE
    // leaves both rows untouched instead of raising an error.
    move.prepare("UPDATE OR IGNORE accounts SET name = ? WHERE name = ?");
    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray key = ChatNameKey(name);
        if (key == name || !ValidName(key))
            continue;
        move.addBindValue(key);
        move.addBindValue(name);
        move.exec();
    }
    return true;
}

// Empty also when the account is unknown or the query fails; the nullptr gives up that
// distinction.
QByteArray TAccountStore::LastAddress(const QByteArray &name) {
    QByteArray address;
    StoredHash(name, nullptr, &address);
    return address;
}

// True means that the statement ran, not that a row changed: an unknown name updates nothing and
// still gives true.
bool TAccountStore::SetLastAddress(const QByteArray &name, const QByteArray &address) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("UPDATE accounts SET last_address = ? WHERE name = ?");
    q.addBindValue(QString::fromUtf8(address));
    q.addBindValue(ChatNameKey(name));
    return q.exec();
}

// The length is counted in bytes, so 64 bytes of UTF-8 may be far fewer letters. The cast matters
// where char is signed: bytes from 0x80 up would be negative there and be taken for control
// characters.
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
    q.addBindValue(ChatNameKey(name));
    return q.exec() && q.next();
}

// The cheap lookup comes before the costly hash. It does not decide the matter: Insert reports
// Taken as well if the name went to someone else in between.
TAccountStore::TResult TAccountStore::Create(const QByteArray &name, const QByteArray &password) {
    if (!ValidName(name))
        return TResult::BadName;
    if (Exists(name))
        return TResult::Taken;
    return Insert(name, MakeHash(password, cost_));
}

// The returned string carries the salt and the cost along with the hash. Verify therefore needs no
// cost, and hashes made at different costs can stand side by side.
QByteArray TAccountStore::MakeHash(const QByteArray &password, TCost cost) {
    Botan::AutoSeeded_RNG rng;
    return QByteArray::fromStdString(Botan::argon2_generate_pwhash(password.constData(), size_t(password.size()), rng,
                                                                   1, cost.MemoryKiB, cost.Passes, 2 /* Argon2id */));
}

// Both the typed name and its key are tested, since the key is what gets stored and may differ
// from what was typed.
TAccountStore::TResult TAccountStore::Insert(const QByteArray &name, const QByteArray &hash) {
    if (!ValidName(name) || !ValidName(ChatNameKey(name)))
        return TResult::BadName;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("INSERT INTO accounts (name, hash, created) VALUES (?, ?, ?)");
    q.addBindValue(ChatNameKey(name));
    q.addBindValue(QString::fromLatin1(hash));
    q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    // The primary key refuses a duplicate. Looking the name up afterwards tells that case from any
    // other database failure.
    if (!q.exec())
        return Exists(name) ? TResult::Taken : TResult::Failed;
    return TResult::Ok;
}

TAccountStore::TResult TAccountStore::Check(const QByteArray &name, const QByteArray &password) {
    if (!ValidName(name))
        return TResult::BadName;
    bool failed = false;
    const QByteArray hash = StoredHash(name, &failed);
    if (failed)
        return TResult::Failed;
    if (hash.isEmpty())
        return TResult::Unknown;
    return Verify(password, hash) ? TResult::Ok : TResult::WrongPassword;
}

// An empty result means either no such account or a failed query; failed tells the two apart. One
// query fetches the hash and the address together.
QByteArray TAccountStore::StoredHash(const QByteArray &name, bool *failed, QByteArray *lastAddress) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("SELECT hash, last_address FROM accounts WHERE name = ?");
    q.addBindValue(ChatNameKey(name));
    const bool ok = q.exec();
    if (failed)
        *failed = !ok;
    const bool found = ok && q.next();
    if (lastAddress)
        *lastAddress = found ? q.value(1).toString().toUtf8() : QByteArray();
    return found ? q.value(0).toString().toLatin1() : QByteArray();
}

bool TAccountStore::Verify(const QByteArray &password, const QByteArray &hash) {
    try {
        return Botan::argon2_check_pwhash(password.constData(), size_t(password.size()), hash.toStdString());
    } catch (const std::exception &) {
        // A damaged stored hash lets nobody in.
        return false;
    }
}
