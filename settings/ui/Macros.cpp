/*
 * Lets the player edit nine chat texts and say one of them from a menu. The dialog fills its
 * fields from the settings file when the program shows it; OK writes them back and renames the
 * menu items, while Cancel just hides the window, so the next showing discards the edits. A menu
 * click reads its text from the file, not from the fields, then sends it and adds it to the chat
 * pane. Fields, defaults and menu items are matched by position and must keep the same order.
 */
#include "Macros.h"

#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextEdit>

TMacroForm::TMacroForm(TInstance &app) : TForm(app, "MacroForm", "Macros", 464, 265) {
    static const int tops[] = {4, 28, 53, 77, 101, 124, 149, 173, 197};
    // Addresses of the members, so that the loop can set Edit1 to Edit9 by index.
    QLineEdit **fields[] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8, &Edit9};
    for (int i = 0; i < 9; ++i) {
        auto *field = new QLineEdit(this);
        field->setObjectName(QString("Edit%1").arg(i + 1));
        field->setGeometry(64, tops[i], 380, 22);
        auto *label = new QLabel(QString("Macro %1:").arg(i + 1), this);
        label->setObjectName(QString("Label%1").arg(i + 1));
        label->setGeometry(4, tops[i], 58, 22);
        label->setBuddy(field);
        *fields[i] = field;
    }
    Button1 = new QPushButton("Cancel", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(296, 226, 75, 25);
    Button2 = new QPushButton("OK", this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(376, 226, 75, 25);
    Button2->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { App.Form1->Guarded([this] { Button2Click(); }); });
}

QList<QLineEdit *> TMacroForm::Fields() const {
    return {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9};
}

QStringList TMacroForm::DefaultCaptions() {
    return {"First Macro", "Second Macro",  "Third Macro",  "Fourth Macro", "Fifth Macro",
            "Sixth Macro", "Seventh Macro", "Eighth Macro", "Ninth Macro"};
}

// "R&D" becomes "R&&D", which a menu shows as "R&D". The copy is needed because replace() changes
// the string it is called on.
QString MacroCaption(const QString &text) {
    QString caption = text;
    return caption.replace('&', "&&");
}

void TMacroForm::showEvent(QShowEvent *event) {
    TForm::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored; loading then would overwrite what the player has typed.
    if (!event->spontaneous())
        FormShow();
}

void TMacroForm::FormShow() {
    const TIniFile ini(App.Form1->SettingsFileName());
    const QStringList defaults = DefaultCaptions();
    const QList<QLineEdit *> fields = Fields();
    // OK saves whatever the fields hold, so a default left untouched is stored as a text of its
    // own and the slot then counts as set.
    for (int n = 0; n < 9; ++n)
        fields[n]->setText(ini.ReadString("Macros", QString("M%1").arg(n + 1), defaults[n]));
    Edit1->setFocus();
}

void TMacroForm::Button2Click() {
    TIniFile ini(App.Form1->SettingsFileName());
    const QList<QLineEdit *> fields = Fields();
    const QList<QAction *> items = App.Form1->MacroItems();
    for (int n = 0; n < 9; ++n)
        ini.WriteString("Macros", QString("M%1").arg(n + 1), fields[n]->text());
    // The menu must hold at least nine items in slot order, as items[n] is not checked.
    for (int n = 0; n < 9; ++n)
        items[n]->setText(MacroCaption(fields[n]->text()));
    hide();
}

void TMacroForm::Button1Click() {
    hide();
}

void TForm1::SetMacros1Click() {
    TMacroForm *form = App.MacroForm;
    // Puts the two centres together: with the main window's centre at 600, 400 and a form of 464
    // by 265, whose centre is 231, 132, the form moves to 369, 268.
    form->move(geometry().center() - form->rect().center());
    form->show();
}

void TForm1::M1Click(QAction *sender) {
    // The action's object name is the settings key, so the menu items must be named M1 to M9.
    const TIniFile ini(SettingsFileName());
    // A slot never set (or set empty) has nothing to say: rather than send a
    // stand-in text, the macro window opens on that slot.
    const QString text = ini.ReadString("Macros", sender->objectName(), QString());
    if (!ini.ValueExists("Macros", sender->objectName()) || text.isEmpty()) {
        // Must come before the focus is set: showing the form reloads its texts and puts the focus
        // on the first field.
        SetMacros1Click();
        const qsizetype slot = MacroItems().indexOf(sender);
        // value() gives null for an index outside the list, such as the -1 of an unknown sender.
        if (QLineEdit *field = App.MacroForm->Fields().value(slot)) {
            field->setFocus();
            field->selectAll();
        }
        return;
    }
    const QString name = Player.isEmpty() ? MyName : Player[PlayerNumber].Name;
    SendData(SaysCommand(name, text));
    // A plain line, straight into the pane, not through the coloured writer.
    QTextCursor cursor(reChat->document());
    cursor.movePosition(QTextCursor::End);
    // The first line of an empty pane needs no new block, which would leave a blank line above it.
    if (!reChat->document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.setCharFormat(QTextCharFormat());
    cursor.insertText(name + " says: " + text);
}
