// The table's budget against floods of cards from the other table and from
// the own token dialog: past MaxCardsOnTable cards, or MaxCardTextOnTable
// characters of their texts, a card is left off and the table says so once;
// what is on the table stays, it still saves, moves still go, and the cards
// cost what the budget was chosen for.
#include "PhaseBarFolder.h"
#include "actions/ui/TokenDialog.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "saves/SavedGame.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <malloc.h>

namespace {

// The heap in use, in bytes.
qint64 heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

struct TableBudget : OneTableTest {
    qint32 packet = 0;

    QByteArray frame(const QString &command) {
        return CommandFrame(++packet, command.toUtf8(), f->Passphrases.PeerCommandPassphrase);
    }
    // A token of the other table, of a name of its own, onto its table.
    void token(int i, const QString &text = "Flying.") {
        const QString sender = QString::number(f->OpponentNumber);
        f->TessaroldeCommand(
            frame(QStringList{"CreateToken", sender, "1", QString::number(40 + i % 900), QString::number(60 + i % 300),
                              "Wisp " + QString::number(i), "1W", "White", "Creature - Spirit", "1/1", text,
                              QString::number(5000 + i), "0", "0", "-1", sender}
                      .join('|') +
                  '|'));
    }
    qsizetype opponentTable() const { return f->Player[f->PlayerNumber].Tabletop.Deck[ZoneOpponentTable].Self.size(); }
    QStringList fullLines() const { return ChatLines(*f).filter(QRegularExpression("^The table is full: ")); }
};

} // namespace

TEST_F(TableBudget, ATokenFloodPastTheBudgetIsLeftOffSaidOnceAndTheTableStillSaves) {
    const qint64 heapBefore = heapBytes();
    for (int i = 0; i < MaxCardsOnTable + 300; ++i)
        token(i);
    EXPECT_EQ(f->TableLoad().Cards, MaxCardsOnTable);
    EXPECT_EQ(opponentTable(), MaxCardsOnTable);
    // The first cards stay; the last one taken is the budget's last.
    EXPECT_EQ(f->FindCardByID(f->Player[f->PlayerNumber].Tabletop.Deck[ZoneOpponentTable], 5000).UniqueID, 5000);
    EXPECT_EQ(f->Player[f->PlayerNumber].Tabletop.Deck[ZoneOpponentTable].Self.last().UniqueID,
              5000 + MaxCardsOnTable - 1);
    const QStringList said = fullLines();
    ASSERT_EQ(said.size(), 1) << ChatLines(*f).mid(ChatLines(*f).size() - 5).join('\n').toStdString();
    EXPECT_EQ(said[0], QString("The table is full: the table holds %L1 cards, the most one table takes. No more cards "
                               "are put on it, from either side, until some leave it; everything on it stays.")
                           .arg(MaxCardsOnTable));
    // Cards that each look like no other: well within what the budget was
    // chosen for (bench/cardmemory_bench measures it).
    EXPECT_LT((heapBytes() - heapBefore) / MaxCardsOnTable, 120 * 1024) << "bytes per card";

    // The full table saves and reads back whole.
    const QString file = f->SavesFolder() + "full.sav";
    ASSERT_TRUE(f->SaveGame(file));
    TSavedGame game;
    QList<QByteArray> lines;
    QString error;
    ASSERT_TRUE(ReadSavedGameFile(file, f->Passphrases.SaveStreamPassphrase, f->Passphrases.SaveLinePassphrase, lines,
                                  game, error))
        << error.toStdString();
    qsizetype saved = 0;
    for (const TSavedPlayer &player : game.Players)
        for (const TDeck &zone : player.Zones)
            saved += zone.Self.size();
    EXPECT_EQ(saved, MaxCardsOnTable);
    // A new table is empty and says it again when it is full again.
    f->InitializeAll();
    EXPECT_FALSE(f->TableFullSaid);
}

TEST_F(TableBudget, LongTextsMeetTheTextBudgetAndMovesAtTheBudgetStillGo) {
    const QString text(MaxCardTextLength - 10, 't');
    int made = 0;
    for (; made < 1000 && f->TableLoad().TextChars + text.size() + 100 <= MaxCardTextOnTable; ++made)
        token(made, text);
    const qint64 cards = f->TableLoad().Cards;
    token(made, text);
    token(made + 1, text);
    EXPECT_EQ(f->TableLoad().Cards, cards);
    EXPECT_LE(f->TableLoad().TextChars, MaxCardTextOnTable);
    ASSERT_EQ(fullLines().size(), 1);
    EXPECT_TRUE(fullLines()[0].contains("characters of text, the most one table takes"))
        << fullLines()[0].toStdString();
    // A short token still fits; longer counters texts fit until the budget.
    token(made + 2, "Tiny.");
    EXPECT_EQ(f->TableLoad().Cards, cards + 1);
    const QString counters(MaxCardCountersLength, '7');
    int set = 0;
    for (int i = 0; i < made; ++i) {
        const qint64 before = f->TableLoad().TextChars;
        f->TessaroldeCommand(
            frame(QString("SetCounters|%1|1|%2|%3|").arg(f->OpponentNumber).arg(5000 + i).arg(counters)));
        set += f->TableLoad().TextChars > before ? 1 : 0;
    }
    EXPECT_GT(set, 0);
    EXPECT_LT(set, made);
    EXPECT_LE(f->TableLoad().TextChars, MaxCardTextOnTable);
    EXPECT_EQ(fullLines().size(), 2) << "said once more: a card was taken in between";
}

TEST_F(TableBudget, TheTokenDialogStopsAtTheBudgetAndSendsOnlyWhatWasMade) {
    for (int i = 0; i < MaxCardsOnTable - 3; ++i)
        token(i);
    TForm6 &dialog = *app->Form6;
    dialog.ebName->setText("Soldier");
    dialog.ebCopies->setText("10");
    const int logged = int(GameLogLines(folder).size());
    dialog.bCreate->click();
    EXPECT_EQ(f->TableLoad().Cards, MaxCardsOnTable);
    EXPECT_EQ(GameLogLines(folder).mid(logged).filter(QRegularExpression("^CreateToken\\|")).size(), 3);
    EXPECT_EQ(fullLines().size(), 1);
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join('\n').toStdString();
}
