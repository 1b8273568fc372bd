// Cards whose file holds a text no table card may have: a power line of 600
// characters, a type with a control character. Dealt from both decks and
// made with "Create a Card" from both seats, each is on both tables without
// that text, one Status line on each table names the file and the field, and
// the game saves, reads back and is sent to the other table.
#include "TableSyncFixture.h"
#include "core/CardRules.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "saves/SavedGame.h"
#include "support/SavedRecords.h"

#include <QPushButton>

namespace {

const QString longPower(600, QChar('9'));

struct CardFileRule : ::testing::Test {
    TwoTables t;

    void SetUp() override {
        for (const TempFolder *folder : {&t.hostFolder, &t.joinerFolder}) {
            folder->write("Games/Magic/Database/Long Power.card",
                          "Name: Long Power\nColor: Red\nSets: M10\nType: Creature\nPower: " + longPower.toUtf8() +
                              "\nText: Big.\n");
            folder->write("Games/Magic/Database/Odd Type.card",
                          "Name: Odd Type\nColor: Green\nSets: M10\nType: Creature\x01 Elf\nPower: 1/1\n");
            // No "Sets" line: a card made by name has no set code.
            folder->write("Games/Magic/Database/Bear.card", "Name: Bear\nColor: Green\nType: Creature\nPower: 2/2\n");
            folder->write("Games/Magic/Defaults/Red.jpg", ColourPicture(qRgb(220, 0, 0)));
            folder->write("Games/Magic/Defaults/Green.jpg", ColourPicture(qRgb(0, 200, 0)));
        }
        const QString hostDeck = t.hostFolder.write("Games/Magic/Decks/host.deck",
                                                    "MD,2,\"Long Power\",S1\nMD,2,\"Odd Type\",S1\nMD,3,Bear,S1\n");
        const QString joinerDeck =
            t.joinerFolder.write("Games/Magic/Decks/joiner.deck", "MD,1,\"Odd Type\",S2\nSB,2,\"Long Power\",S2\n");
        ASSERT_TRUE(t.host->Form2->ReadDeckIntoGrids(hostDeck));
        ASSERT_TRUE(t.joiner->Form2->ReadDeckIntoGrids(joinerDeck));
        ASSERT_TRUE(t.ConnectThroughPanel());
    }

    TForm1 &side(int seat) const { return seat ? t.J() : t.H(); }
    TempFolder &folder(int seat) { return seat ? t.joinerFolder : t.hostFolder; }
    static qsizetype cards(TForm1 &f) {
        qsizetype n = 0;
        for (const TPlayer &p : f.Player)
            for (const TDeck &d : p.Tabletop.Deck)
                n += d.Self.size();
        return n;
    }
    // Both tables hold n cards each and show the same game.
    bool inStep(qsizetype n) {
        return WaitUntil(
            [&] { return cards(t.H()) == n && cards(t.J()) == n && GameDifference(t.H(), t.J()).isEmpty(); }, 10000);
    }
};

} // namespace

TEST_F(CardFileRule, ACardFileTextNoTableCardMayHaveIsLeftOutAlikeOnBothTables) {
    // Both tables set up their decks as they connected: the joiner's dial
    // asks the host for a fresh game, and the host's list starts the joiner.
    ASSERT_TRUE(inStep(10)) << GameDifference(t.H(), t.J()).toStdString();

    // Made by name from either seat; both sides' cards are made on both tables.
    const struct {
        int seat;
        const char *name;
    } made[] = {{0, "Long Power"}, {1, "Odd Type"}, {1, "Long Power"}, {0, "Bear"}};
    qsizetype n = 10;
    for (const auto &m : made) {
        SCOPED_TRACE(m.name);
        (m.seat ? t.joinerPrompts : t.hostPrompts).InputAnswers = {m.name};
        side(m.seat).miCreateClick();
        ASSERT_TRUE(inStep(++n)) << GameDifference(t.H(), t.J()).toStdString();
        const TCard card = side(m.seat).Player[m.seat].Tabletop.Deck[ZoneTable].Self.last();
        EXPECT_EQ(card.CardSet, QString(m.name) == "Bear" ? "" : "M10");
    }

    for (int seat = 0; seat < 2; ++seat) {
        SCOPED_TRACE(seat);
        TForm1 &f = side(seat);
        int longPowers = 0, oddTypes = 0;
        for (const TPlayer &p : f.Player)
            for (const TDeck &d : p.Tabletop.Deck)
                for (const TCard &c : d.Self) {
                    EXPECT_EQ(CardRecordProblem(c), QString()) << c.Name.toStdString();
                    if (c.Name == "Long Power") {
                        ++longPowers;
                        EXPECT_EQ(c.Points, " ");
                        EXPECT_EQ(c.Kind, "Creature");
                        EXPECT_EQ(c.Text, "Big.\n");
                    } else if (c.Name == "Odd Type") {
                        ++oddTypes;
                        EXPECT_EQ(c.Kind, " ");
                        EXPECT_EQ(c.Points, "1/1");
                    }
                }
        EXPECT_EQ(longPowers, 6);
        EXPECT_EQ(oddTypes, 4);

        // One line for each fault of the table's own card files, however many copies.
        const QString database = folder(seat).path() + "Games/Magic/Database/";
        const QStringList expected = {
            "The card file " + database +
                "Long Power.card is not taken whole: the power and toughness is longer than 500 characters. Long "
                "Power is on the table without it.",
            "The card file " + database +
                "Odd Type.card is not taken whole: the type holds a control character. Odd Type is on the table "
                "without it."};
        const QStringList lines = ChatLines(f);
        for (const QString &line : expected)
            EXPECT_EQ(lines.count(line), 1) << line.toStdString() << "\n" << lines.join('\n').toStdString();
        EXPECT_EQ(lines.filter("The card file ").size(), 2) << lines.join('\n').toStdString();
        EXPECT_FALSE(lines.join('\n').contains("Ignored \"")) << lines.join('\n').toStdString();
    }

    // The game saves and reads back as the table it was written from.
    for (int seat = 0; seat < 2; ++seat) {
        SCOPED_TRACE(seat);
        TForm1 &f = side(seat);
        const QString file = f.SavesFolder() + "files.sav";
        ASSERT_TRUE(f.SaveGame(file));
        TSavedGame game;
        QString error;
        ASSERT_TRUE(ReadSaveOf(f, file, game, error)) << error.toStdString();
        EXPECT_EQ(SavedRecords(game), TableRecords(f));
    }
    // Loaded by the joiner and sent to the host: both tables end alike.
    t.joinerPrompts.FileAnswers = {t.J().SavesFolder() + "files.sav"};
    t.J().LoadGame1Click();
    ASSERT_TRUE(WaitUntil([&] { return BothFinishedLoading(t.H(), t.J()); }, 10000));
    EXPECT_TRUE(inStep(n)) << GameDifference(t.H(), t.J()).toStdString();
}
