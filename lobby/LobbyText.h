#pragma once
// Text rules of the lobby window: the chat input's commands, the games-list
// search and the names in room addresses.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A chat input cut at its first two blanks.
struct TChatInput {
    QString Command;
    QString Argument;
    QString Rest;
    bool HasRest = false; // there was a second blank
};
TChatInput SplitChatInput(const QString &input);

// Lines that name these commands anywhere are not sent.
bool IsBlockedChatCommand(const QString &input);

// Search words: the text cut at single blanks; an empty word matches nothing.
QStringList SearchWords(const QString &text);
// Some word occurs in some cell (letter case counts).
bool RowMatches(const QStringList &cells, const QStringList &words);

// The member name in a room occupant's address "room@service/nick": the nick,
// cut before any "@".
QString RoomMemberName(const QByteArray &address);
// The address up to "/".
QByteArray BareAddress(const QByteArray &address);

// Inserts a name into a member list kept in order (letter case ignored);
// false when it was there already.
bool AddMember(QList<QByteArray> &members, const QByteArray &name);
// The same, saying where the name went (-1: it was there already). Both
// search the ordered list in halves.
qsizetype InsertMember(QList<QByteArray> &members, const QByteArray &name);
// Where the name is in a member list kept in order, or -1.
qsizetype FindMember(const QList<QByteArray> &members, const QByteArray &name);

// The most of a nickname or a room name the lobby shows; the rest is cut
// off, marked with an ellipsis.
inline constexpr int MaxShownNameLength = 64;
QString ShownName(const QString &name);
