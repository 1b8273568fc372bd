#pragma once
// The central server's accounts: one SQLite file in the data folder, the
// passwords kept only as salted Argon2id hashes.
#include <QByteArray>
#include <QString>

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

    // Opens (or creates) folder/accounts.sqlite. False with error() set when
    // the folder or the database cannot be used.
    bool Open(const QString &folder);
    QString error() const { return error_; }

    enum class TResult { Ok, Taken, Unknown, WrongPassword, BadName, Failed };
    // A new account; Taken when the name exists.
    TResult Create(const QByteArray &name, const QByteArray &password);
    // Checks a password; Unknown when there is no such account.
    TResult Check(const QByteArray &name, const QByteArray &password);
    bool Exists(const QByteArray &name);

    // Names are 1 to 64 bytes, no control characters.
    static bool ValidName(const QByteArray &name);

private:
    QString connection_;
    TCost cost_;
    QString error_;
};
