// What a drop does on each target, the reordering of a pile by mouse, and the
// hand's arrangement after a release.
#include "PointerKit.h"
#include "platform/ui/ImageControl.h"
#include "tableview/ui/PointerRouter.h"

#include <QRegularExpression>

namespace {

// Runs each drop on a table whose own player has a name, with helpers to fill piles and to read
// back their order and the lines sent.
struct Drop : PointerTable {
    Drop() : PointerTable(true) {
        f.Player[0].Name = "Red";
        // These tests do not show the viewers, so the image inside each is given the viewer's size
        // by hand.
        for (QWidget *w : {static_cast<QWidget *>(app.formGrave), static_cast<QWidget *>(app.formLibrary)})
            w->findChild<TLayeredImage *>()->resize(w->size());
        f.ttHand->resize(800, 120);
    }
    TLayeredImage *grave() { return app.formGrave->ttGrave; }
    TLayeredImage *library() { return app.formLibrary->ttLibrary; }
    // Puts hand cards on a pile the way a move by menu does.
    void pile(TLayeredImage *image, int z, QList<qint32> ids, QList<bool> faceDown = {}) {
        for (int i = 0; i < ids.size(); ++i) {
            // Each card is created in the hand first and then moved to the pile. A face list
            // shorter than the ids is fine: value() gives false past its end, so the remaining
            // cards lie face up.
            card(f.ttHand, 0, ids[i], 60, 60, 0, 0, faceDown.value(i));
            f.VisualAddCard(image, zone(0), zone(z), ids[i], true, true);
        }
        // Later calls of sent() start from here, so the lines from building the pile do not count.
        mark();
    }
    // A drag as the drag machinery runs it: drag-over, drop where accepted, end.
    void dropOn(TLayeredImage *target, QObject *source, QPoint at) {
        bool accept = true;
        f.TImage32DragCard(target, source, at.x(), at.y(), accept);
        // A refused drag-over must not reach the drop handler, but the drag is ended either way.
        if (accept)
            f.TImage32DragDrop(target, source, at.x(), at.y());
        f.EndDrag();
    }
    // Lists a zone from its first card to its last; in a pile the last one is the top card.
    QList<qint32> ids(int z) {
        QList<qint32> out;
        for (const TCard &c : zone(z).Self)
            out.append(c.UniqueID);
        return out;
    }
    QStringList keywords() {
        QStringList out;
        for (const QString &line : sent())
            out.append(line.section('|', 0, 0));
        return out;
    }
};

} // namespace

TEST(DropTargets, TableToHandByMouseSpawnsTheCard) {
    Drop t;
    t.card(t.f.Image32, 1, 100001, 200, 70);
    press(t.f.Image32, QPoint(200, 70));
    drag(t.f.Image32, QPoint(210, 70));
    // Five pixels below the lower edge: the pointer has to leave the image before the router takes
    // the drag over.
    drag(t.f.Image32, QPoint(210, t.f.Image32->height() + 5)); // leaves the table: a drag
    ASSERT_TRUE(t.f.PointerRouter->Dragging());
    drag(t.f.Image32, over(t.f.Image32, t.f.ttHand, QPoint(300, 50)));
    release(t.f.Image32, over(t.f.Image32, t.f.ttHand, QPoint(300, 50)));
    EXPECT_TRUE(t.zone(1).Self.isEmpty());
    ASSERT_EQ(t.ids(0), QList<qint32>{100001});
    EXPECT_EQ(QPoint(t.zone(0).Self[0].X, t.zone(0).Self[0].Y), QPoint(300, 50));
    EXPECT_TRUE(t.paired(t.f.Image32, t.zone(1)));
    EXPECT_TRUE(t.paired(t.f.ttHand, t.zone(0)));
    const QStringList sent = t.sent();
    // Stops the test before sent[0] and sent[1] are read from a list that is too short; further
    // lines may follow them.
    ASSERT_GE(sent.size(), 2);
    // The card is cut from the table before it is created in the hand, the reverse of a drop into
    // a filled pile, where the insert goes first.
    EXPECT_EQ(sent[0], "CutCard|0|Tabletop|1|100001|");
    EXPECT_TRUE(sent[1].startsWith("CreateCard|0|0|300|50|Bear|0|100001|")) << sent[1].toStdString();
    EXPECT_FALSE(t.f.ProcessingMove);
    EXPECT_FALSE(t.f.PointerRouter->Dragging());
}

TEST(DropTargets, OntoEmptyAndNonEmptyPilesAndAPileIcon) {
    enum Target { EmptyGrave, Grave, GraveIcon };
    for (Target target : {EmptyGrave, Grave, GraveIcon}) {
        Drop t;
        SCOPED_TRACE(int(target));
        if (target != EmptyGrave)
            t.pile(t.grave(), 3, {100011, 100012, 100013});
        t.card(t.f.Image32, 1, 100001, 200, 70);
        t.mark();
        t.f.MovedUID = 100001;
        // An icon has its own drop handler and gives no position within the pile, so this case
        // bypasses dropOn and ends the drag itself.
        if (target == GraveIcon) {
            t.f.TImageDragDrop(t.f.iGrave, t.f.Image32, 5, 5);
            t.f.EndDrag();
        } else {
            t.dropOn(t.grave(), t.f.Image32, QPoint(40, 60));
        }
        EXPECT_TRUE(t.zone(1).Self.isEmpty());
        EXPECT_TRUE(t.paired(t.grave(), t.zone(3)));
        EXPECT_TRUE(t.paired(t.f.Image32, t.zone(1)));
        const QStringList k = t.keywords();
        switch (target) {
        case EmptyGrave:
            EXPECT_EQ(t.ids(3), QList<qint32>{100001});
            // The first card in an empty pile makes the viewer's area grow, and that is announced
            // before anything else.
            EXPECT_EQ(t.sent().value(0), "ResizeArea|0|3|80|");
            break;
        case Grave: {
            // Inserted under the drop point, between the first and second card.
            EXPECT_EQ(t.ids(3), (QList<qint32>{100011, 100001, 100012, 100013}));
            ASSERT_EQ(k.mid(0, 2), (QStringList{"VisualInsertCard", "CutCard"}));
            // The fields read: pile 3, index 1, then a 0, source zone 1 and the card's id. Index 1
            // is the place right after 100011.
            EXPECT_EQ(t.sent()[0], "VisualInsertCard|0|3|1|0|1|100001|");
            EXPECT_EQ(t.sent()[1], "CutCard|0|Tabletop|1|100001|");
            break;
        }
        case GraveIcon:
            EXPECT_EQ(t.ids(3), (QList<qint32>{100011, 100012, 100013, 100001}));
            // Without a drop point the card goes on top, so it is created at the end and no insert
            // is sent.
            EXPECT_FALSE(k.contains("VisualInsertCard"));
            EXPECT_TRUE(k.contains("CreateCard"));
            break;
        }
    }
}

// Mended: a drop on a non-empty pile inserted and sent the card before it
// looked for it in its source.
TEST(DropTargets, ADropOfAVanishedCardOnAPileChangesAndSendsNothing) {
    Drop t;
    t.pile(t.grave(), 3, {100011, 100012});
    t.card(t.f.Image32, 1, 100001, 200, 70);
    t.card(t.f.Image32, 1, 100002, 300, 70);
    t.f.MovedUID = 100001;
    bool accept = true;
    t.f.TImage32DragCard(t.grave(), t.f.Image32, 40, 60, accept);
    ASSERT_TRUE(accept);
    // Removes the first table card, 100001. Now 100002 holds index 0, so a drop that trusted the
    // old index would move the wrong card.
    t.f.CutCard(0, 1, 0); // the peer takes the card away during the drag
    t.mark();
    t.f.TImage32DragDrop(t.grave(), t.f.Image32, 40, 60);
    t.f.EndDrag();
    EXPECT_EQ(t.ids(3), (QList<qint32>{100011, 100012}));
    EXPECT_TRUE(t.paired(t.grave(), t.zone(3)));
    // Chat is included here: the notice about the missing card appears locally and is not sent to
    // the peer.
    EXPECT_TRUE(t.sent(true).isEmpty());
    EXPECT_TRUE(t.chat().last().contains("DropCard CutIndex"));
    // Matching counts would not reveal a picture left out of place by the drag-over, so each layer
    // is compared with its card's position.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(t.grave()->Layer(i).Position, QPointF(t.zone(3).Self[i].X, t.zone(3).Self[i].Y));
}

TEST(DropTargets, FromTheLibraryViewerToTheTable) {
    Drop t;
    t.pile(t.library(), 6, {100011, 100012, 100013});
    t.f.MovedUID = 100012;
    t.dropOn(t.f.Image32, t.library(), QPoint(250, 80));
    EXPECT_EQ(t.ids(6), (QList<qint32>{100011, 100013}));
    EXPECT_EQ(t.ids(1), QList<qint32>{100012});
    // The cut names pile 6 and index 1, the place 100012 held between its neighbours.
    EXPECT_EQ(t.sent().value(0), "VisualCutCard|0|Tabletop|6|1|");
    EXPECT_TRUE(t.paired(t.library(), t.zone(6)));
}

TEST(DropTargets, AnIconDragDecidesTheFaceAtTheDrop) {
    // Only Shift decides: each setting is tried with a card lying face up and one lying face down,
    // and the outcome is the same.
    const struct {
        bool shift, wasFaceDown, arrivesFaceDown;
    } rows[] = {{false, false, false}, {false, true, false}, {true, false, true}, {true, true, true}};
    for (const auto &row : rows) {
        Drop t;
        SCOPED_TRACE(testing::Message() << "shift " << row.shift << " was face down " << row.wasFaceDown);
        // The second card is the top one, and it is the one an icon drag takes, so it gets the
        // face under test.
        t.pile(t.grave(), 3, {100011, 100012}, {false, row.wasFaceDown});
        const Qt::KeyboardModifiers mods = row.shift ? Qt::ShiftModifier : Qt::NoModifier;
        press(t.f.iGrave, QPoint(10, 10));
        drag(t.f.iGrave, QPoint(20, 10), true, mods);
        ASSERT_TRUE(t.f.PointerRouter->Dragging());
        drag(t.f.iGrave, over(t.f.iGrave, t.f.Image32, QPoint(250, 80)), true, mods);
        release(t.f.iGrave, over(t.f.iGrave, t.f.Image32, QPoint(250, 80)));
        ASSERT_EQ(t.ids(1), QList<qint32>{100012});
        EXPECT_EQ(t.zone(1).Self[0].Flipped, row.arrivesFaceDown);
        EXPECT_EQ(t.ids(3), QList<qint32>{100011});
        const QString create = t.sent().filter(QRegularExpression("^CreateCard\\|")).value(0);
        // Field 6, counted from 0, carries the face: "-1" for face down, "0" for face up.
        EXPECT_EQ(create.section('|', 6, 6), row.arrivesFaceDown ? "-1" : "0");
        EXPECT_TRUE(t.paired(t.f.Image32, t.zone(1)));
        EXPECT_TRUE(t.paired(t.grave(), t.zone(3)));
    }
}

TEST(PileReorder, ByMouseInTheLibraryNeverUnderTheFaceDownTop) {
    const struct {
        QList<bool> faceDown;
        QPoint grab, to;
        // The insert is sent first, so the cut index counts the card just added. In the first row
        // 100005 goes from index 4 to index 0; the insert pushes the old entry to 5, and 5 is cut.
        // In the second row 100003 goes in at the end, index 5, which leaves its old entry at 2.
        QString insert, cut;
        QList<qint32> order;
    } rows[] = {
        // The top card to the top of the column: first in the pile.
        {{},
         {40, 210},
         {40, 20},
         "VisualInsertCard|0|6|0|0|6|100005|",
         "VisualCutCard|0|Tabletop|6|5|",
         {100005, 100001, 100002, 100003, 100004}},
        // With the two top cards face down the card goes above them.
        {{false, false, false, true, true},
         {40, 100},
         {40, 20},
         "VisualInsertCard|0|6|5|0|6|100003|",
         "VisualCutCard|0|Tabletop|6|2|",
         {100001, 100002, 100004, 100005, 100003}},
    };
    for (const auto &row : rows) {
        Drop t;
        t.pile(t.library(), 6, {100001, 100002, 100003, 100004, 100005}, row.faceDown);
        // The grab points depend on how the pile is laid out; this stops the test if the top card
        // is not where (40, 210) would hit it.
        ASSERT_EQ(t.zone(6).Self[4].Y, 200);
        press(t.library(), row.grab);
        // The press must have hit a card, or the moves below would carry nothing.
        ASSERT_GT(t.f.DownUID, 0);
        drag(t.library(), row.grab + QPoint(0, -10));
        drag(t.library(), row.to);
        release(t.library(), row.to);
        const QStringList sent = t.sent();
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent[0], row.insert);
        EXPECT_EQ(sent[1], row.cut);
        EXPECT_EQ(t.ids(6), row.order);
        EXPECT_TRUE(t.paired(t.library(), t.zone(6)));
    }
}

// Mended: the hand was known by the lower-case name "hand" only.
TEST(HandArrange, AReleaseOnTheOwnHandArrangesItByZoneAndOwner) {
    for (bool checked : {true, false}) {
        Drop t;
        t.f.miAutoarrangeHand->setChecked(checked);
        ASSERT_EQ(t.zone(0).Name, "Hand");
        // The first card created lies to the right of the second, so arranging by position has to
        // swap their order in the zone.
        t.card(t.f.ttHand, 0, 100001, 500, 60);
        t.card(t.f.ttHand, 0, 100002, 100, 60);
        t.mark();
        press(t.f.ttHand, QPoint(500, 60));
        release(t.f.ttHand, QPoint(500, 60)); // no move at all
        if (checked) {
            EXPECT_EQ(t.ids(0), (QList<qint32>{100002, 100001}));
            // The two cards end up 84 pixels apart near the middle of the 800 pixel wide hand, and
            // one line is sent for each.
            EXPECT_EQ(t.zone(0).Self[0].X, 364);
            EXPECT_EQ(t.zone(0).Self[1].X, 448);
            EXPECT_EQ(t.sent().filter(QRegularExpression("^ArrangeLocation\\|")).size(), 2);
        } else {
            EXPECT_EQ(t.zone(0).Self[0].X, 500);
            // With the option off, the same press and release changes nothing and stays silent.
            EXPECT_TRUE(t.sent().isEmpty());
        }
    }
}
