// Every bundled game opens in the deck builder with what its search reads:
// the field list, the pick lists and their queries, the simple panel's lists.
#include "deckbuilder/ui/Quillmarch.h"
#include "deckbuilder/ui/DeckBuilderWindow.h"
#include "platform/ui/Prompts.h"
#include "support/BundledData.h"
#include "support/TempFolder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <gtest/gtest.h>

using namespace quillmarch;

namespace {

// A file that cannot be opened gives the same empty list as a file with no text, so the isEmpty
// checks in the tests catch both. Skipping empty parts drops the piece after a final newline:
// "A\nB\n" counts as two lines, not three.
QStringList lines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Copies a game's folders the deck builder reads.
void copyGame(const QString &game, const QString &to) {
    const QString from = BundledBinFolder() + "Games/" + game + "/";
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(from).relativeFilePath(path);
        // The slash in each prefix ties the match to a whole top folder of the game.
        if (!relative.startsWith("Editor/") && !relative.startsWith("Database/") && !relative.startsWith("GUI/"))
            continue;
        // QFile::copy creates no folders, so the target's folder must exist before the copy.
        QDir().mkpath(QFileInfo(to + relative).absolutePath());
        QFile::copy(path, to + relative);
    }
}

} // namespace

TEST(BundledGames, EditorFilesServeTheSearch) {
    for (const QString game : {"Magic", "Star Trek"}) {
        SCOPED_TRACE(game.toStdString());
        const QString editor = BundledBinFolder() + "Games/" + game + "/Editor/";
        const QStringList fields = lines(editor + "Filters.list");
        // Without fields the nested loops at the end would run zero times and pass, so the test
        // stops here.
        ASSERT_FALSE(fields.isEmpty());
        // The simple panel's three pick lists.
        for (const char *field : {"Card Color", "Card Set", "Format"}) {
            EXPECT_TRUE(fields.contains(field)) << field;
            EXPECT_FALSE(lines(editor + "Filters/" + field + "/" + field + ".fields").isEmpty()) << field;
        }
        // Every value of a pick list stands for the texts of its query file.
        for (const QString &field : fields)
            for (const QString &value : lines(editor + "Filters/" + field + "/" + field + ".fields"))
                EXPECT_FALSE(lines(editor + "Filters/" + field + "/" + value + ".query").isEmpty())
                    << field.toStdString() << ": " << value.toStdString();
    }
}

TEST(BundledGames, StarTrekOpensWithItsFilterRowsAndSearches) {
    TempFolder t;
    copyGame("Star Trek", t.path() + "Games/Star Trek/");
    // Written before the program is built, so the game is already chosen when it starts; GameName
    // is checked against it below.
    t.write("Quillmarch.ini", "[Settings]\nGameName=Star Trek\n");
    TScriptedPrompts prompts;
    TQuillmarch program(t.path(), &prompts);
    TForm1 *form = program.Form1();
    program.Show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join("; ").toStdString();
    ASSERT_EQ(form->GameName, "Star Trek");
    // Row 1 is indexed from here on, which needs at least two entries.
    ASSERT_GE(form->FieldList.size(), 2);
    EXPECT_EQ(form->FieldList[1]->count(), lines(t.path() + "Games/Star Trek/Editor/Filters.list").size());
    EXPECT_EQ(form->lbDatabase->text(), "Total: 17");

    // Missions by the type pick list.
    form->FieldList[1]->setCurrentText("Card Type");
    // Qt emits activated only for a user's choice, so the test calls the handler itself after
    // setting the text.
    form->ComboBox1Select(1);
    // On a fixed list setCurrentText selects a matching entry; on an editable box it would merely
    // fill in the text.
    ASSERT_FALSE(form->EditList[1]->isEditable());
    form->EditList[1]->setCurrentText("Mission");
    form->bSearchClick();
    // Down from the 17 counted on opening, so the search did narrow the cards.
    EXPECT_EQ(form->lbDatabase->text(), "Total: 4");
    EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join("; ").toStdString();
}
