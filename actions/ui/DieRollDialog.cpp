/*
 * Asks for a number of sides, rolls, and reports the result to both players. OK and Enter in the
 * field both end in Button1Click, which checks the text, draws the number, sends the chat line,
 * shows it here and hides the dialog. Since the dialog is hidden and not destroyed, the number
 * typed last is still there at the next roll.
 */
#include "DieRollDialog.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"
#include "platform/ui/Prompts.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm4::TForm4(TInstance &app) : TForm(app, "Form4", "Die Roll", 240, 160) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(240, 160);
    Label1 = new QLabel("Number of sides:", this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(16, 24, 208, 20);
    eSides = new QLineEdit("20", this);
    eSides->setObjectName("eSides");
    eSides->setGeometry(16, 48, 208, 24);
    // Without this eventFilter would not see the Enter key pressed in the field.
    eSides->installEventFilter(this);
    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(16, 112, 96, 28);
    Button1->setDefault(true);
    Button2 = new QPushButton("Cancel", this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(128, 112, 96, 28);
    connect(Button1, &QPushButton::clicked, this, [this] { App.Form1->Guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { App.Form1->Guarded([this] { Button2Click(); }); });
}

void TForm4::showEvent(QShowEvent *event) {
    TForm::showEvent(event);
    // Done at each show because the main window may have moved. With its centre at 500, 400 the
    // dialog goes to 381, 321.
    const QRect owner = App.Form1->frameGeometry();
    move(owner.center() - rect().center());
    eSides->setFocus();
}

bool TForm4::eventFilter(QObject *watched, QEvent *event) {
    if (watched == eSides && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            App.Form1->Guarded([this] { eSidesKeyDown(13); });
            // True ends the key press here, so neither the field nor the window handles the same
            // Enter again.
            return true;
        }
    }
    return TForm::eventFilter(watched, event);
}

// "an 8", "an 11", "an 18", "an 80": the article as the number is spoken.
static QString article(const QString &number) {
    const QString n = number.trimmed();
    // A leading 8 is enough at any length, but 11 and 18 must match whole: it is "an 11" and yet
    // "a 110".
    return n.startsWith(QLatin1Char('8')) || n == QLatin1String("11") || n == QLatin1String("18") ? QStringLiteral("an")
                                                                                                  : QStringLiteral("a");
}

void TForm4::Button1Click() {
    TForm1 &f = *App.Form1;
    const QString sides = eSides->text();
    // Text that is no number becomes -1, so one test refuses it together with 0 and negative
    // numbers.
    const qint32 n = StrToIntDef(sides.trimmed(), -1);
    if (n <= 0) {
        // The dialog stays open with what was typed, to be put right.
        App.Prompts.ShowMessage(this,
                                "\"" + sides.left(20) + "\" is not a number of sides: type a whole number from 1 up.");
        eSides->setFocus();
        eSides->selectAll();
        return;
    }
    const QString count = QString::number(n);
    const QString result = QString::number(f.Random(n) + 1);
    // Both tables show the same line, full stop included.
    const QString line =
        f.Player[f.PlayerNumber].Name + " rolls " + article(count) + " " + count + "-sided die: " + result + ".";
    f.SendData(ChatCommand("Status", line));
    f.AddChatLine(line, "Status");
    hide();
    // The focus moves once the dialog is hidden. The cursor then goes behind any text already in
    // Edit1 with nothing selected, so typing on does not replace it.
    f.Edit1->setFocus();
    f.Edit1->deselect();
    f.Edit1->end(false);
}

void TForm4::Button2Click() {
    hide();
}

void TForm4::eSidesKeyDown(int Key) {
    // click() takes the same guarded path as the mouse.
    if (Key == 13)
        Button1->click();
}
