// A card whose name holds a double quote is found by both programs' lookups
// whichever program named its file: the deck builder writes the quote as "^",
// the table program as "`".
#include "deckbuilder/CardFace.h"
#include "deckbuilder/CardReader.h"
#include "deckbuilder/IndexFiles.h"
#include "decks/CardDatabase.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace quillmarch;

TEST(QuotedNames, FoundWhicheverProgramNamedTheFile) {
    TempFolder t;
    const QString database = t.path() + "Games/Magic/Database/";
    t.write("Games/Magic/Database/Kongming, ^Sleeping Dragon^.card", "Name: Kongming\nSets: PTK\nType: Creature\n");
    t.write("Games/Magic/Database/Fang, `the Hound`.card", "Name: Fang\nSets: M10\nType: Creature\n");
    const TGameFolder game{t.path(), "Magic"};
    const struct {
        QString name, file;
        QByteArray sets;
    } cards[] = {{"Kongming, \"Sleeping Dragon\"", "Kongming, ^Sleeping Dragon^", "PTK"},
                 {"Fang, \"the Hound\"", "Fang, `the Hound`", "M10"}};
    for (const auto &c : cards) {
        SCOPED_TRACE(c.name.toStdString());
        // The table program's lookup (its deck readers, shared with the deck builder's).
        EXPECT_EQ(CardFilePath(game, c.name), database + c.file + ".card");
        // The deck builder's lookup (display, sets, deck rows).
        EXPECT_EQ(CardFileName(database, c.name), c.file);
        EXPECT_EQ(GetCardInfo(database, CardFileName(database, c.name), "Sets"), c.sets);
        TFaceRequest r;
        r.Width = 233;
        r.Height = 328;
        r.GameName = "Magic";
        r.Card = c.name;
        r.DatabaseFolder = database;
        r.GuiFolder = t.path() + "GUI/";
        r.CustomPicturesDisabled = true;
        EXPECT_TRUE(ComposeFace(r).Drawn);
    }
    // The index lists both under their real names.
    TIndexColumns columns;
    ASSERT_EQ(BuildIndex(database, false, columns).status, TIndexResult::Done);
    EXPECT_EQ(columns.cName, QList<QByteArray>({"Fang, \"the Hound\"", "Kongming, \"Sleeping Dragon\""}));
    // A name without a quote keeps this program's own file name.
    EXPECT_EQ(CardFileName(database, "Fire // Ice"), "Fire ]] Ice");
}
