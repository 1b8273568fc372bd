// The receive side: buffer, frame cut, decipher, game log, field split and the
// keyword table.
#include "GameLinkWatch.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/ui/CommunicationsWindow.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"
#include "platform/ui/Prompts.h"
#include "session/GameSession.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>

// Turns the bytes the other table sends into calls on TForm1. TessaroldeCommand gathers them in
// SocketCommunications and drains every frame it can cut. DispatchPayload has the link watch admit
// each numbered command, logs it and splits it, and RunPeerCommand finds the handler here by
// keyword. Handlers read their arguments through the Field helpers, which refuse bad input by
// throwing; RunPeerCommand catches that, so one bad command does not stop those behind it.
// DispatchDepth is raised for the whole drain, and bytes arriving meanwhile only join the buffer.
const QHash<QString, TForm1::TCommandHandler> &TForm1::CommandTable() {
    // Every keyword the other table sends. Each handler lives in the file of
    // the action it replays, beside that action's send; the file is named
    // above each group.
    static const QHash<QString, TCommandHandler> table = {
        // connection/ui/connectionmenu.cpp
        {"Ping", &TForm1::ReceivePing},
        {"Pong", &TForm1::ReceivePong},
        {"TerminateConnection", &TForm1::ReceiveTerminateConnection},
        // session/ui/GameLinkWatch.cpp
        {"ServerBasedGame", &TForm1::ReceiveServerBasedGame},
        // session/ui/gamesession.cpp. This program's own: a copy without it
        // ignores the keyword.
        {"GameIdentity", &TForm1::ReceiveGameIdentity},
        // connection/ui/playerlist.cpp
        {"AddPlayer", &TForm1::ReceiveAddPlayer},
        {"SetPlayers", &TForm1::ReceiveSetPlayers},
        // settings/ui/options.cpp
        {"SetName", &TForm1::ReceiveSetName},
        {"SetNameSilent", &TForm1::ReceiveSetNameSilent},
        // core/ui/chatpane.cpp
        {"Chat", &TForm1::ReceiveChat},
        // actions/ui/turnflow.cpp
        {"Turn", &TForm1::ReceiveTurn},
        {"Phase", &TForm1::ReceivePhase},
        // actions/ui/lifepoison.cpp
        {"SetLife", &TForm1::ReceiveSetLife},
        {"SetPoison", &TForm1::ReceiveSetPoison},
        // gamesetup/ui/gamesetup.cpp
        {"ReceiveDeck", &TForm1::ReceiveReceiveDeck},
        {"ClearDeck", &TForm1::ReceiveClearDeck},
        {"UnlockDeck", &TForm1::ReceiveUnlockDeck},
        {"CloseDeck", &TForm1::ReceiveCloseDeck},
        {"SetSecurityCode", &TForm1::ReceiveSetSecurityCode},
        // actions/ui/zoneviews.cpp
        {"ShowDeck", &TForm1::ReceiveShowDeck},
        {"ShowTopCards", &TForm1::ReceiveShowTopCards},
        // actions/ui/libraryactions.cpp
        {"AddCard", &TForm1::ReceiveAddCard},
        {"InsertCard", &TForm1::ReceiveInsertCard},
        {"AddCardToBottom", &TForm1::ReceiveAddCardToBottom},
        // actions/ui/menumoves.cpp
        {"CutCard", &TForm1::ReceiveCutCard},
        {"VisualCutCard", &TForm1::ReceiveVisualCutCard},
        {"VisualInsertCard", &TForm1::ReceiveVisualInsertCard},
        {"UpdateDeckLabels", &TForm1::ReceiveUpdateDeckLabels},
        // tableview/ui/arranging.cpp
        {"MoveCard", &TForm1::ReceiveMoveCard},
        {"ArrangeLocation", &TForm1::ReceiveArrangeLocation},
        // tableview/ui/piles.cpp
        {"ResizeArea", &TForm1::ReceiveResizeArea},
        // actions/ui/creation.cpp
        {"CreateCard", &TForm1::ReceiveCreateCard},
        // actions/ui/TokenDialog.cpp
        {"CreateToken", &TForm1::ReceiveCreateToken},
        // actions/ui/tapuntap.cpp
        {"TurnCard", &TForm1::ReceiveTurnCard},
        {"Attack", &TForm1::ReceiveAttack},
        {"UntapsAsNormal", &TForm1::ReceiveUntapsAsNormal},
        // actions/ui/cardfaces.cpp
        {"ChangeAndRedrawCard", &TForm1::ReceiveChangeAndRedrawCard},
        {"FlipCard", &TForm1::ReceiveFlipCard},
        {"UnflipCard", &TForm1::ReceiveUnflipCard},
        {"SwitchController", &TForm1::ReceiveSwitchController},
        {"SetColor", &TForm1::ReceiveSetColor},
        {"SetNote", &TForm1::ReceiveSetNote},
        // actions/ui/counters.cpp
        {"SetCounters", &TForm1::ReceiveSetCounters},
        {"SetPT", &TForm1::ReceiveSetPT},
        // tableview/ui/arrows.cpp
        {"CreateArrow", &TForm1::ReceiveCreateArrow},
        {"DrawArrowBetween", &TForm1::ReceiveDrawArrowBetween},
        {"DeleteArrow", &TForm1::ReceiveDeleteArrow},
        // saves/ui/savedgametransfer.cpp
        {"IWantToLoadAGame", &TForm1::ReceiveIWantToLoadAGame},
        {"SendMeLoadedGamePls", &TForm1::ReceiveSendMeLoadedGamePls},
        {"ReconnectMePls", &TForm1::ReceiveReconnectMePls},
        {"BeginSaveFileTrasmission", &TForm1::ReceiveBeginSaveFileTrasmission},
        {"SaveFileTransmission", &TForm1::ReceiveSaveFileTransmission},
        {"EndSaveFileTransmission", &TForm1::ReceiveEndSaveFileTransmission},
        {"DontSendMeLoadedGamePls", &TForm1::ReceiveDontSendMeLoadedGamePls},
        {"ShouldIKeepTheSaveGame", &TForm1::ReceiveShouldIKeepTheSaveGame},
        {"YeahKeepIt", &TForm1::ReceiveYeahKeepIt},
        // This program's own: a copy without it ignores the keyword.
        {"LoadGameAnswer", &TForm1::ReceiveLoadGameAnswer},
        // connection/ui/agreedgame.cpp. This program's own: a copy without them
        // ignores the keywords.
        {"NewGameOffer", &TForm1::ReceiveNewGameOffer},
        {"NewGameAnswer", &TForm1::ReceiveNewGameAnswer},
        {"NewGameBegins", &TForm1::ReceiveNewGameBegins},
        // session/ui/statedigest.cpp. This program's own: a copy without it
        // ignores the keyword.
        {"StateDigest", &TForm1::ReceiveStateDigest},
    };
    // Built on the first call and shared by all later ones, so the reference stays good while the
    // program runs.
    return table;
}

// F[0] is the keyword, so arguments count from 1. A command that is too short ends in an exception
// instead of a read past the list: asking {"SetLife", "1"} for field 2 throws "List index (2) out
// of bounds", which RunPeerCommand turns into a refusal.
QString TForm1::Field(const QStringList &F, int i) {
    if (i < 0 || i >= F.size())
        throw EConvertError("List index (" + QString::number(i) + ") out of bounds");
    return F[i];
}

qint32 TForm1::FieldInt(const QStringList &F, int i) {
    return StrToInt(Field(F, i));
}

// The result may index Player directly: it is checked against the player limit and against the
// players actually there. F[0] in the message exists, since FieldInt has already thrown on an
// empty list.
qint32 TForm1::FieldPlayer(const QStringList &F, int i) const {
    const qint32 p = FieldInt(F, i);
    if (p < 0 || p >= PlayerLimit || p >= Player.size())
        throw EDroppedCommand(QString("Ignored \"%1\" from the other player: there is no player %2 at this table.")
                                  .arg(F[0])
                                  .arg(p)
                                  .toStdString());
    return p;
}

// Accepts 0 to 7 and refuses -1 or 8. Only the range is checked; whether a given player has that
// zone is asked separately, with ZoneExists.
qint32 TForm1::FieldZone(const QStringList &F, int i) {
    const qint32 z = FieldInt(F, i);
    if (z < 0 || z > 7)
        throw EDroppedCommand(
            QString("Ignored \"%1\" from the other player: there is no zone %2.").arg(F[0]).arg(z).toStdString());
    return z;
}

// An empty problem text means the card passes. The record is judged before the id, so a card wrong
// in both is refused for its record.
void TForm1::RequireAcceptableCard(const QStringList &F, const TCard &card) {
    QString problem = CardRecordProblem(card);
    if (problem.isEmpty())
        problem = CardIdProblem(card.UniqueID);
    if (!problem.isEmpty())
        throw EDroppedCommand(
            QString("Ignored \"%1\" from the other player: %2.").arg(F.value(0), problem).toStdString());
}

// Counts what the zone holds now plus what is to be added, so it has to run before the cards go
// in. Called before a handler changes anything, its exception leaves the table as it was.
void TForm1::RequireRoom(const QStringList &F, const TDeck &zone, qsizetype adding) {
    const QString problem = ZoneRoomProblem(zone.Self.size(), adding);
    if (!problem.isEmpty())
        throw EDroppedCommand(
            QString("Ignored \"%1\" from the other player: %2.").arg(F.value(0), problem).toStdString());
}

// Reads two layouts that share most positions. CreateCard has its place in fields 3 and 4, its
// sender in 11 and a note in 19; the other kinds have the sender in 1, leave 3, 4 and 11 unread,
// and get place 0,0 and an empty note. CreateCard therefore needs 20 entries with the keyword, the
// others 19. Nothing on the table is touched here.
TCardForm TForm1::ReceivedCardForm(const QStringList &F, TCardFormKind kind) const {
    const bool create = kind == TCardFormKind::CreateCard;
    // Read in field order: a command with several bad fields names the first.
    TCardForm form;
    if (!create)
        form.Sender = FieldPlayer(F, 1);
    form.Zone = FieldZone(F, 2);
    const qint32 x = create ? FieldInt(F, 3) : 0, y = create ? FieldInt(F, 4) : 0;
    const QString name = Field(F, 5);
    const bool flipped = StrToBool(Field(F, 6));
    const qint32 id = FieldInt(F, 7);
    const bool turned = StrToBool(Field(F, 8));
    const QString counters = Field(F, 9);
    const qint32 owner = FieldInt(F, 10);
    if (create)
        form.Sender = FieldPlayer(F, 11);
    const bool untaps = StrToBool(Field(F, 12));
    const QString set = Field(F, 13);
    const qint32 controller = FieldInt(F, 14);
    const QString color = Field(F, 15), points = Field(F, 16);
    const bool attacking = StrToBool(Field(F, 17));
    const QString transform = TransformName(Field(F, 18));
    const QString note = create ? Field(F, 19) : QString();
    // The values were read into locals first because C++ does not fix the order in which call
    // arguments are evaluated; read inside this call, the bad field named first could vary.
    form.Card = ReceivedCardFields(name, set, color, points, counters, transform, note, owner, controller);
    form.Card.X = x;
    form.Card.Y = y;
    form.Card.UniqueID = id;
    // The id has to be in the record by now, as the check reads it. A refusal throws, so no caller
    // receives a form with an unacceptable card.
    RequireAcceptableCard(F, form.Card);
    form.Card.Flipped = flipped;
    form.Card.Turned = turned;
    form.Card.Untaps = untaps;
    form.Card.Attacking = attacking;
    return form;
}

void TForm1::AddInconsistencyLine(const QString &routine) {
    // The match is on the whole name: "CardMouseUp ViewTopX" needs its own entry beside
    // "CardMouseUp". The two wordings differ in punctuation only.
    static const QStringList commaWording = {"CardMouseUp", "CardMouseUp ViewTopX", "DropCard CutIndex", "FlipCard",
                                             "UnflipCard",  "UpdateCard",           "SelectCard",        "Peek",
                                             "ColorClick",  "UntapsAsNormal",       "ReturnToHand"};
    const QString worry = commaWording.contains(routine) ? "Don't worry, we corrected it for you so you're fine."
                                                         : "Don't worry; we corrected it for you, so you're fine.";
    const QString line = "Tessarolde encountered a small bug in " + routine + ".  " + worry +
                         "  However, if you can recreate this bug and make this message appear again, let us know "
                         "what you did to cause it so we can fix it.  Thanks!";
    // A received command that does not fit the table is refused: repeats fold.
    if (Dispatching())
        FoldedRefusal(line, "Turn");
    else
        AddChatLine(line, "Turn");
}

void TForm1::TessaroldeCommand(const QByteArray &command) {
    SocketCommunications += command;
    // A table being rebuilt from a saved game takes no commands; they are
    // worked off when it is done. Nor does a handler that lets events run:
    // the loop below works off what arrived meanwhile once it returns, so a
    // flood never nests handlers on the stack.
    if (LoadingSavedGame || Dispatching()) {
        // Nobody drains the buffer at this point, so its size is bounded here. Past the limit the
        // whole backlog goes, not just the newest bytes.
        if (SocketCommunications.size() > MaxReceiveBuffer) {
            SocketCommunications.clear();
            RefusedCommand("Dropped damaged data received from the other player.");
        }
        return;
    }
    ++DispatchDepth;
    // Runs on every way out, an exception included. The depth is lowered first, so that the
    // question is posted with this dispatch already over.
    const auto done = qScopeGuard([this] {
        --DispatchDepth;
        // Questions asked meanwhile are shown now, outside the receive path.
        PostPeerQuestion();
    });
    CurrentCommand.clear();
    bool damaged = false;
    for (;;) {
        QByteArray cipherText;
        const TFrameCut cut = SocketCommunications.Cut(cipherText);
        if (cut == TFrameCut::None)
            break;
        // Damage is remembered and the loop goes on, so sound frames behind it still run. This
        // relies on Cut having taken the garbage out of the buffer; otherwise the loop would not
        // end.
        if (cut == TFrameCut::Garbage) {
            damaged = true;
            continue;
        }
        CurrentCommand = cipherText;
        qint32 packet = 0;
        QByteArray payload;
        if (!DecodeFrame(cipherText, Passphrases.PeerCommandPassphrase, packet, payload)) {
            damaged = true;
            continue;
        }
        // Only a deciphered frame counts as a sign of life. Heard restarts the clock by which
        // beatTick judges silence, so noise alone cannot make a dead link look alive, while a
        // duplicate that Admit turns away still counts.
        LinkWatch->Heard();
        DispatchPayload(packet, payload);
    }
    // What remains is a frame not yet complete, kept for the next call. Beyond the limit it is
    // given up rather than left to grow with each arrival.
    if (SocketCommunications.size() > MaxReceiveBuffer) {
        SocketCommunications.clear();
        damaged = true;
    }
    // Said once per drain: three damaged frames in one go give one line.
    if (damaged)
        RefusedCommand("Dropped damaged data received from the other player.");
}

void TForm1::DispatchPayload(qint32 packet, const QByteArray &payload) {
    // The session's own commands are neither numbered nor logged.
    const bool control = IsSessionControl(payload);
    // Comes before the echo, the log and the handler, so a command resent after an outage and
    // already applied is neither logged nor carried out twice.
    if (!control && !LinkWatch->Admit(packet, payload))
        return;
    if (DebugMode->isChecked() && !control)
        App.Form8->Echo(QString::fromUtf8(LoggedCommand(payload)));
    // Tested after Admit so that an empty command still uses up its number: were an empty 7
    // dropped earlier, 8 would look like a gap.
    if (payload.isEmpty())
        return;
    // Written before the handler runs, so a command that is then refused is in the log as well.
    if (!control)
        LogFile.WriteLine(LoggedCommand(payload));
    QStringList F;
    for (const QByteArray &f : SplitFields(payload))
        F.append(QString::fromUtf8(f));
    // The result is not needed: a handler may have moved cards before it failed, so the counts are
    // refreshed either way.
    RunPeerCommand(F, control);
    // The other player's pile counts follow every command it sends.
    ShowOpponentPileCounts();
}

// False means that something was thrown. An unknown keyword does nothing and still returns true.
// Refusals thrown by the link watch's control handlers end here too.
bool TForm1::RunPeerCommand(const QStringList &F, bool control) {
    // A handler's failure ends that command only.
    try {
        if (control) {
            LinkWatch->ReceiveControl(F);
        } else {
            // For a keyword not in the table, value() gives a null member pointer, which must not
            // be called.
            const TCommandHandler handler = CommandTable().value(F.value(0));
            if (handler)
                (this->*handler)(F);
        }
        return true;
    } catch (const EDroppedCommand &e) {
        // EDroppedCommand carries a finished sentence and goes out as it is; the other exceptions
        // give only a reason, to which MalformedLine adds the keyword and the sender.
        RefusedCommand(QString::fromStdString(e.what()));
    } catch (const EConvertError &e) {
        RefusedCommand(MalformedLine(F.value(0), e.Message()));
    } catch (const std::exception &e) {
        RefusedCommand(MalformedLine(F.value(0), QString::fromUtf8(e.what())));
    }
    return false;
}

void TForm1::ShowOpponentPileCounts() {
    // Mirrors the seat number: with a limit of 2, seat 0 gives 1 and seat 1 gives 0.
    const qint32 opponent = PlayerLimit - 1 - PlayerNumber;
    for (auto [label, zone] : {std::pair{lboHand, ZoneHand}, std::pair{lboLibrary, ZoneLibrary},
                               std::pair{lboGraveyard, ZoneGraveyard}, std::pair{lboExile, ZoneExile}})
        if (ZoneExists(opponent, zone)) {
            const QString count = QString::number(Player[opponent].Tabletop.Deck[zone].Self.size());
            // This runs after every admitted command, so a label is set and resized only when its
            // count has changed.
            if (label->text() != count) {
                label->setText(count);
                label->adjustSize();
            }
        }
}

// Keyword and reason can hold text from the other table, so they are cut to 40 and 200 characters
// to keep the line short. The full stop is added after the cut, and only where the reason does not
// already end in one.
QString TForm1::MalformedLine(const QString &keyword, const QString &reason) const {
    QString line = "Ignored \"" + keyword.left(40) + "\" from " + PeerName() + ": " + reason.left(200);
    if (!line.endsWith('.'))
        line += '.';
    return line;
}
