// The table's lines read as plain English with the right numbers, the same on
// both tables; the one-key actions that would throw state away ask first.
#include "PhaseBarFolder.h"
#include "actions/ui/DieRollDialog.h"
#include "actions/ui/zones/LibraryViewer.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/ui/ircChat.h"
#include "platform/IniFile.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct TableWords : OneTableTest {
    void SetUp() override {
        OneTableTest::SetUp();
        f->Action1->menuAction()->setVisible(true);
        f->ttHand->resize(700, 120);
        f->Image32->resize(600, 300);
    }
    // The commands sent from here on.
    int mark() { return int(GameLogLines(folder).size()); }
    QStringList sentSince(int from) { return GameLogLines(folder).mid(from); }
    void receive(const QString &command) {
        f->TessaroldeCommand(CommandFrame(++packet, command.toUtf8(), f->Passphrases.PeerCommandPassphrase));
    }
    qint32 packet = 0;
};

} // namespace

// Each action's line as this table shows it, and the chat command that
// carries it to the other table where one is sent.
TEST_F(TableWords, EveryLineReadsAsPlainEnglish) {
    FillLibrary(*f, 12);
    const struct {
        const char *what;
        std::function<void()> act;
        QString line;
        const char *sentAs; // the kind of chat command that carries it, or none
    } rows[] = {
        {"view the library", [&] { f->miMyLibraryClick(); }, "Red views their library.", "Game"},
        {"stop viewing it", [&] { app->formLibrary->close(); }, "Red stops viewing their library.", "Game"},
        {"undo a draw never made", [&] { f->miUndoDrawClick(); },
         "Red attempted to undo their last draw, but that card is no longer in their hand.", "Game"},
        {"draw", [&] { f->miDrawClick(); }, "Red draws a card.", "Game"},
        {"undo the draw", [&] { f->miUndoDrawClick(); }, "Red undoes their last draw.", "Game"},
        {"one poison counter",
         [&] {
             prompts.InputAnswers = {"1"};
             f->miSetPoisonClick();
         },
         "Red has 1 poison counter. (+1)", nullptr},
        {"three poison counters",
         [&] {
             prompts.InputAnswers = {"3"};
             f->miSetPoisonClick();
         },
         "Red has 3 poison counters. (+2)", nullptr},
        {"a quick pong",
         [&] {
             f->miPingClick();
             f->StartPing = QDateTime::currentDateTime().addMSecs(-200);
             receive("Pong|");
         },
         "There is currently less than a second of lag.", nullptr},
        {"a pong of a second",
         [&] {
             f->miPingClick();
             f->StartPing = QDateTime::currentDateTime().addMSecs(-1500);
             receive("Pong|");
         },
         "There is currently 1 second of lag.", nullptr},
        {"a slow pong",
         [&] {
             f->miPingClick();
             f->StartPing = QDateTime::currentDateTime().addSecs(-4);
             receive("Pong|");
         },
         "There are currently 4 seconds of lag.", nullptr},
        {"draw seven", [&] { f->miDrawSeven->trigger(); }, "Red draws 7 cards.", "Game"},
        {"draw one of X",
         [&] {
             prompts.InputAnswers = {"1"};
             f->miDrawX->trigger();
         },
         "Red draws 1 card.", "Game"},
        {"show a card at random",
         [&] {
             f->RandomCardFromHand1->trigger();
             // Only the name differs with the card chosen.
             const QString line = ChatLines(*f).last();
             ASSERT_TRUE(line.startsWith("Red randomly shows 'Forest")) << line.toStdString();
         },
         "Red randomly shows 'Forest' from their hand.", "Game"},
        {"discard a card at random", [&] { f->BuryRandomCardsFromHand1->trigger(); }, "Red discards Forest at random.",
         "Game"},
        {"clear the log", [&] { f->miClearLog->trigger(); }, "Red clears their log file.", "Status"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const int from = mark();
        row.act();
        EXPECT_EQ(ChatLines(*f).last(), row.line);
        // Clearing the log starts it afresh: its line is the new log's first.
        const int since = row.line.contains("clears") ? 0 : from;
        if (row.sentAs)
            EXPECT_TRUE(sentSince(since).contains(QString("Chat|") + row.sentAs + "|" + row.line + "|"))
                << sentSince(since).join("\n").toStdString();
    }
    // The popup's item says what it does.
    EXPECT_EQ(f->DoesntUntapAsNormal1->text(), "Doesn't Untap as Normal");
}

// The die reads the same on both tables, full stop and all, with the
// article the number takes.
TEST_F(TableWords, TheDieLineIsOneLine) {
    const struct {
        const char *typed, *named;
    } dice[] = {{"6", "a 6"}, {"8", "an 8"}, {"11", "an 11"}, {"20", "a 20"}, {"80", "an 80"}, {" 012 ", "a 12"}};
    for (const auto &die : dice) {
        SCOPED_TRACE(die.typed);
        f->miRoll->trigger();
        app->Form4->eSides->setText(die.typed);
        const int from = mark();
        app->Form4->Button1->click();
        const QString line = ChatLines(*f).last();
        const QRegularExpression words(QString("^Red rolls ") + die.named + "-sided die: [0-9]+\\.$");
        EXPECT_TRUE(words.match(line).hasMatch()) << line.toStdString();
        EXPECT_EQ(sentSince(from), QStringList({"Chat|Status|" + line + "|"}));
    }
}

// Counts read as a person says them: hints of the piles, one card or many.
TEST_F(TableWords, PileHintsCountInWords) {
    FillLibrary(*f, 1);
    f->iGraveMouseMove(f->iLibrary, Qt::NoButton, 5, 5);
    EXPECT_EQ(f->iLibrary->toolTip(), "Library - 1 card");
    FillLibrary(*f, 11, 160000);
    f->iGraveMouseMove(f->iLibrary, Qt::NoButton, 5, 5);
    EXPECT_EQ(f->iLibrary->toolTip(), "Library - 12 cards");
    f->iGraveMouseMove(f->iGrave, Qt::NoButton, 5, 5);
    EXPECT_EQ(f->iGrave->toolTip(), "Graveyard - 0 cards");
}

// A typed number the table cannot take is said, and nothing changes; one
// out of range is said and taken as the nearest end, which then shows.
TEST_F(TableWords, NumbersThatCannotBeTakenAreSaid) {
    FillLibrary(*f, 5);
    const struct {
        const char *what;
        const char *typed;
        std::function<void()> ask;
        QString message;           // empty: none
        std::function<bool()> now; // what the table holds afterwards
    } rows[] = {
        {"life, no number", "abc", [&] { f->miLife->trigger(); },
         "\"abc\" is not a whole number, so your life stays at 20.", [&] { return f->lbiLife->text() == "20"; }},
        {"poison, no number", "3x", [&] { f->miSetPoison->trigger(); },
         "\"3x\" is not a whole number, so your poison count stays at 0.",
         [&] { return f->Player[0].Poison == 0 && f->iPoison->isHidden(); }},
        {"life, far too large", "99999999999", [&] { f->miLife->trigger(); },
         "Life cannot be above 2147483647, so \"99999999999\" is taken as 2147483647.",
         [&] { return f->Player[0].Life == 2147483647 && f->lbiLife->text() == "2147483647"; }},
        {"life, in range", "7", [&] { f->miLife->trigger(); }, QString(),
         [&] { return f->Player[0].Life == 7 && ChatLines(*f).last() == "Red has 7 life. (-2147483640)"; }},
        {"gloss above its range", "500", [&] { f->miCardGloss->trigger(); },
         "Card gloss goes from 0 to 100, so \"500\" is taken as 100.", [&] { return f->GlossLevel == 100; }},
        {"gloss below its range", "-4", [&] { f->miCardGloss->trigger(); },
         "Card gloss goes from 0 to 100, so \"-4\" is taken as 0.", [&] { return f->GlossLevel == 0; }},
        {"gloss, no number", "lots", [&] { f->miCardGloss->trigger(); },
         "\"lots\" is not a whole number, so the card gloss stays at 0.", [&] { return f->GlossLevel == 0; }},
        {"draw, no number", "two", [&] { f->miDrawX->trigger(); },
         "\"two\" is not a whole number, so no card is drawn.",
         [&] { return f->Player[0].Tabletop.Deck[ZoneLibrary].Self.size() == 5; }},
        {"draw, below nothing", "-3", [&] { f->miDrawX->trigger(); },
         "The number of cards to draw cannot be below 0, so \"-3\" is taken as 0.",
         [&] { return f->Player[0].Tabletop.Deck[ZoneLibrary].Self.size() == 5; }},
        {"view top cards, no number", "x", [&] { f->miLibraryTopCards->trigger(); },
         "\"x\" is not a whole number, so no card is shown.", [&] { return !app->formLibrary->isVisible(); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        prompts.Messages.clear();
        prompts.InputAnswers = {row.typed};
        row.ask();
        EXPECT_EQ(prompts.Messages.value(0), row.message);
        EXPECT_TRUE(row.now());
        EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join('\n').toStdString();
    }
    EXPECT_EQ(TIniFile(folder.path() + "Tessarolde.ini").ReadString("Settings", "CardGlossLevel", ""), "0");
    // The count questions ask in plain words.
    prompts.InputAnswers = {"1"};
    f->miLibraryTopCards->trigger();
    EXPECT_EQ(prompts.Questions.last(), "View Top Cards of My Library");
}

// A card whose power and toughness are blank reads as "nothing", never as
// blanks, when they are first set.
TEST_F(TableWords, ABlankOldPowerReadsAsNothing) {
    f->CreateCard(f->Image32, 200, 120, "Cinder", 100001, false, false, "", 0, f->Player[0].Tabletop.Deck[ZoneTable],
                  true, "", 0, "", " ", false, "", "");
    TDeck &table = f->Player[0].Tabletop.Deck[ZoneTable];
    for (const bool typed : {false, true}) {
        table.Self[f->FindIndexByID(table, 100001)].Points = " ";
        f->PopupCard = table.Self[f->FindIndexByID(table, 100001)];
        f->PopupCard.Location = ZoneTable;
        if (typed) {
            prompts.InputAnswers = {"1/1"};
            f->SetPT1Click();
        } else {
            f->pmAddPlusOneOneCounterClick();
        }
        const QStringList lines = ChatLines(*f).filter("power and toughness");
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last(), "Red changes the power and toughness on Cinder from nothing to 1/1.");
    }
}

// Mulligan asks first; answered no, the hand and the library stay as they
// are and nothing is sent.
TEST_F(TableWords, MulliganAsksFirst) {
    FillLibrary(*f, 20);
    for (int i = 0; i < 7; ++i)
        f->DrawCard();
    const TDeck &hand = f->Player[0].Tabletop.Deck[ZoneHand];
    QList<qint32> held;
    for (const TCard &c : hand.Self)
        held.append(c.UniqueID);
    const int from = mark();
    prompts.YesNoAnswers = {TPrompts::Answer::No};
    f->miMulligan->trigger();
    EXPECT_EQ(prompts.Questions.last(), "Mulligan");
    QList<qint32> now;
    for (const TCard &c : hand.Self)
        now.append(c.UniqueID);
    EXPECT_EQ(now, held);
    EXPECT_EQ(f->Player[0].Tabletop.Deck[ZoneLibrary].Self.size(), 13);
    EXPECT_TRUE(sentSince(from).isEmpty());

    prompts.YesNoAnswers = {TPrompts::Answer::Yes};
    f->miMulligan->trigger();
    EXPECT_EQ(hand.Self.size(), 6);
    EXPECT_EQ(ChatLines(*f).last(), "Red mulligans from 7 to 6 cards.");
}

// "New Game without Sideboard" asks before it clears a game on the table.
TEST_F(TableWords, ANewGameAsksBeforeItClearsTheTable) {
    FillLibrary(*f, 5);
    prompts.YesNoAnswers = {TPrompts::Answer::No};
    const int from = mark();
    f->miNewGameNoSideboard->trigger();
    EXPECT_EQ(prompts.Questions.last(), "New Game");
    EXPECT_EQ(f->Player[0].Tabletop.Deck[ZoneLibrary].Self.size(), 5);
    EXPECT_TRUE(sentSince(from).isEmpty());
}

// Showing a hidden zone to the other player and discarding at random cannot
// be taken back: each asks first; answered no, nothing changes or is sent.
TEST_F(TableWords, ActsThatCannotBeTakenBackAskFirst) {
    // A relayed game's link, which keeps what is sent.
    RecordingLink link;
    TCentralLink *const lobbyLink = f->CentralServerSocket;
    f->CentralServerSocket = &link;
    f->ServerBasedGame = true;
    f->PlayerList = {"Red", "Blue"};
    f->Player[1].Name = "Blue";
    FillLibrary(*f, 10);
    for (int i = 0; i < 3; ++i)
        f->DrawCard();
    const struct {
        const char *what;
        QAction *item;
        const char *caption;
        QString line; // after a yes
    } acts[] = {
        {"show the hand", f->MyHand1, "Show My Hand", "Red allows access to Red's hand."},
        {"show the library", f->MyLibrary1, "Show My Library", "Red allows access to Red's library."},
        {"discard at random", f->BuryRandomCardsFromHand1, "Discard Random Card From Hand",
         "Red discards Forest at random."},
    };
    for (const auto &act : acts) {
        SCOPED_TRACE(act.what);
        const QStringList before = ChatLines(*f);
        const qsizetype hand = f->Player[0].Tabletop.Deck[ZoneHand].Self.size();
        const int from = mark();
        prompts.YesNoAnswers = {TPrompts::Answer::No};
        act.item->trigger();
        EXPECT_EQ(prompts.Questions.last(), act.caption);
        EXPECT_EQ(ChatLines(*f), before);
        EXPECT_TRUE(sentSince(from).isEmpty()) << sentSince(from).join('\n').toStdString();
        EXPECT_EQ(f->Player[0].Tabletop.Deck[ZoneHand].Self.size(), hand);

        prompts.YesNoAnswers = {TPrompts::Answer::Yes};
        act.item->trigger();
        EXPECT_EQ(ChatLines(*f).last(), act.line);
    }
    EXPECT_TRUE(prompts.QuestionTexts.contains("Let Blue look through every card of your hand?"));
    EXPECT_EQ(f->Player[0].Tabletop.Deck[ZoneHand].Self.size(), 2);
    f->CentralServerSocket = lobbyLink;
}
