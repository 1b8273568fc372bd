// The deck builder's search, card list and card panel on a temporary program
// folder with a small game: filter rows, search as you type, "All", the
// simple panel, selecting and finding cards, delayed display and turning.
#include "deckbuilder/ui/CardSlot.h"
#include "deckbuilder/ui/Quillmarch.h"
#include "deckbuilder/ui/DeckBuilderWindow.h"
#include "platform/ui/Prompts.h"
#include "support/QuillmarchKit.h"
#include "support/TempFolder.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quillmarch;

namespace {

// Index order is the sorted file names.
void writeGame(const TempFolder &t) {
    WriteQuillmarchKit(t, "Magic");
    const char *cards[][2] = {
        {"Ancient Dragon", "Color: Red\nCost: 5RR\nType: Creature - Dragon\nSets: LEA, M10\n"},
        {"Delver", "Color: Blue\nCost: U\nType: Creature - Human\nSets: M10, 2ED\nTransform: Insectile Aberration\n"},
        {"Insectile Aberration", "Color: Blue\nType: Creature - Insect\nSets: 2ED, LEA\n"},
        {"Island", "Color: Blue\nType: Basic Land\nSets: LEA\n"},
        {"Serra Angel", "Color: White\nCost: 3WW\nType: Creature - Angel\nSets: 2ED, 4ED\n"},
        {"Shock", "Color: Red\nCost: R\nType: Instant\nSets: M10\nText: Deal 2 damage.\n"},
    };
    for (const auto &c : cards)
        t.write(QString("Games/Magic/Database/%1.card").arg(c[0]), QByteArray("Name: ") + c[0] + "\n" + c[1]);
}

QStringList listed(TForm1 *form) {
    QStringList out;
    const QAbstractItemModel *m = form->DatabaseGrid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out.append(m->index(r, 0).data().toString());
    return out;
}

QStringList setsShown(TForm1 *form) {
    QStringList out;
    for (int r = 0; r < form->SetsGrid->rowCount() && form->SetsGrid->item(r, 0); ++r)
        out.append(form->SetsGrid->item(r, 0)->text());
    return out;
}

void chooseField(TForm1 *form, int row, const QString &field) {
    form->FieldList[row]->setCurrentText(field);
    form->ComboBox1Select(row);
}

QPushButton *command(TForm1 *form, const QString &caption) {
    for (QGroupBox *g : {form->GroupBox1, form->GroupBox2})
        for (QPushButton *b : g->findChildren<QPushButton *>())
            if (b->text() == caption)
                return b;
    return nullptr;
}

// Runs the display timer's ticks by hand.
void tick(TForm1 *form, int times) {
    for (int i = 0; i < times && form->DisplayTimer->isActive(); ++i)
        form->DisplayTimerTimer();
}

struct Program {
    TempFolder t;
    TScriptedPrompts prompts;
    std::unique_ptr<TQuillmarch> program;
    TForm1 *form;
    explicit Program(const QByteArray &ini = {}) {
        writeGame(t);
        if (!ini.isEmpty())
            t.write("Quillmarch.ini", ini);
        program = std::make_unique<TQuillmarch>(t.path(), &prompts);
        form = program->Form1();
        program->Show();
        SettleEvents();
    }
};

} // namespace

TEST(QuillmarchSearch, TypedValuesAndPickLists) {
    Program p;
    TForm1 *form = p.form;
    ASSERT_EQ(form->FieldList.size(), 2); // template and the first row
    EXPECT_EQ(form->FieldList[1]->count(), 6);
    EXPECT_EQ(form->lbDatabase->text(), "Total: 6");

    // Typed text, any letter case.
    chooseField(form, 1, "Card Type");
    EXPECT_TRUE(form->EditList[1]->isEditable());
    form->EditList[1]->setEditText("CRE");
    form->bSearchClick();
    EXPECT_EQ(listed(form), QStringList({"Ancient Dragon", "Delver", "Insectile Aberration", "Serra Angel"}));
    EXPECT_EQ(form->lbDatabase->text(), "Total: 4");

    // A second row with "all", then "any".
    form->Button3Click();
    chooseField(form, 2, "Card Color");
    EXPECT_FALSE(form->EditList[2]->isEditable());
    EXPECT_EQ(form->EditList[2]->currentText(), "Red");
    EXPECT_EQ(form->FilterList[2]->count(), 2); // "is", "is not" from the field's file
    form->bSearchClick();
    EXPECT_EQ(listed(form), QStringList({"Ancient Dragon"}));
    EXPECT_EQ(form->lbDatabase->text(), "Total: 1");
    form->ComboBox3->setCurrentText("any");
    form->bSearchClick();
    EXPECT_EQ(listed(form), QStringList({"Ancient Dragon", "Delver", "Insectile Aberration", "Serra Angel", "Shock"}));

    // A field without operators of its own keeps the row's operators.
    chooseField(form, 2, "Whole Card");
    EXPECT_EQ(form->FilterList[2]->itemText(1), "is not");
    EXPECT_TRUE(form->EditList[2]->isEditable());

    // Nothing found: the rows stay, blank.
    form->ComboBox3->setCurrentText("all");
    form->EditList[2]->setEditText("zzz");
    form->bSearchClick();
    EXPECT_EQ(listed(form), QStringList(6, QString()));
    EXPECT_EQ(form->lbDatabase->text(), "Total: 0");
    form->bAllClick();
    EXPECT_EQ(listed(form).size(), 6);
    EXPECT_EQ(form->lbDatabase->text(), "Total: 6");

    // A picked value without its query file: reported once, nothing listed.
    chooseField(form, 1, "Format");
    form->EditList[1]->setCurrentText("Old");
    form->EditList[2]->setEditText("");
    form->bSearchClick();
    form->bSearchClick();
    EXPECT_EQ(form->lbDatabase->text(), "Total: 0");
    ASSERT_EQ(p.prompts.Messages.size(), 1);
    EXPECT_TRUE(p.prompts.Messages[0].contains("Old.query"));
    form->EditList[1]->setCurrentText("Vintage");
    form->bSearchClick();
    EXPECT_EQ(listed(form), QStringList({"Ancient Dragon", "Delver", "Insectile Aberration", "Island", "Serra Angel"}));
}

TEST(QuillmarchSearch, SearchRunsOnceTheTypedTextSettles) {
    Program p;
    TForm1 *form = p.form;
    chooseField(form, 1, "Card Type");
    const int before = form->SearchCount;
    for (const char *text : {"D", "Dr", "Dra", "Drag", "Drago", "Dragon"})
        form->EditList[1]->setEditText(text);
    ASSERT_TRUE(form->SearchTimer->isActive());
    form->SearchTimerTimer(); // the text changed since the last tick
    EXPECT_EQ(form->SearchCount, before);
    form->SearchTimerTimer(); // unchanged: one search, the timer stops
    EXPECT_EQ(form->SearchCount, before + 1);
    EXPECT_FALSE(form->SearchTimer->isActive());
    EXPECT_EQ(listed(form), QStringList({"Ancient Dragon"}));

    // The real timer does the same on its own.
    form->EditList[1]->setEditText("Angel");
    QTRY_COMPARE_WITH_TIMEOUT(form->SearchCount, before + 2, 3000);
    EXPECT_EQ(listed(form).first(), "Serra Angel");

    // Enter in a value box presses "Search".
    form->EditList[1]->setFocus();
    QTest::keyClick(form->EditList[1]->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(form->SearchCount, before + 3);
}

TEST(QuillmarchSearch, AddingAndRemovingRows) {
    Program p;
    TForm1 *form = p.form;
    const int height = form->Layout.Height;
    for (int i = 0; i < 4; ++i)
        form->Button3Click();
    EXPECT_EQ(form->Layout.FilterModifier, 0);
    form->Button3Click(); // the sixth row
    EXPECT_EQ(form->FieldList.size(), 7);
    EXPECT_EQ(form->Layout.FilterModifier, 23);
    EXPECT_EQ(form->Layout.Height, height + 23);
    EXPECT_EQ(form->FieldList[6]->y(), form->FieldList[1]->y() + 5 * 23);
    EXPECT_EQ(form->SubList[6]->y(), 6 * 23);
    form->Button2Click(form->SubList[6]);
    EXPECT_EQ(form->Layout.FilterModifier, 0);
    EXPECT_EQ(form->Layout.Height, height);

    // Removing the middle of three rows moves the third up and renumbers it.
    while (form->FieldList.size() > 4)
        form->Button2Click(form->SubList.last());
    SettleEvents();
    QComboBox *third = form->FieldList[3];
    QPushButton *thirdSub = form->SubList[3];
    const int top = third->y();
    QPointer<QPushButton> removed = form->SubList[2];
    // A second click before the first removal finished takes its own row.
    form->Button2Click(removed);
    EXPECT_TRUE(removed->isHidden());
    EXPECT_EQ(form->FieldList.indexOf(third), 2);
    EXPECT_EQ(form->SubList.indexOf(thirdSub), 2);
    EXPECT_EQ(third->y(), top - 23);
    EXPECT_EQ(thirdSub->y(), 2 * 23);
    const int searches = form->SearchCount;
    SettleEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removed.isNull());
    EXPECT_EQ(form->SearchCount, searches + 1);

    // The only row left is reset and searched, not removed.
    form->Button2Click(form->SubList[2]);
    SettleEvents();
    chooseField(form, 1, "Card Color");
    form->Button2Click(form->SubList[1]);
    EXPECT_EQ(form->FieldList.size(), 2);
    EXPECT_EQ(form->FieldList[1]->currentText(), "Whole Card");
    EXPECT_TRUE(form->EditList[1]->isEditable());
    EXPECT_EQ(form->EditList[1]->currentText(), "");
    EXPECT_EQ(form->lbDatabase->text(), "Total: 6");
}

TEST(QuillmarchSearch, SimpleModeOffersListsAndFindsNothing) {
    Program p("[Settings]\nMode=Simple\n");
    TForm1 *form = p.form;
    EXPECT_FALSE(form->sbSimple->isHidden());
    EXPECT_TRUE(form->sbAdvanced->isHidden());
    EXPECT_EQ(form->cbColor->currentText(), "All");
    EXPECT_EQ(form->cbColor->count(), 4);
    EXPECT_EQ(form->cbExpansion->itemText(1), "LEA");
    EXPECT_EQ(form->cbFormat->itemText(2), "Old");
    form->bSearchClick();
    EXPECT_EQ(form->lbDatabase->text(), "Total: 0");
    EXPECT_TRUE(p.prompts.Messages.isEmpty());
}

TEST(QuillmarchSearch, GameWithoutFilterFilesStillLoads) {
    TempFolder t;
    t.write("Games/Plain/Database/Card.card", "Type: Thing\n");
    t.write("Quillmarch.ini", "[Settings]\nGameName=Plain\n");
    TScriptedPrompts prompts;
    TQuillmarch program(t.path(), &prompts);
    SettleEvents();
    EXPECT_EQ(program.Form1()->lbDatabase->text(), "Total: 1");
    EXPECT_EQ(program.Form1()->FieldList[1]->count(), 0);
    program.Form1()->Button3Click();
    // Reported once, however often the list is read.
    EXPECT_EQ(prompts.Messages.filter("Filters.list").size(), 1);
}

TEST(QuillmarchCardList, SelectingFindingAndDisplaying) {
    Program p;
    TForm1 *form = p.form;
    form->DatabaseGrid->setCurrentIndex(form->DatabaseGrid->model()->index(0, 0));
    EXPECT_EQ(form->DBSelection, "Ancient Dragon");
    EXPECT_EQ(setsShown(form), QStringList({"M10", "LEA"}));
    EXPECT_EQ(form->SetSelection, "M10");

    // The printing chosen last is kept when the next card has it.
    form->SetsGrid->setCurrentCell(1, 0);
    EXPECT_EQ(form->LastSet, "LEA");
    form->edDatabase->setText("ins");
    form->edDatabaseKeyUp();
    EXPECT_EQ(form->DBSelection, "Insectile Aberration");
    EXPECT_EQ(form->SetSelection, "LEA");
    // A card without it shows its first listed printing.
    form->edDatabase->setText("sHo");
    form->edDatabaseKeyUp();
    EXPECT_EQ(form->DBSelection, "Shock");
    EXPECT_EQ(form->SetSelection, "M10");
    // Only the start of a name counts; no match changes nothing.
    form->edDatabase->setText("angel");
    form->edDatabaseKeyUp();
    EXPECT_EQ(form->DBSelection, "Shock");
    form->edDatabase->setText("");
    form->edDatabaseKeyUp();
    EXPECT_EQ(form->DBSelection, "Ancient Dragon");
    EXPECT_EQ(form->DatabaseGrid->currentIndex().row(), 0);

    // Rapid moves: only the card where the selection rests is drawn, at the
    // second tick after the request.
    tick(form, 5);
    const int shown = form->BGRAVirtualScreen->DisplayCount();
    form->DelayedDisplayCard(1, "Island", "LEA");
    form->DisplayTimerTimer();
    form->DelayedDisplayCard(1, "Serra Angel", "2ED");
    form->DisplayTimerTimer();
    EXPECT_EQ(form->BGRAVirtualScreen->DisplayCount(), shown);
    form->DisplayTimerTimer();
    EXPECT_EQ(form->BGRAVirtualScreen->DisplayCount(), shown + 1);
    EXPECT_EQ(form->BGRAVirtualScreen->Card(), "Serra Angel");
    EXPECT_FALSE(form->BGRAVirtualScreen->Face().isNull());
    EXPECT_FALSE(form->DisplayTimer->isActive());

    // The popup's second slot leaves slot 1 as it was.
    const QImage first = form->BGRAVirtualScreen->Face();
    form->DBSelection = "Shock";
    form->SetSelection = "M10";
    form->miDisplayCard2Click();
    tick(form, 3);
    EXPECT_EQ(form->BGRAVirtualScreen2->Card(), "Shock");
    EXPECT_EQ(form->BGRAVirtualScreen->Card(), "Serra Angel");
    EXPECT_EQ(form->BGRAVirtualScreen->Face(), first);
    // A card without file or picture leaves the slot's face.
    form->DisplayCard(1, "Nowhere", "LEA");
    EXPECT_EQ(form->BGRAVirtualScreen->Card(), "Serra Angel");
    EXPECT_TRUE(p.prompts.Messages.isEmpty());
}

TEST(QuillmarchCardList, TurningADoubleFacedCard) {
    Program p;
    TForm1 *form = p.form;
    form->edDatabase->setText("del");
    form->edDatabaseKeyUp();
    form->SetsGrid->setCurrentCell(1, 0); // M10
    ASSERT_EQ(form->SetSelection, "M10");
    form->LastSet = "2ED";
    form->SetsGrid->setCurrentCell(0, 0); // 2ED, which the other face has
    form->BGRAVirtualScreenClick();
    EXPECT_EQ(form->BGRAVirtualScreen->Card(), "Insectile Aberration");
    EXPECT_EQ(form->DBSelection, "Insectile Aberration");
    EXPECT_EQ(form->DatabaseGrid->currentIndex().row(), 2);
    EXPECT_EQ(setsShown(form), QStringList({"LEA", "2ED"}));
    EXPECT_EQ(form->SetSelection, "2ED");
    // A card without another face: nothing happens.
    const int shown = form->BGRAVirtualScreen->DisplayCount();
    form->BGRAVirtualScreenClick();
    EXPECT_EQ(form->BGRAVirtualScreen->DisplayCount(), shown);
    EXPECT_EQ(form->DBSelection, "Insectile Aberration");
}

TEST(QuillmarchCardList, AddingFromTheListAndThePopup) {
    Program p;
    TForm1 *form = p.form;
    QStringList pressed;
    for (const char *caption : {"Add", "Add Four", "Sideboard"})
        QObject::connect(command(form, caption), &QPushButton::clicked, [&pressed, caption] { pressed << caption; });
    form->DatabaseGrid->setCurrentIndex(form->DatabaseGrid->model()->index(1, 0));
    QWidget *viewport = form->DatabaseGrid->viewport();
    const QPoint cell = form->DatabaseGrid->visualRect(form->DatabaseGrid->model()->index(1, 0)).center();
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::ShiftModifier, cell);
    QTest::keyClick(form->DatabaseGrid, Qt::Key_Return);
    QTest::keyClick(form->edDatabase, Qt::Key_Enter);
    EXPECT_EQ(pressed, QStringList({"Add", "Sideboard", "Add", "Add"}));

    // The right button's release opens the popup; the left one's does not.
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_FALSE(form->PopupMenu->isVisible());
    QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, cell);
    EXPECT_TRUE(form->PopupMenu->isVisible());
    form->PopupMenu->hide();
    form->PopupMenu->actions()[1]->trigger();
    EXPECT_EQ(pressed.last(), "Add Four");
}
