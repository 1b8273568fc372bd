// The IRC client's bot commands: public ones anybody may trigger, private
// ones for identified power users, matched against every chat line.
#include "lircbot.h"
#include "platform/AccountNames.h"

#include <algorithm>

namespace {

// Shorter commands come first, and those of equal length keep the order they were added in, so the
// earlier of two equal names wins. Adding a command can shift the indexes of others; an index is
// good only until the next addition.
void SortCommands(TLCommandList &list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const auto &a, const auto &b) { return a->FCommand.size() < b->FCommand.size(); });
}

} // namespace

void TLIrcBot::AddCommand(const QString &Command, TLIrcCallback Action, const QString &Help) {
    FCommands.push_back(std::make_unique<TLCommand>(Command, std::move(Action), Help));
    SortCommands(FCommands);
}

void TLIrcBot::AddPCommand(const QString &Command, TLIrcCallback Action, const QString &Help) {
    FPCommands.push_back(std::make_unique<TLCommand>(Command, std::move(Action), Help));
    SortCommands(FPCommands);
}

TLCommand *TLIrcBot::GetCommand(int I) const {
    return I >= 0 && I < int(FCommands.size()) ? FCommands[I].get() : nullptr;
}

TLCommand *TLIrcBot::GetPCommand(int I) const {
    return I >= 0 && I < int(FPCommands.size()) ? FPCommands[I].get() : nullptr;
}

void TLIrcBot::AddPUser(const QString &Nick) {
    FPUsers.append(Nick);
}

// Removes the first match only. AddPUser does not look for duplicates, so a name added twice must
// be removed twice.
void TLIrcBot::RemovePUser(const QString &Nick) {
    for (qsizetype i = 0; i < FPUsers.size(); ++i)
        if (SameIrcName(FPUsers[i], Nick)) {
            FPUsers.removeAt(i);
            return;
        }
}

// The name alone is not enough, since a nickname can be taken by anybody while it is free; the
// server must also have marked the sender as identified.
bool TLIrcBot::IsPUser(const TLIrcRec &LL) const {
    return LL.FIsIdentified && std::any_of(FPUsers.cbegin(), FPUsers.cend(),
                                           [&LL](const QString &u) { return SameIrcName(u, LL.FSender); });
}

// Our own lines match nothing, nor does any line while a join is pending. Private commands are
// tried after the public ones, and a match stops the line from counting as chat.
int TLIrcBot::ParseForCommands() {
    if (SameIrcName(FLastLine.FSender, FNick) || Joining())
        return -1;
    int index = parseCommands();
    if (index == -1)
        index = parsePCommands();
    if (index >= 0)
        FLastLine.FWasChat = false;
    return index;
}

int TLIrcBot::parseCommands() {
    return matchCommands(FCommands, false);
}

int TLIrcBot::parsePCommands() {
    return matchCommands(FPCommands, true);
}

// Three forms match: "!roll 2 6", "roll 2 6" sent to us privately, and "Bot: roll 2 6" when Bot is
// our nickname. In each, the arguments are "2 6". The word is lowered before the comparison, so
// FCommand must be lower case to match.
int TLIrcBot::matchCommands(const TLCommandList &list, bool privateList) {
    FWords = FLastLine.FMsg.trimmed().split(' ', Qt::SkipEmptyParts);
    if (list.empty() || FWords.isEmpty())
        return -1;
    const QString first = FWords[0];
    const bool bang = first.startsWith('!');
    const QString word = (bang ? first.mid(1) : first).toLower();
    const bool personal = FLastLine.FReceiver.compare(FNick, Qt::CaseInsensitive) == 0;
    for (int i = 0; i < int(list.size()); ++i) {
        const TLCommand &c = *list[i];
        QString respondTo, arguments, refuseTo;
        if ((personal || bang) && word == c.FCommand) {
            respondTo = bang ? FLastLine.FReceiver : FLastLine.FSender;
            arguments = FWords.mid(1).join(' ');
            refuseTo = FLastLine.FSender;
        } else if (FWords.size() >= 2 && first.contains(FNick, Qt::CaseInsensitive) &&
                   FWords[1].toLower() == c.FCommand) {
            // When addressed by name, the answer goes to the channel, or privately to the sender
            // if FRip is set.
            respondTo = FRip ? FLastLine.FSender : FLastLine.FReceiver;
            arguments = FWords.mid(2).join(' ');
            refuseTo = FLastLine.FReceiver;
        } else {
            continue;
        }
        // The refusal ends the search with -1, so runCommand does nothing.
        if (privateList && (!c.FAction || !IsPUser(FLastLine))) {
            SendMessage("Sorry but you are not a power user", refuseTo);
            return -1;
        }
        if (c.FAction) {
            FRespondTo = respondTo;
            FLastLine.FArguments = arguments;
        }
        // Private commands are returned shifted by 1000: index 2 becomes 1002, which runCommand
        // turns back. The public list must therefore stay below 1000 entries.
        return privateList ? i + 1000 : i;
    }
    return -1;
}

void TLIrcBot::runCommand(int index) {
    if (index >= 1000) {
        if (TLCommand *c = GetPCommand(index - 1000); c && c->FAction)
            c->FAction(this);
    } else if (index >= 0) {
        if (TLCommand *c = GetCommand(index); c && c->FAction)
            c->FAction(this);
    }
}

// Meant to be called from a command's action, while FLastLine and FRespondTo still belong to the
// line that triggered it.
void TLIrcBot::Respond(const QString &AMsg) {
    SendMessage(FLastLine.FSender + ": " + AMsg, FRespondTo);
}
