/*
 * Checks the card database on small card files made for each test: how names become file names,
 * how fields and rules text are read, how table cards are filled and how tokens are written. The
 * tests on files write into a CardFolder and hand its game member to the lookups, so the bundled
 * data plays no part. Much rests on one distinction: a field lookup gives an empty string when the
 * card has no file, but a single blank when the file lacks the line. Transform and the card text
 * are the exceptions, being empty in both cases.
 */
#include "core/CardRules.h"
#include "core/TableRecords.h"
#include "decks/CardDatabase.h"
#include "tests/support/CardFolder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Text, Cost and Kind start as "old", so a test can tell a field that SetCardInfo replaced or
// cleared from one it never touched.
TCard card(const char *name, const char *color = "", const char *points = "") {
    TCard c;
    c.Name = name;
    c.Text = c.Cost = c.Kind = "old";
    c.Color = color;
    c.Points = points;
    return c;
}

TEST(CardNames, EscapeRevertRemove) {
    const struct {
        const char *name, *file;
    } cases[] = {
        {"Circle of Protection: Red", "Circle of Protection; Red"},
        {"Ask?", "Ask~"},
        {"Wow!", "Wow#"},
        {"Say \"Hi\"", "Say `Hi`"},
        {"A/B", "A]B"},
        {"Plain", "Plain"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FixIllegalCharacters(c.name), c.file) << c.name;
        EXPECT_EQ(FixIllegalCharacters(c.file), c.file) << "escaping twice changes nothing";
        EXPECT_EQ(RevertIllegalCharacters(c.file), c.name);
    }
    EXPECT_EQ(FixIllegalCharacters("Say \"Hi\"", '^'), "Say ^Hi^");
    // Reverting cannot tell a semicolon that belongs to a name from an escaped colon; both come
    // back as a colon.
    EXPECT_EQ(RevertIllegalCharacters("A;B"), "A:B");
    EXPECT_EQ(RemoveIllegalCharacters("Fire ]] Ice~"), "Fire  Ice");
    EXPECT_EQ(RemoveIllegalCharacters("Who: Me?!"), "Who Me");

    EXPECT_EQ(CardLookupName("Fire/Ice"), "Fire ]] Ice");
    // Only the first slash is turned into " ]] ". A later one stays a path separator, which the
    // test on leaving the folder relies on.
    EXPECT_EQ(CardLookupName("Who/What/When"), "Who ]] What/When");
    EXPECT_EQ(CardLookupName("Circle of Protection: Red"), "Circle of Protection; Red");
}

// The last line holding the field's name wins, and the name may sit inside a longer one: "SubType:
// Goblin" answers for Type. The value starts two characters after the name, so "Cost:2R" loses its
// 2 and gives "R". Field names are case-sensitive: "color" finds nothing and gives a blank.
TEST(CardFiles, GetCardInfoFollowsTheFileRules) {
    CardFolder db;
    db.card("Colors", "Color: Red\nColor: Blue\n");
    db.card("Goblin", "Type: Creature\nSubType: Goblin\n");
    db.card("Bear", "Power: 2/2\nText: Big\nPower: 5/5 when angry\n");
    db.card("Short", "Cost:\n");
    db.card("Blank", "Cost: \n");
    db.card("Tight", "Cost:2R\n");
    db.card("Texty", "Text: first\nmore\nText: second\n");
    db.card("Ends", "Color: Red\r\nCost: 1R\rType: Instant");
    db.card("Empty", "");
    const struct {
        const char *card, *field, *value;
    } cases[] = {
        {"Colors", "Color", "Blue"}, {"Goblin", "Type", "Goblin"}, {"Bear", "Power", "5/5 when angry"},
        {"Short", "Cost", " "},      {"Blank", "Cost", " "},       {"Tight", "Cost", "R"},
        {"Colors", "Power", " "},    {"Missing", "Color", ""},     {"Texty", "Text", "second"},
        {"Ends", "Cost", "1R"},      {"Ends", "Type", "Instant"},  {"Empty", "Cost", " "},
        {"Colors", "color", " "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetCardInfo(db.game, c.card, c.field), c.value) << c.card << " " << c.field;
}

// The lines from "Text:" onwards are joined with blanks and closed by one line feed, whichever
// line end the file uses.
TEST(CardFiles, GetCardTextJoinsLinesWhateverTheLineEnds) {
    CardFolder db;
    for (const char *ending : {"\n", "\r", "\r\n"}) {
        db.card("Angel",
                QByteArray("Cost: 3W") + ending + "Text: Flying" + ending + "Vigilance" + ending + "Lifelink" + ending);
        EXPECT_EQ(GetCardText(db.game, "Angel"), "Flying Vigilance Lifelink\n");
    }
    // A file without a Text line and a card without a file both give an empty text here, unlike
    // the field lookup.
    db.card("Vanilla", "Cost: 1G\n");
    EXPECT_EQ(GetCardText(db.game, "Vanilla"), "");
    EXPECT_EQ(GetCardText(db.game, "Nobody"), "");
}

TEST(CardFiles, LookupFindsEscapedSplitAndCaseBlindNames) {
    CardFolder db;
    db.card("Circle of Protection; Red", "Color: White\n");
    db.card("Fire ]] Ice", "Cost: 1R\n");
    db.card("Lightning Bolt", "Cost: R\n");
    EXPECT_EQ(GetCardInfo(db.game, "Circle of Protection: Red", "Color"), "White");
    EXPECT_EQ(GetCardInfo(db.game, "Fire/Ice", "Cost"), "1R");
    // Must run before Giant Growth is written below: it lists the folder while that file is not
    // yet there.
    EXPECT_EQ(GetCardInfo(db.game, "lightning BOLT", "Cost"), "R");
    // A file added after a case-blind lookup listed the folder is found too.
    db.card("Giant Growth", "Cost: G\n");
    EXPECT_EQ(GetCardInfo(db.game, "giant growth", "Cost"), "G");
}

// The files are really put where the names would lead, so an empty answer means the name was
// refused and not that nothing was there. With its first slash escaped, "x/y/../../Secret" becomes
// "x ]] y/../../Secret", which climbs out of Database to Games/Magic/Secret.card.
TEST(CardFiles, NamesNeverLeaveTheDatabaseFolder) {
    CardFolder db;
    db.write("Games/Magic/Database/Who ]] What/When.card", "Cost: 1\n");
    db.write("Games/Magic/Database/x ]] y/../../Secret.card", "Cost: 2\n");
    db.write("Games/Magic/Secret.card", "Cost: 3\n");
    for (const char *name : {"Who/What/When", "x/y/../../Secret", "../Secret"}) {
        EXPECT_EQ(GetCardInfo(db.game, name, "Cost"), "") << name;
        EXPECT_EQ(GetCardText(db.game, name), "") << name;
        EXPECT_FALSE(CardFileExists(db.game, name)) << name;
    }
}

// A colour or points already on the card win over the file, which fills them only when they are
// empty. Cost, kind and text are always taken anew.
TEST(CardFiles, SetCardInfoKeepsWhatTheCardCarries) {
    CardFolder db;
    db.card("Soldier", "Color: White\nPower: 1/1\nTransform: Knight\nText: Token.\n");
    db.card("Plain Token", "Color: Green\n");

    TCard token = card("Plain Token", "Red", "3/3");
    SetCardInfo(db.game, token);
    // The file says Green, but the token was made Red and stays so.
    EXPECT_EQ(token.Color, "Red");
    EXPECT_EQ(token.Cost, " ");
    EXPECT_EQ(token.Kind, " ");
    EXPECT_EQ(token.Points, "3/3");
    // A missing "Transform" line is no other face: empty, as on a card that
    // never had its file read, not the blank the other lines give.
    EXPECT_EQ(token.Transform, "");
    EXPECT_EQ(token.Text, "");
    EXPECT_EQ(token.X, 0) << "nothing else changes";

    // With no colour or points of its own, this card takes both from the file.
    TCard soldier = card("Soldier");
    SetCardInfo(db.game, soldier);
    EXPECT_EQ(soldier.Color, "White");
    EXPECT_EQ(soldier.Points, "1/1");
    EXPECT_EQ(soldier.Transform, "Knight");
    EXPECT_EQ(soldier.Text, "Token.\n");

    // Without a file the old cost, kind and text are cleared to empty strings, not to blanks, and
    // the colour is kept.
    TCard ghost = card("Ghost", "Blue");
    SetCardInfo(db.game, ghost);
    EXPECT_EQ(ghost.Text, "");
    EXPECT_EQ(ghost.Cost, "");
    EXPECT_EQ(ghost.Kind, "");
    EXPECT_EQ(ghost.Color, "Blue");
}

TEST(CardFiles, TokenCardFilesReadBack) {
    CardFolder db;
    QDir().mkpath(db.temp.path() + "Games/Magic/Database");
    ASSERT_TRUE(WriteTokenCardFile(db.game, "Goblin: Red/Hot", "Red", "0", "Creature", "1/1", "Haste"));
    // Token files have a folder of their own and keep the colon in the file name; only the slash
    // is escaped. The Name line holds the name unchanged.
    EXPECT_EQ(db.temp.read("Games/Magic/Tokens/Goblin: Red ]] Hot.card"),
              "Name: Goblin: Red/Hot\nColor: Red\nCost: 0\nSets: TK\nType: Creature\nPower: 1/1\nText: Haste\n");
    EXPECT_EQ(GetCardInfo(db.game, "Goblin: Red/Hot", "Power"), "1/1");
    ASSERT_TRUE(WriteTokenCardFile(db.game, "Spirit", "White", "0", "Creature", "", ""));
    // An empty value is still written as a line, so the power reads as a blank and the text as a
    // lone line feed, not as an empty string.
    EXPECT_EQ(GetCardInfo(db.game, "Spirit", "Power"), " ");
    EXPECT_EQ(GetCardText(db.game, "Spirit"), "\n");
    QString error;
    // Slashes remain after the first is escaped, so the name is refused: nothing is written and
    // the reason goes into error.
    EXPECT_FALSE(WriteTokenCardFile(db.game, "a/../../x", "", "", "", "", "", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(db.temp.exists("Games/x.card"));
}

TEST(CardFiles, ByteToSet) {
    CardFolder db;
    db.cardWithSets("Lightning Bolt", "LEA, 2ED, 4ED");
    db.card("No Sets", "Cost: R\n");
    QString error;
    // Number 0 asks for the last set the card itself lists and needs no expansion file, hence no
    // error even though none exists yet.
    EXPECT_EQ(ByteToSet(db.game, 0, "Lightning Bolt", &error), "4ED");
    EXPECT_EQ(ByteToSet(db.game, 0, "No Sets"), " ");
    EXPECT_EQ(ByteToSet(db.game, 0, "Nobody"), "");
    EXPECT_TRUE(error.isEmpty());

    // Any other number is looked up in Expansions.txt, so this call has to come before the file is
    // written.
    EXPECT_EQ(ByteToSet(db.game, 3, "Lightning Bolt", &error), "");
    EXPECT_TRUE(error.contains("missing")) << error.toStdString();

    db.write("Games/Magic/Expansions/Expansions.txt", "LEA Alpha\r\nLEB Beta\r\n2ED Unlimited\r\n\r\n");
    // Drops the message of the failed call, so that the emptiness check below speaks only for the
    // two lookups that follow.
    error.clear();
    EXPECT_EQ(ByteToSet(db.game, 3, "Lightning Bolt", &error), "2ED");
    EXPECT_EQ(ByteToSet(db.game, 4, "Lightning Bolt", &error), "");
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(ByteToSet(db.game, 9, "Lightning Bolt", &error), "");
    EXPECT_TRUE(error.contains("Unknown expansion number 9")) << error.toStdString();
}

} // namespace

// Every text a card takes from its file keeps the rule every table card
// keeps, so that the other table and the saved game take the card: a text
// the rule refuses reads as if the file lacked that line, and is named.
TEST(CardFiles, TextsFromTheFileKeepTheCardRule) {
    CardFolder db;
    const struct {
        const char *what;
        QByteArray line;
        // A pointer to the member under test, so that one loop can check a different field in each
        // case.
        QString TCardFileTexts::*field;
        QString kept;
        const char *problem; // "" when the line is taken
    } cases[] = {
        {"power at the limit", "Power: " + QByteArray(500, '9'), &TCardFileTexts::Points, QString(500, '9'), ""},
        {"power over", "Power: " + QByteArray(600, '9'), &TCardFileTexts::Points, " ",
         "the power and toughness is longer than 500 characters"},
        {"power control", "Power: 1\x01/1", &TCardFileTexts::Points, " ",
         "the power and toughness holds a control character"},
        {"type tab", "Type: Creature\tElf", &TCardFileTexts::Kind, " ", "the type holds a control character"},
        {"type escape", "Type: \x1b[2J", &TCardFileTexts::Kind, " ", "the type holds a control character"},
        {"type plain", "Type: Creature - Elf", &TCardFileTexts::Kind, "Creature - Elf", ""},
        {"cost over", "Cost: " + QByteArray(201, 'R'), &TCardFileTexts::Cost, " ",
         "the cost is longer than 200 characters"},
        {"colour path", "Color: ../Red", &TCardFileTexts::Color, " ", "the colour is not acceptable"},
        {"colour plain", "Color: Red", &TCardFileTexts::Color, "Red", ""},
        {"transform backslash", "Transform: Day\\Night", &TCardFileTexts::Transform, "",
         "the transform name is not acceptable as a card name"},
        {"transform control", "Transform: Night\x7f", &TCardFileTexts::Transform, "",
         "the transform name holds a control character"},
        {"transform split", "Transform: Night/Day", &TCardFileTexts::Transform, "Night/Day", ""},
        {"transform blank", "Transform: ", &TCardFileTexts::Transform, "", ""},
        {"transform blanks", "Transform:    ", &TCardFileTexts::Transform, "", ""},
        {"no transform line", "Type: Creature", &TCardFileTexts::Transform, "", ""},
        {"text control", "Text: Ring\x07 the bell.", &TCardFileTexts::Text, "",
         "the card text holds a control character"},
        {"text tab", "Text: Tap:\tdraw.", &TCardFileTexts::Text, "Tap:\tdraw.\n", ""},
        {"text over", "Text: " + QByteArray(20001, 't'), &TCardFileTexts::Text, "",
         "the card text is longer than 20000 characters"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, so only the line under test differs from one pass to
        // the next.
        db.card("Oddity", "Name: Oddity\n" + c.line + "\n");
        const TCardFileTexts file = ReadCardFileTexts(db.game, "Oddity");
        EXPECT_TRUE(file.Found);
        EXPECT_EQ(file.*c.field, c.kept);
        // Path is filled only along with a problem, to name the file at fault; a clean read leaves
        // it empty.
        if (QString(c.problem).isEmpty()) {
            EXPECT_EQ(file.Problems, QStringList());
            EXPECT_EQ(file.Path, QString());
        } else {
            EXPECT_EQ(file.Problems, QStringList{c.problem});
            EXPECT_EQ(file.Path, db.temp.path() + "Games/Magic/Database/Oddity.card");
        }
        // A table card filled from the file holds what the rule allows.
        TCard table = card("Oddity");
        SetCardInfo(db.game, table);
        EXPECT_EQ(CardRecordProblem(table), QString());
    }

    // The set code of a card made by name: the last one listed, when a card can have it.
    const struct {
        // The last code after a comma is taken, with blanks trimmed: "M10, 4ED" gives "4ED" and
        // "LEA " gives "LEA".
        const char *sets, *set, *problem;
    } sets[] = {{"M10, 4ED", "4ED", ""}, {"LEA ", "LEA", ""}, {"A/B", "", "the set code \"A/B\" is not acceptable"}};
    for (const auto &s : sets) {
        SCOPED_TRACE(s.sets);
        db.cardWithSets("Listed", s.sets);
        const TCardFileTexts file = ReadCardFileTexts(db.game, "Listed");
        EXPECT_EQ(file.Set, s.set);
        // A refused set code is reported in SetProblem alone; Problems stays empty, as the next
        // check shows.
        EXPECT_EQ(file.SetProblem, s.problem);
        EXPECT_EQ(file.Problems, QStringList());
    }
    db.card("Unlisted", "Name: Unlisted\n");
    // A file without a Sets line gives an empty code and no problem, where ByteToSet answers with
    // a blank.
    EXPECT_EQ(ReadCardFileTexts(db.game, "Unlisted").Set, "");
    EXPECT_EQ(ReadCardFileTexts(db.game, "Unlisted").SetProblem, "");
    EXPECT_FALSE(ReadCardFileTexts(db.game, "Ghost").Found);
}
