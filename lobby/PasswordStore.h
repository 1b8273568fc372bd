#pragma once
// The lobby password in the desktop's secret store, where one runs. Without
// one (a bare server, a session with no secret service) the password is not
// kept at all: the log-in page asks for it each time.
#include <QObject>
#include <QString>
#include <functional>

class TPasswordStore : public QObject {
    Q_OBJECT
public:
    explicit TPasswordStore(QObject *parent = nullptr);

    // A secret service answers on the session bus (asked once per store).
    bool SecretServiceRuns() const;
    // Tests and callers that know better may decide it.
    void SetSecretServiceRuns(bool runs) { runs_ = runs ? 1 : 0; }

    // Asynchronous; done runs on this object's thread. A password that is
    // not stored reads as found == false.
    void Read(const QString &user, std::function<void(bool found, const QString &password)> done);
    // ok false with the store's own words when it could not keep it.
    void Write(const QString &user, const QString &password, std::function<void(bool ok, const QString &error)> done);
    // Forgets user's password; done (may be empty) says whether the store
    // has none now.
    void Remove(const QString &user, std::function<void(bool ok)> done = {});

    // The secret store's service name for this program's entries.
    static QString ServiceName();

private:
    mutable int runs_ = -1;
};
