/*
 * Checks the bar of phase buttons in three layers: reading its definition from an ini file,
 * working out the positions from sizes alone, and the finished bar on the main form. A definition
 * comes back as a value that holds either buttons or an error text, so the first two layers are
 * tested without a form. The form tests write a game and its pictures to a temporary folder first
 * and then make a TInstance, because the bar is expected to stand as soon as that exists. They
 * read the form's parallel lists, where one index means the same button in each.
 */
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/IniFile.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "settings/PhaseBar.h"
#include "tests/support/AppearanceTree.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

QStringList names(const QList<TImageControl *> &buttons) {
    QStringList out;
    for (TImageControl *b : buttons)
        out.append(b->objectName());
    return out;
}

} // namespace

TEST(PhaseBarDefinition, ReadsButtonsInOrderWithKeyDefaults) {
    TempFolder t;
    // Each button leaves out some keys, so the checks below cover given values and defaults side
    // by side. Button4.Announce begins with a blank on purpose: it must survive the reading, as
    // the text follows a player's name.
    const QString file = t.write("Magic.ini", "[Settings]\nNumberOfButtons=4\nButton1.Name=TurnTake\n"
                                              "Button1.Turn=start\nButton2.Name=Untap\nButton2.Rotate=true\n"
                                              "Button3.Name=Draw\nButton3.Draw=true\nButton3.Turn=Start\n"
                                              "Button3.Shape=Circle\nButton4.Name=TurnPass\nButton4.Turn=end\n"
                                              "Button4.Hint=Pass\nButton4.Announce= passes.\n");
    const TPhaseBarDefinition def = ReadPhaseBarDefinition(file);
    ASSERT_TRUE(def.Error.isEmpty()) << def.Error.toStdString();
    ASSERT_EQ(def.Buttons.size(), 4);
    QStringList turn, draw, rotate;
    for (const TPhaseButtonDef &b : def.Buttons) {
        turn.append(b.Turn);
        draw.append(b.Draw);
        rotate.append(b.Rotate);
    }
    // Turn is kept as it was spelled, "start" for button 1 and "Start" for button 3; a button
    // without the key gets "nothing".
    EXPECT_EQ(turn, QStringList({"start", "nothing", "Start", "end"}));
    EXPECT_EQ(draw, QStringList({"false", "false", "true", "false"}));
    EXPECT_EQ(rotate, QStringList({"false", "true", "false", "false"}));
    EXPECT_EQ(def.Buttons[0].Hint, "Hint");
    // The default announcement is made from the button's name with "bi" before it, so Untap gives
    // "biUntap".
    EXPECT_EQ(def.Buttons[1].Announce, "declares the biUntap Step.");
    EXPECT_EQ(def.Buttons[3].Hint, "Pass");
    EXPECT_EQ(def.Buttons[3].Announce, " passes.");
}

TEST(PhaseBarDefinition, RefusesDefinitionsThatCannotBeBuilt) {
    TempFolder t;
    const struct {
        const char *content; // null: no file
        const char *why;
    } rows[] = {
        {nullptr, "missing"},
        {"[Settings]\nNumberOfButtons=abc\n", "valid number"},
        {"[Settings]\nNumberOfButtons=0\n", "valid number"},
        {"[Settings]\n", "already in use"}, // thirteen buttons all named "Name"
        {"[Settings]\nNumberOfButtons=2\nButton1.Name=Draw\nButton2.Name=Draw\n", "already in use"},
        {"[Settings]\nNumberOfButtons=1\nButton1.Name=1st\n", "not a valid name"},
        {"[Settings]\nNumberOfButtons=1\nButton1.Name=End Turn\n", "not a valid name"},
    };
    int i = 0;
    for (const auto &row : rows) {
        // Each row gets a file name of its own, so the row without content names a path that was
        // never written, def0.ini, and cannot pick up another row's file.
        const QString file = t.path() + QString("def%1.ini").arg(i++);
        if (row.content)
            t.write(QFileInfo(file).fileName(), row.content);
        const TPhaseBarDefinition def = ReadPhaseBarDefinition(file);
        // A refusal leaves no half-read list: in the row with two Draw buttons the first is valid
        // by itself, and still none is returned.
        EXPECT_TRUE(def.Buttons.isEmpty()) << row.why;
        EXPECT_TRUE(def.Error.contains(row.why)) << def.Error.toStdString();
    }
    EXPECT_TRUE(IsValidPhaseName("Second_Main2"));
    EXPECT_FALSE(IsValidPhaseName(""));
}

TEST(PhaseBarLayout, CentresTheRowWithoutGaps) {
    // The widths add up to 200, so the row starts at 600 / 2 - 200 / 2 = 200, and each next left
    // is the one before plus its width: 240, 290, 340.
    const TPhaseBarLayout even = LayoutPhaseBar(600, {{40, 32}, {50, 32}, {50, 32}, {60, 32}}, 9);
    EXPECT_EQ(even.Lefts, QList<int>({200, 240, 290, 340}));
    EXPECT_EQ(even.Shape, QRect(200, 9, 200, 32));
    // Each half truncates: 300 - 100.
    EXPECT_EQ(LayoutPhaseBar(601, {{100, 30}, {101, 30}}, 9).Lefts.first(), 200);
    EXPECT_TRUE(LayoutPhaseBar(600, {}, 9).Lefts.isEmpty());
}

TEST(PhaseBar, BuildsTheButtonsAndParallelListsFromTheDefinition) {
    TempFolder t;
    writeAppearanceTree(t);
    // Makes one picture 50 wide among buttons of 40, so the position checks fail if the bar uses
    // one fixed step. It has to be replaced before the instance loads it.
    t.write("Games/Magic/Buttons/Glass Bar/pDraw.png", pictureBytes(50, 32));
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    ASSERT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join("\n").toStdString();

    EXPECT_EQ(names(f.PhaseList), QStringList({"biTurnTake", "biUntap", "biDraw", "biTurnPass"}));
    EXPECT_EQ(f.PhaseTurn, QStringList({"start", "nothing", "nothing", "end"}));
    EXPECT_EQ(f.PhaseAnnounce[1], "declares the biUntap Step.");
    EXPECT_EQ(f.PhaseDraw.size(), 4);
    EXPECT_EQ(f.PhaseRotate.size(), 4);
    const TImageControl *draw = f.PhaseList[2];
    EXPECT_EQ(draw->HelpKeyword, "Draw");
    EXPECT_EQ(draw->toolTip(), "Hint Draw");
    EXPECT_EQ(draw->Tag, 0);
    EXPECT_EQ(draw->size(), QSize(50, 32));
    EXPECT_EQ(draw->parentWidget(), f.ButtonBar);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.PhaseList[i]->y(), 9);
        EXPECT_TRUE(f.PhaseList[i]->isVisibleTo(f.ButtonBar));
        if (i > 0)
            EXPECT_EQ(f.PhaseList[i]->x(), f.PhaseList[i - 1]->x() + f.PhaseList[i - 1]->width());
    }
    // In list order: TurnTake, Untap, the wider Draw, TurnPass. The row of 170 therefore starts 85
    // left of the middle.
    const int total = 40 + 40 + 50 + 40;
    EXPECT_EQ(f.PhaseList[0]->x(), f.ButtonBar->width() / 2 - total / 2);
    EXPECT_EQ(f.TurnShape->geometry(), QRect(f.PhaseList[0]->x(), 9, total, 32));
    EXPECT_TRUE(f.miButtons->actions().first()->isChecked());
    EXPECT_EQ(TIniFile(f.SettingsFileName()).ReadString("Magic", "ButtonSet", ""), "Glass Bar");

    // Choosing the same set again replaces the bar; no name is taken twice.
    f.ButtonItemClick(f.miButtons->actions().first());
    // The count takes in an old button that is still a child of the bar, even one only waiting for
    // its deletion.
    EXPECT_EQ(f.ButtonBar->findChildren<TImageControl *>("biDraw").size(), 1);
    // Still four and not eight: the lists are filled anew, not added to.
    EXPECT_EQ(f.PhaseList.size(), 4);
    EXPECT_EQ(f.PhaseTurn.size(), 4);
}

TEST(PhaseBar, ABrokenSetOrDefinitionKeepsTheBarItHas) {
    TempFolder t;
    writeAppearanceTree(t);
    writeGame(t, "Magic", {"TurnTake", "Untap", "Draw", "TurnPass"}, "Broken");
    // One picture short is enough to break the set; its menu entry is still there to be chosen.
    QFile::remove(t.path() + "Games/Magic/Buttons/Broken/pDraw.png");
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    // These are pointers, so the comparisons below show that the very same controls stay, not that
    // equal ones were built again.
    const QList<TImageControl *> before = f.PhaseList;
    ASSERT_EQ(before.size(), 4);

    f.ButtonItemClick(menuEntry(f.miButtons, "Broken"));
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_TRUE(prompts.Messages[0].contains("pDraw.png")) << prompts.Messages[0].toStdString();
    EXPECT_EQ(f.PhaseList, before);
    // The field, the menu's check mark and the settings file must go on naming the same set after
    // a failed choice.
    EXPECT_EQ(f.ButtonSet, "Glass Bar");
    EXPECT_TRUE(menuEntry(f.miButtons, "Glass Bar")->isChecked());
    EXPECT_FALSE(menuEntry(f.miButtons, "Broken")->isChecked());
    EXPECT_EQ(TIniFile(f.SettingsFileName()).ReadString("Magic", "ButtonSet", ""), "Glass Bar");

    // Now the set's pictures are whole and only the definition is gone, so the second message can
    // come from nothing else.
    QFile::remove(t.path() + "Games/Magic/Magic.ini");
    f.ButtonItemClick(menuEntry(f.miButtons, "Glass Bar"));
    ASSERT_EQ(prompts.Messages.size(), 2);
    EXPECT_TRUE(prompts.Messages[1].contains("missing"));
    EXPECT_EQ(f.PhaseList, before);
}
