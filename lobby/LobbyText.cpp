#include "LobbyText.h"

TChatInput SplitChatInput(const QString &input) {
    TChatInput r;
    const qsizetype first = input.indexOf(' ');
    if (first < 0) {
        r.Command = input;
        return r;
    }
    r.Command = input.left(first);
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

bool AddMember(QList<QByteArray> &members, const QByteArray &name) {
    if (members.contains(name))
        return false;
    const QString key = QString::fromUtf8(name);
    qsizetype at = 0;
    while (at < members.size() && QString::fromUtf8(members[at]).compare(key, Qt::CaseInsensitive) <= 0)
        ++at;
    members.insert(at, name);
    return true;
}
