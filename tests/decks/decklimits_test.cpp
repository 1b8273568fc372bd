// Deck files past a deck's limits, in the table program: every crafted file
// refused by the reader with its reason, having read little of the file and
// built little from it; the New Game dialog says why and keeps its deck; a
// refused remembered deck is not read again; the set-up never lays out more
// than a deck's cards.
#include "decks/DeckLimits.h"
#include "decks/DeckReaders.h"
#include "decks/DeckRowsModel.h"
#include "gamesetup/GameSetup.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/ui/ircChat.h"
#include "platform/IniFile.h"
#include "support/CraftedDecks.h"
#include "support/ProcessCounters.h"
#include "support/TwoTables.h"
#include "tests/support/CardFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(DeckLimits, EveryCraftedDeckIsRefusedWithItsReasonCheaply) {
    CardFolder db;
    db.cardWithSets("Forest", "BAS");
    db.cardWithSets("Island", "BAS");
    for (const CraftedDeck &c : CraftedDeckFiles(db.temp)) {
        SCOPED_TRACE(c.Path.toStdString());
        TDeckContents deck;
        deck.DeckName = "kept";
        QString error, refusal;
        ExpectCheapRefusal(c, [&] { return LoadDeckFile(db.game, c.Path, deck, error, &refusal); });
        EXPECT_TRUE(error.contains(c.Reason)) << error.toStdString();
        // The limits' own words are what the player is shown.
        EXPECT_EQ(refusal, c.Limit ? error : QString()) << refusal.toStdString();
        EXPECT_EQ(deck.DeckName, "kept");
    }
}

TEST(DeckLimits, TheBoundsAreTheTablesOwn) {
    EXPECT_LE(MaxCardsPerDeck, MaxCardsPerZone);
    EXPECT_LE(2 * MaxCardsPerDeck, MaxCardsOnTable);

    CardFolder db;
    db.cardWithSets("Forest", "BAS");
    db.cardWithSets("Island", "BAS");
    const QString most = QString::number(MaxCardsPerDeck);
    // A deck of exactly the bound loads, split over rows, zones and formats.
    const QByteArray full = "MD," + QByteArray::number(MaxCardsPerDeck - 10) + ",Forest,BAS\nSB,10,Island,BAS\n";
    TDeckContents deck;
    QString error;
    ASSERT_TRUE(LoadDeckFile(db.game, db.write("Decks/full.deck", full), deck, error)) << error.toStdString();
    // One card more, anywhere, is refused, and the message names the bound.
    const QByteArray over = full + "DI,1,Island,BAS\n";
    EXPECT_FALSE(LoadDeckFile(db.game, db.write("Decks/over.deck", over), deck, error));
    EXPECT_TRUE(error.contains("it holds " + QString::number(MaxCardsPerDeck + 1) + " cards")) << error.toStdString();
    EXPECT_TRUE(error.contains("at most " + most + " cards")) << error.toStdString();
    // Rows the set-up lays out no card for count nothing.
    const QByteArray quiet = full + "CM,//,\"99999 comments\",//\nXX,99999,Island,BAS\nMD,-5,Island,BAS\n";
    EXPECT_TRUE(LoadDeckFile(db.game, db.write("Decks/quiet.deck", quiet), deck, error)) << error.toStdString();
}

TEST(DeckLimits, ALongNameIsLeftOutWithItsLineNamed) {
    CardFolder db;
    db.cardWithSets("Forest", "BAS");
    const QByteArray name(100000, 'n');
    TDeckContents deck;
    QString error;
    ASSERT_TRUE(
        LoadDeckFile(db.game, db.write("Decks/long.deck", "MD,4,Forest,BAS\nMD,1," + name + ",BAS\n"), deck, error))
        << error.toStdString();
    EXPECT_EQ(deck.MainRows.size(), 1);
    ASSERT_FALSE(deck.Messages.isEmpty());
    EXPECT_TRUE(deck.Messages.first().startsWith("Line 2 of long.deck")) << deck.Messages.first().toStdString();
    EXPECT_LT(deck.Messages.first().size(), 400);
}

TEST(DeckLimits, TheSetUpLaysOutNoMoreThanADecksCards) {
    // Rows past the bound, however they came into the grids: what fits is
    // laid out in row order and the rest left out, said once.
    const QList<TDeckRow> main = {{"MD", "3", "Island", "BAS"},
                                  {"MD", "999999999", "Forest", "BAS"},
                                  {"DI", "100000", "Dilemma", ""},
                                  {"MI", "7", "Mission", ""}};
    const QList<TDeckRow> side = {{"SB", "2147483647", "Forest", "BAS"}};
    const TSetupLists lists = BuildSetupLists(main, side);
    EXPECT_EQ(lists.DeckList.size(), MaxCardsPerDeck);
    EXPECT_EQ(lists.DeckList.first(), "Island");
    EXPECT_EQ(lists.DeckList.last(), "Forest");
    EXPECT_TRUE(lists.DilemmaList.isEmpty());
    EXPECT_TRUE(lists.SideList.isEmpty());
    ASSERT_EQ(lists.Messages.size(), 1);
    EXPECT_TRUE(lists.Messages[0].contains(QString::number(MaxCardsPerDeck))) << lists.Messages[0].toStdString();
}

namespace {

struct DeckDialogLimits : OneTableTest {
    TForm2 *d = nullptr;
    void SetUp() override {
        OneTableTest::SetUp();
        d = app->Form2;
        folder.write("Games/Magic/Database/Forest.card", "Name: Forest\nSets: BAS\nType: Land\n");
    }
    QString lastDeck() const { return TIniFile(f->SettingsFileName()).ReadString("Magic", "LastDeck", "<none>"); }
    // Every file below the data folder, but the game log, with its size.
    QStringList files() const {
        QStringList out;
        QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            if (!file.fileName().startsWith("gamelog"))
                out.append(file.filePath().mid(folder.path().size()) + " " + QString::number(file.size()));
        }
        out.sort();
        return out;
    }
    QStringList mainRows() const {
        QStringList names;
        for (const TDeckRow &row : d->LoadedDeck->MainRows()->Rows())
            names.append(row.Quantity + " " + row.Name);
        return names;
    }
};

} // namespace

TEST_F(DeckDialogLimits, LoadDeckSaysWhyAndKeepsTheDeckShown) {
    const QString good = folder.write("Games/Magic/Decks/good.deck", "MD,20,Forest,BAS\n");
    prompts.FileAnswers = {good};
    d->bLoadClick();
    ASSERT_EQ(mainRows(), QStringList({"20 Forest"}));
    const qint32 code = f->SecurityCode;

    const QList<CraftedDeck> crafted = CraftedDeckFiles(folder);
    const QStringList filesBefore = files();
    for (const CraftedDeck &c : crafted) {
        SCOPED_TRACE(c.Path.toStdString());
        prompts.Messages.clear();
        prompts.FileAnswers = {c.Path};
        d->bLoadClick();
        ASSERT_EQ(prompts.Messages.size(), 1);
        const QString native = QDir::toNativeSeparators(c.Path);
        // Which file, why (a limit's own words), and that nothing changed.
        const QString message = prompts.Messages[0];
        EXPECT_TRUE(message.startsWith(native + (c.Limit ? " was not loaded: " : " is not a deck")))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith("; nothing was changed.")) << message.toStdString();
        EXPECT_TRUE(prompts.Messages[0].contains(c.Limit ? c.Reason : "is not a deck of this program"))
            << prompts.Messages[0].toStdString();
        EXPECT_EQ(mainRows(), QStringList({"20 Forest"}));
        EXPECT_EQ(f->SecurityCode, code);
        EXPECT_EQ(lastDeck(), good);
    }
    // Nothing was written for any of them.
    EXPECT_EQ(files(), filesBefore);
}

TEST_F(DeckDialogLimits, ARefusedRememberedDeckIsSaidOnceAndNotReadAgain) {
    // The deck was fine when it was loaded; it has grown past a deck since.
    const QString path = folder.write("Games/Magic/Decks/grown.deck", "MD,20,Forest,BAS\n");
    prompts.FileAnswers = {path};
    d->bLoadClick();
    ASSERT_EQ(lastDeck(), path);
    ASSERT_TRUE(WriteSparseFile(path, qint64(100) << 20, "MD,20,Forest,BAS\n"));
    d->LoadedDeck->Assign(TDeckContents());

    prompts.Messages.clear();
    // Forgotten before the refusal is said: a program ended then does not
    // read it again either.
    QString rememberedWhileSaid = "<not asked>";
    prompts.OnPrompt = [&](const QString &) { rememberedWhileSaid = lastDeck(); };
    d->show();
    d->hide();
    prompts.OnPrompt = nullptr;
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(rememberedWhileSaid, "<none>");
    EXPECT_TRUE(prompts.Messages[0].contains("larger than any deck file")) << prompts.Messages[0].toStdString();
    EXPECT_EQ(lastDeck(), "<none>");

    // Neither the dialog nor the lobby reads it again.
    const qint64 before = BytesReadSoFar();
    d->show();
    d->hide();
    app->xmppChatForm->show();
    app->xmppChatForm->hide();
    EXPECT_EQ(prompts.Messages.size(), 1);
    EXPECT_LT(BytesReadSoFar() - before, 1024 * 1024);
}
