// Comparing the two tables: each side sends a digest of its game at every
// phase change, a few seconds after its last move, once a game it was sent
// has loaded, and on "Compare Tables"; the other side compares it with its
// own, names what differs to both players and offers to take the other
// table's game ("Resynchronise Tables", the saved-game transfer that
// "ReconnectMePls" asks for). The offer closes itself when a later digest
// finds the tables equal.
#include "core/StateDigest.h"
#include "GameLinkWatch.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"

#include "platform/ui/LayeredImage.h"

#include <QAction>
#include <QTimer>

namespace {

const QString ResyncHint =
    QStringLiteral("Either player can take the other's game with \"Resynchronise Tables\" in the "
                   "Connection menu.");

} // namespace

void TForm1::ConnectStateDigestMenus() {
    connect(miCompareTables, &QAction::triggered, this, [this] { Guarded([this] { miCompareTablesClick(); }); });
    connect(miResynchronise, &QAction::triggered, this, [this] { Guarded([this] { miResynchroniseClick(); }); });
    StateDigestTimer = new QTimer(this);
    StateDigestTimer->setObjectName("StateDigestTimer");
    StateDigestTimer->setInterval(500);
    connect(StateDigestTimer, &QTimer::timeout, this, [this] { Guarded([this] { StateDigestTick(); }); });
    StateDigestTimer->start();
}

bool TForm1::PointerActionRunning() const {
    return ProcessingMove || ProcessingDrag || ProcessingSpawn || ProcessingCreate || ProcessingEffect ||
           ProcessingRect || PerformingDoubleClick || SingleTabletopDragInProcess || MultiTabletopDragInProcess ||
           DoneOnce || LoadingSavedGame;
}

TStateDigest TForm1::TableDigest() const {
    // A card layer without a record on a table (a drag copy that stayed, a
    // card whose record went) is shown to this player only.
    TShownExtras extras;
    if (!PointerActionRunning())
        for (qint32 zone : {ZoneTable, ZoneOpponentTable}) {
            if (!ZoneExists(PlayerNumber, zone))
                continue;
            const TLayeredImage *image = Player[PlayerNumber].Tabletop.Self.value(zone);
            const qint32 extra =
                image ? image->LayerCount() - qint32(Player[PlayerNumber].Tabletop.Deck[zone].Self.size()) : 0;
            if (extra > 0)
                extras[{zone == ZoneTable ? PlayerNumber : OpponentNumber, ZoneTable}] = extra;
        }
    return MakeStateDigest(*this, extras);
}

void TForm1::StateDigestTick() {
    // While this player is asked about a difference, the other table is asked
    // now and then for its digest: the question closes once they agree.
    if (PeerQuestionAsked(TablesDifferQuestion) && (!LastDigestSent.isValid() || LastDigestSent.elapsed() > 5000) &&
        !PointerActionRunning()) {
        SendStateDigest(false);
        return;
    }
    if (LastStatePacketSent == DigestedStatePacket)
        return;
    if (LastStatePacketSent != WatchedStatePacket || !SinceLastMove.isValid()) {
        WatchedStatePacket = LastStatePacketSent;
        SinceLastMove.start();
        return;
    }
    if (SinceLastMove.elapsed() < StateDigestDelayMs || PointerActionRunning())
        return;
    DigestedStatePacket = LastStatePacketSent;
    SendStateDigest(false);
}

void TForm1::SendStateDigest(bool asked) {
    SendDigest(asked, !asked && PeerQuestionAsked(TablesDifferQuestion));
}

void TForm1::SendDigest(bool asked, bool replyWanted) {
    if (!ClientConnected() && !ServerBasedGame)
        return;
    // A digest kept for a link being got back would speak of an old table,
    // and a table started again holds no part of the game to compare yet.
    if (LinkWatch->Down() || LinkWatch->Holding() || LinkWatch->RestartUnsettled())
        return;
    TStateDigest digest = TableDigest();
    digest.Asked = asked;
    digest.ReplyWanted = replyWanted;
    LastDigestSent.start();
    SendData(StateDigestCommand(digest));
}

void TForm1::TablesAgreeAgain() {
    if (!PeerQuestionAsked(TablesDifferQuestion))
        return;
    ClosePeerQuestion(TablesDifferQuestion);
    AddChatLine("The tables agree again.", "Status");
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
    if (LinkWatch->RestartUnsettled())
        return;
    // The digest speaks for the moment it was made: commands of this side
    // still on their way, a local move under way or a game being loaded
    // would show up as differences that are none. The next one will tell.
    if (LastStatePacketSent > PacketCount)
        LastStatePacketSent = 0; // the numbering started again with a new connection
    const bool comparable = theirs.Seen >= LastStatePacketSent && !PointerActionRunning() && SaveGameList.isEmpty();
    if (!comparable && theirs.Asked) {
        const QString line = "The tables could not be compared just now: a move was still under way. Try again.";
        SendAndShowLine(line, "Status");
    }
    // The other player is being asked about a difference: this table's
    // digest goes back and nothing is said here.
    if (theirs.ReplyWanted) {
        if (comparable && SameState(theirs, TableDigest()))
            TablesAgreeAgain();
        // A reply never asks for one: two tables that both ask do not loop.
        SendDigest(false, false);
        return;
    }
    if (!comparable)
        return;
    const TStateDigest mine = TableDigest();
    if (SameState(theirs, mine)) {
        // Equal again: a question about a difference no longer applies.
        TablesAgreeAgain();
        if (theirs.Asked) {
            SendAndShowLine("The tables agree.", "Status");
        }
        return;
    }
    // Said once while the question about it stands, and not again for a
    // while after the player said no to it.
    if (PeerQuestionAsked(TablesDifferQuestion) || PeerQuestionDeclinedLately(TablesDifferQuestion))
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
