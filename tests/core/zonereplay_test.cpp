// The peer's zone, move and card-creation commands replayed on this table,
// hostile fields included. The peer is player 1; this table is player 0.
#include "../tableview/PileFixture.h"
#include "actions/ui/zones/OpponentGraveyardViewer.h"
#include "actions/ui/zones/OpponentLibraryViewer.h"
#include "core/Protocol.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Adds the peer's side to the pile fixture. Tests write commands as the peer would send them, and
// the helpers read the results from the record of player 1 and the image of its graveyard.
struct Replay : PileFixture {
    int packet = 0;
    void receive(const QString &command) {
        // Commands go through the same entry as framed network traffic, so framing and parsing are
        // tested along with the effect. Each frame takes the next packet number, starting at 1.
        f.TessaroldeCommand(CommandFrame(++packet, command.toUtf8(), f.Passphrases.PeerCommandPassphrase));
    }
    // Covers the peer's hand, piles and library. Its table is not found here but in zone 7 of this
    // player's record, which tests reach with zone(7).
    TDeck &peer(int z) { return f.Player[1].Tabletop.Deck[z]; }
    TLayeredImage *peerGrave() { return app.formoGrave->ttoGrave; }
    QList<qint32> ids(const TDeck &deck) {
        QList<qint32> out;
        for (const TCard &c : deck.Self)
            out.append(c.UniqueID);
        return out;
    }
    // Peer cards 200001.. in its graveyard, one column, as its spawns send them.
    void peerGraveyard(int n) {
        // Cards share X 40 and go down by 40 each: 200001 at Y 40, 200002 at 80, 200003 at 120.
        for (int i = 0; i < n; ++i)
            receive(QString("CreateCard|1|3|40|%1|Bear|0|%2|0||1|1|-1|M10|1|Green|2/2|0|||")
                        .arg(40 + 40 * i)
                        .arg(200001 + i));
    }
    void expectPeerInStep(TLayeredImage *image, int z) {
        // Layer i has to show card i, so both order and place are checked. A wrong count leaves
        // this helper before the loop can ask for a layer that is not there, but the calling test
        // continues.
        ASSERT_EQ(image->LayerCount(), peer(z).Self.size());
        for (int i = 0; i < peer(z).Self.size(); ++i)
            EXPECT_EQ(image->Layer(i).Position, QPointF(peer(z).Self[i].X, peer(z).Self[i].Y)) << i;
    }
    // The chat line is compared as a whole, so this has to match the program's text exactly,
    // double spaces included.
    QString inconsistency(const QString &routine) {
        return "Tessarolde encountered a small bug in Communications " + routine +
               ".  Don't worry; we corrected it for you, so you're fine.  However, if you can recreate this bug and "
               "make this message appear again, let us know what you did to cause it so we can fix it.  Thanks!";
    }
};

} // namespace

TEST(ZoneReplay, ReceiveDeckRebuildsTheZoneInTheOrderSent) {
    Replay t;
    QString command = "ReceiveDeck|1|Tabletop|6|";
    // Each card is sent as name, identifier and set. The first one sent ends up at index 0, the
    // bottom.
    for (int i = 0; i < 40; ++i)
        command += QString("Bear|%1|M10|").arg(300000 + i);
    t.receive(command + "Half|7|"); // an incomplete triple is not a card
    ASSERT_EQ(t.peer(6).Self.size(), 40);
    EXPECT_EQ(t.peer(6).Self[0].UniqueID, 300000);
    EXPECT_EQ(t.peer(6).Self[39].UniqueID, 300039);
    const TCard &card = t.peer(6).Self[5];
    EXPECT_EQ(card.Owner, 1);
    EXPECT_EQ(card.Controller, 1);
    EXPECT_TRUE(card.Untaps);
    EXPECT_FALSE(card.Visible);
    EXPECT_FALSE(card.DefPic); // the set's custom picture exists

    // A card whose identifier is not a number: the zone stays as it was.
    t.receive("ReceiveDeck|1|Tabletop|6|Bear|1|M10|Bear|x|M10|");
    // The first card of that command was valid, yet it did not replace the forty. The list is
    // accepted or refused as a whole, and the refusal goes to the chat instead of an error prompt.
    EXPECT_EQ(t.peer(6).Self.size(), 40);
    EXPECT_TRUE(t.prompts.Errors.isEmpty());
    EXPECT_TRUE(ChatLines(t.f).last().startsWith("Ignored \"ReceiveDeck\" from "))
        << ChatLines(t.f).last().toStdString();

    // A list without cards is valid and empties the zone, unlike the refused one before it.
    t.receive("ReceiveDeck|1|Tabletop|6|");
    EXPECT_TRUE(t.peer(6).Self.isEmpty());
}

TEST(ZoneReplay, AddingCardsKeepsColoursSentAndPutsThemWhereAsked) {
    Replay t;
    // This file supplies what a command leaves out. The first Drake is sent as Red and stays Red;
    // the second comes without a colour and becomes Blue.
    t.cardFile("Drake", "Name: Drake\nColor: Blue\nType: Creature\nPower: 2/2\n");
    t.receive("AddCard|1|Tabletop|6|Drake|300001|M10|Red|||15|25|");
    t.receive("AddCard|1|Tabletop|6|Drake|300002|M10||||0|0|");
    t.receive("AddCardToBottom|1|Tabletop|6|Drake|300003|M10||3/3||");
    t.receive("InsertCard|1|Tabletop|6|Drake|300004|1|M10|||1|");
    // The first two go on top, giving 300001, 300002. The third goes below them, and the fourth
    // enters at index 1, between it and 300001.
    EXPECT_EQ(t.ids(t.peer(6)), QList<qint32>({300003, 300004, 300001, 300002}));
    const TCard red = t.f.FindCardByID(t.peer(6), 300001);
    EXPECT_EQ(red.Color, "Red");
    EXPECT_EQ(QPoint(red.X, red.Y), QPoint(15, 25));
    EXPECT_EQ(t.f.FindCardByID(t.peer(6), 300002).Color, "Blue");
    EXPECT_EQ(t.f.FindCardByID(t.peer(6), 300003).Points, "3/3");
    EXPECT_EQ(t.f.FindCardByID(t.peer(6), 300004).Counters, "1");
    EXPECT_FALSE(red.Visible);
    EXPECT_EQ(red.Owner, 1);

    // Another group into a public zone: the mapped zone of this table's record, visible.
    t.receive("AddCard|1|Game|1|Drake|300005|M10||||40|40|");
    EXPECT_TRUE(t.f.FindCardByID(t.zone(7), 300005).Visible);
}

TEST(ZoneReplay, CreatedCardsMoveCutAndClearOnThePeersPiles) {
    Replay t;
    t.peerGraveyard(4);
    EXPECT_EQ(t.ids(t.peer(3)), QList<qint32>({200001, 200002, 200003, 200004}));
    t.expectPeerInStep(t.peerGrave(), 3);

    // A card in the middle becomes the top card and the top layer.
    t.receive("MoveCard|1|3|200002|40|80|90|80|");
    EXPECT_EQ(t.ids(t.peer(3)), QList<qint32>({200001, 200003, 200004, 200002}));
    EXPECT_EQ(t.peer(3).Self.last().X, 90);
    t.expectPeerInStep(t.peerGrave(), 3);

    t.receive("VisualCutCard|1|Tabletop|3|0|");
    // VisualCutCard takes an index, so 0 removes 200001. The new bottom card 200003 was created at
    // Y 120 and now lies at 40, 40, so the pile has closed up.
    EXPECT_EQ(t.ids(t.peer(3)), QList<qint32>({200003, 200004, 200002}));
    EXPECT_EQ(QPoint(t.peer(3).Self[0].X, t.peer(3).Self[0].Y), QPoint(40, 40));
    t.expectPeerInStep(t.peerGrave(), 3);

    // CutCard takes an identifier where VisualCutCard takes an index; mixing them up would remove
    // another card or none.
    t.receive("CutCard|1|Tabletop|3|200004|");
    EXPECT_EQ(t.ids(t.peer(3)), QList<qint32>({200003, 200002}));
    t.expectPeerInStep(t.peerGrave(), 3);

    t.receive("ResizeArea|1|3|130|");
    // The width has to arrive in two places, the stored window width and the image's own logical
    // size.
    EXPECT_EQ(t.f.PileWindowWidth(t.peerGrave()), 130);
    EXPECT_EQ(t.peerGrave()->LogicSize().width(), 130);

    t.receive("CloseDeck|1|Tabletop|3|");
    // Closing the peer's view leaves its cards where they are; only ClearDeck empties the zone and
    // its image.
    EXPECT_EQ(t.ids(t.peer(3)), QList<qint32>({200003, 200002}));
    t.peer(6).Locked = true;
    t.receive("UnlockDeck|1|Tabletop|6|");
    EXPECT_FALSE(t.peer(6).Locked);

    t.receive("ClearDeck|1|3|");
    EXPECT_TRUE(t.peer(3).Self.isEmpty());
    EXPECT_EQ(t.peerGrave()->LayerCount(), 0);
}

TEST(ZoneReplay, ThePeersTableIsOurZoneSeven) {
    Replay t;
    t.receive("CreateCard|1|1|100|50|Bear|0|200001|0||1|1|-1|M10|1|Green|2/2|0|||");
    t.receive("CreateCard|1|1|200|50|Bear|-1|200002|-1||1|1|-1|M10|1|Green|2/2|-1|||");
    // The peer says zone 1 for its own table, and each command in this test must land in zone 7
    // here.
    ASSERT_EQ(t.zone(7).Self.size(), 2);
    EXPECT_EQ(t.f.ttNet1->LayerCount(), 2);
    // The commands write true as -1 and false as 0. The second card was sent with -1 for both
    // flags, so it lies flipped and turned, drawn at 270 degrees.
    EXPECT_TRUE(t.zone(7).Self[1].Flipped);
    EXPECT_TRUE(t.zone(7).Self[1].Turned);
    EXPECT_EQ(t.f.ttNet1->Layer(1).Angle, 270);
    t.receive("MoveCard|1|1|200001|100|50|300|60|");
    // A move also brings the card to the top. Record and layer have to change order together,
    // which is why layer 1 is now the moved card.
    EXPECT_EQ(t.zone(7).Self.last().UniqueID, 200001);
    EXPECT_EQ(t.f.ttNet1->Layer(1).Position, QPointF(300, 60));
    t.receive("CutCard|1|Tabletop|1|200002|");
    EXPECT_EQ(t.zone(7).Self.size(), 1);
    EXPECT_EQ(t.f.ttNet1->LayerCount(), 1);
}

TEST(ZoneReplay, HostileFieldsChangeNothing) {
    struct Row {
        const char *command;
        const char *line; // the chat line posted; a routine name or a full status text
    };
    // The rows assume the two cards that peerGraveyard creates, 200001 and 200002. Index 2 is thus
    // the first one past the end, and 999 belongs to no card.
    const Row rows[] = {
        {"CutCard|1|Tabletop|3|999|", "CutCard"},
        {"CutCard|1|Tabletop|3|0|", "CutCard"}, // no phantom card with identifier 0
        {"VisualCutCard|1|Tabletop|3|2|", "VisualCutCard"},
        {"VisualCutCard|1|Tabletop|3|-1|", "VisualCutCard"},
        {"VisualInsertCard|1|3|0|1|0|999|", "VisualInsertCard"},
        {"VisualInsertCard|1|3|-5|1|3|200001|", "VisualInsertCard"},
        {"VisualInsertCard|1|1|0|1|3|200001|", "VisualInsertCard"}, // a table is no pile
        {"MoveCard|1|3|999|0|0|5|5|", "MoveCard"},
        {"MoveCard|1|3|200001|0|0|1e300|5|", "MoveCard"},
        {"MoveCard|1|3|200001|0|0|inf|5|", "MoveCard"},
        {"InsertCard|1|Tabletop|3|Bear|5|99|M10||||", "InsertCard"},
        {"InsertCard|1|Tabletop|3|Bear|5|-2|M10||||", "InsertCard"},
        {"ResizeArea|0|1|500|", "ResizeArea"}, // the main window is not the peer's to size
        {"ResizeArea|1|3|99999999|", "ResizeArea"},
        {"ResizeArea|1|3|-4|", "ResizeArea"},
        {"CreateCard|1|2|10|10|Bear|0|5|0||1|1|-1|M10|1|||0|||", "CreateCard"}, // zone 2 has no image
        {"ArrangeLocation|1|2|", "ArrangeLocation"},
        {"ChangeAndRedrawCard|1|3|0|0|Bear|0|999|0||1|1|-1|M10|1|||0||", "RedrawCard"},
        {"ClearDeck|5|3|", "Ignored \"ClearDeck\" from the other player: there is no player 5 at this table."},
        {"MoveCard|1|9|200001|0|0|5|5|", "Ignored \"MoveCard\" from the other player: there is no zone 9."},
        {"CutCard|-1|Tabletop|3|200001|",
         "Ignored \"CutCard\" from the other player: there is no player -1 at this table."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.command);
        // A new table for each row keeps one command from hiding or causing the effect of the
        // next.
        Replay t;
        t.peerGraveyard(2);
        // Copied after the graveyard is filled and before the command arrives, so the comparison
        // below shows just what the command did.
        const auto before = t.f.Player;
        const int width = t.f.PileWindowWidth(t.peerGrave());
        const QSize mainSize = t.f.Image32->size();
        t.receive(row.command);
        const QString line = row.line;
        // An entry with a space is a full status text and is compared as it is; a single word is a
        // routine name and is expanded first. That name can differ from the command, as with
        // ChangeAndRedrawCard, which reports RedrawCard.
        EXPECT_EQ(ChatLines(t.f).last(), line.contains(' ') ? line : t.inconsistency(line));
        for (int p = 0; p < 2; ++p)
            for (int z = 0; z < ZoneCount; ++z) {
                // Both players' zones are compared, not only the one addressed, so a command that
                // ends up in the wrong zone or record is noticed.
                EXPECT_EQ(t.f.Player[p].Tabletop.Deck[z].Self, before[p].Tabletop.Deck[z].Self) << p << " " << z;
                EXPECT_EQ(t.f.Player[p].Tabletop.Deck[z].Locked, before[p].Tabletop.Deck[z].Locked);
            }
        // Layers and sizes are checked apart from the records, because a refused command could
        // leave the cards alone and still have altered what is shown.
        EXPECT_EQ(t.peerGrave()->LayerCount(), 2);
        EXPECT_EQ(t.f.PileWindowWidth(t.peerGrave()), width);
        EXPECT_EQ(t.f.Image32->size(), mainSize);
        EXPECT_TRUE(t.prompts.Errors.isEmpty());
    }
}
