/*
 * Drives the settings through the main form's menu actions and the macro window, with the player's
 * answers scripted in TScriptedPrompts. A change is followed to where it should show: the form's
 * fields, the settings file, the chat pane and the game log, which holds the commands sent. Most
 * tests start from Table, which makes an instance in an empty temporary folder and calls
 * InitializeAll; a later InitializeAll, or a second instance on the same folder, shows what is
 * read back from the file. Where a file must be there at the start, the test writes it first and
 * makes the instance itself.
 */
#include "connection/PlayerList.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/IniFile.h"
#include "platform/SystemUser.h"
#include "platform/ui/Prompts.h"
#include "settings/ui/Macros.h"
#include "support/TwoTables.h"
#include "tests/support/AppearanceTree.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// A running table in a folder of its own. The order of the members matters: app is built from t
// and prompts and f refers into app, so each must be declared after what it uses, and they go away
// in reverse.
struct Table {
    TempFolder t;
    TScriptedPrompts prompts;
    TInstance app{t.path(), &prompts};
    TForm1 &f = *app.Form1;
    Table() { f.InitializeAll(); }
    // The last command the table sent (every command goes to the game log).
    QString lastSent() const { return GameLogLines(t).last(); }
    QString setting(const QString &section, const QString &key) const {
        return TIniFile(f.SettingsFileName()).ReadString(section, key, "<none>");
    }
};

} // namespace

TEST(Settings, TogglesStoreTheirCheckMarksAndTheResetReadsThemBack) {
    Table table;
    TForm1 &f = table.f;
    const struct {
        QAction *item;
        const char *key;
        bool initial;
    } toggles[] = {{f.SnaptoGrid, "SnapToGrid", true},
                   {f.miAutoarrangeHand, "AutoarrangeHand", true},
                   {f.miMuteSounds, "MuteSounds", false},
                   {f.cbLoadPictures, "UseCustomPictures", true},
                   {f.miWorkstationPictures, "UseMagicWorkstationPictures", false}};
    // A checked item is stored as "-1" and an unchecked one as "0". SnapToGrid starts checked, so
    // one trigger leaves "0"; MuteSounds starts unchecked and leaves "-1".
    for (const auto &toggle : toggles) {
        EXPECT_EQ(toggle.item->isChecked(), toggle.initial) << toggle.key;
        toggle.item->trigger();
        EXPECT_EQ(table.setting("Settings", toggle.key), toggle.initial ? "0" : "-1") << toggle.key;
    }
    EXPECT_FALSE(f.SoundEnabled);

    // The check marks follow the file at every reset, whatever they showed.
    for (const auto &toggle : toggles)
        toggle.item->setChecked(toggle.initial);
    // The marks and this field now contradict the file: setChecked does not emit triggered, so the
    // flipped values are still stored there. InitializeAll must bring them back, with SoundEnabled
    // as the opposite of MuteSounds.
    f.SoundEnabled = true;
    f.InitializeAll();
    for (const auto &toggle : toggles)
        EXPECT_EQ(toggle.item->isChecked(), !toggle.initial) << toggle.key;
    EXPECT_FALSE(f.SoundEnabled);
    f.miMuteSounds->trigger();
    EXPECT_TRUE(f.SoundEnabled);
    EXPECT_EQ(table.setting("Settings", "MuteSounds"), "0");
}

// The gloss the question offers, 0 to 100: a number beyond it is said and
// stored as the nearest end, what is no number is said and changes nothing.
TEST(Settings, CardGlossTakesAWholeNumberFromZeroToAHundred) {
    Table table;
    TForm1 &f = table.f;
    const struct {
        const char *answer; // "\x1b" cancels
        int level;
        const char *stored;
        const char *said;
    } rows[] = {{"\x1b", 20, "<none>", ""},
                {"abc", 20, "<none>", "\"abc\" is not a whole number, so the card gloss stays at 20."},
                {"-9876", 0, "0", "Card gloss goes from 0 to 100, so \"-9876\" is taken as 0."},
                {"150", 100, "100", "Card gloss goes from 0 to 100, so \"150\" is taken as 100."},
                {" 60", 60, "60", ""},
                {"100", 100, "100", ""},
                {"500", 100, "100", "Card gloss goes from 0 to 100, so \"500\" is taken as 100."},
                {"0", 0, "0", ""}};
    // Set in the field only, not stored, so the first two rows can show that both the level and
    // the missing key stay as they were.
    f.GlossLevel = 20;
    // The rows share one table and build on each other: "500" comes when the level is already 100
    // and must still be explained, and " 60" shows that a blank before the number does no harm.
    for (const auto &row : rows) {
        // Without this an earlier row's message would still be there when a row expects silence.
        table.prompts.Messages.clear();
        table.prompts.InputAnswers = {row.answer};
        f.miCardGloss->trigger();
        EXPECT_EQ(f.GlossLevel, row.level) << row.answer;
        EXPECT_EQ(table.setting("Settings", "CardGlossLevel"), row.stored) << row.answer;
        EXPECT_EQ(table.prompts.Messages.join('\n'), row.said) << row.answer;
    }
    EXPECT_EQ(table.prompts.Questions.first(), "Card Gloss");
}

TEST(Settings, PicturesDirectoryIsStoredPerGameWithoutItsSeparator) {
    TempFolder t;
    writeAppearanceTree(t);
    // The game's name picks both the folder under Games and the section of the settings file, so
    // it must be written before the instance starts.
    t.write("Tessarolde.ini", "[Settings]\nGameName=Star Trek\n");
    {
        // This instance lives in a block of its own, so it is gone before the second one starts on
        // the same folder.
        TScriptedPrompts prompts;
        TInstance app(t.path(), &prompts);
        prompts.FileAnswers = {"", "/home/ann/Trek Pictures"};
        app.Form1->miPicturesDirectory->trigger(); // cancelled
        EXPECT_EQ(app.Form1->CustomPicturesDirectory, t.path() + "Games/Star Trek/Pictures/");
        app.Form1->miPicturesDirectory->trigger();
        // In memory the folder ends with a separator, so a file name can be put right behind it;
        // the file holds it without one.
        EXPECT_EQ(app.Form1->CustomPicturesDirectory, "/home/ann/Trek Pictures/");
        EXPECT_EQ(TIniFile(t.path() + "Tessarolde.ini").ReadString("Star Trek", "CustomPicturesDirectory", ""),
                  "/home/ann/Trek Pictures");
        // The dialog opens at the pictures folder in use, or the nearest
        // folder above it that is there: never in an unrelated one.
        ASSERT_EQ(prompts.FileStarts.size(), 2);
        // The game's Pictures folder is not there yet, so the dialog starts one level up.
        EXPECT_EQ(prompts.FileStarts[0], t.path() + "Games/Star Trek");
        QDir().mkpath(t.path() + "Games/Star Trek/Pictures");
        // The answer above had moved the field to another folder; it is put back so that the
        // dialog now finds the folder just made.
        app.Form1->CustomPicturesDirectory = t.path() + "Games/Star Trek/Pictures/";
        prompts.FileAnswers = {""};
        app.Form1->miPicturesDirectory->trigger();
        EXPECT_EQ(prompts.FileStarts.last(), t.path() + "Games/Star Trek/Pictures");
    }
    TScriptedPrompts prompts;
    TInstance again(t.path(), &prompts);
    EXPECT_EQ(again.Form1->CustomPicturesDirectory, "/home/ann/Trek Pictures/");
}

TEST(Settings, SetNameRenamesThePlayerEverywhere) {
    Table table;
    TForm1 &f = table.f;
    f.Player[f.PlayerNumber].Name = "Ann";
    f.Player[f.OpponentNumber].Name = "Bob";

    // The opponent's name is refused: nothing is changed, stored or said in the chat.
    table.prompts.InputAnswers = {"Bob"};
    f.miSetName->trigger();
    EXPECT_EQ(f.Player[f.PlayerNumber].Name, "Ann");
    EXPECT_EQ(table.setting("Settings", "Name"), "<none>");
    EXPECT_TRUE(f.reChat->toPlainText().isEmpty());

    // "|" ends each word of a command, so a name holding it would break the commands that carry
    // it.
    table.prompts.InputAnswers = {"a|b"};
    f.miSetName->trigger();
    EXPECT_EQ(f.Player[f.PlayerNumber].Name, "Ann");
    EXPECT_EQ(table.prompts.Messages.size(), 1);

    // An empty answer is not a cancel: it is taken, and gives the player the name "Unnamed
    // Player".
    table.prompts.InputAnswers = {""};
    f.miSetName->trigger();
    EXPECT_EQ(f.Player[f.PlayerNumber].Name, "Unnamed Player");
    EXPECT_EQ(table.setting("Settings", "Name"), "Unnamed Player");
    EXPECT_TRUE(f.reChat->toPlainText().endsWith("Ann changes name to Unnamed Player."));
    EXPECT_EQ(table.lastSent(), "Chat|Status|Ann changes name to Unnamed Player.|");
    EXPECT_FALSE(GameLogLines(table.t).join("\n").contains("SetName|")); // not connected

    // Commas, "=", quotes and letters beyond ASCII come back from the file intact.
    const QString name = "Zoë \"Q\", a=b";
    table.prompts.InputAnswers = {name};
    f.miSetName->trigger();
    // Emptied so that the name can only come back from the file, not from what the form still
    // held.
    f.Player[f.PlayerNumber].Name.clear();
    f.InitializeAll();
    EXPECT_EQ(f.Player[f.PlayerNumber].Name, name);
}

// A player who has not chosen a name plays as the lobby account, or else as
// the name used on this computer; never as a made-up one.
TEST(Settings, DefaultNameIsTheLobbyAccountOrTheSystemsUser) {
    // The lobby name goes first, then the system's, then "Player". A candidate that is blank or
    // holds "|" or ":" is passed over, and blanks around one are cut off: "a|b" with "bob" gives
    // "bob", " " with "a:b" gives "Player".
    const struct {
        const char *lobby, *system, *name;
    } names[] = {{"ann", "annsmith", "ann"}, {"", "annsmith", "annsmith"}, {"", "", "Player"},
                 {"a|b", "bob", "bob"},      {" ", "a:b", "Player"},       {"", " carl ", "carl"}};
    for (const auto &n : names)
        EXPECT_EQ(DefaultPlayerName(n.lobby, n.system), n.name) << n.lobby << "/" << n.system;

    {
        Table table;
        TForm1 &f = table.f;
        const QString first = f.Player[f.PlayerNumber].Name;
        EXPECT_EQ(first, DefaultPlayerName(QString(), SystemUserName()));
        EXPECT_FALSE(first.startsWith("Unnamed"));
        // A second reset must arrive at the same default name.
        f.InitializeAll();
        EXPECT_EQ(f.Player[f.PlayerNumber].Name, first);
    }
    TempFolder t;
    t.write("Tessarolde.ini", "[Settings]\nUsername=lobbyann\n");
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    app.Form1->InitializeAll();
    EXPECT_EQ(app.Form1->Player[app.Form1->PlayerNumber].Name, "lobbyann");
}

TEST(Macros, AreEditedInTheirWindowAndSentAsChat) {
    Table table;
    TForm1 &f = table.f;
    TMacroForm &form = *table.app.MacroForm;
    f.Player[f.PlayerNumber].Name = "Ann";
    EXPECT_EQ(f.M1->text(), "First Macro");
    EXPECT_EQ(f.M9->text(), "Ninth Macro");

    // Before a macro was stored, its key sends nothing: the macro window
    // opens on that slot instead.
    const QString before = table.lastSent();
    f.M2->trigger();
    EXPECT_EQ(f.reChat->toPlainText(), "");
    EXPECT_EQ(table.lastSent(), before);
    ASSERT_TRUE(form.isVisible());
    // The selected text shows that the window opened on the second slot, the one whose key was
    // pressed.
    EXPECT_TRUE(form.Edit2->hasSelectedText());
    // Closes the window, so that finding it visible after the next trigger proves that SetMacros1
    // opened it.
    form.Button1->click();

    f.SetMacros1->trigger();
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.size(), QSize(464, 265));
    EXPECT_EQ(form.Edit3->text(), "Third Macro");
    EXPECT_EQ(form.Edit9->geometry(), QRect(64, 197, 380, 22));
    form.Edit3->setText("gg & a|b'c");
    form.Button1->click(); // Cancel
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(table.setting("Macros", "M3"), "<none>");
    form.show();
    // Showing the window loads the texts again, so an edit that was cancelled does not linger in
    // the field.
    EXPECT_EQ(form.Edit3->text(), "Third Macro");

    form.Edit3->setText("gg & a|b'c");
    form.Button2->click(); // OK
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(table.setting("Macros", "M3"), "gg & a|b'c");
    // OK also stores a slot nobody edited, here with its default text.
    EXPECT_EQ(table.setting("Macros", "M1"), "First Macro");
    EXPECT_EQ(f.M3->text(), "gg && a|b'c"); // shows a single "&"
    f.M3->trigger();
    EXPECT_EQ(f.reChat->toPlainText(), "Ann says: gg & a|b'c");
    // The pane shows the text as typed, but in the command "|" becomes "(%)" and "'" becomes
    // "(&)", while "&" stays: "a|b'c" travels as "a(%)b(&)c".
    EXPECT_EQ(table.lastSent(), "Chat|Chat|Ann says: gg & a(%)b(&)c|");
    EXPECT_EQ(SaysCommand("Ann", "gg & a|b'c"), "Chat|Chat|Ann says: gg & a(%)b(&)c|");

    // A text that looks like markup stays plain text in the pane.
    form.show();
    form.Edit1->setText("<b>hi</b>");
    form.Button2->click();
    f.M1->trigger();
    EXPECT_TRUE(f.reChat->toPlainText().endsWith("\nAnn says: <b>hi</b>"));
}

TEST(Settings, ClearLogFileStartsTheLogAfresh) {
    Table table;
    TForm1 &f = table.f;
    f.Player[f.PlayerNumber].Name = "Ann";
    // Written straight to the file, past the macro window, so that the key finds a stored macro
    // and sends it instead of opening the window.
    TIniFile(f.SettingsFileName()).WriteString("Macros", "M1", "hello");
    f.M1->trigger();
    const qsizetype written = GameLogLines(table.t).size();
    // The log must be clearly longer than the two lines a cleared one has, or the check after
    // clearing would prove little.
    ASSERT_GT(written, 7);
    // Answered no, the log stays whole.
    table.prompts.YesNoAnswers = {TPrompts::Answer::No};
    f.miClearLog->trigger();
    EXPECT_EQ(table.prompts.Questions.last(), "Clear Log File");
    EXPECT_EQ(GameLogLines(table.t).size(), written);
    // The one scripted No is used up; without a scripted answer the question counts as agreed to,
    // and the log is cleared.
    f.miClearLog->trigger();
    const QStringList log = GameLogLines(table.t);
    // The status line is the first in the new log, so the old lines are dropped before it is sent;
    // sent earlier, it would be lost with them.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], "Chat|Status|Ann clears their log file.|");
    EXPECT_TRUE(log[1].contains("  ")); // date, two blanks, time
    EXPECT_TRUE(f.reChat->toPlainText().endsWith("Ann clears their log file."));
    f.M1->trigger();
    // One line more and no fresh start: the new log is added to as usual.
    EXPECT_EQ(GameLogLines(table.t).size(), 3);
}
