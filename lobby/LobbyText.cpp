/*
 * Cuts chat input and room addresses into parts, matches games-list rows against search words, and
 * keeps member lists in order. FindMember and InsertMember share one search: UpperBound finds the
 * end of the names equal to the key but for letter case, and FindBefore walks back through that
 * run for the exact bytes. Both give right answers only on a list that was kept in this order, so
 * additions should go through InsertMember or AddMember.
 */
#include "LobbyText.h"

TChatInput SplitChatInput(const QString &input) {
    TChatInput r;
    const qsizetype first = input.indexOf(' ');
    if (first < 0) {
        r.Command = input;
        return r;
    }
    r.Command = input.left(first);
    // "/msg Anna hi there" gives "/msg", "Anna" and "hi there". With two blanks after the command
    // the argument is empty and the name lands in Rest.
    const qsizetype second = input.indexOf(' ', first + 1);
    if (second < 0) {
        r.Argument = input.mid(first + 1);
        return r;
    }
    r.Argument = input.mid(first + 1, second - first - 1);
    r.Rest = input.mid(second + 1);
    r.HasRest = true;
    return r;
}

bool IsBlockedChatCommand(const QString &input) {
    return input.contains("/topic") || input.contains("/whois") || input.contains("/nick");
}

QStringList SearchWords(const QString &text) {
    return text.split(' ');
}

bool RowMatches(const QStringList &cells, const QStringList &words) {
    for (const QString &word : words) {
        // Every string contains the empty string, so without this skip a doubled or trailing blank
        // would match any row that has a cell.
        if (word.isEmpty())
            continue;
        for (const QString &cell : cells)
            if (cell.contains(word, Qt::CaseSensitive))
                return true;
    }
    return false;
}

QByteArray BareAddress(const QByteArray &address) {
    const qsizetype slash = address.indexOf('/');
    return slash < 0 ? address : address.left(slash);
}

QString RoomMemberName(const QByteArray &address) {
    const qsizetype slash = address.indexOf('/');
    if (slash < 0)
        return QString();
    QByteArray nick = address.mid(slash + 1);
    const qsizetype at = nick.indexOf('@');
    if (at >= 0)
        nick.truncate(at);
    return QString::fromUtf8(nick);
}

namespace {

// The first place whose name sorts after key (letter case ignored).
qsizetype UpperBound(const QList<QByteArray> &members, const QString &key) {
    qsizetype low = 0, high = members.size();
    // Names before low sort at or before key, and names from high on sort after it. Equal names
    // move low up, so the result lies behind the whole run of equals.
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (QString::fromUtf8(members[mid]).compare(key, Qt::CaseInsensitive) <= 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// Names that differ only in letter case sort together, before `end`.
qsizetype FindBefore(const QList<QByteArray> &members, const QByteArray &name, const QString &key, qsizetype end) {
    for (qsizetype at = end - 1; at >= 0; --at) {
        if (members[at] == name)
            return at;
        // The first name that differs by more than case ends the run, and nothing further down can
        // match.
        if (QString::fromUtf8(members[at]).compare(key, Qt::CaseInsensitive) != 0)
            break;
    }
    return -1;
}

} // namespace

qsizetype FindMember(const QList<QByteArray> &members, const QByteArray &name) {
    const QString key = QString::fromUtf8(name);
    return FindBefore(members, name, key, UpperBound(members, key));
}

qsizetype InsertMember(QList<QByteArray> &members, const QByteArray &name) {
    const QString key = QString::fromUtf8(name);
    const qsizetype at = UpperBound(members, key);
    if (FindBefore(members, name, key, at) >= 0)
        return -1;
    // A name differing only in case is a separate member and goes behind its equals: "bob" enters
    // "anna", "Bob", "carl" at 2.
    members.insert(at, name);
    return at;
}

bool AddMember(QList<QByteArray> &members, const QByteArray &name) {
    return InsertMember(members, name) >= 0;
}

QString ShownName(const QString &name) {
    if (name.size() <= MaxShownNameLength)
        return name;
    // One place is kept for the ellipsis: 65 characters become 63 and the mark, 64 in all.
    QString cut = name.left(MaxShownNameLength - 1);
    // Half a surrogate pair would show as a broken character.
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut + QChar(0x2026);
}
