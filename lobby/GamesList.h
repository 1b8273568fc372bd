#pragma once
// The games list: one row per listed advert, and for every other user whose
// advert was listed a time-out entry with the advert's password and address.
// The window shows the rows; this model keeps them.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QTimer;

class TGamesList : public QObject {
    Q_OBJECT
public:
    explicit TGamesList(QObject *parent = nullptr);
    ~TGamesList() override;

    // An advert falls silent after this long; each repeat adds AdvertRepeatMs.
    int AdvertTimeoutMs = 60000;
    int AdvertRepeatMs = 20000;

    struct TTimeOutEntry {
        QString TimeOutName;
        QString TimeOutPassword;
        QString TimeOutIP;
        QTimer *TimeOutTimer;
        // The host's nonce for this game, which a password's proof binds
        // (empty from an older host).
        QByteArray TimeOutNonce;
    };

    // Advert rows: creator, game, format, type, description, "Y" when the
    // game has a password, "1/2", "0".
    const QList<QStringList> &Rows() const { return rows_; }
    const QList<TTimeOutEntry> &Entries() const { return entries_; }
    const TTimeOutEntry *Entry(const QString &name) const;

    // The own advert's row (it has no time-out entry).
    void AddOwnRow(const QString &own, const QString &game, const QString &format, const QString &type,
                   const QString &description, const QString &password);
    // An "AdvertizeGame" read from the room (fields after the keyword).
    void Advertize(const QList<QByteArray> &fields, const QString &own);
    // A "CancelGame" read from the room.
    void Cancel(const QString &creator);
    // The entry timer of name has fired.
    void TimeOut(const QString &name);

    // Called after every change of the rows.
    std::function<void()> OnChanged;

    // An advert read on IRC, whose row has its own layout: the row and, for
    // another user, a time-out entry; a repeat lengthens the entry's timer.
    void AdvertizeRow(const QStringList &row, const QString &password, const QString &address, const QString &own);
    // Stops and forgets every time-out entry; the rows stay.
    void ClearEntries();

private:
    void removeRow(const QString &creator);
    void changed();

    QList<QStringList> rows_;
    QList<TTimeOutEntry> entries_;
};
