#include "deckbuilder/CardReader.h"
#include "deckbuilder/IndexFiles.h"
#include "decks/CardDatabase.h"
#include "platform/Compat.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace quillmarch;

namespace {

// A small database with the awkward entries: a card without a colour, a split
// card, a two-line rules text, a backup file, a folder and a file that is no card.
void writeDatabase(const TempFolder &t, const QString &db) {
    t.write(db + "Lightning Bolt.card", "Name: Lightning Bolt\nColor: Red\nCost: R\nType: Instant\nSets: LEA, 2ED\n"
                                        "Text: Lightning Bolt deals 3 damage\nto any target.\n");
    t.write(db + "Ornithopter.card", "Name: Ornithopter\nCost: 0\nType: Artifact Creature\nPower: 0/2\nSets: ATQ\n"
                                     "Text: Flying\n");
    t.write(db + "Fire ]] Ice.card", "Cost: 1R\r\nColor: Red\r\nType: Instant\r\nText: Fire deals 2 damage.\r\n"
                                     "Ice taps.\r\n");
    t.write(db + "Circle of Protection; Red.card", "Name: Circle of Protection: Red\nCost: 1W\nColor: White\n"
                                                   "Type: Enchantment\nSets: LEA\nText: Protects.\n");
    t.write(db + "Ghost.card.bak", "Color: Green\n");
    t.write(db + "README.txt", "not a card\n");
    QDir().mkpath(t.path() + db + "Sub.card");
}

const char *const Golden[][2] = {
    {"cName.index", "Circle of Protection: Red\nFire // Ice\nGhost\nLightning Bolt\nOrnithopter\nSub\n"},
    {"cText.index", "Protects.\nFire deals 2 damage.Ice taps.\n\nLightning Bolt deals 3 damageto any target.\n"
                    "Flying\n\n"},
    {"cType.index", "Enchantment\nInstant\n\nInstant\nArtifact Creature\n\n"},
    {"cCost.index", "1W\n1R\n\nR\n0\n\n"},
    {"cMana.index", "2\n2\n0\n1\n0\n0\n"},
    {"cSets.index", "LEA\n\n\nLEA, 2ED\nATQ\n\n"},
    {"cPower.index", "\n\n\n\n0/2\n\n"},
    {"cColor.index", "White\nRed\n\nRed\nBlack\n\n"},
    {"cTotal.index", "Circle of Protection: Red Enchantment 1W LEA  White Protects.\n"
                     "Fire // Ice Instant 1R   Red Fire deals 2 damage.Ice taps.\n"
                     "Ghost      \n"
                     "Lightning Bolt Instant R LEA, 2ED  Red Lightning Bolt deals 3 damageto any target.\n"
                     "Ornithopter Artifact Creature 0 ATQ 0/2 Black Flying\n"
                     "Sub      \n"},
};

TIndexColumns buildAndWrite(const TempFolder &t, const QString &game) {
    TIndexColumns columns;
    EXPECT_EQ(BuildIndex(DatabaseFolder(t.path(), game), IsStarTrek(game), columns).status, TIndexResult::Done);
    EXPECT_EQ(WriteIndex(IndexFolder(t.path(), game), columns).status, TIndexResult::Done);
    return columns;
}

} // namespace

TEST(IndexFiles, BuildWritesEveryColumnByteForByte) {
    TempFolder t;
    writeDatabase(t, "Games/Magic/Database/");
    // The index folder is missing and gets made.
    QList<qsizetype> seen;
    TIndexColumns columns;
    const auto result =
        BuildIndex(DatabaseFolder(t.path(), "Magic"), false, columns, [&](qsizetype done, qsizetype total) {
            seen.append(done);
            EXPECT_EQ(total, 6);
            return true;
        });
    ASSERT_EQ(result.status, TIndexResult::Done);
    EXPECT_EQ(seen, QList<qsizetype>({0, 1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(WriteIndex(IndexFolder(t.path(), "Magic"), columns).status, TIndexResult::Done);
    for (const auto &g : Golden)
        EXPECT_EQ(t.read(QString("Games/Magic/Editor/Indexes/") + g[0]), QByteArray(g[1])) << g[0];
    EXPECT_FALSE(t.exists("Games/Magic/Editor/Indexes/cIntegrity.index"));
}

TEST(IndexFiles, StarTrekHasThreeMoreColumns) {
    TempFolder t;
    t.write("Games/Star Trek/Database/Picard.card", "Type: Personnel\nIntegrity: 8\nCunning: 7\nStrength: 6\n"
                                                    "Cost: 3\nText: Leader\n");
    t.write("Games/Star Trek/Database/Away.card", "Type: Mission\n");
    const TIndexColumns columns = buildAndWrite(t, "Star Trek");
    const QString folder = "Games/Star Trek/Editor/Indexes/";
    EXPECT_EQ(t.read(folder + "cIntegrity.index"), "\n8\n");
    EXPECT_EQ(t.read(folder + "cCunning.index"), "\n7\n");
    EXPECT_EQ(t.read(folder + "cStrength.index"), "\n6\n");
    EXPECT_EQ(t.read(folder + "cColor.index"), "Black\nBlack\n");

    TIndexColumns loaded;
    ASSERT_EQ(LoadIndex(t.path() + folder, true, loaded, nullptr), TIndexLoad::Loaded);
    EXPECT_EQ(loaded.cStrength, columns.cStrength);
    EXPECT_EQ(TurnToField(loaded, "Star Trek", "Card Cost", 1), "3"); // the converted cost here
    EXPECT_EQ(TurnToField(loaded, "Star Trek", "Integrity", 1), "8");
}

TEST(IndexFiles, LoadReadsNoCardAndRebuildsOrReports) {
    TempFolder t;
    writeDatabase(t, "Games/Magic/Database/");
    const TIndexColumns built = buildAndWrite(t, "Magic");
    ASSERT_TRUE(QDir(t.path() + "Games/Magic/Database").removeRecursively());

    const QString folder = IndexFolder(t.path(), "Magic");
    TIndexColumns loaded;
    QString error;
    ASSERT_EQ(LoadIndex(folder, false, loaded, &error), TIndexLoad::Loaded);
    EXPECT_EQ(loaded.Count(), 6);
    EXPECT_EQ(loaded.cName, built.cName);
    EXPECT_EQ(loaded.cTotal, built.cTotal);
    EXPECT_EQ(loaded.cPower, built.cPower); // a last empty value is a line, not lost

    // Files of unequal length: built again.
    t.write("Games/Magic/Editor/Indexes/cColor.index", "White\nRed\n\nRed\nBlack\n");
    EXPECT_EQ(LoadIndex(folder, false, loaded, &error), TIndexLoad::Inconsistent);
    EXPECT_EQ(loaded.Count(), 0);

    // A column missing while the total exists: reported.
    ASSERT_TRUE(QFile::remove(folder + "cText.index"));
    EXPECT_EQ(LoadIndex(folder, false, loaded, &error), TIndexLoad::Failed);
    EXPECT_TRUE(error.contains("cText.index")) << error.toStdString();

    // No total: built again.
    ASSERT_TRUE(QFile::remove(folder + "cTotal.index"));
    EXPECT_EQ(LoadIndex(folder, false, loaded, &error), TIndexLoad::Absent);
}

TEST(IndexFiles, ACardFileLargerThanAnyOrAnIndexPastADatabaseIsRefused) {
    TempFolder t;
    writeDatabase(t, "Games/Magic/Database/");
    const TIndexColumns built = buildAndWrite(t, "Magic");
    const QString folder = IndexFolder(t.path(), "Magic");

    // An index holding more cards than any database: built again, having
    // read no more than that many lines' worth.
    t.write("Games/Magic/Editor/Indexes/cName.index", QByteArray(MaxDatabaseCards + 1, '\n'));
    TIndexColumns loaded;
    QString error;
    EXPECT_EQ(LoadIndex(folder, false, loaded, &error), TIndexLoad::Inconsistent);
    EXPECT_EQ(loaded.Count(), 0);
    // One larger than what such a database gives: not read at all.
    QFile huge(folder + "cText.index");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(MaxIndexBytes + 1));
    huge.close();
    t.write("Games/Magic/Editor/Indexes/cName.index", "x\n");
    EXPECT_EQ(LoadIndex(folder, false, loaded, &error), TIndexLoad::Inconsistent);

    // A card file larger than any: the build fails, naming it and why.
    const QString card =
        t.write("Games/Magic/Database/Huge.card", "Name: Huge\nText: " + QByteArray(2 * MaxCardFileBytes, 'x'));
    TIndexColumns columns;
    const TIndexResult result = BuildIndex(DatabaseFolder(t.path(), "Magic"), false, columns);
    EXPECT_EQ(result.status, TIndexResult::Failed);
    EXPECT_EQ(result.error, "The card file \"" + card +
                                "\" cannot be indexed: it is 512.0 KB, larger than any card file (at most 256.0 KB)");
    EXPECT_EQ(columns.Count(), 0);
    EXPECT_EQ(built.Count(), 6);
}

TEST(IndexFiles, EmptyOrMissingDatabaseAndFailedWrites) {
    TempFolder t;
    TIndexColumns columns;
    EXPECT_EQ(BuildIndex(DatabaseFolder(t.path(), "Magic"), false, columns).status, TIndexResult::NoDatabase);

    QDir().mkpath(t.path() + "Games/Magic/Database");
    buildAndWrite(t, "Magic");
    for (const QString &file : IndexFileNames(false)) {
        EXPECT_TRUE(t.exists("Games/Magic/Editor/Indexes/" + file)) << file.toStdString();
        EXPECT_EQ(t.read("Games/Magic/Editor/Indexes/" + file), QByteArray());
    }

    // A column that cannot be written leaves no total file behind, so the
    // half-written index is not taken for a complete one.
    t.write("Games/Star Trek/Database/A.card", "Type: Mission\n");
    const QString folder = IndexFolder(t.path(), "Star Trek");
    QDir().mkpath(folder + "cStrength.index");
    t.write("Games/Star Trek/Editor/Indexes/cTotal.index", "stale\n");
    ASSERT_EQ(BuildIndex(DatabaseFolder(t.path(), "Star Trek"), true, columns).status, TIndexResult::Done);
    const TIndexResult written = WriteIndex(folder, columns);
    EXPECT_EQ(written.status, TIndexResult::Failed);
    EXPECT_TRUE(written.error.contains("cStrength.index"));
    EXPECT_FALSE(QFile::exists(folder + "cTotal.index"));
    EXPECT_EQ(LoadIndex(folder, true, columns, nullptr), TIndexLoad::Absent);
}

TEST(IndexFiles, CancelledBuildStops) {
    TempFolder t;
    writeDatabase(t, "Games/Magic/Database/");
    TIndexColumns columns;
    const auto result = BuildIndex(DatabaseFolder(t.path(), "Magic"), false, columns,
                                   [](qsizetype done, qsizetype) { return done < 2; });
    EXPECT_EQ(result.status, TIndexResult::Cancelled);
}

TEST(IndexFiles, TurnToFieldNamesColumns) {
    TIndexColumns c;
    c.cName = {"N"};
    c.cText = {"text"};
    c.cType = {"type"};
    c.cCost = {"1R"};
    c.cMana = {"2"};
    c.cSets = {"LEA"};
    c.cPower = {"2/2"};
    c.cColor = {"Red"};
    c.cTotal = {"total"};
    const struct {
        const char *game, *field, *value;
    } rows[] = {
        {"Magic", "Whole Card", "total"},
        {"Magic", "Card Text", "text"},
        {"Magic", "Card Type", "type"},
        {"Magic", "Card Cost", "1R"},
        {"Star Trek", "Card Cost", "2"},
        {"Other", "Card Cost", ""},
        {"Magic", "Converted Mana Cost", "2"},
        {"Magic", "Card Set", "LEA"},
        {"Magic", "Set Abbreviation", "LEA"},
        {"Magic", "Set Number", "LEA"},
        {"Magic", "Format", "LEA"},
        {"Magic", "Card Power & Toughness", "2/2"},
        {"Magic", "Card Color", "Red"},
        {"Magic", "Integrity", ""},
        {"Magic", "Strength", ""},
        {"Magic", "card text", ""},
        {"Magic", "Name", ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TurnToField(c, r.game, r.field, 0), QByteArray(r.value)) << r.game << " " << r.field;
    EXPECT_EQ(TurnToField(c, "Magic", "Card Text", 1), ""); // past the end
}

namespace {

// Writes `total` as the whole-card column of a "Magic" index and as many
// empty lines into every other column.
void writeColumns(const TempFolder &t, const QByteArray &total) {
    const QByteArray empty(SplitLines(total).size(), '\n');
    for (const QString &file : IndexFileNames(false))
        t.write("Games/Magic/Editor/Indexes/" + file, file == "cTotal.index" ? total : empty);
}

// Every value ends in a NUL, as byte arrays do, whatever ended its line.
void expectTerminated(const QList<QByteArray> &values) {
    for (const QByteArray &v : values)
        ASSERT_EQ(v.constData()[v.size()], '\0') << v.constData();
}

} // namespace

// Line ends of every kind, in random files and across the places where the
// reader takes the next piece of a long file (every 256 KiB): the loaded
// columns are the lines SplitLines finds.
TEST(IndexFiles, LoadCutsLinesAsTextIsCut) {
    TempFolder t;
    const QString folder = IndexFolder(t.path(), "Magic");
    QRandomGenerator rng(1217);
    const char pieces[][3] = {"a", "B", " ", "\n", "\r", "\r\n", "\n\r", "\xc3\xa6"};
    QList<QByteArray> contents;
    for (int round = 0; round < 60; ++round) {
        QByteArray content;
        for (int i = 0, n = rng.bounded(round % 6 == 0 ? 2000 : 30); i < n; ++i)
            content += pieces[rng.bounded(8)];
        contents.append(content);
    }
    // A line end at each place near the first two piece boundaries.
    for (const qsizetype boundary : {qsizetype(256 * 1024), qsizetype(512 * 1024)})
        for (qsizetype at = boundary - 2; at <= boundary + 1; ++at)
            for (const QByteArray end : {"\r\n", "\r", "\n", "\r\r\n"}) {
                QByteArray content(at, 'x');
                for (qsizetype k = 1000; k < at - 10; k += 997)
                    content[k] = k % 3 ? '\n' : '\r';
                contents.append(content + end + "tail\r\n" + (at % 2 ? "last" : ""));
            }
    for (const QByteArray &content : contents) {
        writeColumns(t, content);
        TIndexColumns loaded;
        ASSERT_EQ(LoadIndex(folder, false, loaded, nullptr), TIndexLoad::Loaded);
        const QList<QByteArray> expected = SplitLines(content);
        ASSERT_EQ(loaded.cTotal, expected) << content.left(40).toHex().constData() << " of " << content.size();
        ASSERT_EQ(loaded.cMana, QList<QByteArray>(expected.size()));
        expectTerminated(loaded.cTotal);
        expectTerminated(loaded.cMana);
    }
}

// Loaded and appended values share blocks of memory: a value kept outlives
// its columns, and a value changed changes alone, in the columns and in a copy.
TEST(IndexFiles, SharedValuesStayApart) {
    TempFolder t;
    writeDatabase(t, "Games/Magic/Database/");
    TIndexColumns built = buildAndWrite(t, "Magic");
    TIndexColumns loaded;
    ASSERT_EQ(LoadIndex(IndexFolder(t.path(), "Magic"), false, loaded, nullptr), TIndexLoad::Loaded);
    for (TIndexColumns *c : {&built, &loaded}) {
        TIndexColumns columns = *c;
        const QList<QByteArray> names = columns.cName, totals = columns.cTotal;
        QByteArray kept = columns.cName[3];
        columns = TIndexColumns();
        EXPECT_EQ(kept, "Lightning Bolt");
        kept.append(" (kept)");
        EXPECT_EQ(kept, "Lightning Bolt (kept)");

        columns = *c;
        columns.cName[1][0] = 'W';
        columns.cName[2].append(" Rider");
        columns.cTotal[0].replace("Red", "Blue");
        EXPECT_EQ(columns.cName[0], names[0]);
        EXPECT_EQ(columns.cName[1], "Wire // Ice");
        EXPECT_EQ(columns.cName[2], "Ghost Rider");
        EXPECT_EQ(columns.cName[3], names[3]);
        EXPECT_EQ(columns.cTotal[0], "Circle of Protection: Blue Enchantment 1W LEA  White Protects.");
        EXPECT_EQ(columns.cTotal[1], totals[1]);
        EXPECT_EQ(c->cName, names); // the copy's source is untouched
        EXPECT_EQ(c->cTotal, totals);
        expectTerminated(columns.cName);
    }
}

// Cards appended to two copies of one set of columns land in each alone, and
// values of every length, over many blocks, keep their bytes after the
// columns they were appended to are gone.
TEST(IndexFiles, AppendedValuesKeepTheirBytes) {
    TIndexColumns first;
    AppendCard(first, "Shock", TCardFile::FromBytes("Type: Instant\nText: Deal 2.\n"));
    TIndexColumns second = first;
    AppendCard(first, "Bolt", TCardFile::FromBytes("Type: Instant\nText: Deal 3.\n"));
    AppendCard(second, "Ornithopter", TCardFile::FromBytes("Type: Artifact Creature\nText: Flying\n"));
    EXPECT_EQ(first.cName, QList<QByteArray>({"Shock", "Bolt"}));
    EXPECT_EQ(second.cName, QList<QByteArray>({"Shock", "Ornithopter"}));
    EXPECT_EQ(first.cText, QList<QByteArray>({"Deal 2.", "Deal 3."}));
    EXPECT_EQ(second.cType, QList<QByteArray>({"Instant", "Artifact Creature"}));
    TIndexColumns moved = std::move(first);
    AppendCard(moved, "Fog", TCardFile::FromBytes("Type: Instant\n"));
    AppendCard(second, "Giant", TCardFile::FromBytes("Type: Creature\n"));
    EXPECT_EQ(moved.cName, QList<QByteArray>({"Shock", "Bolt", "Fog"}));
    EXPECT_EQ(second.cName, QList<QByteArray>({"Shock", "Ornithopter", "Giant"}));

    QRandomGenerator rng(31);
    QList<QByteArray> texts, kept;
    {
        TIndexColumns c;
        for (int i = 0; i < 400; ++i) {
            // Now and then a text longer than a block of values.
            const int length = i % 97 == 5 ? 300000 + rng.bounded(2000) : rng.bounded(i % 7 ? 40 : 9000);
            QByteArray text(length, 'a' + char(i % 26));
            if (length)
                text[rng.bounded(length)] = 'Z';
            texts.append(text);
            AppendCard(c, "Card " + QString::number(i), TCardFile::FromBytes("Text: " + text + "\n"));
        }
        ASSERT_EQ(c.cText, texts);
        expectTerminated(c.cText);
        expectTerminated(c.cTotal);
        kept = c.cText;
    }
    EXPECT_EQ(kept, texts);
}
