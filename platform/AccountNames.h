#pragma once
// How the chat services and the central server tell whether two user names
// are the same user. A name is kept as its user typed it (it is shown so, and
// older copies key their lobby commands by it); only comparisons use these.
#include <QByteArray>
#include <QString>

// The form a chat (XMPP) server keeps a user name or domain in: compatibility
// normalised and case folded, so "Red", "RED" and "red" are one account.
QString ChatNameKey(const QString &name);
// The same for a name sent as UTF-8 bytes; bytes that are not UTF-8 stay as
// they are (no other name folds to them).
QByteArray ChatNameKey(const QByteArray &name);
bool SameChatName(const QString &a, const QString &b);
// Two chat accounts (user@domain; any "/resource" is no part of one) are the
// same account: name and domain compare as the server compares them. An
// address without a user name is no account.
bool SameChatAccount(const QString &a, const QString &b);
// The form two accounts have in common exactly when SameChatAccount holds;
// empty for an address that is no account.
QString ChatAccountKey(const QString &account);

// IRC nicknames and channel names compare by the classic IRC case mapping:
// letters without case, and "[]\~" the same as "{}|^".
bool SameIrcName(const QString &a, const QString &b);
// The form two names have in common exactly when SameIrcName holds.
QString IrcNameKey(const QString &name);
