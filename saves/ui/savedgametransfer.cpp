// Sending a loaded game to the other table line by line, receiving it there,
// and the commands that start a fresh game instead. A transfer is only sent
// when this side offered it, and only kept when this side's user accepted it.
// The seat secret never goes with it: each table keeps its own, and a game
// both took from a saved file gets a new one from its host.
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "saves/SavedGame.h"
#include "session/ui/GameLinkWatch.h"
#include "session/ui/GameSockets.h"

#include <QCoreApplication>

namespace {

// Base64 lines and the two plain ones: nothing that could end a field early.
bool sendableLine(const QByteArray &line) {
    for (char c : line)
        if (c == '|' || static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            return false;
    return true;
}

} // namespace

void TForm1::ReceiveIWantToLoadAGame(const QStringList &) {
    const QString other = PeerName();
    // The offering table hears why no question is shown to this player.
    const bool stillAsked = PeerQuestionAsked(LoadOfferQuestion);
    if (PeerQuestionRefused(LoadOfferQuestion, "Ignored another offer of a saved game from " + other)) {
        AnswerLoadOffer(stillAsked ? "asked" : "quiet");
        return;
    }
    AddChatLine(other + " is attempting to load a game.", "Status");
    AskPeerQuestion(LoadOfferQuestion, "Load Saved Game",
                    other + " has loaded a saved game.  Do you want to play from the saved game?  It replaces the "
                            "game on your table.",
                    [this](bool yes) {
                        if (!yes) {
                            SendAndShowLine("Loaded game dismissed.", "Status");
                            AnswerLoadOffer("0");
                            return;
                        }
                        AwaitSavedGame(false);
                        SendData(ChatCommand("Status", "Loaded game is being sent..."));
                        SendData(PeerCommand({"SendMeLoadedGamePls"}));
                        AddChatLine("Receiving loaded game...", "Status");
                    });
}

void TForm1::AnswerLoadOffer(const QString &answer) {
    // An older copy knows only the chat line; it ignores the keyword.
    if (LinkWatch && LinkWatch->Session.PeerSpeaks())
        SendData(PeerCommand({"LoadGameAnswer", answer}));
}

void TForm1::ReceiveLoadGameAnswer(const QStringList &F) {
    const QString answer = Field(F, 1), other = PeerName();
    if (answer != "0" && answer != "asked" && answer != "quiet")
        throw EDroppedCommand("Ignored \"LoadGameAnswer\" from the other player: it is damaged.");
    if (!AwaitingLoadAnswer) {
        RefusedCommand("Ignored an answer from " + other + " about a saved game: this table offered none.");
        return;
    }
    if (answer == "asked") {
        AddChatLine(other + " is still being asked about a saved game you offered before; this offer was not shown "
                            "again.",
                    "Status");
        return;
    }
    AwaitingLoadAnswer = false;
    if (answer == "quiet")
        AddChatLine(other + " said no to a saved game a moment ago, so your offer of " + OfferedGameName +
                        " was not shown; offer it again in a little while.  The game on both tables goes on.",
                    "Status");
    else
        AddChatLine(other + " does not want to play from the saved game " + OfferedGameName +
                        "; the game on both tables goes on.",
                    "Status");
}

void TForm1::AwaitSavedGame(bool currentGame) {
    SaveGameList.clear();
    SaveGameListBytes = 0;
    ReceivingLoadedGame = true;
    ReceivingCurrentGame = currentGame;
}

void TForm1::ReceiveSendMeLoadedGamePls(const QStringList &) {
    if (!AwaitingLoadAnswer) {
        RefusedCommand("Ignored a request for a saved game: no saved game was offered.");
        return;
    }
    AwaitingLoadAnswer = false;
    AddChatLine(PeerName() + " agreed: sending the saved game " + OfferedGameName + " to both tables...", "Status");
    // This table is replaced by it next: the moves made after its last
    // autosave go into the file first.
    FoldJournal(LoadedFileName);
    TransmitLoadedGame(false);
}

bool TForm1::UnaskedTableUnsent() const {
    if (!LinkWatch || UnaskedTableEnd <= 0)
        return false;
    // Still waiting here, on the link it went on.
    if (GameLinkGeneration == UnaskedTableLink && GameLinkUnsentBytes(*this) > 0)
        return true;
    // A table that speaks the session says what it has applied; one that
    // does not gets one table per link.
    const TGameSession &session = LinkWatch->Session;
    if (!session.PeerSpeaks())
        return GameLinkGeneration == UnaskedTableLink;
    return session.Epoch() == UnaskedTableEpoch && session.AcknowledgedUpTo() < UnaskedTableEnd;
}

bool TForm1::RefusedWhileTableUnsent() {
    if (!UnaskedTableUnsent())
        return false;
    // Said once for each table that waits.
    if (!UnaskedTableRefusalSaid)
        AddChatLine("Did not send your table to " + PeerName() +
                        " again: the one sent before has not reached that table yet.",
                    "Status");
    UnaskedTableRefusalSaid = true;
    return true;
}

void TForm1::SendCurrentTable(bool asked) {
    // A table that asks again and again and reads nothing would pile whole
    // tables up here: one goes at a time.
    if (!asked && RefusedWhileTableUnsent())
        return;
    const QString copy = SavesFolder() + "reconnect.bak";
    if (!SaveGame(copy))
        return;
    LoadedFileName = copy;
    TransmitLoadedGame(true);
    if (!asked) {
        UnaskedTableRefusalSaid = false;
        UnaskedTableEnd = PacketCount;
        UnaskedTableEpoch = LinkWatch ? LinkWatch->Session.Epoch() : QByteArray();
        UnaskedTableLink = GameLinkGeneration;
    }
}

void TForm1::ReceiveReconnectMePls(const QStringList &) {
    if (RefusedWhileTableUnsent())
        return;
    // It sends the whole table, hand and library order included: the user
    // decides, unless this side lost the link too and waits for the request.
    if (LinkWatch && LinkWatch->PeerAskedForTable()) {
        SendCurrentTable();
        return;
    }
    const QString other = PeerName();
    const bool asked = PeerQuestionAsked(ResyncQuestion);
    if (PeerQuestionRefused(ResyncQuestion, "Ignored another request from " + other + " for your table")) {
        // The other table waits for the game: it hears why none comes.
        const QString me = Player.value(PlayerNumber).Name;
        SendData(ChatCommand("Status", EscapeChat(asked ? me + " is still being asked whether to send the game; "
                                                               "that answer stands for this request too."
                                                        : me +
                                                              " said no to sending the game a moment ago, so this "
                                                              "request was not put to " +
                                                              me + ".  Ask again in a little while.")));
        return;
    }
    AskPeerQuestion(ResyncQuestion, "Resynchronise Tables",
                    other + " asks you to send the game as it lies on your table, to play on from it on both "
                            "tables.  Your hand and the order of your library go with it.  Do you want to send it?",
                    [this](bool yes) {
                        if (yes) {
                            SendCurrentTable(true);
                            return;
                        }
                        AddChatLine("Ignored a request to send the current game again.", "Status");
                        SendData(ChatCommand("Status", EscapeChat(Player.value(PlayerNumber).Name) +
                                                           " does not send the game again."));
                    });
}

void TForm1::TransmitLoadedGame(bool currentGame) {
    // Only a table whose other seat is proven on the link is sent.
    if (LinkWatch && !LinkWatch->SeatOpen()) {
        AddChatLine("The table was not sent: the table on the link has not proved that it is " + PeerName() + "'s.",
                    "Status");
        return;
    }
    QList<QByteArray> lines;
    TSavedGame game;
    QString error;
    const bool read = ReadSavedGameFile(LoadedFileName, Passphrases.SaveStreamPassphrase,
                                        Passphrases.SaveLinePassphrase, lines, game, error);
    if (read)
        lines = WithoutSeatSecret(lines, Passphrases.SaveLinePassphrase);
    if (!read || !std::all_of(lines.begin(), lines.end(), sendableLine)) {
        if (error.isEmpty())
            error = "a line of the file cannot be sent";
        AddChatLine("The saved game could not be sent: " + error + ".", "Status");
        SendData(ChatCommand("Status", "The saved game could not be sent."));
        return;
    }
    // The own zones stay as they are while the lines go out.
    struct TZoneLock {
        TForm1 &f;
        void set(bool locked) {
            if (f.PlayerNumber >= 0 && f.PlayerNumber < f.Player.size())
                for (TDeck &zone : f.Player[f.PlayerNumber].Tabletop.Deck)
                    zone.Locked = locked;
        }
        explicit TZoneLock(TForm1 &form) : f(form) { set(true); }
        ~TZoneLock() { set(false); }
    };
    {
        TZoneLock lock(*this);
        SendData(PeerCommand({"BeginSaveFileTrasmission", PlayerNumber}));
        for (const QByteArray &line : lines) {
            SendData(PeerCommand({"SaveFileTransmission", QString::fromLatin1(line)}));
            QCoreApplication::processEvents();
        }
        SendData(PeerCommand({"EndSaveFileTransmission"}));
    }
    // The log was just read from this very pane.
    if (currentGame)
        game.ChatLines.clear();
    // This table plays on under the game's identity and secret it has.
    game.GameIdentity.clear();
    game.SeatSecret.clear();
    RebuildFromSavedGame(game);
    if (!currentGame && LinkWatch)
        LinkWatch->LoadedGameBothHold();
}

void TForm1::ReceiveBeginSaveFileTrasmission(const QStringList &) {
    if (!ReceivingLoadedGame) {
        RefusedCommand("Ignored a saved game that was not asked for.");
        return;
    }
    if (LinkWatch)
        LinkWatch->TableComing();
}

void TForm1::ReceiveSaveFileTransmission(const QStringList &F) {
    if (!ReceivingLoadedGame) {
        RefusedCommand("Ignored a saved game that was not asked for.");
        return;
    }
    const QString line = F.value(1);
    SaveGameListBytes += line.size() + 1;
    if (SaveGameList.size() >= MaxSavedGameLines || SaveGameListBytes > MaxSavedGameBytes) {
        ReceivingLoadedGame = false;
        SaveGameList.clear();
        SaveGameListBytes = 0;
        AddChatLine("Dropped the saved game being received: it is larger than any saved game can be.", "Status");
        return;
    }
    SaveGameList.append(line);
}

void TForm1::ReceiveEndSaveFileTransmission(const QStringList &) {
    if (!ReceivingLoadedGame) {
        RefusedCommand("Ignored a saved game that was not asked for.");
        return;
    }
    ReceivingLoadedGame = false;
    const bool currentGame = ReceivingCurrentGame;
    ReceivingCurrentGame = false;
    SendAndShowLine("Save game data received.", "Status");
    SendAndShowLine("Loading the saved game...", "Status");

    // The received lines are read from memory: no working copy is left on disk.
    QList<QByteArray> lines;
    for (const QString &line : std::as_const(SaveGameList))
        lines.append(line.toLatin1());
    SaveGameList.clear();
    SaveGameListBytes = 0;
    QString error;

    TSavedGame game;
    if (!ParseSavedGame(lines, Passphrases.SaveLinePassphrase, game, error)) {
        AddChatLine("The received saved game could not be loaded: " + error + ". The table is unchanged.", "Status");
        SendData(ChatCommand("Status", "The saved game that was sent could not be loaded; the table is unchanged."));
        return;
    }
    if (const QString foreign = ForeignGameProblem(game.GameName, GameName); !foreign.isEmpty()) {
        AddChatLine("The received saved game was not loaded: " + foreign + " here. The table is unchanged.", "Status");
        SendData(ChatCommand("Status", EscapeChat("The saved game that was sent was not loaded: " + foreign +
                                                  " on the other table. That table is unchanged.")));
        return;
    }
    TakeOtherSeat(game);
    // A received table keeps the identity and secret this table has (an
    // older copy's transfer still carries the sender's).
    game.GameIdentity.clear();
    game.SeatSecret.clear();
    // The saved lines are the sending side's own pane, its status lines
    // among them: only the players' conversation is shown here, and not
    // again for the game both tables play.
    if (currentGame)
        game.ChatLines.clear();
    else
        game.ChatLines = SpokenLines(game.ChatLines);
    RebuildFromSavedGame(game);
    KeepQuestionExpected = true;
    SendAndShowLine("Finished loading saved game.", "Status");
    if (LinkWatch && !currentGame)
        LinkWatch->LoadedGameBothHold();
    if (LinkWatch)
        LinkWatch->TableLoaded();
    // The sender compares: both tables should now hold the same game.
    SendStateDigest(false);
}

void TForm1::ReceiveDontSendMeLoadedGamePls(const QStringList &) {
    // It answers this table's own offer (a hosted game the joiner starts
    // fresh, or a loaded game it declines); unasked it would wipe the table.
    if (!FreshGameOffered && !AwaitingLoadAnswer) {
        RefusedCommand("Ignored a request from " + PeerName() +
                       " for a fresh game: this table offered none.  The table is unchanged.");
        return;
    }
    FreshGameOffered = false;
    // A fresh game: no offered or accepted saved game survives it.
    AwaitingLoadAnswer = false;
    ReceivingLoadedGame = false;
    ReceivingCurrentGame = false;
    SaveGameList.clear();
    SaveGameListBytes = 0;
    // Not while the players are asked about a game both tables lost.
    const auto deal = [this] { App.Form2->SetUpNewGame(); };
    if (!LinkWatch->DealHeld(deal))
        deal();
}

void TForm1::ReceiveShouldIKeepTheSaveGame(const QStringList &) {
    // Asked by the side that has just sent its game, once.
    if (!KeepQuestionExpected) {
        RefusedCommand("Ignored \"ShouldIKeepTheSaveGame\" from " + PeerName() + ": no saved game was received.");
        return;
    }
    KeepQuestionExpected = false;
    SendData(PeerCommand({"YeahKeepIt"}));
}

void TForm1::ReceiveYeahKeepIt(const QStringList &) {
    // The answer to "ShouldIKeepTheSaveGame", which this program never asks:
    // taken unasked it would overwrite autosave.bak at the other side's will.
    RefusedCommand("Ignored \"YeahKeepIt\" from " + PeerName() +
                   ": this table asked nothing about keeping a saved game.");
}
