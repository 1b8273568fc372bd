// Saving a table and loading it back on a real (offscreen) table window: the
// round trip, the choice between loading, asking and viewing, bad files, the
// autosave and resuming from it after a restart.
#include "core/CentralLink.h"
#include "core/Protocol.h"
#include "core/ui/CommunicationsWindow.h"
#include "core/ui/MainUnit.h"
#include "platform/Cipher.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "saves/SavedGame.h"
#include "support/SavedRecords.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

class SavedGames : public OneTableTest {
protected:
    void SetUp() override {
        OneTableTest::SetUp();
        // The phase bar of the game folder is not in the temporary folder.
        auto *upkeep = new TImageControl(f->ButtonBar);
        upkeep->setObjectName("biUpkeep");
        upkeep->HelpKeyword = "Upkeep";
        f->PhaseList.append(upkeep);
    }

    TDeck &zone(qint32 p, qint32 d) { return f->Player[p].Tabletop.Deck[d]; }
    TLayeredImage *image(qint32 p, qint32 d) { return f->Player[p].Tabletop.Self[d]; }

    void create(qint32 p, qint32 d, const QString &name, qint32 uid, int x, int y, bool turned = false,
                bool flipped = false, bool attacking = false) {
        f->CreateCard(image(p, d), x, y, name, uid, turned, flipped, "", p, zone(p, d), true, "TS1", p, "Green", "2/2",
                      attacking, "", "");
    }

    // A card in every zone that has a window, in every state a card can be in.
    void fillTable() {
        const qint32 me = f->PlayerNumber, them = f->OpponentNumber;
        qint32 uid = 100;
        for (qint32 d : {0, 1, 3, 4, 5, 6, 7})
            create(me, d, "Forest", uid++, 10 * d, 5 * d);
        for (qint32 d : {0, 3, 4, 5, 6})
            create(them, d, "Island", uid++, 3 * d, 4 * d);
        create(me, ZoneTable, "Grizzly Bears", 200, 120, 40, true, false, true);
        create(me, ZoneTable, "Morph", 201, 220, 40, false, true);
        create(me, ZoneOpponentTable, "Hill Giant", 202, 60, 70, true);
        TCard &bear = zone(me, ZoneTable).Self[1];
        bear.Counters = "+1/+1 x2 | shield";
        bear.Note = "blocks | next turn";
        bear.Transform = "Bear Form";
        bear.Text = "Trample\nWhen it attacks, | draw.";
        TCard arrow;
        arrow.Name = ArrowCardName;
        arrow.UniqueID = 300;
        f->AddCard(zone(me, ZoneTable), arrow);
        image(me, ZoneTable)->InsertLayer(image(me, ZoneTable)->LayerCount(), TLayer());
        f->Player[0].SecurityCode = 1111;
        f->Player[1].SecurityCode = -2222;
        f->Player[0].Name = "Red";
        f->Player[1].Name = "Blue";
        f->Player[me].Life = 17;
        f->Player[them].Life = 9;
        f->Player[them].Poison = 3;
        f->Player[me].Turn = true;
        f->Turn = 12;
        f->CurrentPhase = "Upkeep";
        f->AddChatLine("Red says: a | b", "Chat");
    }

    // Cards and layers pair up on every zone that has a window.
    void expectLayersPaired() {
        for (qint32 p = 0; p < 2; ++p)
            for (qint32 d = 0; d < ZoneCount; ++d)
                if (TLayeredImage *i = image(p, d))
                    EXPECT_EQ(i->LayerCount(), zone(p, d).Self.size()) << p << "." << d;
    }

    QString savePath() const { return f->SavesFolder() + "game.sav"; }

    // Writes a saved game of chosen content (checks bypassed) and its codes.
    QString writeGame(const TSavedGame &game, const QString &name = "crafted.sav") {
        QByteArray bytes;
        EncodeSavedGameFile(SavedGameLines(game, "quendrix"), "marblefrostly", bytes);
        return folder.write("Games/Magic/Saves/" + name, bytes);
    }

    QStringList logged() { return GameLogLines(folder); }
};

} // namespace

TEST_F(SavedGames, RoundTripRestoresEveryRecordAndLayer) {
    fillTable();
    ASSERT_TRUE(f->SaveGame(savePath()));
    // The save turned the opponent's hand face up; its cards stay his.
    for (const TCard &c : zone(f->OpponentNumber, ZoneHand).Self) {
        EXPECT_FALSE(c.Flipped || c.Turned || c.Attacking);
        EXPECT_EQ(c.Owner, f->OpponentNumber);
    }
    const QStringList saved = TableRecords(*f);

    f->InitializeAll(); // an empty table in between
    ASSERT_NE(TableRecords(*f), saved);
    ASSERT_TRUE(f->LoadGame(savePath()));
    EXPECT_EQ(TableRecords(*f), saved);
    expectLayersPaired();
    EXPECT_EQ(f->CurrentPhase, "Upkeep");
    EXPECT_EQ(f->lbiLife->text(), "17");
    EXPECT_EQ(f->lboLife->text(), "9");
    EXPECT_EQ(f->lboPoison->text(), "3");
    EXPECT_FALSE(f->lboPoison->isHidden());
    EXPECT_TRUE(f->lbiPoison->isHidden());
    EXPECT_EQ(f->lboHand->text(), "1");
    EXPECT_FALSE(f->TurnShape->isHidden());
    EXPECT_TRUE(ChatLines(*f).contains("Red says: a | b"));
    // A tapped card's layer is turned, a face-down one shows the card back.
    const TLayeredImage *table = image(f->PlayerNumber, ZoneTable);
    EXPECT_EQ(table->Layer(1).Angle, 270);
    EXPECT_FALSE(f->LoadingSavedGame);
}

TEST_F(SavedGames, PlayerOneLoadsFromTheSaversSeat) {
    fillTable();
    ASSERT_TRUE(f->SaveGame(savePath()));
    const QStringList saved = TableRecords(*f);
    f->PlayerNumber = 1;
    f->InitializeAll();
    ASSERT_TRUE(f->LoadGame(savePath()));
    EXPECT_EQ(f->PlayerNumber, 0);
    EXPECT_EQ(f->OpponentNumber, 1);
    EXPECT_EQ(TableRecords(*f), saved);
    EXPECT_EQ(image(0, ZoneTable), f->Image32);
    EXPECT_EQ(f->Image32->HelpKeyword, "0");
    EXPECT_EQ(f->ttNet1->HelpKeyword, "0");
    EXPECT_EQ(image(1, ZoneGraveyard)->HelpKeyword, "1");
}

TEST_F(SavedGames, BadFilesLeaveTheTableAsItWas) {
    fillTable();
    ASSERT_TRUE(f->SaveGame(savePath()));
    const QByteArray good = folder.read("Games/Magic/Saves/game.sav");
    const QStringList before = TableRecords(*f);
    const int layers = image(f->PlayerNumber, ZoneTable)->LayerCount();

    auto expectUnchanged = [&](const QString &why) {
        EXPECT_EQ(TableRecords(*f), before) << why.toStdString();
        EXPECT_EQ(image(f->PlayerNumber, ZoneTable)->LayerCount(), layers) << why.toStdString();
    };
    for (int n = 0; n < good.size() - 1; n += 97) {
        folder.write("Games/Magic/Saves/bad.sav", good.left(n));
        EXPECT_FALSE(f->LoadGame(f->SavesFolder() + "bad.sav"));
        expectUnchanged("cut at " + QString::number(n));
    }
    QByteArray noise(4000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 31 + 7) % 256);
    folder.write("Games/Magic/Saves/bad.sav", noise);
    EXPECT_FALSE(f->LoadGame(f->SavesFolder() + "bad.sav"));
    expectUnchanged("random bytes");

    f->Passphrases.SaveStreamPassphrase = "anotherphrase";
    EXPECT_FALSE(f->LoadGame(savePath()));
    expectUnchanged("wrong key");
    f->Passphrases.SaveStreamPassphrase = "marblefrostly";

    TSavedGame hostile = TableAsSaved(*f);
    hostile.Players[0].Zones[ZoneTable].Self[0].CardSet = "..\\..\\..\\etc";
    EXPECT_FALSE(f->LoadGame(writeGame(hostile)));
    expectUnchanged("set code climbing out");

    QList<QByteArray> lines = SavedGameLines(TableAsSaved(*f), "quendrix");
    lines[34 + 6 + 1] = Encrypt("2000000000", "quendrix"); // a huge card count
    QByteArray bytes;
    EncodeSavedGameFile(lines, "marblefrostly", bytes);
    EXPECT_FALSE(f->LoadGame(folder.write("Games/Magic/Saves/huge.sav", bytes)));
    expectUnchanged("huge count");

    EXPECT_FALSE(f->LoadGame(f->SavesFolder() + "missing.sav"));
    expectUnchanged("missing file");
    EXPECT_EQ(ChatLines(*f).last(),
              QDir::toNativeSeparators(f->SavesFolder() + "missing.sav") + " could not be found; nothing was changed.");

    // From the menu: the file named, what it is not, that nothing changed;
    // the reader's detail in the Communications window only.
    const QString bad = QDir::toNativeSeparators(f->SavesFolder() + "bad.sav");
    for (const QByteArray &content : {noise, good.left(good.size() / 2)}) {
        folder.write("Games/Magic/Saves/bad.sav", content);
        app->Form8->ClearEcho();
        prompts.Messages.clear();
        prompts.FileAnswers = {f->SavesFolder() + "bad.sav"};
        f->LoadGame1Click();
        expectUnchanged("from the menu");
        const QString told = bad + " is not a saved game of this program, or it is damaged; nothing was changed.";
        EXPECT_EQ(prompts.Messages, QStringList({told}));
        EXPECT_EQ(ChatLines(*f).last(), told);
        const QString detail = app->Form8->EchoedText();
        EXPECT_TRUE(detail.startsWith("Saved game " + bad + ": ")) << detail.toStdString();
        EXPECT_GT(detail.size(), ("Saved game " + bad + ": ").size());
    }
    // Larger than any saved game: said so, and not read.
    QFile huge(f->SavesFolder() + "huge.sav");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(100) << 20));
    huge.close();
    prompts.Messages.clear();
    prompts.FileAnswers = {huge.fileName()};
    f->LoadGame1Click();
    expectUnchanged("larger than any");
    EXPECT_EQ(prompts.Messages, QStringList({QDir::toNativeSeparators(huge.fileName()) +
                                             " was not loaded: it is 100.0 MB, larger than any saved game (at most "
                                             "32.0 MB); nothing was changed."}));
}

TEST_F(SavedGames, LoadingChoosesBetweenLoadingAskingViewingAndRefusing) {
    struct : TCentralLink {
        void SendMessage(const QByteArray &) override {}
        QString AccountIdentifier() const override { return "Red@localhost"; }
    } relay;
    fillTable();
    ASSERT_TRUE(f->SaveGame(savePath()));
    const QStringList saved = TableRecords(*f);
    const QString failure0 = CodeCheckFailure("Red", "Blue", 1111, -2222, false, true);
    const QString failure1 = CodeCheckFailure("Red", "Blue", 1111, -2222, true, false);
    const struct {
        bool debug, connected;
        qint32 code0, code1;
        bool loads, viewOnly, asks;
        QString failure;
    } rows[] = {
        {true, false, 5, 5, true, false, false, ""},
        {true, true, 5, 5, false, false, true, ""},
        {false, true, 1111, -2222, false, false, true, ""},
        {false, false, 5, 5, true, true, false, ""},
        {false, true, 5, -2222, false, false, false, failure0},
        {false, true, 1111, 5, false, false, false, failure1},
    };
    for (const auto &row : rows) {
        f->InitializeAll();
        f->Player[0].Name = "Red";
        f->Player[1].Name = "Blue";
        f->Player[0].SecurityCode = row.code0;
        f->Player[1].SecurityCode = row.code1;
        f->ViewingLoadedGame = false;
        f->AwaitingLoadAnswer = false;
        f->miDebugMenu->menuAction()->setVisible(row.debug);
        // A relayed game whose central link is up counts as connected; the
        // link leaves the commands in the game log only.
        f->ServerBasedGame = row.connected;
        TCentralLink *const lobbyLink = f->CentralServerSocket;
        if (row.connected)
            f->CentralServerSocket = &relay;
        const int logBefore = int(logged().size());
        prompts.FileAnswers = {savePath()};
        f->LoadGame1Click();
        f->ServerBasedGame = false;
        f->CentralServerSocket = lobbyLink;
        const QStringList sent = logged().mid(logBefore);
        const QString why = QString("debug %1 connected %2 codes %3 %4")
                                .arg(row.debug)
                                .arg(row.connected)
                                .arg(row.code0)
                                .arg(row.code1);
        EXPECT_EQ(TableRecords(*f) == saved, row.loads) << why.toStdString();
        EXPECT_EQ(f->ViewingLoadedGame, row.viewOnly) << why.toStdString();
        EXPECT_EQ(sent.contains("IWantToLoadAGame|"), row.asks) << why.toStdString();
        EXPECT_EQ(f->AwaitingLoadAnswer, row.asks) << why.toStdString();
        EXPECT_EQ(f->LoadedFileName, savePath());
        if (!row.failure.isEmpty()) {
            EXPECT_EQ(ChatLines(*f).last(), row.failure) << why.toStdString();
            EXPECT_TRUE(sent.contains("Chat|Turn|" + row.failure + "|")) << why.toStdString();
        }
    }
    // Viewing a saved game: "Save Game..." only refuses.
    f->ViewingLoadedGame = true;
    prompts.FileAnswers = {f->SavesFolder() + "refused.sav"};
    f->SaveGame1Click();
    EXPECT_FALSE(folder.exists("Games/Magic/Saves/refused.sav"));
    EXPECT_EQ(ChatLines(*f).last(),
              "You cannot save a game using another saved game while the original opponent is not connected.");
}

// A save names its game; one of another game is refused with both names, and
// one saved before games were named loads as it always did.
TEST_F(SavedGames, AGameOfAnotherGameIsRefusedNamingBoth) {
    fillTable();
    ASSERT_TRUE(f->SaveGame(savePath()));
    QList<QByteArray> lines;
    TSavedGame saved;
    QString error;
    ASSERT_TRUE(ReadSavedGameFile(savePath(), "marblefrostly", "quendrix", lines, saved, error));
    EXPECT_EQ(saved.GameName, "Magic");

    const QStringList before = TableRecords(*f);
    TSavedGame trek = TableAsSaved(*f);
    trek.GameName = "Star Trek";
    const QString trekFile = writeGame(trek, "trek.sav");
    for (bool resume : {false, true}) {
        prompts.Messages.clear();
        if (resume) {
            QFile::remove(f->AutosaveFileName());
            QFile::copy(trekFile, f->AutosaveFileName());
            f->miResumeGame->trigger();
        } else {
            prompts.FileAnswers = {trekFile};
            f->LoadGame1->trigger();
        }
        const QString told = QDir::toNativeSeparators(resume ? f->AutosaveFileName() : trekFile) +
                             " was not loaded: it is a game of Star Trek, and the game chosen is Magic. Choose Star "
                             "Trek in the Game menu to load it; nothing was changed.";
        EXPECT_EQ(prompts.Messages, QStringList({told}));
        EXPECT_EQ(ChatLines(*f).last(), told);
        EXPECT_EQ(TableRecords(*f), before);
        EXPECT_FALSE(f->ViewingLoadedGame);
    }

    TSavedGame older = TableAsSaved(*f);
    older.GameName.clear();
    prompts.Messages.clear();
    prompts.FileAnswers = {writeGame(older, "older.sav")};
    f->InitializeAll();
    f->LoadGame1->trigger();
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join('\n').toStdString();
    EXPECT_TRUE(f->ViewingLoadedGame);
    EXPECT_EQ(TableRecords(*f), before);
}

TEST_F(SavedGames, SaveGameMenuAddsTheExtensionAndMakesTheFolder) {
    fillTable();
    ASSERT_FALSE(folder.exists("Games/Magic/Saves"));
    prompts.FileAnswers = {f->SavesFolder() + "evening"};
    f->SaveGame1Click();
    EXPECT_TRUE(folder.exists("Games/Magic/Saves/evening.sav"));
    // The Status pane says where the game went.
    EXPECT_EQ(ChatLines(*f).last(),
              "The game was saved to " + QDir::toNativeSeparators(f->SavesFolder() + "evening.sav") + ".");
    prompts.FileAnswers = {""}; // cancelled
    f->SaveGame1Click();
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

TEST_F(SavedGames, AFailedAutosaveIsReportedAndNothingElseHappens) {
    fillTable();
    // "Saves" is a file here, so no folder can be made.
    folder.write("Games/Magic/Saves", "in the way");
    bool saved = true;
    EXPECT_NO_THROW(saved = f->SaveGame(f->AutosaveFileName()));
    EXPECT_FALSE(saved);
    EXPECT_TRUE(ChatLines(*f).last().startsWith("The game could not be saved to"));
    EXPECT_TRUE(prompts.Errors.isEmpty());
}

TEST_F(SavedGames, ResumingAfterARestartKeepsTheAutosave) {
    fillTable();
    ASSERT_TRUE(f->SaveGame(f->AutosaveFileName()));
    const QStringList saved = TableRecords(*f);
    const QByteArray autosave = folder.read("Games/Magic/Saves/lastturn.sav");

    // A new program on the same data folder.
    app.reset();
    app = std::make_unique<TInstance>(folder.path(), &prompts);
    f = app->Form1;
    f->InitializeAll();
    auto *upkeep = new TImageControl(f->ButtonBar);
    upkeep->setObjectName("biUpkeep");
    upkeep->HelpKeyword = "Upkeep";
    f->PhaseList.append(upkeep);
    f->miDebugMenu->menuAction()->setVisible(true); // no effect on resuming
    f->miResumeGameClick();
    EXPECT_EQ(TableRecords(*f), saved);
    EXPECT_TRUE(f->ViewingLoadedGame);
    EXPECT_EQ(folder.read("Games/Magic/Saves/lastturn.sav"), autosave);

    // The autosave a phase change writes during a rebuild is skipped.
    f->LoadingSavedGame = true;
    EXPECT_TRUE(f->SaveGame(f->AutosaveFileName()));
    f->LoadingSavedGame = false;
    EXPECT_EQ(folder.read("Games/Magic/Saves/lastturn.sav"), autosave);
}

TEST_F(SavedGames, CommandsWaitWhileTheTableIsRebuilt) {
    f->LoadingSavedGame = true;
    f->TessaroldeCommand(CommandFrame(1, "Chat|Chat|Blue says: wait|", f->Passphrases.PeerCommandPassphrase));
    EXPECT_FALSE(ChatLines(*f).contains("Blue says: wait"));
    f->LoadingSavedGame = false;
    f->TessaroldeCommand(QByteArray());
    EXPECT_TRUE(ChatLines(*f).contains("Blue says: wait"));
}

// Without an opponent a saved game opens for viewing only: a game on the table
// is not replaced without a question, and the player is told what viewing is.
TEST_F(SavedGames, AnAutosaveOpenedWithoutAnOpponentAsksFirstAndSaysItIsForViewing) {
    fillTable();
    ASSERT_TRUE(f->SaveGame(f->AutosaveFileName()));
    const QStringList saved = TableRecords(*f);
    f->InitializeAll();
    create(f->PlayerNumber, ZoneTable, "Forest", 900, 10, 10);
    const QStringList another = TableRecords(*f);

    prompts.YesNoAnswers = {TPrompts::Answer::No};
    f->miResumeGame->trigger();
    ASSERT_TRUE(prompts.Questions.contains("Load Game from Autosave"));
    EXPECT_TRUE(prompts.QuestionTexts.last().contains("opens for viewing only"))
        << prompts.QuestionTexts.last().toStdString();
    EXPECT_EQ(TableRecords(*f), another);
    EXPECT_FALSE(f->ViewingLoadedGame);

    prompts.YesNoAnswers = {TPrompts::Answer::Yes};
    f->miResumeGame->trigger();
    EXPECT_EQ(TableRecords(*f), saved);
    EXPECT_TRUE(f->ViewingLoadedGame);
    EXPECT_EQ(ChatLines(*f).last(), "Viewing lastturn.sav without its opponent, for viewing only: drawing, looking at "
                                    "the library and saving are refused until a new game is set up.");

    // An empty table is no game to lose: nothing is asked.
    f->InitializeAll();
    const qsizetype asked = prompts.Questions.size();
    f->miResumeGame->trigger();
    EXPECT_EQ(prompts.Questions.size(), asked);
    EXPECT_EQ(TableRecords(*f), saved);
}

// A new game keeps the last game's autosave beside it as the previous game,
// offered in the Play menu; the same game autosaved again does not, and a
// game opened for viewing writes no autosave at all.
TEST_F(SavedGames, ANewGameKeepsTheLastGameAsThePreviousOne) {
    const QString previous = "Games/Magic/Saves/lastgame.sav";
    fillTable();
    f->NewTableGame();
    ASSERT_TRUE(f->WriteAutosave(true));
    EXPECT_FALSE(folder.exists(previous));
    // The same game, a turn later: its autosave is written over.
    f->Turn = 13;
    ASSERT_TRUE(f->WriteAutosave(true));
    EXPECT_FALSE(folder.exists(previous));
    const QByteArray later = folder.read("Games/Magic/Saves/lastturn.sav");

    // Another game: the last one is kept as it was last autosaved.
    f->InitializeAll();
    create(f->PlayerNumber, ZoneTable, "Forest", 900, 10, 10);
    f->NewTableGame();
    ASSERT_TRUE(f->WriteAutosave(true));
    EXPECT_EQ(folder.read(previous), later);
    ASSERT_TRUE(f->WriteAutosave(true));
    EXPECT_EQ(folder.read(previous), later);

    // Offered in the Play menu while it is there, and loaded from it.
    emit f->Play1->aboutToShow();
    EXPECT_TRUE(f->miResumePreviousGame->isVisible());
    prompts.YesNoAnswers = {TPrompts::Answer::Yes};
    f->miResumePreviousGame->trigger();
    EXPECT_TRUE(f->ViewingLoadedGame);
    EXPECT_EQ(f->Turn, 13);
    // Viewed, it writes no autosave: the game played stays there.
    const QByteArray autosave = folder.read("Games/Magic/Saves/lastturn.sav");
    EXPECT_TRUE(f->WriteAutosave(true));
    EXPECT_EQ(folder.read("Games/Magic/Saves/lastturn.sav"), autosave);
    EXPECT_EQ(folder.read(previous), later);

    QFile::remove(f->PreviousGameFileName());
    emit f->Play1->aboutToShow();
    EXPECT_FALSE(f->miResumePreviousGame->isVisible());
}
