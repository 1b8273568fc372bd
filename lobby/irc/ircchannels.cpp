// The IRC client's channels: joining and leaving, the nickname lists and the
// lobby's grid, the registration lines, chat messages and lobby commands.
#include "lircbot.h"
#include "platform/AccountNames.h"

#include "lobby/LobbyCommands.h"
#include "lobby/LobbyText.h"

#include <QTimer>
#include <algorithm>

namespace {

// Joins to this channel, and commands sent to it by SendData, are kept out of the chat pane.
const QString DataChannel = QStringLiteral("#wtessdata");

bool Same(const QString &a, const QString &b) {
    return SameIrcName(a, b);
}

// Numeric replies that refuse a join; the channel is their second parameter.
bool RefusesJoin(const QByteArray &numeric) {
    static const QSet<QByteArray> refusals{"403", "405", "437", "471", "473", "474", "475", "476", "477", "489"};
    return refusals.contains(numeric);
}

// Sorting ignores case while duplicates are compared exactly, so "Tom" and "tom" both stay. The
// binary search in gridMember relies on this order.
QStringList GridNames(QStringList names) {
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace

// The result indexes FPeople as well: entry i there holds the users of FChannels[i], so whatever
// adds or removes a channel must do it in both lists at the same place. -1 means the channel is
// not one of ours.
int TLIrcBot::channelIndex(const QString &channel) const {
    for (int i = 0; i < FChannels.size(); ++i)
        if (Same(FChannels[i], channel))
            return i;
    return -1;
}

// This marks the grid for a rebuild that showGrid does later, so many changes in one chunk of
// input cost a single rebuild. The last call wins, also over a pending list of all channels.
void TLIrcBot::fillChannelGrid(const QString &channel) {
    gridStale_ = true;
    gridAll_ = false;
    gridChannel_ = channel;
}

// For a NICK, FSender must still hold the old name and FMsg the new one, as membership leaves
// them. After a QUIT the user is already gone from the lists, and just the rebuild over all
// channels is asked for.
void TLIrcBot::UpdateNickList() {
    if (FLastLine.FCommand == "NICK")
        for (TChannelPeople &people : FPeople)
            people.Rename(FLastLine.FSender, FLastLine.FMsg);
    gridStale_ = true;
    gridAll_ = true;
}

// Changes one name in the sorted list the grid already shows, which spares a rebuild and a sort
// for each join or part in a busy channel.
void TLIrcBot::gridMember(const QString &channel, const QString &name, bool present) {
    // Another channel's list, or one already to be worked out whole.
    if (gridStale_ || gridAll_ || !Same(gridChannel_, channel)) {
        fillChannelGrid(channel);
        return;
    }
    const auto sortsAfter = [](const QString &key, const QString &n) {
        return key.compare(n, Qt::CaseInsensitive) < 0;
    };
    // The search ends behind the run of names equal but for case, and the loop walks back through
    // that run for the exact spelling. In anna, Bob, bob, Carl, looking for "Bob" starts at Carl,
    // passes bob and finds Bob. When nothing is found, inserting at the end of the run keeps the
    // order.
    const auto end = std::upper_bound(gridNames_.begin(), gridNames_.end(), name, sortsAfter);
    auto found = end;
    for (auto at = end; at != gridNames_.begin() && (at - 1)->compare(name, Qt::CaseInsensitive) == 0; --at)
        if (*(at - 1) == name)
            found = at - 1;
    if (present && found == end) {
        gridNames_.insert(end, name);
        gridChanged_ = true;
    } else if (!present && found != end && name != FNick) {
        // The own nickname is not taken out, because a rebuild in showGrid puts it in as well.
        gridNames_.erase(found);
        gridChanged_ = true;
    }
}

// DoRe calls this once after all lines of a chunk are parsed. A stale grid is rebuilt from
// FPeople; a list edited by gridMember is just handed to the view.
void TLIrcBot::showGrid() {
    if (gridStale_) {
        gridStale_ = false;
        QStringList names{FNick};
        // An unknown channel gives -1, which matches no index, so the grid then shows the own
        // nickname alone.
        const int at = gridAll_ ? -1 : channelIndex(gridChannel_);
        for (int i = 0; i < FPeople.size(); ++i)
            if (gridAll_ || i == at)
                for (const QString &entry : FPeople[i])
                    names << DisplayedName(entry);
        gridNames_ = GridNames(names);
        gridChanged_ = true;
    }
    if (gridChanged_ && view_)
        view_->SetNickList(gridNames_);
    gridChanged_ = false;
}

// Collects the channels the sender is in, such as "#a,#b", into FReceiver; parseStep splits that
// at the commas and runs the receive handler once for each. For a NICK it must run before
// UpdateNickList, while the lists still hold the old name.
void TLIrcBot::findInChannels(bool del) {
    QStringList found;
    for (int i = 0; i < FChannels.size(); ++i) {
        if (!FPeople[i].Contains(FLastLine.FSender))
            continue;
        found << FChannels[i];
        if (del) {
            addLine("Deleting " + ShownName(FLastLine.FSender) + " from " + ShownName(FChannels[i]));
            FPeople[i].Remove(FLastLine.FSender);
        }
    }
    FLastLine.FReceiver = found.join(',');
}

// ParseLine calls this once FSender is set. Besides updating the lists, it rewrites FReceiver and
// FMsg, so that the receive handler sees the channel and a readable sentence instead of raw
// parameters.
void TLIrcBot::membership(const TIrcMessage &m) {
    const QString sender = FLastLine.FSender;
    const QString reason = QString::fromUtf8(m.Trailing);
    if (m.Command == "JOIN") {
        // Servers send the channel either way: "JOIN :#a" or "JOIN #a".
        const QString channel = QString::fromUtf8(m.HasTrailing ? m.Trailing : m.Params.value(0));
        FLastLine.FReceiver = channel;
        FLastLine.FMsg = sender + " joins " + channel;
        const int at = channelIndex(channel);
        if (at >= 0) {
            if (!Same(channel, DataChannel))
                addLine(ShownName(sender) + " has joined " + ShownName(channel));
            // A user listed already under another spelling is worked out
            // whole; a new one is one more name.
            const QString listed = FPeople[at].Find(sender);
            // The lookup above has to come before this Add, or a new user could not be told from
            // one already listed.
            FPeople[at].Add(sender);
            if (listed.isNull() || DisplayedName(listed) == sender)
                gridMember(channel, sender, true);
            else
                fillChannelGrid(channel);
        } else {
            // A join to a channel not in the list changes no user list; the grid is still worked
            // out anew.
            fillChannelGrid(channel);
        }
        if (!Same(sender, FNick) && FOnUserJoin)
            FOnUserJoin(this);
    } else if (m.Command == "PART") {
        const QString channel = QString::fromUtf8(m.Params.value(0));
        FLastLine.FReceiver = channel;
        FLastLine.FMsg = sender + " leaves " + channel + "(" + reason + ")";
        const int at = channelIndex(channel);
        // The listed spelling is fetched before the removal, since the grid holds the name made
        // from that entry, which may differ from the sender's spelling.
        const QString listed = at >= 0 ? FPeople[at].Find(sender) : QString();
        if (at >= 0 && FPeople[at].Remove(sender)) {
            addLine("Deleting " + ShownName(sender) + " from " + ShownName(channel));
            gridMember(channel, DisplayedName(listed), false);
        } else {
            fillChannelGrid(channel);
        }
    } else if (m.Command == "QUIT") {
        FLastLine.FMsg = sender + " quits" + "(" + reason + ")";
        findInChannels(true);
        UpdateNickList();
    } else if (m.Command == "KICK") {
        const QString channel = QString::fromUtf8(m.Params.value(0));
        // "KICK #a bob" gives bob; with the second parameter missing, the channel name stands in,
        // so the index is not read past the end.
        const QString kicked = m.Params.size() > 1 ? QString::fromUtf8(m.Params[1]) : channel;
        FLastLine.FReceiver = channel;
        const int at = channelIndex(channel);
        if (Same(kicked, FNick) && at >= 0) {
            addLine("Deleting channel " + channel + " and all users from it");
            // Being kicked ends our own membership, so the channel goes together with its whole
            // user list.
            FChannels.removeAt(at);
            FPeople.removeAt(at);
            joining_.removeAll(channel);
            if (FOnChannelQuit)
                FOnChannelQuit(this);
        } else if (at >= 0 && FPeople[at].Remove(kicked)) {
            addLine("Deleting " + ShownName(kicked) + " from " + ShownName(channel));
        }
        FLastLine.FMsg = kicked + " has been kicked by " + sender + " (" + reason + ")";
        fillChannelGrid(channel);
    } else if (m.Command == "NICK") {
        const QString renamed = QString::fromUtf8(m.HasTrailing ? m.Trailing : m.Params.value(0));
        FLastLine.FMsg = renamed;
        findInChannels(false);
        addLine(ShownName(sender) + " is now known as " + ShownName(renamed));
        // The server's echo of the own change, or a change it made.
        if (Same(sender, FNick))
            FNick = renamed;
        UpdateNickList();
    }
}

// Names replies, their end, and refusals of a join in progress.
void TLIrcBot::joinReplies(const TIrcMessage &m) {
    if (m.Command == "353") {
        // The channel is the last parameter before the names, as in "353 Tom = #a :bob @ann".
        // Names are added as sent, with a mark such as @ still in front. An empty parameter list
        // gives an empty channel name.
        const QString channel = QString::fromUtf8(m.Params.value(m.Params.size() - 1));
        const int at = channelIndex(channel);
        if (at < 0)
            return;
        for (const QByteArray &name : m.Trailing.trimmed().split(' '))
            if (!name.isEmpty())
                FPeople[at].Add(QString::fromUtf8(name));
        fillChannelGrid(channel);
    } else if (m.Command == "366") {
        // The end of the names list is taken as the sign that the join succeeded.
        finishJoin(QString::fromUtf8(m.Params.value(1)), false);
    } else if (RefusesJoin(m.Command)) {
        finishJoin(QString::fromUtf8(m.Params.value(1)), true);
    }
}

// Takes the channel off the pending joins. A refusal drops the channel only if its join was still
// pending, so the same numeric arriving at another time leaves a joined channel alone.
void TLIrcBot::finishJoin(const QString &channel, bool refused) {
    bool pending = false;
    // Running backwards keeps the remaining indexes right after a removal.
    for (qsizetype i = joining_.size() - 1; i >= 0; --i)
        if (Same(joining_[i], channel)) {
            joining_.removeAt(i);
            pending = true;
        }
    if (refused && pending) {
        // The server said no: the channel is not ours.
        const int at = channelIndex(channel);
        if (at >= 0) {
            FChannels.removeAt(at);
            FPeople.removeAt(at);
        }
    }
    if (joining_.isEmpty())
        joinTimer_->stop();
}

// The channel is listed at once, before the server answers, so that the names replies find a list
// to fill; finishJoin takes it out again on a refusal. A channel already listed is not joined
// twice. The result is true even without a connection, so it does not tell whether anything was
// sent.
bool TLIrcBot::Join(const QString &Channel) {
    if (GetConnected() && channelIndex(Channel) < 0) {
        const TLIrcRec kept = FLastLine;
        Send("JOIN " + Channel);
        FChannels.append(Channel);
        FPeople.append(TChannelPeople());
        joining_.append(Channel);
        FChan = Channel;
        // There is one timer for all pending joins, and a further join starts it anew.
        joinTimer_->start(JoinTimeoutMs);
        // FLastLine is put back, so a bot command that joins a channel still answers the line that
        // triggered it.
        FLastLine = kept;
        if (FOnChannelJoin)
            FOnChannelJoin(this);
    } else if (GetConnected()) {
        return true;
    }
    if (view_)
        view_->StartTopicTimer();
    return true;
}

// The lists are changed without waiting for the server. Its echo then finds no such channel and
// merely has the grid worked out again.
bool TLIrcBot::Part(const QString &Channel) {
    const int at = channelIndex(Channel);
    if (at < 0)
        return false;
    Send("PART " + Channel);
    FChannels.removeAt(at);
    FPeople.removeAt(at);
    if (FOnChannelQuit)
        FOnChannelQuit(this);
    return true;
}

// TOPIC without a text is a question; the answer comes as numeric 332, which displayNumeric puts
// into the caption.
bool TLIrcBot::GetTopic(const QString &Channel) {
    if (GetConnected() && !Channel.isEmpty())
        Send("TOPIC " + Channel);
    return true;
}

// Asking about the own nickname can also fill IPAddress, from numeric 378 in displayNumeric.
void TLIrcBot::Whois(const QString &User) {
    if (GetConnected() && !User.isEmpty())
        Send("WHOIS " + User);
}

// The channel lists stay as they are here; OnDs clears them once the connection has closed.
void TLIrcBot::Quit() {
    Send("QUIT");
    if (FOnChannelQuit)
        FOnChannelQuit(this);
}

void TLIrcBot::SetNick(const QString &Value) {
    const QString nick = ValidNick(Value, MaxNickLength);
    if (GetConnected())
        Send("NICK " + nick);
    // The name changes at once, connected or not. If the server refuses it, nickRefused goes on
    // from here.
    FNick = nick;
}

bool TLIrcBot::UserInChannel(const QString &Channel, const QString &User) const {
    const int at = channelIndex(Channel);
    return at >= 0 && FPeople[at].Contains(User);
}

void TLIrcBot::RegisterSelf() {
    FNick = ValidNick(FNick, MaxNickLength);
    // Each registration gets the full number of nickname tries.
    NickRetries = 0;
    Send("NICK " + FNick);
    Send("USER " + ValidNick(FLogin, 32) + " 8 * :Tessarolde IRC Client");
    Send("NICKSERV :IDENTIFY " + FNickPass);
    // Once the server agrees, parseStep sets identifyMsg_. Without that no sender counts as
    // identified, and IsPUser refuses everybody.
    Send("CAP REQ IDENTIFY-MSG");
    // Asking for a capability holds the registration until the asking ends.
    Send("CAP END");
}

void TLIrcBot::SendMessage(const QString &Msg, const QString &Receiver) {
    if (!GetConnected())
        return;
    // A message to one user must not read as one to the whole channel.
    const bool personal = !Receiver.isEmpty() && !IsChannelName(Receiver.toUtf8());
    addLine(personal ? FNick + " (private message to " + Receiver + "): " + Msg : FNick + ": " + Msg);
    // An empty receiver means all our channels: with #a and #b listed, the pane gets one line,
    // while two PRIVMSG lines go out and FLogLine runs twice. The list is a copy, so a log handler
    // may join or part.
    const QStringList receivers = Receiver.isEmpty() ? FChannels : QStringList{Receiver};
    for (const QString &r : receivers) {
        // FLogLine reads the message from FLastLine, which therefore holds our own text for a
        // moment. It is put back because a bot command may be answering the line it held.
        const TLIrcRec kept = FLastLine;
        FLastLine.FSender = FNick;
        FLastLine.FReceiver = Receiver;
        FLastLine.FMsg = Msg;
        Send("PRIVMSG " + r + " :" + Msg);
        if (FLogLine)
            FLogLine(this);
        FLastLine = kept;
    }
}

void TLIrcBot::SendData(const QString &Msg, const QString &Receiver) {
    // Lobby commands go to somebody, always framed.
    if (!GetConnected() || Receiver.isEmpty())
        return;
    if (!Same(Receiver, DataChannel))
        addLine(FNick + ": " + Msg);
    // The check value is asked for at each send; without the callback it is empty. ServerCommand
    // asks the same way when it reads frames.
    const QByteArray check = CheckNumber ? CheckNumber() : QByteArray();
    const QByteArray frame = LobbyCommandFrame(Msg.toUtf8(), LobbyPrefix, FNick, check);
    const TLIrcRec kept = FLastLine;
    FLastLine.FSender = FNick;
    FLastLine.FReceiver = Receiver;
    FLastLine.FMsg = Msg;
    Send("PRIVMSG " + Receiver + " :" + QString::fromLatin1(frame));
    if (FLogLine)
        FLogLine(this);
    FLastLine = kept;
}

// Called by display for text on the data channel and for private text holding a lobby frame. One
// text may carry several commands, and the view gets them one by one.
void TLIrcBot::ServerCommand(const QByteArray &Command, const QString &Nickname) {
    const QByteArray check = CheckNumber ? CheckNumber() : QByteArray();
    const TLobbyRead read = ReadLobbyFrames(Command, LobbyPrefix, Nickname, check);
    // A peer frame inside a lobby command is never handed to the table here.
    for (const QList<QByteArray> &fields : read.Commands)
        if (view_)
            view_->LobbyCommand(fields, Nickname);
}
