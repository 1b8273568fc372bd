// Creating cards, duplicates and tokens: the token dialog's fields, copies
// and name rules, the card files written, and the commands sent.
#include "actions/ui/TokenDialog.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/IniFile.h"
#include "platform/ui/LayeredImage.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Fixture for one table with its token dialog. A test fills the dialog, clicks Create, and then
// compares the records, the image layers, the files and the log lines written since logMark.
// Reading those lines does not consume them; a test that wants a fresh start moves logMark itself.
struct Creation : OneTableTest {
    int logMark = 0;
    TForm6 *dialog = nullptr;
    // Number of the last frame fed in as if from the other player; it is raised before use, so the
    // first frame is 1.
    qint32 packet = 0;

    void SetUp() override {
        OneTableTest::SetUp();
        QDir().mkpath(folder.path() + "Games/Magic/Database");
        dialog = app->Form6;
        // Taken after the base setup, so that lines logged while the table was being set up do not
        // count as sent.
        logMark = int(GameLogLines(folder).size());
    }
    QStringList sent() { return GameLogLines(folder).mid(logMark); }
    // The pattern is tied to the start of the line and to the bar after the keyword, so a keyword
    // inside a chat text does not match. The keyword goes into the expression unescaped and must
    // be a plain word.
    QStringList sentOf(const QString &keyword) { return sent().filter(QRegularExpression("^" + keyword + "\\|")); }
    TDeck &table() { return f->Player[f->PlayerNumber].Tabletop.Deck[ZoneTable]; }
    void fill(const QString &name, const QString &copies, const QString &color = "Green", const QString &pt = "2/2") {
        // Opening the dialog puts defaults or the last token into its fields, so it has to happen
        // before the texts are set; the other way round they would be overwritten.
        f->miToken->trigger();
        dialog->ebName->setText(name);
        dialog->ebCC->setText("1G");
        // Sets the edit text instead of choosing an entry, which lets a test enter colours that
        // are not in the list.
        dialog->cbColor->setEditText(color);
        dialog->ebType->setText("Creature - Elf");
        dialog->ebText->setText("Taps for mana.");
        dialog->ebPT->setText(pt);
        dialog->ebCopies->setText(copies);
    }
    void create() { dialog->bCreate->click(); }
    // Every file below the data folder, relative.
    QStringList files() {
        QStringList out;
        QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(it.next().mid(folder.path().size()));
        // The directory iterator promises no order, and the lists are compared as a whole before
        // and after an action. They hold paths only, so a changed content needs a check of its
        // own.
        out.sort();
        return out;
    }
};

} // namespace

// One click with three copies gives three records, three layers, three commands and three chat
// lines, but a single card file, because the copies share their name.
TEST_F(Creation, CopiesMakeTokensWithTheirOwnIdentifiersFileAndSettings) {
    fill("Elf Warrior", "3");
    create();
    EXPECT_TRUE(dialog->isHidden());
    ASSERT_EQ(table().Self.size(), 3);
    EXPECT_EQ(f->Image32->LayerCount(), 3);
    const int w = f->Image32->width() / 2, h = f->Image32->height() / 2;
    const QStringList tokens = sentOf("CreateToken");
    ASSERT_EQ(tokens.size(), 3);
    QSet<qint32> ids;
    for (int i = 0; i < 3; ++i) {
        const TCard &c = table().Self[i];
        // Copies fan out from the middle of the image, 10 to the right and 20 down for each: the
        // first lies at (w + 10, h + 20), the third at (w + 30, h + 60).
        EXPECT_EQ(QPoint(c.X, c.Y), QPoint(w + 10 * (i + 1), h + 20 * (i + 1)));
        // Layer i draws record i. The two lists run in parallel, so code that adds to or removes
        // from one has to do the same to the other.
        EXPECT_EQ(f->Image32->Layer(i).Position, QPointF(c.X, c.Y));
        EXPECT_EQ(c.Name, "Elf Warrior");
        EXPECT_EQ(c.Cost, "1G");
        EXPECT_EQ(c.Kind, "Creature - Elf");
        EXPECT_EQ(c.Points, "2/2");
        EXPECT_EQ(c.Color, "Green");
        EXPECT_EQ(c.CardSet, "TK");
        EXPECT_TRUE(c.DefPic);
        EXPECT_TRUE(c.Untaps);
        EXPECT_EQ(c.Location, ZoneTable);
        ids.insert(c.UniqueID);
        // The command carries the position and identifier of the stored record, so both are read
        // back from the card and not computed again.
        EXPECT_EQ(tokens[i], QString("CreateToken|0|1|%1|%2|Elf Warrior|1G|Green|Creature - Elf|2/2|Taps for mana.|%3|"
                                     "0|0|-1|0|")
                                 .arg(c.X)
                                 .arg(c.Y)
                                 .arg(c.UniqueID));
    }
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(sentOf("Chat").size(), 3);
    EXPECT_EQ(ChatLines(*f).filter("Red creates Elf Warrior.").size(), 3);
    EXPECT_EQ(folder.read("Games/Magic/Tokens/Elf Warrior.card"),
              "Name: Elf Warrior\nColor: Green\nCost: 1G\nSets: TK\nType: Creature - Elf\nPower: 2/2\n"
              "Text: Taps for mana.\n");

    // Reopened, the dialog shows the last token.
    dialog->hide();
    f->miToken->trigger();
    EXPECT_EQ(dialog->ebName->text(), "Elf Warrior");
    // The colour is remembered as a position in the list: Green is 5 here, and the colour test
    // below finds 6 stored for Gold.
    EXPECT_EQ(dialog->cbColor->currentIndex(), 5);
    EXPECT_EQ(dialog->ebPT->text(), "2/2");
    EXPECT_EQ(dialog->ebCopies->text(), "3");
    EXPECT_EQ(dialog->ebText->text(), "Taps for mana.");
}

// The copies field has three outcomes. Zero or a negative number closes the dialog and makes
// nothing, text that is no number raises a conversion error and keeps it open, and more than 100
// gives a message and keeps it open.
TEST_F(Creation, FirstUseDefaultsAndCopiesThatMakeNothing) {
    f->miToken->trigger();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Create a Token");
    EXPECT_EQ(dialog->ebName->text(), "Unnamed");
    EXPECT_EQ(dialog->ebCC->text(), "0");
    EXPECT_EQ(dialog->ebText->text(), "");
    EXPECT_EQ(dialog->cbColor->currentText(), "Artifact");
    EXPECT_EQ(dialog->ebPT->text(), "1/1");
    EXPECT_EQ(dialog->ebType->text(), "Creature");
    EXPECT_EQ(dialog->ebCopies->text(), "1");
    EXPECT_EQ(dialog->cbColor->count(), 8);

    const QStringList before = files();
    const struct {
        const char *copies;
        bool staysOpen;
        // Running totals, since the prompts are not cleared between the rows: "x" brings the
        // errors to 1, the empty text to 2, and "101" adds no error but the first message.
        int errors, messages;
    } rows[] = {
        {"0", false, 0, 0},  {"-1", false, 0, 0}, {"x", true, 1, 0}, // not a number: the conversion error
        {"", true, 2, 0},                                            // nor is nothing
        {"101", true, 2, 1},                                         // too many at once
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.copies);
        fill("Squirrel", row.copies);
        create();
        EXPECT_EQ(dialog->isVisible(), row.staysOpen);
        EXPECT_EQ(prompts.Errors.size(), row.errors);
        EXPECT_EQ(prompts.Messages.size(), row.messages);
        EXPECT_TRUE(table().Self.isEmpty());
        EXPECT_TRUE(sent().isEmpty());
        EXPECT_EQ(files(), before) << "neither card file nor settings";
    }
    EXPECT_TRUE(prompts.Messages[0].contains("100")) << prompts.Messages[0].toStdString();
    // 100 is the largest number of copies accepted, so this checks the limit from the inside after
    // 101 checked it from the outside.
    fill("Squirrel", "100", "Green", "1/1");
    create();
    EXPECT_EQ(table().Self.size(), 100);
    EXPECT_EQ(f->Image32->LayerCount(), 100);
}

// A known colour is matched without regard to case but kept as typed, so "BLUE" stays "BLUE". An
// unknown one such as "purple" becomes "Colorless" in the record, the command and the file alike.
TEST_F(Creation, ColoursAndPowerLine) {
    const struct {
        const char *typed, *color;
        const char *pt;
    } rows[] = {
        {"BLUE", "BLUE", "1/1"},
        {"purple", "Colorless", ""},
        {"Gold", "Gold", "0/4"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed);
        fill("Token", "1", row.typed, row.pt);
        create();
        EXPECT_EQ(table().Self.last().Color, row.color);
        EXPECT_EQ(table().Self.last().Points, row.pt);
        // Counting from the keyword as field 0, then seat, zone, X, Y, name and cost, the colour
        // is field 7.
        EXPECT_EQ(sentOf("CreateToken").last().section('|', 7, 7), row.color);
        const QString file = QString::fromUtf8(folder.read("Games/Magic/Tokens/Token.card"));
        // An empty power and toughness leaves out the whole "Power" line instead of writing an
        // empty one. The rows share the name "Token", so each creation also has to replace the
        // file of the one before.
        EXPECT_EQ(file.contains("\nPower: "), *row.pt != 0) << file.toStdString();
        EXPECT_TRUE(file.contains(QString("\nColor: %1\n").arg(row.color)));
    }
    EXPECT_EQ(TIniFile(f->SettingsFileName()).ReadString("Tokens", "Color", ""), "6");
}

// A refused name gives one message, leaves the dialog open for another try, and makes no card,
// command or file.
TEST_F(Creation, NamesThatWouldLeaveTheDatabaseOrReplaceARealCardAreRefused) {
    folder.write("Games/Magic/Database/Forest.card", "Name: Forest\nSets: M10\nType: Land\nText: G\n");
    folder.write("Games/Magic/Database/Saproling.card", "Name: Saproling\nSets: TK\nText: old\n");
    const QStringList before = files();
    // Covers path separators of both kinds, trailing dots, a null character, the bar that
    // separates command fields, and the name of a card in the database. "forest" is refused like
    // "Forest", so the comparison with existing cards ignores case.
    const QString hostile[] = {
        "..\\..\\Tessarolde", "../evil", "a/b", "Elf..", QString("nul") + QChar(0) + "x", "Forest", "forest",
        "Pipe|Token"};
    for (const QString &name : hostile) {
        SCOPED_TRACE(name.toStdString());
        prompts.Messages.clear();
        fill(name, "2");
        create();
        // One message although two copies were asked for: the name is judged for the whole
        // request, not once per copy.
        ASSERT_EQ(prompts.Messages.size(), 1);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(table().Self.isEmpty());
        EXPECT_TRUE(sent().isEmpty());
        EXPECT_EQ(files(), before);
    }
    // The list of files would not show a rewritten card, so the content is compared as well.
    EXPECT_EQ(folder.read("Games/Magic/Database/Forest.card"), "Name: Forest\nSets: M10\nType: Land\nText: G\n");

    // A token's own file that an earlier copy left in the database makes way
    // for the new one among the tokens.
    fill("Saproling", "1");
    create();
    // Forest's file names the set M10 and is protected. Saproling's names TK, the set that created
    // tokens carry, and may be replaced; its old file goes away, so the name does not exist in
    // both folders.
    EXPECT_EQ(table().Self.size(), 1);
    EXPECT_TRUE(folder.read("Games/Magic/Tokens/Saproling.card").contains("Text: Taps for mana."));
    EXPECT_FALSE(folder.exists("Games/Magic/Database/Saproling.card"));
}

TEST_F(Creation, CreateACardByNameAndDuplicate) {
    folder.write(
        "Games/Magic/Database/Grizzly Bears.card",
        "Name: Grizzly Bears\nColor: Green\nCost: 1G\nSets: LEA M10\nType: Creature\nPower: 2/2\nText: Bear.\n");
    // Each trigger of the menu entry takes the next answer: a known card, an unknown one, an empty
    // name and, as the escape character, Cancel.
    prompts.InputAnswers = {"Grizzly Bears", "Nowhere Card", "", "\x1b"};
    f->miCreate->trigger();
    ASSERT_EQ(table().Self.size(), 1);
    const TCard bear = table().Self[0];
    EXPECT_EQ(prompts.Questions.last(), "Create Card");
    // A card created by name lies exactly in the middle, without the offset that token copies get.
    EXPECT_EQ(QPoint(bear.X, bear.Y), QPoint(f->Image32->width() / 2, f->Image32->height() / 2));
    EXPECT_EQ(bear.Cost, "1G");
    // The file lists the sets "LEA M10", and the card gets the last of them.
    EXPECT_EQ(bear.CardSet, "M10");
    EXPECT_TRUE(bear.Counters.isEmpty());
    // Here the chat line goes out before the command; when a card is duplicated further down, the
    // command comes first.
    EXPECT_EQ(sent()[0], "Chat|Game|Red creates Grizzly Bears.|");
    // The card's file has no "Transform" line: it has no other face to send.
    EXPECT_EQ(sent()[1], QString("CreateCard|0|1|%1|%2|Grizzly Bears|0|%3|0||0|0|-1|M10|0|Green|2/2|0|||")
                             .arg(bear.X)
                             .arg(bear.Y)
                             .arg(bear.UniqueID));

    // Unknown and empty names still make a card, with empty database fields.
    f->miCreate->trigger();
    f->miCreate->trigger();
    ASSERT_EQ(table().Self.size(), 3);
    EXPECT_EQ(table().Self[1].Name, "Nowhere Card");
    EXPECT_EQ(table().Self[1].Cost, "");
    EXPECT_EQ(table().Self[2].Name, "");
    EXPECT_EQ(ChatLines(*f).last(), "Red creates .");
    f->miCreate->trigger(); // cancelled
    EXPECT_EQ(table().Self.size(), 3);
    EXPECT_EQ(f->Image32->LayerCount(), 3);

    // A face-down card duplicates face down and is named in the chat.
    TCard popup = bear;
    // Just the popup's copy is changed; the record on the table stays face up and without
    // counters. The duplicate therefore shows that its state comes from PopupCard and not from a
    // new look at the table.
    popup.Flipped = true;
    popup.Counters = "2";
    popup.Note = "n";
    popup.Location = ZoneTable;
    f->PopupCard = popup;
    // Moves the mark, so that the lines of the earlier creations are left out of the comparison
    // below.
    logMark = int(GameLogLines(folder).size());
    f->miDuplicateClick();
    ASSERT_EQ(table().Self.size(), 4);
    const TCard copy = table().Self.last();
    EXPECT_TRUE(copy.Flipped);
    EXPECT_EQ(QPoint(copy.X, copy.Y), QPoint(bear.X + 10, bear.Y + 10));
    EXPECT_NE(copy.UniqueID, bear.UniqueID);
    EXPECT_EQ(copy.Counters, "2");
    // A card whose file has no "Transform" line has no other face: nothing is sent for it.
    EXPECT_EQ(sent(), QStringList({QString("CreateCard|0|1|%1|%2|Grizzly Bears|-1|%3|0|2|0|0|-1|M10|0|Green|2/2|0||n|")
                                       .arg(copy.X)
                                       .arg(copy.Y)
                                       .arg(copy.UniqueID),
                                   "Chat|Game|Red creates a duplicate copy of Grizzly Bears.|"}));
}

TEST_F(Creation, CreatedIdentifiersAreUniqueOverBothRecordsForEitherSeat) {
    for (qint32 seat : {0, 1}) {
        SCOPED_TRACE(seat);
        f->PlayerNumber = seat;
        f->InitializeAll();
        // Half the identifiers a created card of this seat can get are taken,
        // in the other player's record.
        const qint32 low = seat * 100000 + (seat + 1) * 100000;
        TDeck &other = f->Player[1 - seat].Tabletop.Deck[ZoneLibrary];
        QSet<qint32> taken;
        // Takes every second identifier, 50000 of them, in a library of the other record. Forty
        // draws that looked at the own record alone could hardly miss them all.
        for (qint32 id = low; id < low + 99999; id += 2) {
            TCard c;
            c.UniqueID = id;
            other.Self.append(c);
            taken.insert(id);
        }
        for (int i = 0; i < 40; ++i) {
            const qint32 id = f->NewCreatedID();
            EXPECT_FALSE(taken.contains(id)) << id;
            EXPECT_GE(id, low);
            EXPECT_LT(id, low + 99999);
        }
    }
}

TEST_F(Creation, AFullNumberSpaceIsSaidOnceAndMakesNothing) {
    // Every card number of the player is on the table (no deck can do it;
    // the records are filled here as a hostile or broken game might).
    TDeck &hand = f->Player[f->PlayerNumber].Tabletop.Deck[ZoneHand];
    const qint32 base = (f->PlayerNumber + 1) * 100000;
    // Fills the player's whole number block in the hand. For seat 0 it starts at 100000, the same
    // lower bound that created cards have, so a search that simply tried again until it found a
    // free number would not end.
    for (qint32 n = 0; n < CardNumbersPerPlayer; ++n) {
        TCard c;
        c.UniqueID = base + n;
        hand.Self.append(c);
    }
    prompts.InputAnswers = {"Grizzly Bears"};
    f->miCreate->trigger();
    fill("Elf", "5");
    create();
    // One message belongs to the card and one to the token. The request for five tokens stops at
    // the first failure instead of repeating the message for each copy.
    EXPECT_EQ(prompts.Messages, QStringList({NoFreeCardNumberText, NoFreeCardNumberText}));
    EXPECT_TRUE(table().Self.isEmpty());
    EXPECT_EQ(f->Image32->LayerCount(), 0);
    EXPECT_TRUE(sentOf("CreateCard").isEmpty());
    EXPECT_TRUE(sentOf("CreateToken").isEmpty());
}

TEST_F(Creation, AReceivedTokenGoesOnTheMappedTableAndBelowADragCopy) {
    // The other player (seat 1) makes a token on its own table: it is this
    // side's zone 7.
    const auto receive = [this](const QString &command) {
        // Feeds a command in the way one from the other player arrives: in a frame with the next
        // packet number and under the passphrase for the peer's commands.
        f->TessaroldeCommand(CommandFrame(++packet, command.toUtf8(), f->Passphrases.PeerCommandPassphrase));
    };
    receive("CreateToken|1|1|50|60|Goblin|R|Red|Creature|1/1|Haste.|300123|0|0|-1|1|");
    // The sender's zone 1 is stored in the own record, Player[0], as zone 7, and is drawn on
    // ttNet1 instead of Image32.
    TDeck &theirs = f->Player[0].Tabletop.Deck[ZoneOpponentTable];
    ASSERT_EQ(theirs.Self.size(), 1);
    EXPECT_EQ(f->ttNet1->LayerCount(), 1);
    const TCard goblin = theirs.Self[0];
    // A received token keeps the sender's identifier; a new one here would leave the two sides
    // with different numbers for the same card.
    EXPECT_EQ(goblin.UniqueID, 300123);
    EXPECT_EQ(goblin.Owner, 1);
    EXPECT_EQ(goblin.Controller, 1);
    EXPECT_EQ(goblin.Text, "Haste.");
    EXPECT_EQ(goblin.Location, ZoneOpponentTable);
    EXPECT_TRUE(goblin.Counters.isEmpty());
    EXPECT_TRUE(sent().filter("CreateToken").size() == 1) << "only the received line is logged";

    // A drag is on the own table: its translucent copy stays the top layer.
    f->CreateCard(f->Image32, 30, 30, "Forest", 150001, false, false, QString(), 0, table(), true, "", 0, "Green", "",
                  false, "", "");
    TLayer copy = f->Image32->Layer(0);
    copy.MasterAlpha = 100;
    f->Image32->AddLayer(copy);
    // The mapping also runs the other way: the sender's zone 7 is this side's zone 1. The first -1
    // after the identifier means turned, which shows as an angle of 270.
    receive("CreateToken|1|7|70|80|Goblin|R|Red|Creature|1/1||300124|-1|0|-1|1|");
    ASSERT_EQ(table().Self.size(), 2);
    // The token goes in at layer 1, below the copy, which moves up to 2. Placed on top it would be
    // layer 2 while its record is 1, and the two lists would no longer match.
    ASSERT_EQ(f->Image32->LayerCount(), 3);
    EXPECT_EQ(f->Image32->Layer(2).MasterAlpha, 100);
    EXPECT_EQ(f->Image32->Layer(1).Position, QPointF(70, 80));
    EXPECT_EQ(f->Image32->Layer(1).Angle, 270);
    EXPECT_TRUE(table().Self[1].Turned);

    // Zones without a table image and players off the table are refused.
    f->RefusalFoldMs = 0;
    // The first command fails for its zone, 2, and the second for its seat, 5.
    for (const char *bad :
         {"CreateToken|1|2|0|0|G||Red|||x|300125|0|0|-1|1|", "CreateToken|5|1|0|0|G||Red|||x|300126|0|0|-1|1|"}) {
        receive(bad);
        EXPECT_TRUE(ChatLines(*f).last().startsWith("Ignored \"CreateToken\"")) << ChatLines(*f).last().toStdString();
    }
    // Still the counts from the accepted commands, so a refused one leaves no half-made card in
    // either zone.
    EXPECT_EQ(table().Self.size(), 2);
    EXPECT_EQ(theirs.Self.size(), 1);
}
