// The table's lines read as plain English with the right numbers, the same on
// both tables; the one-key actions that would throw state away ask first.
#include "PhaseBarFolder.h"
#include "actions/ui/DieRollDialog.h"
#include "actions/ui/zones/LibraryViewer.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/ui/ircChat.h"
#include "platform/ui/LayeredImage.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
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
             f->miPing->trigger();
             f->StartPing = QDateTime::currentDateTime().addMSecs(-200);
             receive("Pong|");
         },
         "There is currently less than a second of lag.", nullptr},
        {"a pong of a second",
         [&] {
             f->miPing->trigger();
             f->StartPing = QDateTime::currentDateTime().addMSecs(-1500);
             receive("Pong|");
         },
         "There is currently 1 second of lag.", nullptr},
        {"a slow pong",
         [&] {
             f->miPing->trigger();
             f->StartPing = QDateTime::currentDateTime().addSecs(-4);
             receive("Pong|");
         },
         "There are currently 4 seconds of lag.", nullptr},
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
    for (const char *sides : {"6", "8", "11", "20", "80"}) {
        SCOPED_TRACE(sides);
        f->miRoll->trigger();
        app->Form4->eSides->setText(sides);
        const int from = mark();
        app->Form4->Button1->click();
        const QString line = ChatLines(*f).last();
        const bool an = QString(sides).startsWith('8') || QString(sides) == "11";
        EXPECT_TRUE(line.startsWith(QString("Red rolls ") + (an ? "an " : "a ") + sides + " sided die: "))
            << line.toStdString();
        EXPECT_TRUE(line.endsWith('.'));
        EXPECT_EQ(sentSince(from), QStringList({"Chat|Status|" + line + "|"}));
    }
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
