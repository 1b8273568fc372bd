#include "deckbuilder/CardReader.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace quillmarch;

TEST(CardReader, EscapesNamesBothWays) {
    const struct {
        const char *name, *file;
    } rows[] = {
        {"Circle of Protection: Red", "Circle of Protection; Red"},
        {"The \"Ultimate\" Nightmare", "The ^Ultimate^ Nightmare"},
        {"Who? What! Where/When", "Who~ What# Where]When"},
        {"Fire // Ice", "Fire ]] Ice"},
        {"Plain Name", "Plain Name"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(FixIllegalCharacters(r.name), r.file) << r.name;
        EXPECT_EQ(RevertIllegalCharacters(r.file), r.name) << r.file;
        // Escaping an escaped name changes nothing.
        EXPECT_EQ(FixIllegalCharacters(r.file), r.file) << r.file;
    }
    // A real escape character in a name comes back as the character it stands for.
    EXPECT_EQ(RevertIllegalCharacters("A;B"), "A:B");
}

TEST(CardReader, ReadsFieldsWithThisProgramsDefaults) {
    TempFolder t;
    const QString db = t.path() + "Database/";
    t.write("Database/Bolt.card", "Name: Bolt\nColor: Red\nColor: Blue\nCost: R\nType: Instant\nSets: LEA\n"
                                  "Text: Deals 3\nPower: 9/9 in text\n");
    t.write("Database/Bare.card", "Name: Bare\r\nCost:\r\nType:2R\r\nCardType: Goblin\r\n");
    t.write("Database/Empty.card", "");
    t.write("Database/CrOnly.card", "Color: Green\rCost: 1G\r");
    const struct {
        const char *file, *field, *value;
    } rows[] = {
        {"Bolt", "Color", "Blue"},        // the last line of a field wins
        {"Bolt", "Power", "9/9 in text"}, // a substring match, rules text included
        {"Bolt", "Cost", "R"},
        {"Bare", "Color", "Black"}, // no such line: "Black" for the colour only
        {"Bare", "Power", ""},
        {"Bare", "Cost", " "},      // a line ending at its colon
        {"Bare", "Type", "Goblin"}, // "CardType:" holds "Type:" and comes later
        {"Empty", "Color", "Black"},
        {"CrOnly", "Cost", "1G"},
        {"Missing", "Color", ""}, // no file: empty for every field
        {"Missing", "Cost", ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(GetCardInfo(db, r.file, r.field), QByteArray(r.value)) << r.file << " " << r.field;

    t.write("Database/Cut.card", "Type:2R\n");
    EXPECT_EQ(GetCardInfo(db, "Cut", "Type"), "R"); // the byte after the colon is always dropped
}

TEST(CardReader, RulesTextAndLineBreaks) {
    TempFolder t;
    const QString db = t.path();
    t.write("Angel.card", "Name: Angel\nType: Creature\nText: Flying\nVigilance\nLifelink\n");
    t.write("Crlf.card", "Text: One\r\nTwo\r\n");
    t.write("Short.card", "Text:\nSecond\n");
    t.write("NoText.card", "Name: X\nType: Land\n");
    EXPECT_EQ(GetCardText(db, "Angel"), "Flying\n\nVigilance\n\nLifelink");
    EXPECT_EQ(RemoveLineBreaks(GetCardText(db, "Angel")), "FlyingVigilanceLifelink");
    EXPECT_EQ(GetCardText(db, "Crlf"), "One\n\nTwo");
    EXPECT_EQ(GetCardText(db, "Short"), "\n\nSecond");
    EXPECT_EQ(GetCardText(db, "NoText"), "");
    EXPECT_EQ(GetCardText(db, "Missing"), "");
    EXPECT_EQ(RemoveLineBreaks("a\r\nb\rc\nd\n\re"), "abcde");
}

TEST(CardReader, ConvertedCosts) {
    const struct {
        const char *cost;
        int count;
    } rows[] = {
        {"3UU", 5},
        {"XRR", 2},
        {"2(G/P)", 3},
        {"(G/P)1", 2},
        {"(B/P)(B/P)", 2},
        {"10", 1},
        {"", 0},
        {"x", 1},
        {"(R/G)", 5},
        // Fewer than two bytes before "/P)" must still end.
        {"/P)", 1},
        {"G/P)", 1},
        {"/P)/P)2", 4},
    };
    for (const auto &r : rows)
        EXPECT_EQ(ConvertedCost(r.cost), r.count) << r.cost;

    TempFolder t;
    t.write("Bolt.card", "Cost: 2(G/P)\n");
    EXPECT_EQ(GetConvertedCost(t.path(), "Bolt"), "3");
    EXPECT_EQ(GetConvertedCost(t.path(), "Missing"), "0");
}
