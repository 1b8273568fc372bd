// The turn flow: phase buttons clicked here or replayed from the other table,
// and the four menu commands that click them; the other table's turn taken or
// passed.
#include "actions/TurnFlow.h"
#include "core/Protocol.h"
#include "core/Strings.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "saves/SavedGame.h"
#include "session/ui/GameLinkWatch.h"

#include <QAction>

namespace {
const QString kLoadedGameDraw =
    QStringLiteral("You cannot draw from the library of a loaded game while the original opponent is not connected.");
}

void TForm1::SetUpTurnFlowAndCreation() {
    const auto bind = [this](QAction *item, void (TForm1::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    bind(miAdvancePhase, &TForm1::miAdvancePhaseClick);
    bind(miAdvancePhaseOnly, &TForm1::miAdvancePhaseOnlyClick);
    bind(miTakeTurnAndUntap, &TForm1::miTakeTurnAndUntapClick);
    bind(miEndPhaseAndTurn, &TForm1::miEndPhaseAndTurnClick);
    bind(miCreate, &TForm1::miCreateClick);
    bind(miToken, &TForm1::miTokenClick);
    bind(miShowDataStructures, &TForm1::miShowDataStructuresClick);
}

void TForm1::ResetPhaseBar() {
    CurrentPhase = QStringLiteral("None");
    ShowPhasePictures(-1, true);
}

void TForm1::ShowPhasePictures(int active, bool mark) {
    const QString folder = "Games\\" + GameName + "\\Buttons\\" + ButtonSet + "\\";
    QStringList missing;
    for (int i = 0; i < PhaseList.size(); ++i) {
        TImageControl *button = PhaseList[i];
        const QString file = DataPath(folder + (i == active ? "a" : "p") + button->HelpKeyword + ".png");
        QImage picture(file);
        // A missing picture keeps the one shown; the phase still changes.
        if (picture.isNull())
            missing.append(file);
        else
            button->SetPicture(picture);
        if (mark)
            button->Tag = i == active ? 1 : 0;
    }
    if (!missing.isEmpty())
        AddChatLine("The phase button picture " + missing.join(", ") + " is missing or unreadable.", "Status");
}

void TForm1::PhaseItemClick(TImageControl *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int, int) {
    const int i = int(PhaseList.indexOf(sender));
    if (i < 0)
        return;
    // Everything the click needs is read now: untapping lets received
    // commands run, and one of them may rebuild the bar.
    const QString N = sender->HelpKeyword;
    const QString D = PhaseDraw.value(i);
    const QString turn = PhaseTurn.value(i);
    const QString announce = PhaseAnnounce.value(i);
    const bool rotate = PhaseRotate.value(i) == "true";
    const bool shiftHeld = shift & Qt::ShiftModifier;
    const QString me = Player[PlayerNumber].Name;

    const bool phaseChange = !IsDrawOnlyClick(CurrentPhase, button == Qt::RightButton, shiftHeld, D);
    if (phaseChange) {
        SendData(PeerCommand({"Phase", N}));
        PlaySoundFile(LinSafe(DataFolder + "Sounds\\" + PhaseSoundFile(turn)));
        if (N != CurrentPhase) {
            SendAndShowLine(me + announce, "Phase");
        }
        ShowPhasePictures(i, true);
        if (N == "TurnTake") {
            TurnShape->show();
            ++Turn;
        } else if (N == "TurnPass") {
            TurnShape->hide();
        }
        if (!shiftHeld && rotate)
            UntapAll();
        DeleteArrows();
    }

    if (D == "true") {
        if (ViewingLoadedGame) {
            SendAndShowLine(kLoadedGameDraw, "Turn");
        } else if (!shiftHeld) {
            if (!Player[PlayerNumber].Tabletop.Deck[ZoneLibrary].Self.isEmpty()) {
                SendAndShowLine(me + " draws a card.", "Game");
                DrawCard();
            } else {
                App.Prompts.ShowMessage(this, "Your library is empty.");
            }
        }
    }

    // A draw-only click leaves the phase: the other table was not told of one.
    if (phaseChange)
        CurrentPhase = N;
    // The autosave holds the table as it now shows, the new phase included,
    // so that resuming from it comes back to the phase last seen.
    WriteAutosave(false, true);
    // The other table checks its game against this one at every phase change.
    if (phaseChange)
        SendStateDigest(false);
}

void TForm1::PhaseItemRemoteClick(TImageControl *Sender) {
    const int i = int(PhaseList.indexOf(Sender));
    if (i < 0)
        return;
    const QString N = Sender->HelpKeyword;
    PlaySoundFile(LinSafe(DataFolder + "Sounds\\" + PhaseSoundFile(PhaseTurn.value(i))));
    // The marks stay: "Advance Phase" counts from the own last click.
    ShowPhasePictures(i, false);
    DeleteArrows();
    CurrentPhase = N;
    WriteAutosave();
}

void TForm1::ShowLoadedPhase(TImageControl *button) {
    const int i = int(PhaseList.indexOf(button));
    if (i < 0)
        return;
    PhaseItemRemoteClick(button);
    // "Advance Phase" goes on from the phase the loaded game shows, not from
    // a click made before the load.
    ShowPhasePictures(i, true);
}

void TForm1::ReceivePhase(const QStringList &F) {
    const QString name = Field(F, 1);
    for (TImageControl *button : PhaseList)
        if (button->objectName() == "bi" + name) {
            PhaseItemRemoteClick(button);
            return;
        }
    throw EDroppedCommand(QString("Ignored \"Phase\" from the other player: this table has no phase button \"%1\".")
                              .arg(name)
                              .toStdString());
}

void TForm1::ClickPhaseButton(int index, Qt::KeyboardModifiers shift) {
    // Looked up at the moment of the click: an earlier click may have let
    // received commands rebuild the bar.
    if (index >= 0 && index < PhaseList.size())
        PhaseItemClick(PhaseList[index], Qt::LeftButton, shift, 0, 0);
}

void TForm1::miAdvancePhaseClick() {
    QList<qint32> tags;
    for (const TImageControl *button : PhaseList)
        tags.append(button->Tag);
    ClickPhaseButton(AdvancePhaseTarget(tags), Qt::NoModifier);
}

void TForm1::miAdvancePhaseOnlyClick() {
    QList<qint32> tags;
    for (const TImageControl *button : PhaseList)
        tags.append(button->Tag);
    ClickPhaseButton(AdvancePhaseTarget(tags), Qt::ShiftModifier);
}

void TForm1::miTakeTurnAndUntapClick() {
    ClickPhaseButton(0, Qt::NoModifier);
    ClickPhaseButton(1, Qt::NoModifier);
}

void TForm1::miEndPhaseAndTurnClick() {
    const int last = int(PhaseList.size()) - 1;
    ClickPhaseButton(last - 1, Qt::NoModifier);
    // The bar may have changed under the first click.
    ClickPhaseButton(int(PhaseList.size()) - 1, Qt::NoModifier);
}

void TForm1::ReceiveTurn(const QStringList &F) {
    const QString who = Field(F, 1);
    const QString what = Field(F, 2);
    if (what == "takes") {
        ++Turn;
        Passed = false;
        Player[PlayerNumber].Turn = false;
        Player[OpponentNumber].Turn = true;
        AddChatLine(":::::::::::::: Turn " + QString::number(Turn) + " ::::::::::::::", "Turn");
        AddChatLine(who + " takes the turn.", "Game");
    } else if (what == "passes") {
        Passed = true;
        Player[PlayerNumber].Turn = true;
        Player[OpponentNumber].Turn = false;
        AddChatLine(who + " passes the turn.", "Game");
        AddChatLine("::::::::::::Turn Pass ::::::::::::", "Turn");
    }
}
