#pragma once
// The central server's accounts: one SQLite file in the data folder, the
// passwords kept only as salted Argon2id hashes.
#include <QByteArray>
#include <QString>

class QSqlDatabase;

class TAccountStore {
public:
    // Argon2id cost: memory in KiB and passes. The defaults suit a server;
    // tests and benchmarks pass cheaper ones.
    struct TCost {
        size_t MemoryKiB = 19456;
        size_t Passes = 2;
    };

    TAccountStore();
    explicit TAccountStore(TCost cost);
    ~TAccountStore();
    TAccountStore(const TAccountStore &) = delete;
    TAccountStore &operator=(const TAccountStore &) = delete;

    // Opens (or creates) folder/accounts.sqlite, readable by this user only
    // (a new folder too; an existing one of the server's own, empty or
    // holding the database, is made so). False with error() set when the
    // folder or the database cannot be used.
    bool Open(const QString &folder);
    QString error() const { return error_; }
    // What Open found or changed about the folder, for the log ("" for nothing).
    QString notice() const { return notice_; }
    // Every name is taken as the chat server takes it (ChatNameKey): "Red"
    // and "red" are one account, kept under "red".

    enum class TResult { Ok, Taken, Unknown, WrongPassword, BadName, Failed };
    // A new account; Taken when the name exists.
    TResult Create(const QByteArray &name, const QByteArray &password);
    // Checks a password; Unknown when there is no such account.
    TResult Check(const QByteArray &name, const QByteArray &password);
    bool Exists(const QByteArray &name);

    // The same in steps, so that the slow hashing can run off the server's
    // thread: the stored hash (empty when there is no such account), the two
    // hash operations (safe on any thread), and the insert of a made hash.
    // lastAddress: also the account's LastAddress.
    QByteArray StoredHash(const QByteArray &name, bool *failed = nullptr, QByteArray *lastAddress = nullptr);
    static bool Verify(const QByteArray &password, const QByteArray &hash);
    static QByteArray MakeHash(const QByteArray &password, TCost cost);
    TResult Insert(const QByteArray &name, const QByteArray &hash);
    TCost Cost() const { return cost_; }
    // The address (its throttling key) of the account's last successful
    // log-in; empty when there was none.
    QByteArray LastAddress(const QByteArray &name);
    bool SetLastAddress(const QByteArray &name, const QByteArray &address);

    // Names are 1 to 64 bytes, no control characters.
    static bool ValidName(const QByteArray &name);

private:
    // Rows of older versions, kept under the name as typed, move to their
    // key, unless another row already holds it.
    bool moveToKeys(QSqlDatabase &db);
    // An existing folder open to other users is made private when it is the
    // server's own (empty, or holding the database); notice_ tells.
    void tightenFolder(const QByteArray &dir, const QByteArray &file);
    QString connection_;
    QString notice_;
    TCost cost_;
    QString error_;
};
