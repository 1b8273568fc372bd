// The own life total and poison counter: menu commands, clicks on the own
// icons, and the receivers that show the opponent's values.
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "session/ui/GameSockets.h"

#include <QAction>
#include <QLabel>

namespace {
// Right button adds one, Shift+left asks for a value, left takes one away.
template <typename Up, typename Ask, typename Down>
void OnOwnIcon(Qt::MouseButton button, Qt::KeyboardModifiers shift, Up up, Ask ask, Down down) {
    // The right button is tested first, so Shift makes no difference to it. The Shift test has to
    // precede the plain left click, which would otherwise take it too. Other buttons do nothing.
    if (button == Qt::RightButton)
        up();
    else if (button == Qt::LeftButton && (shift & Qt::ShiftModifier))
        ask();
    else if (button == Qt::LeftButton)
        down();
}
} // namespace

void TForm1::SetUpLifeAndPoison() {
    // Every menu handler runs inside Guarded, as the icon clicks below do.
    const auto bind = [this](QAction *item, void (TForm1::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    bind(miLife, &TForm1::miLifeClick);
    bind(miLifeDown, &TForm1::miLifeDownClick);
    bind(miLifeUp, &TForm1::miLifeUpClick);
    bind(miSetPoison, &TForm1::miSetPoisonClick);
    bind(miDecrementPoison, &TForm1::miDecrementPoisonClick);
    bind(miIncrementPoison, &TForm1::miIncrementPoisonClick);
    // The count labels let clicks through to the icon under them.
    connect(iLife, &TImageControl::MouseUp, this,
            [this](TImageControl *s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
                Guarded([=, this] { iLifeMouseUp(s, b, m, x, y); });
            });
    connect(iPoison, &TImageControl::MouseUp, this,
            [this](TImageControl *s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
                Guarded([=, this] { iPoisonMouseUp(s, b, m, x, y); });
            });
}

// Tells a count that the caller has already stored and shown. The value is passed as text so that
// label, command and chat line agree; a typical line ends "has 19 life. (-1)".
void TForm1::AnnounceOwnCount(bool poison, const QString &value, const QString &bracket) {
    // "1 poison counter", "3 poison counters": the count as the line shows it.
    const QString counters = StrToIntDef(value.trimmed(), 0) == 1 ? " poison counter. " : " poison counters. ";
    const QString line = Player[PlayerNumber].Name + " has " + value + (poison ? counters : " life. ") + bracket;
    // Without a connection the count still changes and the line still appears locally; only the
    // two messages to the peer are left out.
    if (GameLinkUp(*this)) {
        // The value comes first and the player second, the order in which ReceiveSetLife and
        // ReceiveSetPoison read fields 1 and 2.
        SendData(PeerCommand({poison ? "SetPoison" : "SetLife", value, PlayerNumber}));
        SendData(ChatCommand("Status", line));
    }
    AddChatLine(line, "Status");
}

// The step must be +1 or -1, because the bracket in the chat line is one of two fixed texts chosen
// by its sign. The reference lets life and poison share the arithmetic; only the display differs.
void TForm1::StepOwnCount(bool poison, qint32 step) {
    TPlayer &me = Player[PlayerNumber];
    qint32 &count = poison ? me.Poison : me.Life;
    // No limits: the count wraps rather than overflowing.
    count = qint32(quint32(count) + quint32(step));
    // Taken after the addition, so a count at 2147483647 stepped up shows -2147483648, and 0
    // stepped down shows -1.
    const QString value = QString::number(count);
    if (poison) {
        lbiPoison->setText(value);
        // The poison icon may still be hidden before the first counter, so each step makes sure
        // that it and its label are visible.
        iPoison->show();
        lbiPoison->show();
        ttHand->update();
    } else {
        lbiLife->setText(value);
        iLife->update();
    }
    AnnounceOwnCount(poison, value, step > 0 ? "(+1)" : "(-1)");
}

// Asks for a new count and announces it with its difference from the old one. showPoison is set by
// the menu, where the icon may still be hidden; a click on the icon proves that it is visible
// already.
void TForm1::AskOwnCount(bool poison, bool showPoison) {
    TPlayer &me = Player[PlayerNumber];
    // Held in 64 bits for the subtraction below: from -2147483648 to 2147483647 the difference is
    // 4294967295, too large for 32 bits.
    const qint64 old = poison ? me.Poison : me.Life;
    TNumberQuestion question;
    question.Caption = poison ? "Set Poison" : "Set Life";
    question.Prompt = poison ? "Enter your poison count." : "Enter your life points.";
    question.What = poison ? "Poison" : "Life";
    question.Kept = (poison ? "your poison count stays at " : "your life stays at ") + QString::number(old);
    qint32 value = 0;
    QString answer;
    // A question without a usable answer leaves the count, the label and the peer untouched.
    if (!AskWholeNumber(question, value, answer))
        return;
    (poison ? me.Poison : me.Life) = value;
    if (poison) {
        lbiPoison->setText(answer);
        if (showPoison) {
            iPoison->show();
            lbiPoison->show();
        }
        ttHand->update();
    } else {
        lbiLife->setText(answer);
    }
    const qint64 d = value - old;
    // Only a gain needs its sign added, since a loss brings its own minus: 15 to 20 gives (+5), 20
    // to 15 gives (-5), and an unchanged count gives (0).
    AnnounceOwnCount(poison, answer, d > 0 ? "(+" + QString::number(d) + ")" : "(" + QString::number(d) + ")");
}

void TForm1::miLifeClick() {
    AskOwnCount(false, false);
}
void TForm1::miLifeDownClick() {
    StepOwnCount(false, -1);
}
void TForm1::miLifeUpClick() {
    StepOwnCount(false, 1);
}
void TForm1::miSetPoisonClick() {
    AskOwnCount(true, true);
}
void TForm1::miDecrementPoisonClick() {
    StepOwnCount(true, -1);
}
void TForm1::miIncrementPoisonClick() {
    StepOwnCount(true, 1);
}

// Up and down share the menu handlers, so a click and a menu command send the same messages.
void TForm1::iLifeMouseUp(TImageControl *, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int, int) {
    OnOwnIcon(
        Button, Shift, [this] { miLifeUpClick(); }, [this] { AskOwnCount(false, false); },
        [this] { miLifeDownClick(); });
}

void TForm1::iPoisonMouseUp(TImageControl *, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int, int) {
    OnOwnIcon(
        Button, Shift, [this] { miIncrementPoisonClick(); }, [this] { AskOwnCount(true, false); },
        [this] { miDecrementPoisonClick(); });
}

// Replays the peer's count without announcing anything back, so no echo can go round between the
// two tables. Both fields are read before the record changes.
void TForm1::ReceiveSetLife(const QStringList &F) {
    const qint32 life = FieldInt(F, 1);
    const qint32 player = FieldPlayer(F, 2);
    Player[player].Life = life;
    // The label of the player the command names, never the other one's.
    if (player == PlayerNumber) {
        lbiLife->setText(F[1]);
        iLife->update();
    } else {
        lboLife->setText(F[1]);
    }
    ttNet1->update();
}

void TForm1::ReceiveSetPoison(const QStringList &F) {
    const qint32 poison = FieldInt(F, 1);
    const qint32 player = FieldPlayer(F, 2);
    Player[player].Poison = poison;
    if (player == PlayerNumber) {
        lbiPoison->setText(F[1]);
        iPoison->show();
        lbiPoison->show();
        ttHand->update();
        // The rest concerns only the opponent's icon and labels.
        return;
    }
    lboPoison->setText(F[1]);
    // The opponent's poison icon appears with the first counter.
    if (oPoison->isHidden()) {
        oPoison->show();
        lboPoison->show();
        // The layout is redone only when the icon first appears; later counters change just the
        // label.
        FormResize();
    }
    lboLife->setText(QString::number(Player[player].Life));
    ttNet1->update();
}
