// Transitions both tables agree on: a new game while a game is under way is
// offered to the other player and starts on both tables together, or on
// neither. Each table switches at a mark in its own stream of commands (the
// answer, or "NewGameBegins"), so that no command of the old game lands on
// the new one: the side that switched first takes none of the other side's
// table commands until the other side's mark arrives. A copy without these
// commands is served as before: it starts its own side only.
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "session/GameSession.h"
#include "session/ui/GameLinkWatch.h"
#include "session/ui/GameSockets.h"

#include <QAction>
#include <QMenu>

namespace {

const QString NewGameQuestion = QStringLiteral("NewGameOffer");
// Why an offer was answered no without being asked (an older copy reads a
// plain no): a no to one a moment ago, or one still being asked.
const QString HeldQuiet = QStringLiteral("quiet");
const QString HeldAsked = QStringLiteral("asked");

QByteArray offerId(const QStringList &F) {
    const QString id = F.value(1);
    if (!IsHexText(id, 1, 32))
        throw EDroppedCommand("Ignored a new game command from the other player: it is damaged.");
    return id.toLatin1();
}

} // namespace

bool TForm1::NewGameNeedsAgreement() const {
    return PlayerList.size() >= 2 && !GameIdentity.isEmpty() && LinkWatch->Session.PeerSpeaks() && GameLinkUp(*this);
}

void TForm1::OfferNewGame() {
    const QString other = Player.value(OpponentNumber).Name;
    if (!NewGameOffered.isEmpty()) {
        AddChatLine("A new game is offered to " + other + " already; its answer is awaited.", "Status");
        return;
    }
    NewGameOffered = RandomHex(8);
    SendData(PeerCommand({"NewGameOffer", QString::fromLatin1(NewGameOffered)}));
    AddChatLine("Offering " + other + " a new game.  Both tables start afresh if " + other +
                    " agrees; until then the game goes on.",
                "Status");
}

void TForm1::ReceiveNewGameOffer(const QStringList &F) {
    const QByteArray id = offerId(F);
    const QString other = Player.value(OpponentNumber).Name;
    const bool asked = PeerQuestionAsked(NewGameQuestion);
    if (PeerQuestionRefused(NewGameQuestion, "Ignored another offer of a new game from " + other)) {
        // Held back, not lost: the other table hears why and stops waiting.
        SendData(PeerCommand({"NewGameAnswer", QString::fromLatin1(id), "0", asked ? HeldAsked : HeldQuiet}));
        return;
    }
    // Both offered at once: the hosting table's offer stands.
    if (!NewGameOffered.isEmpty()) {
        if (PlayerNumber == 0) {
            RefusedCommand(other + " offered a new game too; " + other + " answers yours instead.");
            return;
        }
        NewGameOffered.clear();
    }
    AddChatLine(other + " offers a new game.", "Status");
    AskPeerQuestion(NewGameQuestion, "New Game",
                    other +
                        " wants to start a new game.\n\nBoth tables are cleared and each player's loaded deck is "
                        "dealt afresh: 20 life, no poison, the turn and the phases from the start.  Start a new game?",
                    [this, id, other](bool yes) {
                        if (!yes) {
                            SendData(PeerCommand({"NewGameAnswer", QString::fromLatin1(id), "0"}));
                            AddChatLine("You keep the game on the table; no new game.", "Status");
                            return;
                        }
                        // The answer is this table's mark: what follows it is of the new game.
                        ResetForNewGame();
                        LinkWatch->SwitchedToNewGame();
                        SendData(PeerCommand({"NewGameAnswer", QString::fromLatin1(id), "1"}));
                        AddChatLine("A new game with " + other + " starts on both tables.", "Status");
                        App.Form2->SetUpNewGame();
                    });
}

void TForm1::ReceiveNewGameAnswer(const QStringList &F) {
    const QByteArray id = offerId(F);
    const QString other = Player.value(OpponentNumber).Name;
    if (id != NewGameOffered) {
        RefusedCommand("Ignored an answer from " + other + " about a new game: this table offered none.");
        return;
    }
    NewGameOffered.clear();
    if (F.value(2) != "1") {
        if (F.value(3) == HeldQuiet)
            AddChatLine(other + " said no to a new game a moment ago, so this offer was not put to " + other +
                            "; the game goes on.  Offer again in a little while.",
                        "Status");
        else if (F.value(3) == HeldAsked)
            AddChatLine(other + " is still answering an earlier offer of a new game; the game goes on.", "Status");
        else
            AddChatLine(other + " does not want a new game; the game goes on on both tables.", "Status");
        return;
    }
    // The other table switched at its answer; this one switches here.
    ResetForNewGame();
    SendData(PeerCommand({"NewGameBegins", QString::fromLatin1(id)}));
    AddChatLine(other + " agreed: a new game starts on both tables.", "Status");
    App.Form2->SetUpNewGame();
}

void TForm1::ReceiveNewGameBegins(const QStringList &F) {
    offerId(F);
    LinkWatch->PeerSwitchedToNewGame();
}

void TForm1::ResetForNewGame() {
    const QString names[2] = {Player.value(0).Name, Player.value(1).Name};
    NewGameOffered.clear();
    AwaitingLoadAnswer = false;
    ReceivingLoadedGame = ReceivingCurrentGame = false;
    SaveGameList.clear();
    SaveGameListBytes = 0;
    NewTableGame();
    InitializeAll();
    for (qint32 p = 0; p < 2 && p < Player.size(); ++p)
        Player[p].Name = names[p];
    ResetPhaseBar();
    UpdateDeckLabels();
}
