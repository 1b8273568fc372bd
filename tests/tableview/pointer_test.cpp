// Grabbing, moving and committing cards on the table images by mouse, the
// rubber band and the hover preview.
#include "PointerKit.h"

#include <QTextEdit>

namespace {

const QPoint At(100, 70);

} // namespace

TEST(PointerMove, ThresholdOfFivePixelsBeforeTheDragCopy) {
    const struct {
        int dx, dy;
        bool copy;
    } rows[] = {{5, 5, false}, {-5, -5, false}, {5, 0, false}, {6, 0, true},
                {0, 6, true},  {-6, 0, true},   {0, -6, true}, {6, 6, true}};
    for (const auto &row : rows) {
        PointerTable t;
        t.card(t.f.ttNet1, 7, 100001, At.x(), At.y());
        press(t.f.ttNet1, At);
        EXPECT_EQ(t.f.DownUID, 100001);
        drag(t.f.ttNet1, At + QPoint(row.dx, row.dy));
        SCOPED_TRACE(testing::Message() << row.dx << "," << row.dy);
        EXPECT_EQ(t.f.ttNet1->LayerCount(), row.copy ? 2 : 1);
        EXPECT_EQ(t.f.ProcessingMove, row.copy);
        if (row.copy) {
            EXPECT_EQ(t.f.ttNet1->Layer(1).MasterAlpha, 100);
            EXPECT_EQ(t.f.ttNet1->Layer(1).Position, QPointF(At + QPoint(row.dx, row.dy)));
        }
        release(t.f.ttNet1, At + QPoint(row.dx, row.dy));
        EXPECT_TRUE(t.paired(t.f.ttNet1, t.zone(7)));
        // Only a move that showed its copy is sent.
        EXPECT_EQ(t.sent().size(), row.copy ? 1 : 0);
    }
}

TEST(PointerMove, ReleaseSendsRoundedFieldsStoresTruncatedAndBringsToTop) {
    PointerTable t;
    t.f.ttNet1->resize(800, 400);
    t.f.ttNet1->ImageScale = 2;
    t.card(t.f.ttNet1, 7, 100001, 100, 70);
    t.card(t.f.ttNet1, 7, 100002, 300, 70);
    // The card at (100, 70) shows at (200, 140) on an image of scale 2.
    press(t.f.ttNet1, QPoint(200, 140));
    ASSERT_EQ(t.f.DownUID, 100001);
    drag(t.f.ttNet1, QPoint(265, 175));
    ASSERT_EQ(t.f.ttNet1->Layer(2).Position, QPointF(132.5, 87.5));
    release(t.f.ttNet1, QPoint(265, 175));
    EXPECT_EQ(t.sent(), QStringList{"MoveCard|0|7|100001|100|70|132|88|"}); // halves to even
    ASSERT_EQ(t.zone(7).Self.size(), 2);
    const TCard &top = t.zone(7).Self[1];
    EXPECT_EQ(top.UniqueID, 100001);
    EXPECT_EQ(QPoint(top.X, top.Y), QPoint(132, 87)); // truncated
    EXPECT_EQ(t.f.ttNet1->Layer(1).Position, QPointF(132.5, 87.5));
    EXPECT_EQ(t.f.ttNet1->Layer(0).Position, QPointF(300, 70));
    EXPECT_EQ(t.f.ttNet1->LayerCount(), 2);
    EXPECT_FALSE(t.f.ProcessingMove);
    EXPECT_FALSE(t.f.DoneOnce);
    EXPECT_EQ(t.f.DownUID, 0);
}

TEST(PointerMove, SnapToGridAndTheImageBorders) {
    // ttNet1 is 423 x 144 with its icons 30 wide at the left edge; the card
    // starts at (100, 70). The whole card stays in view: its centre 40 from
    // the sides (right of the icons) and 56 from the top and bottom.
    const struct {
        QPoint to;
        bool snap;
        QPoint lands;
    } rows[] = {
        {{133, 87}, false, {133, 87}}, {{133, 87}, true, {130, 88}},   {{135, 85}, true, {140, 80}},
        {{10, 10}, false, {71, 56}},   {{10, 10}, true, {71, 56}},     {{415, 140}, false, {383, 88}},
        {{415, 140}, true, {383, 88}}, {{200, 140}, false, {200, 88}}, {{2, 70}, false, {71, 70}},
    };
    for (const auto &row : rows) {
        PointerTable t;
        t.f.SnaptoGrid->setChecked(row.snap);
        t.f.ttNet1->resize(423, 144);
        t.iconColumn(t.f.ttNet1);
        t.card(t.f.ttNet1, 7, 100001, At.x(), At.y());
        press(t.f.ttNet1, At);
        drag(t.f.ttNet1, row.to);
        release(t.f.ttNet1, row.to);
        SCOPED_TRACE(testing::Message() << row.to.x() << "," << row.to.y() << " snap " << row.snap);
        const TCard &c = t.zone(7).Self[0];
        EXPECT_EQ(QPoint(c.X, c.Y), row.lands);
        EXPECT_EQ(t.sent().value(0),
                  QString("MoveCard|0|7|100001|100|70|%1|%2|").arg(row.lands.x()).arg(row.lands.y()));
    }
}

TEST(PointerMove, GrabRules) {
    enum Setup { OpponentOverOwn, OpponentAlone, FaceDownLibrary, FaceUpLibrary, ArrowOverOwn, LockedZone, Effect };
    const struct {
        Setup setup;
        qint32 down;     // DownUID after the press
        qint32 downCard; // DownCard.UniqueID
    } rows[] = {
        {OpponentOverOwn, 100001, 100001},
        {OpponentAlone, -1, 200001},
        {FaceDownLibrary, -1, 100003},
        {FaceUpLibrary, 100003, 100003},
        {ArrowOverOwn, 100001, 100001},
        {LockedZone, 0, 0},
        {Effect, 0, 0},
    };
    for (const auto &row : rows) {
        PointerTable t;
        SCOPED_TRACE(int(row.setup));
        TLayeredImage *image = t.f.ttNet1;
        int z = 7;
        switch (row.setup) {
        case OpponentOverOwn:
            t.card(image, z, 100001, 100, 70);
            t.card(image, z, 200001, 110, 75, 1, 1);
            break;
        case OpponentAlone:
            t.card(image, z, 200001, 100, 70, 1, 1);
            break;
        case FaceDownLibrary:
        case FaceUpLibrary:
            image = t.app.formLibrary->ttLibrary;
            z = 6;
            t.card(image, z, 100003, 100, 70, 0, 0, row.setup == FaceDownLibrary);
            break;
        case ArrowOverOwn: {
            t.card(image, z, 100001, 100, 70);
            TCard arrow;
            arrow.Name = ArrowCardName;
            arrow.UniqueID = 100099;
            t.f.AddCard(t.zone(z), arrow);
            TLayer layer;
            layer.Bitmap = QImage(400, 140, QImage::Format_ARGB32);
            layer.Bitmap.fill(Qt::white);
            layer.Position = QPointF(200, 70);
            image->AddLayer(layer);
            break;
        }
        case LockedZone:
            t.card(image, z, 100001, 100, 70);
            t.zone(z).Locked = true;
            break;
        case Effect:
            t.card(image, z, 100001, 100, 70);
            t.f.ProcessingEffect = true;
            break;
        }
        const int cards = int(t.zone(z).Self.size());
        TDeck &deck = t.zone(z);
        if (image == t.f.ttNet1)
            press(image, At);
        else
            t.f.CardMouseDown(image, At.x(), At.y(), deck);
        EXPECT_EQ(t.f.DownUID, row.down);
        EXPECT_EQ(t.f.DownCard.UniqueID, row.downCard);
        // A rubber band adds its two markers to the zone and the image alike.
        EXPECT_EQ(t.zone(z).Self.size(), cards + (row.down == -1 ? 2 : 0));
        EXPECT_TRUE(t.paired(image, t.zone(z)));
    }
}

TEST(PointerBand, SelectsCentresStrictlyInsideFromEitherCorner) {
    const struct {
        QPoint from, to;
        QList<qint32> selected;
    } rows[] = {
        {{80, 40}, {200, 110}, {100001, 100002}},
        {{200, 110}, {80, 40}, {100001, 100002}},
        {{80, 110}, {200, 40}, {100001, 100002}},
        {{200, 40}, {80, 110}, {100001, 100002}},
        {{100, 40}, {200, 110}, {100002}}, // a centre on the edge is outside
        {{80, 70}, {200, 110}, {}},
        {{10, 10}, {410, 130}, {100001, 100002, 100003}},
    };
    for (const auto &row : rows) {
        PointerTable t;
        t.card(t.f.ttNet1, 7, 100001, 100, 70);
        t.card(t.f.ttNet1, 7, 100002, 150, 70);
        t.card(t.f.ttNet1, 7, 100003, 300, 70);
        TDeck &z = t.zone(7);
        SCOPED_TRACE(testing::Message() << row.from.x() << "," << row.from.y());
        // The corners lie on cards: the band is opened by a press on free
        // table and given its corner, as a press there on an empty table would.
        t.f.CardMouseDown(t.f.ttNet1, -500, -500, z);
        t.f.GrabMouseXY(row.from.x(), row.from.y());
        ASSERT_EQ(t.f.DownUID, -1);
        ASSERT_TRUE(t.f.ProcessingRect);
        drag(t.f.ttNet1, row.to);
        release(t.f.ttNet1, row.to);
        EXPECT_FALSE(t.f.ProcessingRect);
        EXPECT_EQ(z.Self.size(), 3);
        EXPECT_TRUE(t.paired(t.f.ttNet1, z));
        QList<qint32> got;
        for (const TCard &c : t.f.MultiSelectList)
            got.append(c.UniqueID);
        EXPECT_EQ(got, row.selected);
        for (const TCard &c : z.Self)
            EXPECT_EQ(c.Selected, row.selected.contains(c.UniqueID)) << c.UniqueID;
    }
}

TEST(PointerBand, DrawnWithMarkersAndTheNextBandClearsTheTint) {
    PointerTable t;
    t.card(t.f.ttNet1, 7, 100001, 100, 70);
    t.card(t.f.ttNet1, 7, 100002, 300, 70);
    TDeck &z = t.zone(7);
    // Real presses on free table, left of the first card.
    press(t.f.ttNet1, QPoint(20, 20));
    ASSERT_EQ(t.f.DownUID, -1);
    ASSERT_EQ(z.Self.size(), 4);
    EXPECT_EQ(z.Self[2].Name, SelectorCardName);
    EXPECT_EQ(z.Self[3].Name, OutlineCardName);
    drag(t.f.ttNet1, QPoint(150, 120));
    EXPECT_EQ(t.f.ttNet1->Layer(2).Bitmap.size(), QSize(131, 101));
    EXPECT_EQ(t.f.ttNet1->Layer(2).Position, QPointF(20, 20));
    EXPECT_EQ(t.f.ttNet1->Layer(2).MasterAlpha, 100);
    EXPECT_EQ(t.f.ttNet1->Layer(3).Kind() & SELECT_LAYERTYPE, quint32(SELECT_LAYERTYPE));
    EXPECT_EQ(t.f.STopLeft, QPoint(20, 20));
    EXPECT_EQ(t.f.SBottomRight, QPoint(150, 120));
    release(t.f.ttNet1, QPoint(150, 120));
    EXPECT_TRUE(z.Self[0].Selected);
    EXPECT_FALSE(z.Self[1].Selected);
    EXPECT_TRUE(t.paired(t.f.ttNet1, z));
    const QImage tinted = t.f.ttNet1->Layer(0).Bitmap;

    // The next band, drawn elsewhere, removes the first one's tint.
    press(t.f.ttNet1, QPoint(410, 130));
    drag(t.f.ttNet1, QPoint(250, 20));
    release(t.f.ttNet1, QPoint(250, 20));
    EXPECT_FALSE(z.Self[0].Selected);
    EXPECT_TRUE(z.Self[1].Selected);
    EXPECT_NE(t.f.ttNet1->Layer(0).Bitmap, tinted);
    EXPECT_EQ(t.f.MultiSelectList.size(), 1);
    EXPECT_TRUE(t.chat().filter("small bug").isEmpty());
}

// A tap on a table whose window is not active: the press activates the
// window and lets events run, and the tap's release, queued right behind
// it, comes then. Nothing stays pressed: no band's markers are left among
// the cards (the other table has none, so the tables would read as
// different), and no card stays grabbed.
TEST(PointerBand, ATapWhoseReleaseComesWhileTheWindowTakesTheFocusLeavesNothingBehind) {
    for (const QPoint at : {QPoint(20, 20), At}) {
        PointerTable t;
        t.card(t.f.ttNet1, 7, 100001, At.x(), At.y());
        TDeck &z = t.zone(7);
        ASSERT_FALSE(t.f.ttNet1->window()->isActiveWindow());
        QCoreApplication::postEvent(t.f.ttNet1, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at),
                                                                QPointF(t.f.ttNet1->mapToGlobal(at)), Qt::LeftButton,
                                                                Qt::NoButton, Qt::NoModifier));
        press(t.f.ttNet1, at);
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        EXPECT_FALSE(t.f.ProcessingRect);
        EXPECT_EQ(z.Self.size(), 1);
        EXPECT_EQ(t.f.ttNet1->LayerCount(), 1);
        EXPECT_NE(t.f.DownUID, 100001);
        // The pointer moves on with no button held: nothing follows it.
        drag(t.f.ttNet1, at + QPoint(40, 30), false);
        EXPECT_EQ(t.f.ttNet1->LayerCount(), 1);
        EXPECT_EQ(QPoint(z.Self[0].X, z.Self[0].Y), At);
        EXPECT_TRUE(t.paired(t.f.ttNet1, z));
        EXPECT_TRUE(t.sent().isEmpty());
    }
}

TEST(PointerHover, MovingWithoutAButtonPreviewsTheCard) {
    PointerTable t;
    t.picture("Wolf", QColor(0, 0, 160));
    t.f.CreateCard(t.f.ttNet1, 300, 70, "Wolf", 100002, false, false, "", 0, t.zone(7), true, "M10", 0, "", "", false,
                   "", "");
    t.card(t.f.ttNet1, 7, 100001, 100, 70);
    drag(t.f.ttNet1, QPoint(300, 70), false);
    EXPECT_EQ(t.f.LastCard, "M10Wolf");
    drag(t.f.ttNet1, QPoint(100, 70), false);
    EXPECT_EQ(t.f.LastCard, "M10Bear");
    // Below the threshold with the button held the preview still follows.
    press(t.f.ttNet1, QPoint(300, 70));
    drag(t.f.ttNet1, QPoint(302, 72));
    EXPECT_EQ(t.f.LastCard, "M10Wolf");
    EXPECT_TRUE(t.f.ttNet1->hasMouseTracking());
    EXPECT_TRUE(t.app.formoGrave->ttoGrave->hasMouseTracking());
}

TEST(PointerMove, AMissedReleaseCommitsAtTheNextMove) {
    PointerTable t;
    t.card(t.f.ttNet1, 7, 100001, 100, 70);
    press(t.f.ttNet1, At);
    drag(t.f.ttNet1, QPoint(150, 80));
    ASSERT_EQ(t.f.ttNet1->LayerCount(), 2);
    drag(t.f.ttNet1, QPoint(160, 90), false); // the button is up, no release came
    EXPECT_EQ(t.f.ttNet1->LayerCount(), 1);
    EXPECT_EQ(t.sent(), QStringList{"MoveCard|0|7|100001|100|70|150|80|"});
    EXPECT_EQ(QPoint(t.zone(7).Self[0].X, t.zone(7).Self[0].Y), QPoint(150, 80));
    EXPECT_FALSE(t.f.ProcessingMove);
}

// Mended: a release whose pointer lay above or below the image moved the card
// only on the peer's table.
TEST(PointerFaults, AReleaseAboveTheImageMovesTheCardOnBothTables) {
    PointerTable t;
    t.card(t.f.ttNet1, 7, 100001, 100, 70);
    t.card(t.f.ttNet1, 7, 100002, 300, 70);
    press(t.f.ttNet1, At);
    drag(t.f.ttNet1, QPoint(150, 60));
    // The button comes up while the pointer is above the image.
    drag(t.f.ttNet1, QPoint(150, -20), false);
    const QStringList sent = t.sent();
    ASSERT_EQ(sent.size(), 1);
    const QStringList f = sent[0].split('|');
    const TCard &top = t.zone(7).Self.last();
    EXPECT_EQ(top.UniqueID, 100001);
    EXPECT_EQ(QString::number(top.X), f[6]);
    EXPECT_EQ(QString::number(top.Y), f[7]);
    EXPECT_TRUE(t.paired(t.f.ttNet1, t.zone(7)));
}

// Mended: a drag whose card the peer removed left its copy, and the image
// refused every later press.
TEST(PointerFaults, ACardThatVanishedFreesTheCopyAndTheImageTakesTheNextPress) {
    enum When { AtMove, AtRelease, ZoneEmptied };
    for (When when : {AtMove, AtRelease, ZoneEmptied}) {
        PointerTable t;
        SCOPED_TRACE(int(when));
        t.card(t.f.ttNet1, 7, 100001, 100, 70);
        if (when != ZoneEmptied)
            t.card(t.f.ttNet1, 7, 100002, 300, 70);
        press(t.f.ttNet1, At);
        drag(t.f.ttNet1, QPoint(150, 80));
        ASSERT_EQ(t.f.ttNet1->LayerCount(), int(t.zone(7).Self.size()) + 1);
        t.f.CutCard(0, 7, 0); // the peer takes the card away
        if (when == AtMove)
            drag(t.f.ttNet1, QPoint(160, 80));
        release(t.f.ttNet1, QPoint(160, 80));
        EXPECT_TRUE(t.paired(t.f.ttNet1, t.zone(7)));
        EXPECT_TRUE(t.sent().isEmpty());
        EXPECT_FALSE(t.f.ProcessingMove);
        if (when == ZoneEmptied)
            continue;
        press(t.f.ttNet1, QPoint(300, 70));
        EXPECT_EQ(t.f.DownUID, 100002);
        drag(t.f.ttNet1, QPoint(250, 60));
        release(t.f.ttNet1, QPoint(250, 60));
        EXPECT_EQ(t.sent(), QStringList{"MoveCard|0|7|100002|300|70|250|60|"});
    }
}

// Mended: a band on an opponent's viewer put its markers in the local zone.
TEST(PointerFaults, ABandOnAnOpponentsViewerKeepsItsMarkersInThatZone) {
    PointerTable t;
    TLayeredImage *image = t.app.formoGrave->ttoGrave;
    image->HelpKeyword = "1";
    TDeck &theirs = t.f.Player[1].Tabletop.Deck[3];
    t.f.CreateCard(image, 40, 40, "Bear", 200001, false, false, "", 1, theirs, true, "M10", 1, "", "", false, "", "");
    t.f.CreateCard(image, 40, 80, "Bear", 200002, false, false, "", 1, theirs, true, "M10", 1, "", "", false, "", "");
    press(image, QPoint(120, 300));
    EXPECT_EQ(t.f.DownUID, -1);
    EXPECT_TRUE(t.zone(3).Self.isEmpty());
    EXPECT_EQ(theirs.Self.size(), 4);
    EXPECT_TRUE(t.paired(image, theirs));
    drag(image, QPoint(10, 10));
    release(image, QPoint(10, 10));
    EXPECT_TRUE(t.zone(3).Self.isEmpty());
    EXPECT_EQ(theirs.Self.size(), 2);
    EXPECT_TRUE(t.paired(image, theirs));
    EXPECT_TRUE(theirs.Self[0].Selected);
    EXPECT_TRUE(theirs.Self[1].Selected);
    // The next band clears their tint where they are, with no complaint.
    press(image, QPoint(150, 360));
    release(image, QPoint(150, 360));
    EXPECT_FALSE(theirs.Self[0].Selected);
    EXPECT_TRUE(t.chat().filter("small bug").isEmpty());
}

TEST(PointerMove, ARightReleaseAndAnArrowInProgressMoveNothing) {
    PointerTable t;
    t.card(t.f.ttNet1, 7, 100001, 100, 70);
    press(t.f.ttNet1, At, Qt::RightButton);
    EXPECT_EQ(t.f.DownUID, 0);
    release(t.f.ttNet1, At, Qt::RightButton);
    t.f.PerformingArrow = true;
    press(t.f.ttNet1, At);
    drag(t.f.ttNet1, QPoint(200, 100));
    EXPECT_EQ(t.f.ttNet1->LayerCount(), 1);
    t.f.PerformingArrow = false;
    EXPECT_TRUE(t.sent().isEmpty());
}
