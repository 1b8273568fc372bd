// The zone viewer windows show whole, readable cards in a grid at the size
// they open with and when the player enlarges them, top card first; face-down
// cards are numbered from the top at every look; taking a card leaves the
// others in place; viewers open apart. Checked on the pixels the windows
// paint, card by card, and on the grid's arithmetic.
#include "actions/ViewerGrid.h"
#include "actions/ui/zones/ExileViewer.h"
#include "actions/ui/zones/GraveyardViewer.h"
#include "actions/ui/zones/LibraryViewer.h"
#include "actions/ui/zones/OpponentExileViewer.h"
#include "actions/ui/zones/OpponentGraveyardViewer.h"
#include "actions/ui/zones/OpponentHandViewer.h"
#include "actions/ui/zones/OpponentLibraryViewer.h"
#include "gamesetup/GameSetup.h"
#include "support/TwoTables.h"
#include "tableview/PileLayout.h"
#include "tableview/TableFixture.h"

#include <QApplication>
#include <QColor>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Where the card's name is written (two lines) and the whole card, in
// bitmap pixels.
const QRect NameStrip(13, 19, 53, 33);
const QRect WholeCard(0, 0, 80, 111);

struct Viewers : ::testing::Test {
    TableFixture t;
    TForm1 &f = t.f;
    qint32 next = 100001;

    void SetUp() override { f.Player[0].Name = "Red"; }

    // A card with a picture of its own colour, so that every card can be
    // told apart on the screen.
    QString named(int i) {
        const QString name = QString("Ember Hound %1").arg(i); // a name of two lines
        t.picture(name, QColor::fromHsv((i * 37) % 360, 200, 120 + (i * 53) % 120));
        return name;
    }

    // Cards moved from the hand onto a pile as a player does it.
    void toPile(int zone, int count) {
        for (int i = 0; i < count; ++i) {
            const qint32 id = next++;
            t.create(f.ttHand, 0, named(i), id, 60, 60);
            f.VisualAddCard(f.Player[0].Tabletop.Self[zone], t.zone(0), t.zone(zone), id, true, false);
        }
    }

    // The library as the game set-up lays it out.
    void library(int count) {
        TLayeredImage *image = f.Player[0].Tabletop.Self[ZoneLibrary];
        const qint32 width = PileWidth(count);
        f.SetPileWidth(image, width, width);
        for (int i = 0; i < count; ++i) {
            const QPoint at = PilePosition(width, i);
            t.create(image, ZoneLibrary, named(i), next++, at.x(), at.y());
        }
    }

    // The other player's hand as that player's table arranges it.
    void opponentHand(int count) {
        TLayeredImage *image = app().formoHand->ttoHand;
        TDeck &hand = f.Player[f.OpponentNumber].Tabletop.Deck[ZoneHand];
        const TRowSpacing row = ArrangeRow(791, count);
        for (int i = 0; i < count; ++i)
            f.CreateCard(image, row.x0 + (i + 1) * row.d - 30, 40, named(i), 200001 + i, false, false, "", 1, hand,
                         true, "M10", 1, "", "", false, "", "");
    }

    TInstance &app() { return t.app; }

    static void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    static QImage shot(TZoneForm *w) {
        settle();
        QImage screen(w->Image->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&screen);
        w->Image->PaintTo(painter);
        painter.end();
        return screen.convertToFormat(QImage::Format_ARGB32);
    }

    // Where layer i stands on the window.
    static QRectF shownArea(const TLayeredImage *image, int layer) {
        return image->PaintTransform(image->Layer(layer)).mapRect(QRectF(WholeCard));
    }

    // The share of the layer's opaque pixels in the rectangle that the
    // screen shows as the layer has them: 1 when nothing covers or cuts them.
    // The screen is compared with the layer drawn alone the same way.
    static double shown(const QImage &screen, const TLayeredImage *image, int layer, const QRect &rect) {
        const TLayer &l = image->Layer(layer);
        const QTransform to = image->PaintTransform(l);
        const QRect area = to.mapRect(QRectF(rect)).toAlignedRect().adjusted(1, 1, -1, -1);
        if (area.isEmpty())
            return 0;
        QImage alone(area.size(), QImage::Format_ARGB32_Premultiplied);
        alone.fill(Qt::transparent);
        {
            QPainter p(&alone);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setTransform(to * QTransform::fromTranslate(-area.left(), -area.top()));
            p.drawImage(0, 0, l.Bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
        alone = alone.convertToFormat(QImage::Format_ARGB32);
        int total = 0, same = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QPoint p(x, y);
                const QRgb own = alone.pixel(p - area.topLeft());
                if (qAlpha(own) != 255)
                    continue;
                ++total;
                if (!screen.rect().contains(p))
                    continue; // off the window: not shown
                const QRgb seen = screen.pixel(p);
                if (qAbs(qRed(seen) - qRed(own)) < 3 && qAbs(qGreen(seen) - qGreen(own)) < 3 &&
                    qAbs(qBlue(seen) - qBlue(own)) < 3)
                    ++same;
            }
        return total ? double(same) / total : 0;
    }

    // Every card the window shows is whole, name and all, and no card
    // covers another; the cards a scroll hides are whole where it shows them.
    void expectWhole(TZoneForm *w, const char *when) {
        SCOPED_TRACE(when);
        const TLayeredImage *image = w->Image;
        ASSERT_FALSE(w->ShownLayers().isEmpty());
        EXPECT_GE(w->Grid().Scale, ViewerMinScale);
        QList<int> seen;
        for (int pass = 0; pass < 50; ++pass) {
            const QImage screen = shot(w);
            for (int layer : w->ShownLayers()) {
                const QRectF area = shownArea(image, layer);
                // A card is in view whole or not at all: never cut by an edge.
                if (!QRectF(image->rect()).contains(area)) {
                    EXPECT_FALSE(QRectF(image->rect()).intersects(area.adjusted(2, 2, -2, -2))) << "cut: " << layer;
                    continue;
                }
                if (!seen.contains(layer))
                    seen.append(layer);
                EXPECT_GE(shown(screen, image, layer, NameStrip), 0.99) << "name of layer " << layer;
                EXPECT_GE(shown(screen, image, layer, WholeCard), 0.99) << "layer " << layer;
                for (int other : w->ShownLayers())
                    if (other != layer)
                        EXPECT_FALSE(area.intersects(shownArea(image, other))) << layer << " and " << other;
            }
            if (!w->Scroll->isVisible() || w->Scroll->value() >= w->Scroll->maximum())
                break;
            w->Scroll->setValue(w->Scroll->value() + w->Scroll->singleStep());
        }
        EXPECT_EQ(seen.size(), w->ShownLayers().size()) << "every card shows whole at some scroll";
        w->Scroll->setValue(0);
        settle();
    }
};

} // namespace

TEST(ViewerGrid, ColumnsAndCardsGrowWithTheArea) {
    // A few cards: as large as the area lets them be, whole and all in view.
    TViewerGrid g = FitViewerGrid(QSize(160, 369), 3, 15);
    EXPECT_EQ(g.Columns, 1);
    EXPECT_LE(g.ContentHeight(3), 369);
    EXPECT_GE(g.Scale, 1.0);
    const TViewerGrid larger = FitViewerGrid(QSize(240, 553), 3, 15);
    EXPECT_GT(larger.Scale, g.Scale);
    EXPECT_LE(larger.ContentHeight(3), 553);

    // Many cards: about the smallest scale, whole rows that fill the height
    // exactly (so a scroll always shows whole cards), the columns beside a
    // scroll bar, more columns in a wider area.
    for (int height : {123, 200, 373, 500, 777}) {
        SCOPED_TRACE(height);
        g = FitViewerGrid(QSize(493, height), 60, 15);
        EXPECT_GE(g.Scale, ViewerMinScale);
        EXPECT_GT(g.ContentHeight(60), height);
        EXPECT_EQ(g.Columns, 5);
        const int rows = g.VisibleRows(height);
        EXPECT_LE(2 * ViewerMargin + rows * g.Cell.height() - ViewerGap, height + 0.5);
        // The cards grew as far as whole rows fill the height, or the columns keep.
        EXPECT_TRUE(std::abs(2 * ViewerMargin + rows * g.Cell.height() - ViewerGap - height) < 0.5 ||
                    ViewerGridWithWidth(g.Scale + 0.01, 493 - 15).Columns < 5);
    }
    int columns = FitViewerGrid(QSize(493, 373), 60, 15).Columns;
    EXPECT_EQ(columns, 5);
    for (int width : {600, 800, 1200, 1600}) {
        const TViewerGrid wider = FitViewerGrid(QSize(width, 373), 60, 15);
        EXPECT_GT(wider.Columns, columns) << width;
        columns = wider.Columns;
        // Whole columns inside the area, the scroll bar beside them.
        EXPECT_LE(2 * ViewerMargin + wider.Columns * wider.Cell.width() - ViewerGap, width - 15) << width;
    }
    // Never larger than twice the bitmaps.
    EXPECT_EQ(FitViewerGrid(QSize(2000, 2000), 1, 15).Scale, ViewerMaxScale);

    // Slots read left to right, then down; a point finds its slot.
    g = ViewerGridWithWidth(1.0, 300);
    ASSERT_EQ(g.Columns, 3);
    for (int slot : {0, 1, 2, 3, 7, 11})
        EXPECT_EQ(g.SlotAt(g.SlotCenter(slot)), slot) << slot;
    EXPECT_LT(g.SlotCenter(0).x(), g.SlotCenter(1).x());
    EXPECT_EQ(g.SlotCenter(0).x(), g.SlotCenter(3).x());
    EXPECT_GT(g.SlotCenter(3).y(), g.SlotCenter(2).y());
    EXPECT_EQ(g.SlotAt(QPointF(0, 0)), 0);
    EXPECT_EQ(g.SlotAt(QPointF(290, 5)), 2);
}

TEST_F(Viewers, WholeReadableCardsAtTheOpeningSizeAndEnlarged) {
    toPile(ZoneGraveyard, 11);
    toPile(ZoneExile, 3);
    library(60);
    opponentHand(7);
    const struct {
        TZoneForm *window;
        const char *name;
    } rows[] = {{app().formGrave, "graveyard"},
                {app().formExile, "exile"},
                {app().formLibrary, "library"},
                {app().formoHand, "opponent's hand"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TZoneForm *w = row.window;
        w->show();
        settle();
        expectWhole(w, "as it opens");
        const TViewerGrid before = w->Grid();
        const int cards = int(w->ShownLayers().size());

        // The player makes the window larger, then much larger: more
        // columns where more fit, larger cards once all of them fit.
        TViewerGrid last = before;
        int lastWidth = w->width();
        for (double factor : {1.6, 2.6}) {
            w->resize(int(w->width() * factor), int(w->height() * factor));
            settle();
            SCOPED_TRACE(QString("%1 x %2").arg(w->width()).arg(w->height()).toStdString());
            expectWhole(w, factor < 2 ? "enlarged" : "much enlarged");
            const TViewerGrid after = w->Grid();
            // Nothing shrinks: the cards fill at least the room they did.
            EXPECT_GE(after.Columns * after.Scale, last.Columns * last.Scale - 0.01);
            if (after.ContentHeight(cards) <= w->height())
                EXPECT_GT(after.Scale, ViewerMinScale) << "the cards grow once all of them fit";
            else if (w->width() >= lastWidth + last.Cell.width())
                EXPECT_GT(after.Columns, last.Columns) << "the columns grow with the window";
            last = after;
            lastWidth = w->width();
        }
        w->hide();
    }
    // The pile's own widths, which the other table is told, are the shared
    // layout's: one column is 80, each further column 50 more.
    EXPECT_EQ(f.PileWindowWidth(app().formGrave->ttGrave), 130);
    EXPECT_EQ(f.PileWindowWidth(app().formExile->ttExile), 80);
    EXPECT_EQ(f.PileWindowWidth(app().formLibrary->ttLibrary), PileWidth(60));
}

// The top card stands first, at the top left, and the rest follow it down
// the pile in reading order; a hand reads left to right as it is arranged.
TEST_F(Viewers, TheTopCardComesFirst) {
    library(20);
    TZoneForm *w = app().formLibrary;
    w->show();
    settle();
    const TDeck &pile = t.zone(ZoneLibrary);
    ASSERT_EQ(w->ShownLayers().size(), 20);
    for (int slot = 0; slot < 20; ++slot)
        EXPECT_EQ(w->ShownLayers()[slot], 19 - slot) << slot;
    QPointF first;
    ASSERT_TRUE(w->Image->SlotCenter(19, first));
    for (int i = 0; i < 19; ++i) {
        QPointF other;
        ASSERT_TRUE(w->Image->SlotCenter(i, other));
        if (w->Image->rect().contains(other.toPoint())) // the rows a scroll shows
            EXPECT_TRUE(other.y() > first.y() || (other.y() == first.y() && other.x() > first.x())) << i;
    }
    // A press on the top left card picks the top card.
    EXPECT_EQ(w->Image->LayerAt(first), 19);
    EXPECT_EQ(pile.Self.size(), 20);

    opponentHand(5);
    app().formoHand->show();
    settle();
    const TDeck &hand = f.Player[f.OpponentNumber].Tabletop.Deck[ZoneHand];
    const QList<int> order = app().formoHand->ShownLayers();
    for (int slot = 1; slot < order.size(); ++slot)
        EXPECT_LT(hand.Self[order[slot - 1]].X, hand.Self[order[slot]].X);
}

// Face-down cards read their place from the top, 1 for the top card, and
// read the same when the library is looked at again.
TEST_F(Viewers, FaceDownNumbersCountFromTheTopAtEveryLook) {
    library(31);
    TZoneForm *w = app().formLibrary;
    const TDeck &pile = t.zone(ZoneLibrary);
    auto numbers = [&] {
        settle();
        QStringList out;
        for (int i = pile.Self.size() - 1; i >= 0; --i)
            out.append(pile.Self[i].Flipped ? w->Image->Layer(i).Bitmap.text(TForm1::FaceDownNumberKey) : "up");
        return out;
    };
    QStringList expected = {"up"};
    for (int n = 2; n <= 31; ++n)
        expected.append(QString::number(n));
    for (int look = 0; look < 3; ++look) {
        SCOPED_TRACE(look);
        f.ViewTopCards(0, ZoneLibrary, 1);
        EXPECT_EQ(numbers(), expected);
        w->close();
        EXPECT_EQ(numbers(), QStringList(31, "up"));
    }
    // The numbers follow the pile: the top card taken, each card moves up one.
    f.ViewTopCards(0, ZoneLibrary, 2);
    f.VisualCutCard(0, ZoneLibrary, 30, false);
    expected = {"up"};
    for (int n = 2; n <= 30; ++n)
        expected.append(QString::number(n));
    EXPECT_EQ(numbers(), expected);
    // And they are what the cards show: the number's plate differs by number.
    const QImage two = w->Image->Layer(pile.Self.size() - 2).Bitmap;
    const QImage three = w->Image->Layer(pile.Self.size() - 3).Bitmap;
    EXPECT_NE(two.copy(13, 19, 30, 20), three.copy(13, 19, 30, 20));
}

// Taking a card out of the pile moves only the cards after it, each one slot
// back; the grid keeps its columns and its scale.
TEST_F(Viewers, TakingACardLeavesTheOthersInPlace) {
    library(24);
    TZoneForm *w = app().formLibrary;
    w->resize(700, 500);
    w->show();
    settle();
    const TDeck &pile = t.zone(ZoneLibrary);
    auto centres = [&] {
        settle();
        QHash<qint32, QPointF> out;
        for (int i = 0; i < pile.Self.size(); ++i) {
            QPointF c;
            if (w->Image->SlotCenter(i, c))
                out.insert(pile.Self[i].UniqueID, c);
        }
        return out;
    };
    const TViewerGrid grid = w->Grid();
    for (const int slot : {7, 0, 15}) {
        SCOPED_TRACE(slot);
        const QHash<qint32, QPointF> before = centres();
        const QList<int> order = w->ShownLayers();
        const qint32 taken = pile.Self[order[slot]].UniqueID;
        QList<qint32> after;
        for (int s = slot + 1; s < order.size(); ++s)
            after.append(pile.Self[order[s]].UniqueID);
        f.VisualCutCard(0, ZoneLibrary, order[slot], false);
        const QHash<qint32, QPointF> now = centres();
        EXPECT_FALSE(now.contains(taken));
        EXPECT_EQ(w->Grid(), grid);
        for (int s = 0; s < slot; ++s) {
            const qint32 id = pile.Self[w->ShownLayers()[s]].UniqueID;
            EXPECT_EQ(now.value(id), before.value(id)) << "slot " << s << " stays";
        }
        for (int k = 0; k < after.size(); ++k)
            EXPECT_EQ(now.value(after[k]), grid.SlotCenter(slot + k)) << "one slot back";
    }
}

// A card dropped on a card's slot goes in just above that card, so that it
// shows right before it; past the last card, to the bottom.
TEST_F(Viewers, ADropGoesJustAboveTheCardItLandsOn) {
    library(12);
    TZoneForm *w = app().formLibrary;
    w->show();
    settle();
    const TViewerGrid &g = w->Grid();
    for (int slot : {0, 1, 5, 11}) {
        const int layer = w->ShownLayers()[slot];
        EXPECT_EQ(w->InsertionIndexAt(g.SlotCenter(slot)), layer + 1) << slot;
        const QPoint at = g.SlotCenter(slot).toPoint();
        EXPECT_EQ(f.FindInsertionIndex(0, ZoneLibrary, at.x(), at.y()), layer + 1) << slot;
    }
    EXPECT_EQ(w->InsertionIndexAt(g.SlotCenter(20)), 0);
}

// Viewers opened one after the other stand apart, each visible on the screen.
TEST_F(Viewers, ViewersOpenCascaded) {
    toPile(ZoneGraveyard, 2);
    toPile(ZoneExile, 2);
    library(5);
    QList<TZoneForm *> open;
    for (TZoneForm *w : std::initializer_list<TZoneForm *>{app().formGrave, app().formExile, app().formLibrary,
                                                           app().formoGrave, app().formoExile}) {
        w->show();
        settle();
        for (TZoneForm *other : open)
            EXPECT_GE((w->pos() - other->pos()).manhattanLength(), 20)
                << w->objectName().toStdString() << " on " << other->objectName().toStdString();
        EXPECT_EQ(w->pos(), w->OnScreen(w->pos()));
        open.append(w);
    }
    // Closed and opened again, a viewer takes the first free place.
    app().formGrave->close();
    app().formGrave->show();
    for (TZoneForm *other : open.mid(1))
        EXPECT_GE((app().formGrave->pos() - other->pos()).manhattanLength(), 20);
}

// Dragged with the pointer inside the viewer, a card goes where it is shown
// to go, in both directions; the other cards keep their order.
TEST_F(Viewers, ACardDraggedInTheViewerGoesBeforeTheCardItIsDroppedOn) {
    library(12);
    TZoneForm *w = app().formLibrary;
    w->show();
    settle();
    const TDeck &pile = t.zone(ZoneLibrary);
    auto shownIds = [&] {
        QList<qint32> ids;
        for (int layer : w->ShownLayers())
            ids.append(pile.Self[layer].UniqueID);
        return ids;
    };
    auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, w->Image->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w->Image, &e);
        settle();
    };
    const struct { int from, to; } moves[] = {{0, 5}, {9, 2}, {3, 3}};
    for (const auto &m : moves) {
        SCOPED_TRACE(std::to_string(m.from) + " to " + std::to_string(m.to));
        QList<qint32> expected = shownIds();
        const qint32 moved = expected[m.from];
        const qint32 target = expected[m.to];
        // Dropped on its own slot, it stays.
        if (moved != target) {
            expected.removeAt(m.from);
            expected.insert(expected.indexOf(target), moved);
        }
        const QPointF from = w->Grid().SlotCenter(m.from), to = w->Grid().SlotCenter(m.to);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, from + QPointF(12, 12), Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        EXPECT_EQ(shownIds(), expected);
        EXPECT_EQ(w->Image->LayerCount(), pile.Self.size()) << "no drag copy left behind";
    }
}
