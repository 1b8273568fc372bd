// Drags between the zone images and the own pile icons: which targets accept,
// what each drop does, the icons' drags, hints, popup and double-click.
#include "PointerKit.h"
#include "actions/ui/zones/GraveyardViewer.h"
#include "platform/ui/ImageControl.h"
#include "tableview/ui/PointerRouter.h"

#include <QMenu>

namespace {

// Inherits the constructors so that a test can build the table either plain or with the flag
// PointerTable takes.
struct Drag : PointerTable {
    using PointerTable::PointerTable;
    // Starts a card drag on the source image: press on the card, a move past
    // the threshold, then out of the image.
    void startCardDrag(TLayeredImage *source, QPoint card, QPoint outside) {
        press(source, card);
        drag(source, card + QPoint(10, 0));
        drag(source, outside);
    }
};

} // namespace

TEST(DragAccept, TargetZoneViewAndControllerOrOwner) {
    // Own table's card carried over each target; the private zones ask for
    // control (table targets) or ownership (piles).
    const struct {
        // A 0 passes and a 1 fails: the hand column follows the controller alone, the sideboard
        // and library columns follow the owner alone. With controller 1 and owner 0 the hand
        // refuses the card while the library still takes it.
        qint32 controller, owner;
        bool hand, table, opponentTable, grave, exile, sideboard, library, opponentsGrave;
    } rows[] = {
        {0, 0, true, true, true, true, true, true, true, false},
        {1, 0, false, true, true, true, true, true, true, false},
        {0, 1, true, true, true, true, true, false, false, false},
        {1, 1, false, true, true, true, true, false, false, false},
    };
    for (const auto &row : rows) {
        Drag t;
        // HelpKeyword "1" marks an image as the opponent's, as it does for the pile icons; with it
        // the last column is refused in each row.
        t.app.formoGrave->ttoGrave->HelpKeyword = "1";
        t.card(t.f.Image32, 1, 100001, 200, 70, row.controller, row.owner);
        // No press takes place here, so the carried card is named by hand before the drag-over
        // handler is called directly.
        t.f.MovedUID = 100001;
        const struct {
            TLayeredImage *target;
            bool expected;
        } targets[] = {{t.f.ttHand, row.hand},
                       {t.f.Image32, row.table},
                       {t.f.ttNet1, row.opponentTable},
                       {t.app.formGrave->ttGrave, row.grave},
                       {t.app.formExile->ttExile, row.exile},
                       {t.app.formSideboard->ttSideboard, row.sideboard},
                       {t.app.formLibrary->ttLibrary, row.library},
                       {t.app.formoGrave->ttoGrave, row.opponentsGrave}};
        for (const auto &target : targets) {
            SCOPED_TRACE(testing::Message() << "controller " << row.controller << " owner " << row.owner << " onto "
                                            << target.target->objectName().toStdString());
            // Starts as true so that a refusal has to be written by the handler; a handler that
            // did nothing would fail the refused cases.
            bool accept = true;
            t.f.TImage32DragCard(target.target, t.f.Image32, 50, 50, accept);
            EXPECT_EQ(accept, target.expected);
            // An accepted target shows the drag copy; a refused one does not.
            TDeck *zone = t.f.ImageZone(target.target);
            ASSERT_NE(zone, nullptr);
            EXPECT_EQ(t.f.HasDragCopy(target.target, *zone), target.expected);
            // One table serves all eight targets of a row, so each drag is ended before the next
            // begins; a copy left behind would break the pairing of layers and cards checked
            // below.
            t.f.EndDrag();
            // Ending the drag leaves the zones where they were.
            ASSERT_EQ(t.f.ImageZone(target.target), zone);
            EXPECT_TRUE(t.paired(target.target, *zone));
        }
    }
}

// A drag begins above the image, over the icon strip or over a viewer lying on top of it. The
// strip counts only for the own table: on the opponent's table the same point is an ordinary move.
TEST(DragStart, LeavingTheImageTheIconStripOrOverAViewerStartsADrag) {
    enum Where { Inside, Above, IconStrip, IconStripOnOpponentsTable, OverViewer };
    for (Where where : {Inside, Above, IconStrip, IconStripOnOpponentsTable, OverViewer}) {
        Drag t(true);
        SCOPED_TRACE(int(where));
        TLayeredImage *image = where == IconStripOnOpponentsTable ? t.f.ttNet1 : t.f.Image32;
        // The image's Tag is its zone number, so the card is created in the zone that belongs to
        // whichever table was chosen.
        const int z = image->Tag;
        t.card(image, z, 100001, 200, 70);
        press(image, QPoint(200, 70));
        drag(image, QPoint(210, 70));
        QPoint to(220, 80);
        if (where == Above)
            to = QPoint(220, -5);
        else if (where == IconStrip || where == IconStripOnOpponentsTable)
            to = QPoint(40, t.f.iGrave->y() + 5);
        else if (where == OverViewer) {
            t.app.formGrave->show();
            // The viewer is placed relative to the form's screen position so that it lies over the
            // table; over() then turns a point in the viewer into the source image's coordinates,
            // which is what drag() expects.
            t.app.formGrave->move(t.f.mapToGlobal(QPoint(0, 0)) + QPoint(300, 150));
            to = over(image, t.app.formGrave->ttGrave, QPoint(50, 50));
        }
        drag(image, to);
        const bool dragging = where == Above || where == IconStrip || where == OverViewer;
        EXPECT_EQ(t.f.PointerRouter->Dragging(), dragging);
        // Once the router has taken over, the press is forgotten and DownUID is 0; during a move
        // inside the image it still names the pressed card.
        EXPECT_EQ(t.f.DownUID, dragging ? 0 : 100001);
        EXPECT_TRUE(t.f.ProcessingMove); // the copy stays until the drag reaches another image
        // Both ways of carrying a card need their own ending: a drag is dropped at a point far off
        // the screen, a plain move is finished by a release on the image. Either one must leave no
        // copy behind, as the checks after it show.
        if (t.f.PointerRouter->Dragging())
            t.f.PointerRouter->DragDropAt(QPoint(-10000, -10000)); // nowhere: nothing dropped
        else
            release(image, to);
        EXPECT_TRUE(t.paired(image, t.zone(z)));
        EXPECT_FALSE(t.f.PointerRouter->Dragging());
    }
}

TEST(DragDrop, DroppedBackOnItsOwnImageTheCardStays) {
    Drag t(true);
    t.card(t.f.Image32, 1, 100001, 200, 70);
    t.startCardDrag(t.f.Image32, QPoint(200, 70), QPoint(220, -5));
    ASSERT_TRUE(t.f.PointerRouter->Dragging());
    drag(t.f.Image32, QPoint(260, 90)); // back over its own image
    release(t.f.Image32, QPoint(260, 90));
    EXPECT_FALSE(t.f.PointerRouter->Dragging());
    ASSERT_EQ(t.zone(1).Self.size(), 1);
    // The card keeps (200, 70) although the button came up at (260, 90): once a drag has started,
    // returning to the source does not turn it back into a move.
    EXPECT_EQ(QPoint(t.zone(1).Self[0].X, t.zone(1).Self[0].Y), QPoint(200, 70));
    EXPECT_TRUE(t.paired(t.f.Image32, t.zone(1)));
    EXPECT_FALSE(t.f.ProcessingMove);
    EXPECT_TRUE(t.sent().isEmpty());
}

TEST(DragDrop, TheCopyFollowsThePointerFromImageToImage) {
    Drag t(true);
    t.card(t.f.Image32, 1, 100001, 200, 70);
    t.startCardDrag(t.f.Image32, QPoint(200, 70), QPoint(220, -5));
    // The moves keep going to the table, since the widget that took the press receives them until
    // the release; over() expresses the point in the hand in the table's coordinates.
    drag(t.f.Image32, over(t.f.Image32, t.f.ttHand, QPoint(150, 40)));
    // The copy left the table for the hand: one copy only, on the hand.
    EXPECT_TRUE(t.paired(t.f.Image32, t.zone(1)));
    ASSERT_EQ(t.f.ttHand->LayerCount(), 1);
    EXPECT_EQ(t.f.ttHand->Layer(0).MasterAlpha, 100);
    EXPECT_EQ(t.f.ttHand->Layer(0).Position, QPointF(150, 40));
    EXPECT_TRUE(t.f.MultiTabletopDragInProcess);
    // Snap to grid places the copy on the grid while it is carried.
    t.f.SnaptoGrid->setChecked(true);
    drag(t.f.Image32, over(t.f.Image32, t.f.ttHand, QPoint(163, 44)));
    // Both coordinates are snapped: (163, 44) becomes (160, 40).
    EXPECT_EQ(t.f.ttHand->Layer(0).Position, QPointF(160, 40));
    // No target lies at this point, so the drag ends without a drop; the copy must leave the hand
    // and the flag must fall.
    t.f.PointerRouter->DragDropAt(QPoint(-10000, -10000));
    EXPECT_EQ(t.f.ttHand->LayerCount(), 0);
    EXPECT_FALSE(t.f.MultiTabletopDragInProcess);
}

// Each axis is compared on its own, not the distance: (3, 3) is more than 4 pixels away yet starts
// nothing, while 4 pixels along a single axis in either direction are enough.
TEST(PileIcons, DragStartsBeyondThreePixels) {
    const struct {
        QPoint to;
        bool starts;
    } rows[] = {{{3, 3}, false}, {{-3, 0}, false}, {{4, 0}, true}, {{0, -4}, true}};
    for (const auto &row : rows) {
        Drag t(true);
        t.card(t.app.formGrave->ttGrave, 3, 100001, 40, 40);
        press(t.f.iGrave, QPoint(10, 10));
        drag(t.f.iGrave, QPoint(10, 10) + row.to);
        EXPECT_EQ(t.f.PointerRouter->Dragging(), row.starts) << row.to.x() << "," << row.to.y();
        // The icon itself holds no card, so the drag has to pick one from the pile behind it.
        if (row.starts)
            EXPECT_EQ(t.f.MovedUID, 100001);
        // Released in both cases, so that neither a started drag nor a held button outlives the
        // row.
        release(t.f.iGrave, QPoint(10, 10) + row.to);
    }
}

TEST(PileIcons, NoDragFromAnEmptyOrLockedPileOrAViewedLoadedGame) {
    enum Case { Empty, Locked, Loaded };
    for (Case c : {Empty, Locked, Loaded}) {
        Drag t(true);
        if (c != Empty)
            t.card(t.app.formGrave->ttGrave, 3, 100001, 40, 40);
        // Each case sets one obstacle only: the locked and the loaded case have a card to drag,
        // and the empty pile is neither locked nor part of a loaded game.
        t.zone(3).Locked = c == Locked;
        t.f.ViewingLoadedGame = c == Loaded;
        press(t.f.iGrave, QPoint(10, 10));
        // Twenty pixels are well past the threshold, so only the obstacle can keep the drag from
        // starting.
        drag(t.f.iGrave, QPoint(30, 10));
        EXPECT_FALSE(t.f.PointerRouter->Dragging()) << int(c);
    }
}

// Mended: the face of a card dragged from a public pile icon was written into
// the pile at the first drag-over, so a cancelled drag still turned it.
TEST(PileIcons, ACancelledIconDragLeavesThePileAsItWas) {
    for (bool shift : {false, true}) {
        for (bool faceDown : {false, true}) {
            Drag t(true);
            SCOPED_TRACE(testing::Message() << "shift " << shift << " face down " << faceDown);
            t.card(t.app.formGrave->ttGrave, 3, 100001, 40, 40, 0, 0, faceDown);
            // Shift is passed with each move because the face is worked out while the card is
            // carried, not fixed by the press.
            const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
            press(t.f.iGrave, QPoint(10, 10));
            drag(t.f.iGrave, QPoint(20, 10), true, mods);
            ASSERT_TRUE(t.f.PointerRouter->Dragging());
            drag(t.f.iGrave, over(t.f.iGrave, t.f.Image32, QPoint(250, 70)), true, mods);
            ASSERT_EQ(t.f.Image32->LayerCount(), 1);
            // The copy shows the face the card would arrive with.
            const QRgb middle = t.f.Image32->Layer(0).Bitmap.pixel(40, 60);
            // The front is mostly green. Without Shift the copy shows the front and with Shift it
            // does not, whichever way the card lies in the pile.
            EXPECT_EQ(qGreen(middle) > 100 && qRed(middle) < 60, !shift);
            // Checked while the copy is on the table and again after the cancel: the chosen face
            // belongs to the copy alone until a drop takes place.
            EXPECT_EQ(t.zone(3).Self[0].Flipped, faceDown);
            t.f.PointerRouter->DragDropAt(QPoint(-10000, -10000));
            EXPECT_EQ(t.zone(3).Self[0].Flipped, faceDown);
            EXPECT_EQ(t.f.Image32->LayerCount(), 0);
            EXPECT_TRUE(t.sent().isEmpty());
        }
    }
}

TEST(PileIcons, HintShiftPressPopupAndDoubleClick) {
    Drag t(true);
    for (int i = 0; i < 3; ++i)
        t.card(t.app.formGrave->ttGrave, 3, 100001 + i, 40, 40 + 40 * i);
    drag(t.f.iGrave, QPoint(5, 5), false);
    EXPECT_EQ(t.f.iGrave->toolTip(), "Graveyard - 3 cards");
    drag(t.f.iLibrary, QPoint(5, 5), false);
    EXPECT_EQ(t.f.iLibrary->toolTip(), "Library - 0 cards");

    // Counts how often the draw-seven action fires. Of the three presses below only Shift on the
    // library may fire it; Shift on the graveyard and a plain press on the library may not, hence
    // a count of 1.
    int drawSeven = 0;
    QObject::connect(t.f.miDrawSeven, &QAction::triggered, [&] { ++drawSeven; });
    press(t.f.iLibrary, QPoint(5, 5), Qt::LeftButton, Qt::ShiftModifier);
    press(t.f.iGrave, QPoint(5, 5), Qt::LeftButton, Qt::ShiftModifier);
    press(t.f.iLibrary, QPoint(5, 5));
    EXPECT_EQ(drawSeven, 1);

    const struct {
        TImageControl *icon;
        QString caption;
        // Shuffling and viewing the top card are offered for the library alone; the single menu is
        // shared, so these items must be hidden again for the other piles.
        bool libraryItems;
    } popups[] = {{t.f.iLibrary, "View Library", true},
                  {t.f.iGrave, "View Graveyard", false},
                  {t.f.iExile, "View Exile", false},
                  {t.f.iSideboard, "View Sideboard", false},
                  {t.f.oGraveyard, "View Graveyard", false}};
    for (const auto &p : popups) {
        press(p.icon, QPoint(5, 5), Qt::RightButton);
        EXPECT_TRUE(t.f.PopupHidden->isVisible());
        EXPECT_EQ(t.f.pmViewLibrary->text(), p.caption);
        EXPECT_EQ(t.f.pmShuffleLibrary->isVisible(), p.libraryItems);
        EXPECT_EQ(t.f.pmViewTopCard->isVisible(), p.libraryItems);
        // The press copies the icon's Tag and HelpKeyword to imgCard. That is how the shared menu
        // knows its pile and whose it is, and TImageDblClick is driven by the same two values
        // below.
        EXPECT_EQ(t.f.imgCard->Tag, p.icon->Tag);
        EXPECT_EQ(t.f.imgCard->HelpKeyword, p.icon->HelpKeyword);
        // Hidden again so that the visibility check of the next row proves that its own press
        // opened the menu.
        t.f.PopupHidden->hide();
    }
    // The popup's first item opens the pile it was opened for.
    press(t.f.iExile, QPoint(5, 5), Qt::RightButton);
    // The loop ended on the opponent's graveyard, so the exile viewer opens only if the new press
    // has replaced the remembered pile.
    t.f.pmViewLibrary->trigger();
    EXPECT_TRUE(t.app.formExile->isVisible());
}

TEST(PileIcons, DoubleClickOpensTheViewers) {
    // Tags 3 to 6 are graveyard, exile, sideboard and library. Graveyards and exiles open silently
    // for either player, the own sideboard and library are announced in chat, and the opponent's
    // library does nothing. In a loaded game the own library stays closed and a refusal is sent
    // instead.
    const struct {
        qint32 tag;
        bool mine;
        bool loaded;
        QString line;
        QString kind;
    } rows[] = {
        {3, false, false, "", ""},
        {4, false, false, "", ""},
        {3, true, false, "", ""},
        {4, true, false, "", ""},
        {5, true, false, "Red views their sideboard.", "Game"},
        {6, true, false, "Red views their library.", "Game"},
        {6, true, true, "You cannot view the library of a loaded game while the opponent is not connected.", "Turn"},
        {6, false, false, "", ""}};
    for (const auto &row : rows) {
        Drag t;
        t.f.Player[0].Name = "Red";
        t.f.ViewingLoadedGame = row.loaded;
        SCOPED_TRACE(testing::Message() << row.tag << " mine " << row.mine);
        t.f.imgCard->Tag = row.tag;
        t.f.imgCard->HelpKeyword = row.mine ? "0" : "1";
        // Chat may already hold lines, so only those added after this point are compared.
        const int chatBefore = int(t.chat().size());
        t.f.TImageDblClick(t.f.imgCard);
        // Stays null for the rows in which no viewer may open, and then all six viewers must be
        // hidden.
        QWidget *expected = nullptr;
        if (row.tag == 3)
            expected = row.mine ? static_cast<QWidget *>(t.app.formGrave) : t.app.formoGrave;
        else if (row.tag == 4)
            expected = row.mine ? static_cast<QWidget *>(t.app.formExile) : t.app.formoExile;
        else if (row.tag == 5 && row.mine)
            expected = t.app.formSideboard;
        else if (row.tag == 6 && row.mine && !row.loaded)
            expected = t.app.formLibrary;
        for (QWidget *w : {static_cast<QWidget *>(t.app.formGrave), static_cast<QWidget *>(t.app.formoGrave),
                           static_cast<QWidget *>(t.app.formExile), static_cast<QWidget *>(t.app.formoExile),
                           static_cast<QWidget *>(t.app.formSideboard), static_cast<QWidget *>(t.app.formLibrary)})
            EXPECT_EQ(w->isVisible(), w == expected) << w->objectName().toStdString();
        const QStringList chat = t.chat().mid(chatBefore);
        if (row.line.isEmpty()) {
            EXPECT_TRUE(chat.isEmpty());
            EXPECT_TRUE(t.sent(true).isEmpty());
        } else {
            ASSERT_EQ(chat.size(), 1);
            EXPECT_TRUE(chat[0].endsWith(row.line)) << chat[0].toStdString();
            // The line shown locally may carry a prefix, hence endsWith above, but the sent one
            // must match in full, including its kind.
            EXPECT_EQ(t.sent(true), QStringList{"Chat|" + row.kind + "|" + row.line + "|"});
        }
    }
}

TEST(PileIcons, ADropOnAnIconWhileALoadedGameIsViewedIsRefused) {
    Drag t(true);
    t.card(t.f.Image32, 1, 100001, 200, 70);
    t.f.ViewingLoadedGame = true;
    // The handler is called directly, with no press or drag-over before it, so the refusal must
    // come from the drop itself.
    t.f.MovedUID = 100001;
    t.f.TImageDragDrop(t.f.iGrave, t.f.Image32, 5, 5);
    const QString line =
        "You cannot access the cards of the library of a loaded game while the original opponent is not connected.";
    // The refusal is the only line sent. No cut or create goes out, which matches the card staying
    // on the table.
    EXPECT_EQ(t.sent(true), QStringList{"Chat|Turn|" + line + "|"});
    EXPECT_TRUE(t.chat().last().endsWith(line));
    EXPECT_EQ(t.zone(1).Self.size(), 1);
    EXPECT_TRUE(t.zone(3).Self.isEmpty());
}
