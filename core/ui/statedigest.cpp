// Comparing the two tables: each side sends a digest of its game at every
// phase change and on "Compare Tables"; the other side compares it with its
// own, names what differs to both players and offers to take the other
// table's game ("Resynchronise Tables", the saved-game transfer that
// "ReconnectMePls" asks for).
#include "core/StateDigest.h"
#include "GameLinkWatch.h"
#include "Instance.h"
#include "MainUnit.h"
#include "core/Protocol.h"

#include <QAction>

namespace {

const QString ResyncHint =
    QStringLiteral("Either player can take the other's game with \"Resynchronise Tables\" in the "
                   "Connection menu.");

} // namespace

void TForm1::ConnectStateDigestMenus() {
    connect(miCompareTables, &QAction::triggered, this, [this] { Guarded([this] { miCompareTablesClick(); }); });
    connect(miResynchronise, &QAction::triggered, this, [this] { Guarded([this] { miResynchroniseClick(); }); });
}

void TForm1::SendStateDigest(bool asked) {
    if (!ClientConnected() && !ServerBasedGame)
        return;
    // A digest kept for a link being got back would speak of an old table.
    if (LinkWatch->Down() || LinkWatch->Holding())
        return;
    TStateDigest digest = MakeStateDigest(*this);
    digest.Asked = asked;
    SendData(StateDigestCommand(digest));
}

void TForm1::miCompareTablesClick() {
    if (!ClientConnected() && !ServerBasedGame) {
        AddChatLine("There is no other table to compare this one with.", "Status");
        return;
    }
    AddChatLine("Comparing the tables...", "Status");
    SendStateDigest(true);
}

void TForm1::ReceiveStateDigest(const QStringList &F) {
    TStateDigest theirs;
    if (!ParseStateDigest(F, theirs))
        throw EDroppedCommand("Ignored \"StateDigest\" from the other player: it is damaged.");
    // The digest speaks for the moment it was made: commands of this side
    // still on their way, a local move under way or a game being loaded
    // would show up as differences that are none. The next one will tell.
    if (LastStatePacketSent > PacketCount)
        LastStatePacketSent = 0; // the numbering started again with a new connection
    const bool busy = ProcessingMove || ProcessingSpawn || ProcessingCreate || ProcessingEffect ||
                      PerformingDoubleClick || DoneOnce || LoadingSavedGame;
    if (theirs.Seen < LastStatePacketSent || busy) {
        if (theirs.Asked) {
            const QString line = "The tables could not be compared just now: a move was still under way. Try again.";
            SendAndShowLine(line, "Status");
        }
        return;
    }
    const TStateDigest mine = MakeStateDigest(*this);
    if (SameState(theirs, mine)) {
        // Equal again: a question about a difference no longer applies.
        ClosePeerQuestion(TablesDifferQuestion);
        if (theirs.Asked) {
            SendAndShowLine("The tables agree.", "Status");
        }
        return;
    }
    // Said once while the question about it stands.
    if (PeerQuestionAsked(TablesDifferQuestion))
        return;
    const QString other = Player.value(OpponentNumber).Name;
    const QString line =
        "The tables differ: " + StateDifferences(theirs, mine, *this, other).join("; ") + ". " + ResyncHint;
    SendData(ChatCommand("Status", EscapeChat(line)));
    AddChatLine(line, "Status");
    AskPeerQuestion(TablesDifferQuestion, "Tables Differ",
                    line.left(line.size() - ResyncHint.size()) + "\n\nDo you want " + other +
                        " to send you the game as it lies on that table?",
                    [this](bool yes) {
                        if (yes)
                            miResynchroniseClick();
                    });
}

void TForm1::miResynchroniseClick() {
    if (!ClientConnected() && !ServerBasedGame) {
        AddChatLine("There is no other table to take the game from.", "Status");
        return;
    }
    // The game that comes back is the one this side asked for.
    AwaitSavedGame(true);
    const QString line =
        Player.value(PlayerNumber).Name + " asks " + Player.value(OpponentNumber).Name + " to send the game again.";
    SendData(ChatCommand("Status", EscapeChat(line)));
    AddChatLine(line, "Status");
    SendData(PeerCommand({"ReconnectMePls"}));
}
