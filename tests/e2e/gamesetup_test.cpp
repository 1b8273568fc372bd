// Two programs connected through their New Game dialogs, each with its own
// deck: after "Play" on both, every player's piles hold exactly that
// player's deck, with the same cards in the same order on both tables.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "support/TwoTables.h"

#include <QMap>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Name and identifier of every card of a zone, bottom card first.
QStringList cardsOf(const TDeck &deck) {
    QStringList out;
    for (const TCard &c : deck.Self)
        out.append(c.Name + "#" + QString::number(c.UniqueID));
    return out;
}

// How many copies of each name a zone holds.
QMap<QString, int> countsOf(const TDeck &deck) {
    QMap<QString, int> out;
    for (const TCard &c : deck.Self)
        ++out[c.Name];
    return out;
}

TEST(TwoTableSetup, EachPlayersPilesHoldHisDeckOnBothTables) {
    TwoTables t;
    for (const TempFolder *folder : {&t.hostFolder, &t.joinerFolder})
        for (const char *name : {"Ash Wolf", "Bramble", "Cinder", "Dune Cat", "Ember"})
            folder->write(QString("Games/Magic/Database/%1.card").arg(name),
                          QByteArray("Name: ") + name + "\nColor: Green\nType: Creature\nPower: 1/1\n");
    const QString hostDeck =
        t.hostFolder.write("Games/Magic/Decks/host.deck", "MD,3,\"Ash Wolf\",S1\nMD,9,Bramble,S1\nSB,2,Cinder,S1\n");
    const QString joinerDeck =
        t.joinerFolder.write("Games/Magic/Decks/joiner.deck",
                             "CM,//,joiner,//\nMD,4,\"Dune Cat\",S2\nSB,1,Ember,S2\nSB,1,\"Ash Wolf\",S2\n");
    ASSERT_TRUE(t.host->Form2->ReadDeckIntoGrids(hostDeck));
    ASSERT_TRUE(t.joiner->Form2->ReadDeckIntoGrids(joinerDeck));
    // Connected, both tables deal their decks: the joiner's dial asks the
    // host for a fresh game, and the host's list starts the joiner's.
    ASSERT_TRUE(t.ConnectThroughPanel());

    const QMap<QString, int> hostLibrary{{"Ash Wolf", 3}, {"Bramble", 9}};
    const QMap<QString, int> hostSideboard{{"Cinder", 2}};
    const QMap<QString, int> joinerLibrary{{"Dune Cat", 4}};
    const QMap<QString, int> joinerSideboard{{"Ember", 1}, {"Ash Wolf", 1}};
    TForm1 &h = t.H();
    TForm1 &j = t.J();
    auto zone = [](TForm1 &f, int player, int z) -> TDeck & { return f.Player[player].Tabletop.Deck[z]; };
    auto settled = [&] {
        return countsOf(zone(h, 0, 6)) == hostLibrary && countsOf(zone(h, 0, 5)) == hostSideboard &&
               countsOf(zone(j, 1, 6)) == joinerLibrary && countsOf(zone(j, 1, 5)) == joinerSideboard &&
               cardsOf(zone(h, 0, 6)) == cardsOf(zone(j, 0, 6)) && cardsOf(zone(h, 0, 5)) == cardsOf(zone(j, 0, 5)) &&
               cardsOf(zone(j, 1, 6)) == cardsOf(zone(h, 1, 6)) && cardsOf(zone(j, 1, 5)) == cardsOf(zone(h, 1, 5));
    };
    EXPECT_TRUE(WaitUntil(settled, 10000));
    EXPECT_EQ(countsOf(zone(j, 0, 6)), hostLibrary);
    EXPECT_EQ(countsOf(zone(j, 0, 5)), hostSideboard);
    EXPECT_EQ(countsOf(zone(h, 1, 6)), joinerLibrary);
    EXPECT_EQ(countsOf(zone(h, 1, 5)), joinerSideboard);
    EXPECT_EQ(cardsOf(zone(j, 0, 6)), cardsOf(zone(h, 0, 6)));
    EXPECT_EQ(cardsOf(zone(h, 1, 6)), cardsOf(zone(j, 1, 6)));
    EXPECT_EQ(cardsOf(zone(j, 0, 5)), cardsOf(zone(h, 0, 5)));
    EXPECT_EQ(cardsOf(zone(h, 1, 5)), cardsOf(zone(j, 1, 5)));
    // Each side knows the other's security code.
    EXPECT_EQ(j.Player[0].SecurityCode, h.SecurityCode);
    EXPECT_EQ(h.Player[1].SecurityCode, j.SecurityCode);
}

} // namespace
