// The saved-game file without a window: the line layout, the card line, the
// checks on what a file or a peer may hold, the seat change and the choice
// that loading makes.
#include "decks/CardDatabase.h"
#include "platform/Cipher.h"
#include "platform/Compat.h"
#include "saves/SavedGame.h"
#include "session/GameSession.h"
#include "support/SavedRecords.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

const QByteArray lineKey = "quendrix";
const QByteArray streamKey = "marblefrostly";

TCard card(const QString &name, qint32 uid) {
    TCard c;
    c.Name = name;
    c.UniqueID = uid;
    c.CardSet = "TS1";
    c.Owner = 1;
    c.Controller = 1;
    c.X = 40;
    c.Y = -12;
    return c;
}

TSavedGame sampleGame() {
    TSavedGame g;
    g.Code0 = -123456;
    g.Code1 = 987654;
    g.PhaseName = "Upkeep";
    g.ChatLines = SavedChatLines({"Red says: hi", "Blue says: a|b"});
    g.Turn = 7;
    g.SaverNumber = 1;
    for (int p = 0; p < 2; ++p) {
        TSavedPlayer player;
        player.Name = p == 0 ? "Red" : "Blue";
        player.Life = 20 - p;
        player.Poison = p;
        player.Turn = p == 1;
        player.Zones.resize(ZoneCount);
        for (int d = 0; d < ZoneCount; ++d) {
            player.Zones[d].Tag = d;
            player.Zones[d].Name = "zone" + QString::number(d);
            player.Zones[d].View = "Public";
        }
        g.Players.append(player);
    }
    TCard full = card("Grizzly | Bear", 11);
    full.Text = "First line\nSecond line with | bar";
    full.Cost = "1G";
    full.Kind = "Creature";
    full.Color = "Green";
    full.Points = "2/2";
    full.Counters = "+1/+1 | x2";
    full.Turned = true;
    full.Attacking = true;
    full.Untaps = true;
    full.Flipped = true;
    full.Transform = "Bear|Form";
    full.Note = "watch | this";
    g.Players[0].Zones[ZoneTable].Self.append(full);
    TCard arrow;
    arrow.Name = ArrowCardName;
    arrow.UniqueID = 99;
    g.Players[0].Zones[ZoneTable].Self.append(arrow);
    g.Players[1].Zones[ZoneLibrary].Self.append(card("Forest", 12));
    return g;
}

// The cards of every zone of both players, pseudo-cards among them.
qsizetype savedCards(const TSavedGame &g) {
    qsizetype cards = 0;
    for (const TSavedPlayer &player : g.Players)
        for (const TDeck &zone : player.Zones)
            cards += zone.Self.size();
    return cards;
}

QList<QByteArray> roundLines(const TSavedGame &g) {
    QByteArray file;
    EXPECT_TRUE(EncodeSavedGameFile(SavedGameLines(g, lineKey), streamKey, file));
    QList<QByteArray> lines;
    QString error;
    EXPECT_TRUE(DecodeSavedGameFile(file, streamKey, lines, error)) << error.toStdString();
    return lines;
}

} // namespace

TEST(SavedGameFile, LayoutOfLinesAndCipherLayers) {
    const TSavedGame g = sampleGame();
    const QList<QByteArray> lines = SavedGameLines(g, lineKey);
    // 34 heading lines, two player blocks of six lines and eight zones of two
    // lines each, one line per card, "END".
    EXPECT_EQ(lines.size(), 34 + 2 * (6 + 8 * 2) + 3 + 1);
    EXPECT_EQ(lines.last(), "END");
    EXPECT_EQ(lines[34 + 4], "Tabletop");
    EXPECT_EQ(Decrypt(lines[0], lineKey), "-123456|987654");
    EXPECT_EQ(Decrypt(lines[1], lineKey), "Upkeep");
    EXPECT_EQ(Decrypt(lines[2], lineKey), "blank");
    EXPECT_EQ(Decrypt(lines[31], lineKey), "Blue says: a|b");
    EXPECT_EQ(Decrypt(lines[32], lineKey), "7");
    EXPECT_EQ(Decrypt(lines[33], lineKey), "1");
    EXPECT_EQ(Decrypt(lines[34], lineKey), "0|Red");
    EXPECT_EQ(Decrypt(lines[34 + 3], lineKey), "0");
    EXPECT_EQ(Decrypt(lines[34 + 5], lineKey), "8");
    EXPECT_EQ(Decrypt(lines[34 + 6], lineKey), "0|0|zone0|Public");

    QByteArray a, b;
    ASSERT_TRUE(EncodeSavedGameFile(lines, streamKey, a));
    ASSERT_TRUE(EncodeSavedGameFile(lines, streamKey, b));
    QByteArray text;
    for (const QByteArray &l : lines)
        text += l + '\n';
    EXPECT_EQ(a.size(), 24 + text.size());
    EXPECT_EQ(a.size(), b.size());
    EXPECT_NE(a, b); // fresh salt and vector
}

TEST(SavedGameFile, RoundTripKeepsEveryFieldAndBarsInFields) {
    const TSavedGame g = sampleGame();
    TSavedGame back;
    QString error;
    ASSERT_TRUE(ParseSavedGame(roundLines(g), lineKey, back, error)) << error.toStdString();
    // The arrow comes back with its name and identifier only, as written.
    EXPECT_EQ(SavedRecords(back), SavedRecords(g));
    EXPECT_EQ(back.Players[0].Zones[ZoneTable].Self[0].Note, "watch | this");
    EXPECT_EQ(back.Players[0].Zones[ZoneTable].Self[0].Text, "First line\nSecond line with | bar");
}

TEST(SavedGameFile, ChatKeepsUpToThirtyLines) {
    const struct {
        int paneLines;
        int blanks;
        QString first;
    } rows[] = {{0, 30, "blank"}, {29, 1, "blank"}, {30, 0, "line 1"}, {31, 0, "line 2"}};
    for (const auto &row : rows) {
        QStringList pane;
        for (int i = 1; i <= row.paneLines; ++i)
            pane.append("line " + QString::number(i));
        const QStringList kept = SavedChatLines(pane);
        EXPECT_EQ(kept.size(), 30) << row.paneLines;
        EXPECT_EQ(kept.count("blank"), row.blanks) << row.paneLines;
        EXPECT_EQ(kept.first(), row.first) << row.paneLines;
        if (row.paneLines > 0)
            EXPECT_EQ(kept.last(), "line " + QString::number(row.paneLines));
    }
}

TEST(SavedGameFile, CardLinesThatAreRefused) {
    const QString good = CardLine(card("Forest", 5));
    TCard c;
    QString error;
    ASSERT_TRUE(ParseCardLine(good, c, error)) << error.toStdString();
    const auto withField = [&](int index, const QString &value) {
        QStringList f = good.split('|');
        f[index] = value;
        return f.join('|');
    };
    const struct {
        const char *why;
        QString line;
    } rows[] = {
        {"too few fields", "Forest|a|b|"},
        {"set code climbing folders", withField(7, "..\\..\\etc")},
        {"set code with a slash", withField(7, "../x")},
        {"name climbing folders", withField(0, "../../secret")},
        {"name with a backslash", withField(0, "a\\b")},
        {"colour as a path", withField(4, "../Red")},
        {"flag that is no flag", withField(8, "maybe")},
        {"identifier that is no number", withField(12, "x")},
        {"owner outside the table", withField(13, "2")},
        {"controller outside the table", withField(14, "-1")},
        {"huge coordinate", withField(15, "2147483647")},
        {"control character in a name", withField(0, QString("For") + QChar(7) + "est")},
        {"arrow without identifier", QString(ArrowCardName) + "|"},
    };
    for (const auto &row : rows)
        EXPECT_FALSE(ParseCardLine(row.line, c, error)) << row.why;

    // Older saves hold a single blank for a card without an other face: it
    // reads as none, as the table holds it.
    const struct {
        QString written, read;
    } transforms[] = {{" ", ""}, {"", ""}, {"  ", ""}, {"Bear Form", "Bear Form"}, {" Bear Form", " Bear Form"}};
    for (const auto &t : transforms) {
        ASSERT_TRUE(ParseCardLine(withField(17, t.written), c, error)) << error.toStdString();
        EXPECT_EQ(c.Transform, t.read) << "\"" << t.written.toStdString() << "\"";
    }
}

// The reader takes the writer's "0", "-1" and plain decimals directly: every
// other spelling must still mean what the general conversions make of it.
TEST(SavedGameFile, FlagsAndNumbersOfACardLineReadAsTheConversionsReadThem) {
    QStringList texts = {"0",          "-1",          "1",          "-0",          "007",
                         "+5",         " 3",          "4 ",         "$1F",         "0x10",
                         "true",       "FALSE",       "",           "-",           "--1",
                         "1-",         "12a",         "999999999",  "-999999999",  "1000000000",
                         "2147483647", "-2147483648", "2147483648", "99999999999", "\u0663"};
    QRandomGenerator random(20261217);
    for (int i = 0; i < 300; ++i) {
        QString digits = i % 3 == 0 ? "-" : "";
        const int length = 1 + int(random.bounded(12));
        for (int k = 0; k < length; ++k)
            digits += QChar(u'0' + random.bounded(10));
        texts.append(digits);
        texts.append(QString::number(qint32(random.generate())));
    }
    const QStringList good = CardLine(card("Forest", 5)).split('|');
    for (const QString &text : texts) {
        QStringList f = good;
        f[9] = text;  // attacking
        f[12] = text; // identifier
        TCard c;
        QString error;
        const bool read = ParseCardLine(f.join('|'), c, error);
        qint32 number = 0;
        const bool isNumber = TryStrToInt(text, number);
        const bool flag = StrToBoolDef(text, false);
        const bool isFlag = flag || StrToBoolDef(text, true) == false;
        EXPECT_EQ(read, isNumber && isFlag) << text.toStdString();
        if (read) {
            EXPECT_EQ(c.UniqueID, number) << text.toStdString();
            EXPECT_EQ(c.Attacking, flag) << text.toStdString();
        }
    }
}

TEST(SavedGameFile, DamagedAndHostileFilesAreRefused) {
    const TSavedGame g = sampleGame();
    const QList<QByteArray> lines = SavedGameLines(g, lineKey);
    QByteArray file;
    ASSERT_TRUE(EncodeSavedGameFile(lines, streamKey, file));
    QList<QByteArray> out;
    TSavedGame back;
    QString error;

    // Truncated anywhere: never a game (the last cut only loses "END"'s line feed).
    for (int n = 0; n < file.size() - 1; n += 97) {
        const bool decoded = DecodeSavedGameFile(file.left(n), streamKey, out, error);
        EXPECT_FALSE(decoded && ParseSavedGame(out, lineKey, back, error)) << "cut at " << n;
    }
    // The wrong stream key, the wrong line key, random bytes.
    EXPECT_FALSE(DecodeSavedGameFile(file, "otherkey", out, error) && ParseSavedGame(out, lineKey, back, error));
    ASSERT_TRUE(DecodeSavedGameFile(file, streamKey, out, error));
    EXPECT_FALSE(ParseSavedGame(out, "otherkey", back, error));
    QByteArray noise(5000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    EXPECT_FALSE(DecodeSavedGameFile(noise, streamKey, out, error) && ParseSavedGame(out, lineKey, back, error));

    // Huge counts with nothing behind them.
    const auto withLine = [&](int index, const QByteArray &plain) {
        QList<QByteArray> l = lines;
        l[index] = Encrypt(plain, lineKey);
        return l;
    };
    const int zoneCount = 34 + 5, firstCardCount = 34 + 6 + 1;
    for (const QByteArray &huge : {QByteArray("2147483647"), QByteArray("-1"), QByteArray("9")})
        EXPECT_FALSE(ParseSavedGame(withLine(zoneCount, huge), lineKey, back, error)) << huge.constData();
    for (const QByteArray &huge : {QByteArray("2147483647"), QByteArray("10001"), QByteArray("-5")})
        EXPECT_FALSE(ParseSavedGame(withLine(firstCardCount, huge), lineKey, back, error)) << huge.constData();
    EXPECT_FALSE(ParseSavedGame(withLine(33, "2"), lineKey, back, error)); // no such seat
    // No "END", or lines after the blocks instead of it.
    EXPECT_FALSE(ParseSavedGame(lines.mid(0, lines.size() - 1), lineKey, back, error));
    QList<QByteArray> extra = lines;
    extra.insert(extra.size() - 1, Encrypt("x", lineKey));
    EXPECT_FALSE(ParseSavedGame(extra, lineKey, back, error));
    // Too large for any saved game.
    EXPECT_FALSE(DecodeSavedGameFile(QByteArray(MaxSavedGameBytes + 1, 'x'), streamKey, out, error));
}

// The game's name is a line after "END": a reader that stops there (an older
// copy) reads the same game, and a file without it is read as before.
TEST(SavedGameFile, TheGameIsNamedAfterTheEnd) {
    TSavedGame g = sampleGame();
    g.GameName = "Star Trek";
    const QList<QByteArray> lines = roundLines(g);
    const qsizetype end = lines.indexOf("END");
    ASSERT_EQ(end, lines.size() - 2);
    EXPECT_EQ(Decrypt(lines.last(), lineKey), "Game|Star Trek");
    TSavedGame back;
    QString error;
    ASSERT_TRUE(ParseSavedGame(lines, lineKey, back, error)) << error.toStdString();
    EXPECT_EQ(back.GameName, "Star Trek");
    EXPECT_EQ(SavedRecords(back), SavedRecords(g));

    // Without the name: the game as today, its name unknown.
    TSavedGame older;
    ASSERT_TRUE(ParseSavedGame(lines.mid(0, end + 1), lineKey, older, error)) << error.toStdString();
    EXPECT_EQ(older.GameName, "");
    EXPECT_EQ(SavedRecords(older), SavedRecords(g));
    g.GameName.clear();
    EXPECT_EQ(SavedGameLines(g, lineKey).last(), "END");

    // Other lines after "END" are other readers' business, before or after the name.
    QList<QByteArray> mixed = lines;
    mixed.insert(end + 1, Encrypt("Session|4f2a|9c", lineKey));
    mixed.append("plain words");
    ASSERT_TRUE(ParseSavedGame(mixed, lineKey, back, error)) << error.toStdString();
    EXPECT_EQ(back.GameName, "Star Trek");

    // A damaged name refuses the file.
    for (const QByteArray &name : {QByteArray("Game|"), QByteArray("Game|../Magic"), QByteArray("Game|Ma\x01gic"),
                                   QByteArray("Game|") + QByteArray(101, 'x')}) {
        QList<QByteArray> damaged = lines;
        damaged.last() = Encrypt(name, lineKey);
        EXPECT_FALSE(ParseSavedGame(damaged, lineKey, back, error)) << name.constData();
        EXPECT_TRUE(error.contains("the game's name")) << error.toStdString();
    }

    const struct {
        const char *saved, *chosen, *problem;
    } games[] = {
        {"", "Magic", ""},
        {"Magic", "Magic", ""},
        {"Star Trek", "Magic", "it is a game of Star Trek, and the game chosen is Magic"},
        {"magic", "Magic", "it is a game of magic, and the game chosen is Magic"},
    };
    for (const auto &c : games)
        EXPECT_EQ(ForeignGameProblem(c.saved, c.chosen), c.problem) << c.saved;
}

// The game session's identity and seat secret are a line after "END" of
// their own: read back with the name in either order, passed over by an
// older reader, and a damaged one loses the identity, not the game.
TEST(SavedGameFile, TheGameIdentityAndSeatSecretAreKeptAfterTheEnd) {
    TSavedGame g = sampleGame();
    g.GameName = "Magic";
    g.GameIdentity = RandomHex(GameIdentityBytes);
    g.SeatSecret = RandomHex(SeatSecretBytes);
    const QList<QByteArray> lines = roundLines(g);
    const qsizetype end = lines.indexOf("END");
    ASSERT_EQ(end, lines.size() - 3);
    TSavedGame back;
    QString error;
    ASSERT_TRUE(ParseSavedGame(lines, lineKey, back, error)) << error.toStdString();
    EXPECT_EQ(back.GameIdentity, g.GameIdentity);
    EXPECT_EQ(back.SeatSecret, g.SeatSecret);
    EXPECT_EQ(back.GameName, "Magic");
    EXPECT_EQ(SavedRecords(back), SavedRecords(g));
    // In the other order, and with an older reader's view (up to "END").
    QList<QByteArray> swapped = lines;
    swapped.swapItemsAt(end + 1, end + 2);
    ASSERT_TRUE(ParseSavedGame(swapped, lineKey, back, error)) << error.toStdString();
    EXPECT_EQ(back.SeatSecret, g.SeatSecret);
    ASSERT_TRUE(ParseSavedGame(lines.mid(0, end + 1), lineKey, back, error)) << error.toStdString();
    EXPECT_TRUE(back.GameIdentity.isEmpty());
    EXPECT_EQ(SavedRecords(back), SavedRecords(g));
    // Without an identity no line is written.
    g.GameIdentity.clear();
    EXPECT_EQ(roundLines(g).size(), lines.size() - 1);
    // Damaged: too short, not hex, a field missing: the game still loads.
    for (const QByteArray &text :
         {QByteArray("Session|4f2a|9c"), "Session|" + RandomHex(GameIdentityBytes) + "|" + RandomHex(31),
          "Session|" + RandomHex(GameIdentityBytes).toUpper() + "|" + RandomHex(SeatSecretBytes),
          "Session|" + RandomHex(GameIdentityBytes)}) {
        QList<QByteArray> damaged = lines;
        damaged.last() = Encrypt(text, lineKey);
        TSavedGame read;
        ASSERT_TRUE(ParseSavedGame(damaged, lineKey, read, error)) << text.constData() << error.toStdString();
        EXPECT_TRUE(read.GameIdentity.isEmpty()) << text.constData();
        EXPECT_TRUE(read.SeatSecret.isEmpty()) << text.constData();
    }
}

TEST(SavedGameFile, TheOtherSeatSwapsTheTables) {
    TSavedGame g = sampleGame();
    g.SaverNumber = 0;
    g.Players[0].Zones[ZoneOpponentTable].Self.append(card("Island", 21));
    TakeOtherSeat(g);
    EXPECT_EQ(g.SaverNumber, 1);
    // The saver's own table is the receiver's opponent table, and back.
    ASSERT_EQ(g.Players[1].Zones[ZoneOpponentTable].Self.size(), 2);
    EXPECT_EQ(g.Players[1].Zones[ZoneOpponentTable].Self[0].UniqueID, 11);
    EXPECT_EQ(g.Players[1].Zones[ZoneOpponentTable].Tag, 7);
    ASSERT_EQ(g.Players[1].Zones[ZoneTable].Self.size(), 1);
    EXPECT_EQ(g.Players[1].Zones[ZoneTable].Self[0].UniqueID, 21);
    EXPECT_EQ(g.Players[1].Zones[ZoneTable].Tag, 1);
    EXPECT_TRUE(g.Players[0].Zones[ZoneTable].Self.isEmpty());
    // Other zones stay where they were.
    EXPECT_EQ(g.Players[1].Zones[ZoneLibrary].Self.size(), 1);
}

// The other player's hand as a save stores it, from either seat: face up,
// not attacking, not tapped, texts from the saver's card files, colour and
// power only where the card has none; the saver's own hand and the other
// zones as they are.
TEST(SavedGameFile, TheOtherHandTakesItsFixedForm) {
    TempFolder folder;
    folder.write("Games/Magic/Database/Bear.card", "Name: Bear\nColor: Green\nCost: 1G\nType: Creature\nPower: 2/2\n"
                                                   "Text: Big.\n");
    folder.write("Games/Magic/Database/Wall.card", "Name: Wall\nType: Wall\n");
    const TGameFolder game{folder.path(), "Magic"};
    struct Row {
        const char *what;
        TCard before;
        QString text, cost, kind, color, points;
    };
    auto held = [](const char *name, const QString &color, const QString &points) {
        TCard c = card(name, 0);
        c.Text = "old text";
        c.Cost = c.Kind = "old";
        c.Color = color;
        c.Points = points;
        c.Flipped = c.Turned = c.Attacking = true;
        return c;
    };
    const Row rows[] = {
        {"no colour, no power", held("Bear", "", ""), "Big.\n", "1G", "Creature", "Green", "2/2"},
        {"colour and power of its own", held("Bear", "Red", "5/5"), "Big.\n", "1G", "Creature", "Red", "5/5"},
        {"a file without those lines", held("Wall", "", ""), "", " ", "Wall", " ", " "},
        {"a blank kept", held("Wall", " ", " "), "", " ", "Wall", " ", " "},
        {"no card file", held("Ghost", "", "1/1"), "", "", "", "", "1/1"},
    };
    for (int saver = 0; saver < 2; ++saver) {
        const int other = 1 - saver;
        TSavedGame g = sampleGame();
        g.SaverNumber = saver;
        for (int p = 0; p < 2; ++p) {
            for (int z : {ZoneHand, ZoneTable, ZoneGraveyard})
                g.Players[p].Zones[z].Self.clear();
            for (int i = 0; i < int(std::size(rows)); ++i) {
                TCard c = rows[i].before;
                c.UniqueID = 100 * p + i;
                c.Owner = c.Controller = std::uint8_t(p);
                g.Players[p].Zones[ZoneHand].Self.append(c);
                g.Players[p].Zones[ZoneGraveyard].Self.append(c);
            }
        }
        const TSavedGame before = g;
        FixOpponentHand(g, game);
        for (int i = 0; i < int(std::size(rows)); ++i) {
            const Row &row = rows[i];
            SCOPED_TRACE(std::string(row.what) + " saved by " + std::to_string(saver));
            const TCard &c = g.Players[other].Zones[ZoneHand].Self[i];
            EXPECT_EQ(c.Text, row.text);
            EXPECT_EQ(c.Cost, row.cost);
            EXPECT_EQ(c.Kind, row.kind);
            EXPECT_EQ(c.Color, row.color);
            EXPECT_EQ(c.Points, row.points);
            EXPECT_FALSE(c.Flipped || c.Turned || c.Attacking);
            EXPECT_EQ(c.Owner, other);
            EXPECT_EQ(c.Controller, other);
            EXPECT_EQ(c.UniqueID, 100 * other + i);
        }
        TSavedGame rest = g;
        rest.Players[other].Zones[ZoneHand] = before.Players[other].Zones[ZoneHand];
        EXPECT_EQ(SavedRecords(rest), SavedRecords(before));
    }
}

// The token card files a load gives both tables: one per token name, from
// the saved texts, read back as the maker's file reads (the text's line end
// once), whatever seat loads and in whatever zone the tokens lie.
TEST(SavedGameFile, TokensCardFilesComeFromTheSavedTexts) {
    auto token = [](const QString &name, qint32 uid, const QString &text, const QString &cost) {
        TCard c = card(name, uid);
        c.CardSet = "TK";
        c.Text = text;
        c.Cost = cost;
        c.Kind = text.isEmpty() && cost.isEmpty() ? "" : "Creature - Spirit";
        c.Color = "Green";
        c.Points = "1/1";
        return c;
    };
    struct Place {
        int player, zone;
        TCard card;
    };
    struct Row {
        const char *what;
        QList<Place> cards;
        QString name, text, cost; // what the token's file reads (an empty line as a blank); no name: none
    };
    TCard arrow = card(ArrowCardName, 900);
    arrow.CardSet = "TK";
    const Row rows[] = {
        {"a token as made", {{0, ZoneTable, token("Wisp", 5, "Flying.", "1G")}}, "Wisp", "Flying.\n", "1G"},
        {"a token read from a file before",
         {{1, ZoneHand, token("Wisp", 5, "Flying.\n", "1G")}},
         "Wisp",
         "Flying.\n",
         "1G"},
        {"a token without any text", {{0, ZoneTable, token("Wisp", 5, "", "")}}, "Wisp", "\n", " "},
        {"texts go before a copy saved without",
         {{0, ZoneHand, token("Wisp", 9, "", "")}, {0, ZoneTable, token("Wisp", 2, "Flying.", "1G")}},
         "Wisp",
         "Flying.\n",
         "1G"},
        {"the higher identifier of two made alike",
         {{1, ZoneGraveyard, token("wisp", 7, "Old.", "2")}, {0, ZoneOpponentTable, token("Wisp", 8, "New.", "3")}},
         "wisp",
         "New.\n",
         "3"},
        {"a card of a set and an arrow make none", {{0, ZoneTable, card("Wisp", 3)}, {0, ZoneBar, arrow}}, "", "", ""},
    };
    TempFolder folder;
    folder.write("Games/Magic/Database/Wisp.card", "Name: Wisp\nSets: TK\nText: On disk.\n");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TSavedGame g = sampleGame();
        for (const Place &place : row.cards)
            g.Players[place.player].Zones[place.zone].Self.append(place.card);
        const QHash<QString, QStringList> files = SavedTokenCards(g);
        if (QString(row.name).isEmpty()) {
            EXPECT_TRUE(files.isEmpty());
            continue;
        }
        ASSERT_EQ(files.keys(), QStringList{"wisp"});
        // The other seat and the zones in the other order choose the same.
        TSavedGame other = g;
        TakeOtherSeat(other);
        for (TSavedPlayer &player : other.Players)
            std::reverse(player.Zones.begin(), player.Zones.end());
        std::reverse(other.Players.begin(), other.Players.end());
        EXPECT_EQ(SavedTokenCards(other), files);
        // Read before the disk's file of the same name.
        const TGameFolder game{folder.path(), "Magic", &files};
        const TCardFileTexts read = ReadCardFileTexts(game, row.name);
        EXPECT_EQ(read.Text, row.text);
        EXPECT_EQ(read.Cost, row.cost);
        EXPECT_EQ(read.Color, "Green");
        EXPECT_EQ(read.Points, "1/1");
        EXPECT_EQ(read.Set, "TK");
    }
}

TEST(SavedGameFile, LoadDecisionTable) {
    using D = TLoadDecision;
    const struct {
        bool debug, connected, m0, m1;
        D load, resume;
    } rows[] = {
        {true, false, false, false, D::LoadNow, D::ViewOnly},
        {true, true, false, false, D::Request, D::CodesDiffer},
        {true, true, true, true, D::Request, D::Request},
        {false, true, true, true, D::Request, D::Request},
        {false, false, true, true, D::ViewOnly, D::ViewOnly},
        {false, false, false, false, D::ViewOnly, D::ViewOnly},
        {false, true, true, false, D::CodesDiffer, D::CodesDiffer},
        {false, true, false, true, D::CodesDiffer, D::CodesDiffer},
        {false, true, false, false, D::CodesDiffer, D::CodesDiffer},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(DecideLoad(r.debug, r.connected, r.m0, r.m1, false), r.load)
            << r.debug << r.connected << r.m0 << r.m1;
        EXPECT_EQ(DecideLoad(r.debug, r.connected, r.m0, r.m1, true), r.resume)
            << r.debug << r.connected << r.m0 << r.m1;
    }
}

TEST(SavedGameFile, CodeCheckTexts) {
    EXPECT_EQ(CodeCheckFailure("Red", "Blue", 11, 22, false, false),
              "Red attempted to load a save game, but was unable to do so because the deck security code check for "
              "Red and Blue failed. Please load the same decks you originally used for this game with security "
              "codes 11 and 22 and try again.");
    EXPECT_EQ(CodeCheckFailure("Red", "Blue", 11, 22, true, false),
              "Blue attempted to load a save game, but was unable to do so because the deck security code check for "
              "Blue failed. Please load the same deck you originally used for this game with security code 22 and "
              "try again.");
    EXPECT_EQ(CodeCheckFailure("Red", "Blue", 11, 22, false, true),
              "Red attempted to load a save game, but was unable to do so because the deck security code check for "
              "Red failed. Please load the same deck you originally used for this game with security code 11 and "
              "try again.");
}

TEST(SavedGameFile, WritingReplacesWholeFilesAndMakesTheFolder) {
    TempFolder temp;
    const QString path = temp.path() + "Games/Magic/Saves/game.sav";
    QString error;
    ASSERT_TRUE(WriteSavedGameFile(path, "first", error)) << error.toStdString();
    ASSERT_TRUE(WriteSavedGameFile(path, "second", error));
    EXPECT_EQ(temp.read("Games/Magic/Saves/game.sav"), "second");
    // A folder that cannot be made: an error, no file.
    temp.write("blocked", "a file, not a folder");
    EXPECT_FALSE(WriteSavedGameFile(temp.path() + "blocked/game.sav", "x", error));
    EXPECT_FALSE(error.isEmpty());
}

// The table's rule and the file's are one: whatever the rule lets a table
// hold (a place, a zone's size, a player's name, a line of the pane), a save
// holds and reads back, and nothing else, at random places around the limits
// and at the limits themselves.
TEST(SavedGameFile, WhatTheTableRuleTakesASaveHoldsBack) {
    QRandomGenerator random(4);
    QList<qint64> places = {
        0, MaxCardCoordinate, -MaxCardCoordinate, MaxCardCoordinate + 1, -MaxCardCoordinate - 1, INT32_MAX, INT32_MIN};
    for (int i = 0; i < 200; ++i)
        places.append(random.bounded(-3 * qint64(MaxCardCoordinate), 3 * qint64(MaxCardCoordinate)));
    for (qint64 x : places) {
        TCard c = card("Bear", 100001);
        c.X = qint32(x);
        c.Y = qint32(-x / 2);
        TCard back;
        QString error;
        const bool taken = CardRecordProblem(c).isEmpty();
        EXPECT_EQ(taken, ParseCardLine(CardLine(c), back, error)) << x << " " << error.toStdString();
        EXPECT_EQ(taken, CardPlaceProblem(c.X, c.Y).isEmpty()) << x;
    }
    EXPECT_FALSE(CardPlaceProblem(qQNaN(), 0).isEmpty());
    EXPECT_FALSE(CardPlaceProblem(0, qInf()).isEmpty());

    // A zone as full as the rules allow (its own bound, and the table's with
    // the other zones' cards counted) reads back; one card more does not.
    EXPECT_TRUE(ZoneRoomProblem(0, MaxCardsPerZone).isEmpty());
    EXPECT_FALSE(ZoneRoomProblem(0, MaxCardsPerZone + 1).isEmpty());
    for (int extra : {0, 1}) {
        TSavedGame g = sampleGame();
        QList<TCard> &library = g.Players[1].Zones[ZoneLibrary].Self;
        library.clear();
        const qsizetype room = qMin<qsizetype>(MaxCardsPerZone, MaxCardsOnTable - savedCards(g));
        for (qsizetype i = 0; i < room + extra; ++i)
            library.append(card("Island", 200000 + qint32(i)));
        TSavedGame back;
        QString error;
        EXPECT_EQ(ParseSavedGame(roundLines(g), lineKey, back, error), extra == 0) << error.toStdString();
    }

    // Names: any the rule takes reads back.
    const QString names[] = {"Blue",
                             QString(MaxPlayerNameLength, 'n'),
                             QString(MaxPlayerNameLength + 1, 'n'),
                             "Bl\x01ue",
                             "Bl|ue",
                             "Bl:ue",
                             QString::fromUtf8("Bl\xc3\xa4ue"),
                             ""};
    for (const QString &name : names) {
        TSavedGame g = sampleGame();
        g.Players[1].Name = name;
        TSavedGame back;
        QString error;
        if (PlayerNameProblem(name).isEmpty()) {
            EXPECT_TRUE(ParseSavedGame(roundLines(g), lineKey, back, error)) << name.toStdString();
            EXPECT_EQ(back.Players[1].Name, name);
        }
    }
    EXPECT_FALSE(PlayerNameProblem(QString(MaxPlayerNameLength + 1, 'n')).isEmpty());
    EXPECT_FALSE(PlayerNameProblem("Bl\x01ue").isEmpty());
    EXPECT_FALSE(PlayerNameProblem("Bl:ue").isEmpty());

    // Every line the pane shows is a chat line a save reads back.
    for (int i = 0; i < 50; ++i) {
        QString line;
        const int length = random.bounded(3 * MaxChatLineLength);
        for (int k = 0; k < length; k += 1 + random.bounded(200))
            line += QString(random.bounded(1, 40), QChar(random.bounded(0, 0x3000)));
        TSavedGame g = sampleGame();
        g.ChatLines = {ChatPaneLine(line)};
        TSavedGame back;
        QString error;
        EXPECT_TRUE(ParseSavedGame(roundLines(g), lineKey, back, error)) << error.toStdString();
        EXPECT_LE(ChatPaneLine(line).size(), MaxChatLineLength);
    }
}

// What a table holds is counted over both players and every zone: a save
// of exactly that reads back, one card more anywhere is refused, and at the
// count line that says so, before a card is read.
TEST(SavedGameFile, TheTablesCardBudgetHoldsAcrossZonesAndPlayers) {
    QRandomGenerator random(51);
    for (int round = 0; round < 6; ++round) {
        TSavedGame g = sampleGame();
        qsizetype left = MaxCardsOnTable - savedCards(g);
        for (qsizetype n = 0; left > 0; ++n, --left) {
            const int player = int(random.bounded(2)), zone = int(random.bounded(ZoneCount));
            g.Players[player].Zones[zone].Self.append(card("Island", 300000 + qint32(n)));
        }
        ASSERT_EQ(savedCards(g), MaxCardsOnTable);
        TSavedGame back;
        QString error;
        ASSERT_TRUE(ParseSavedGame(roundLines(g), lineKey, back, error)) << error.toStdString();
        EXPECT_EQ(savedCards(back), MaxCardsOnTable);
        const int player = round % 2, zone = int(random.bounded(ZoneCount));
        g.Players[player].Zones[zone].Self.append(card("Island", 1));
        EXPECT_FALSE(ParseSavedGame(roundLines(g), lineKey, back, error));
        EXPECT_TRUE(error.startsWith("the file holds more than " + QString::number(MaxCardsOnTable) +
                                     " cards, more than a table holds"))
            << error.toStdString();
    }
    // A count past the budget with nothing behind it is refused for the
    // count, not for the lines missing.
    QList<QByteArray> lines = roundLines(sampleGame());
    const int firstCardCount = 34 + 6 + 1;
    lines[firstCardCount] = Encrypt(QByteArray::number(MaxCardsOnTable + 1), lineKey);
    TSavedGame back;
    QString error;
    EXPECT_FALSE(ParseSavedGame(lines, lineKey, back, error));
    EXPECT_TRUE(error.contains("more than a table holds")) << error.toStdString();
}

TEST(SavedGameFile, AFileLargerThanAnySaveOrNoFileIsNotRead) {
    TempFolder t;
    const QString huge = t.path() + "huge.sav";
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64(100) << 20));
    file.close();
    QList<QByteArray> lines;
    TSavedGame game;
    QString error;
    EXPECT_FALSE(ReadSavedGameFile(huge, streamKey, lineKey, lines, game, error));
    EXPECT_TRUE(error.startsWith("it is 100.0 MB, larger than any saved game (at most 32.0 MB)"))
        << error.toStdString();
    EXPECT_FALSE(ReadSavedGameFile(t.path(), streamKey, lineKey, lines, game, error));
    EXPECT_EQ(error, "it is no file but a folder, a pipe or a device");
}
