#pragma once
// One IRC channel's people: the entries of its names list as the server gave
// them (status marks and all), in the order they came, found by nickname in
// constant time however full the channel is.
#include <QHash>
#include <QString>
#include <QStringList>
#include <initializer_list>

class TChannelPeople {
public:
    TChannelPeople() = default;
    TChannelPeople(const QStringList &entries); // NOLINT: a names list is a channel's people
    TChannelPeople(std::initializer_list<QString> entries);

    // The entry whose displayed name is name (by the IRC case mapping), or a
    // null string.
    QString Find(const QString &name) const;
    bool Contains(const QString &name) const { return byKey_.contains(Key(name)); }
    // Adds an entry, or puts it in place of the same user's.
    void Add(const QString &entry);
    bool Remove(const QString &name);
    // The user's entry keeps its marks under the new name.
    void Rename(const QString &name, const QString &newName);

    const QStringList &Entries() const { return entries_; }
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    QStringList::const_iterator begin() const { return entries_.cbegin(); }
    QStringList::const_iterator end() const { return entries_.cend(); }
    bool operator==(const QStringList &other) const { return entries_ == other; }

private:
    static QString Key(const QString &name);
    QStringList entries_;
    QHash<QString, QString> byKey_; // displayed name's key -> entry
};
