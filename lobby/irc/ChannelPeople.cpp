/*
 * Keeps a channel's names twice: as a list in order of arrival, and as a hash from the nickname's
 * key to the same entry text. Add, Remove and Rename change both together, because an entry is
 * located in the list by the text the hash holds.
 */
#include "ChannelPeople.h"

#include "IrcLine.h"
#include "platform/AccountNames.h"

TChannelPeople::TChannelPeople(const QStringList &entries) {
    for (const QString &entry : entries)
        Add(entry);
}

TChannelPeople::TChannelPeople(std::initializer_list<QString> entries) {
    for (const QString &entry : entries)
        Add(entry);
}

QString TChannelPeople::Key(const QString &name) {
    return IrcNameKey(name);
}

QString TChannelPeople::Find(const QString &name) const {
    return byKey_.value(Key(name));
}

void TChannelPeople::Add(const QString &entry) {
    const QString key = Key(DisplayedName(entry));
    const auto known = byKey_.find(key);
    if (known == byKey_.end()) {
        entries_.append(entry);
        byKey_.insert(key, entry);
        return;
    }
    // The user is known, perhaps with other marks: the new entry takes the old one's place, so the
    // order stays.
    const qsizetype at = entries_.indexOf(known.value());
    if (at >= 0)
        entries_[at] = entry;
    known.value() = entry;
}

bool TChannelPeople::Remove(const QString &name) {
    const auto known = byKey_.find(Key(name));
    if (known == byKey_.end())
        return false;
    entries_.removeOne(known.value());
    byKey_.erase(known);
    return true;
}

void TChannelPeople::Rename(const QString &name, const QString &newName) {
    const auto known = byKey_.find(Key(name));
    if (known == byKey_.end())
        return;
    // Copied first, since erasing ends the iterator. Erasing before the stale check also keeps a
    // change of letter case alone from removing the user's own entry.
    const QString entry = known.value();
    byKey_.erase(known);
    // A nickname is one user's: an entry left under the new name is stale.
    const QString stale = byKey_.take(Key(newName));
    if (!stale.isNull())
        entries_.removeOne(stale);
    // What precedes the displayed name is the marks: "@+anna" renamed to "berta" keeps its first 6
    // - 4 = 2 characters and becomes "@+berta".
    const QString renamed = entry.left(entry.size() - DisplayedName(entry).size()) + newName;
    const qsizetype at = entries_.indexOf(entry);
    if (at >= 0)
        entries_[at] = renamed;
    byKey_.insert(Key(newName), renamed);
}
