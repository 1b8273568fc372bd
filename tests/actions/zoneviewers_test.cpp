// The zone viewer windows show whole cards with their names, at the size
// they open with and when the player enlarges them: checked on the pixels the
// windows paint, card by card.
#include "actions/ui/zones/ExileViewer.h"
#include "actions/ui/zones/GraveyardViewer.h"
#include "actions/ui/zones/LibraryViewer.h"
#include "actions/ui/zones/OpponentHandViewer.h"
#include "decks/GameSetup.h"
#include "support/TwoTables.h"
#include "tableview/PileLayout.h"
#include "tableview/TableFixture.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QSet>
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

    static QImage shot(TZoneForm *w) {
        w->LayOutCards();
        QApplication::processEvents();
        QImage screen(w->Image->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&screen);
        w->Image->PaintTo(painter);
        painter.end();
        return screen.convertToFormat(QImage::Format_ARGB32);
    }

    // The share of the layer's opaque pixels in the rectangle that the
    // screen shows as the layer has them: 1 when nothing covers or cuts them.
    static double shown(const QImage &screen, const TLayeredImage *image, int layer, const QRect &rect) {
        const TLayer &l = image->Layer(layer);
        const QTransform to = image->PaintTransform(l);
        int total = 0, same = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QRgb own = l.Bitmap.pixel(x, y);
                if (qAlpha(own) != 255)
                    continue;
                ++total;
                const QPointF at = to.map(QPointF(x + 0.5, y + 0.5));
                const QPoint p(int(std::floor(at.x())), int(std::floor(at.y())));
                if (!screen.rect().contains(p))
                    continue;
                const QRgb seen = screen.pixel(p);
                if (qAbs(qRed(seen) - qRed(own)) < 3 && qAbs(qGreen(seen) - qGreen(own)) < 3 &&
                    qAbs(qBlue(seen) - qBlue(own)) < 3)
                    ++same;
            }
        return total ? double(same) / total : 0;
    }

    // Every card's name shows whole, and so does the top card (or, in a
    // hand, every card's part that its right neighbour leaves free).
    void expectReadable(TZoneForm *w, const char *when) {
        SCOPED_TRACE(when);
        const QImage screen = shot(w);
        const TLayeredImage *image = w->Image;
        ASSERT_GT(image->LayerCount(), 0);
        for (int i = 0; i < image->LayerCount(); ++i)
            EXPECT_GE(shown(screen, image, i, NameStrip), 0.99) << "name of card " << i;
        const int top = image->LayerCount() - 1;
        EXPECT_GE(shown(screen, image, top, WholeCard), 0.99) << "the top card";
        if (image->Tag == ZoneHand) {
            // Each card's left part, the name's start, from top to bottom.
            const int d = qRound((image->Layer(1).Position.x() - image->Layer(0).Position.x()) * image->ViewSpread.x());
            for (int i = 0; i < top; ++i)
                EXPECT_GE(shown(screen, image, i, QRect(0, 0, qMin(d, 80), 111)), 0.99) << "card " << i;
        }
    }

    // Where the cards stand on the window, as the player sees it.
    static QRectF cardsArea(const TLayeredImage *image) {
        QRectF area;
        for (int i = 0; i < image->LayerCount(); ++i)
            area |= image->PaintTransform(image->Layer(i)).mapRect(QRectF(WholeCard));
        return area;
    }
};

} // namespace

TEST_F(Viewers, WholeCardsAtTheOpeningSizeAndWhenEnlarged) {
    toPile(ZoneGraveyard, 11); // two columns, the newest of three cards
    toPile(ZoneExile, 3);
    library(60);
    opponentHand(7);
    // grows: the cards stand closer than whole cards at the opening size,
    // so a larger window spreads them.
    const struct {
        TZoneForm *window;
        const char *name;
        bool grows;
    } rows[] = {{app().formGrave, "graveyard", true},
                {app().formExile, "exile", false},
                {app().formLibrary, "library", true},
                {app().formoHand, "opponent's hand", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TZoneForm *w = row.window;
        w->show();
        QApplication::processEvents();
        expectReadable(w, "as it opens");
        const QRectF before = cardsArea(w->Image);
        EXPECT_TRUE(QRectF(w->Image->rect()).contains(before)) << "no card leaves the window";

        // The player makes the window larger: the cards take the room.
        w->resize(w->width() * 3 / 2, w->height() * 3 / 2);
        QApplication::processEvents();
        expectReadable(w, "enlarged");
        const QRectF after = cardsArea(w->Image);
        EXPECT_TRUE(QRectF(w->Image->rect()).contains(after));
        EXPECT_GE(after.width(), before.width());
        EXPECT_GE(after.height(), before.height());
        if (row.grows) {
            EXPECT_GT(after.width(), before.width());
            EXPECT_GT(after.height(), before.height());
        }
        w->hide();
    }
    // The pile's own widths, which the other table is told, are the shared
    // layout's: one column is 80, each further column 50 more.
    EXPECT_EQ(f.PileWindowWidth(app().formGrave->ttGrave), 130);
    EXPECT_EQ(f.PileWindowWidth(app().formExile->ttExile), 80);
    EXPECT_EQ(f.PileWindowWidth(app().formLibrary->ttLibrary), PileWidth(60));
}

// The columns stand side by side: no card of one column covers a card of the
// next, and every card stands on its column and row.
TEST_F(Viewers, LibraryColumnsAndRowsStayOnTheirLines) {
    library(60);
    TZoneForm *w = app().formLibrary;
    w->show();
    QApplication::processEvents();
    shot(w);
    QSet<int> columns, rows;
    for (int i = 0; i < w->Image->LayerCount(); ++i) {
        const QPointF at = w->Image->ToWidget(w->Image->Layer(i).Position);
        columns.insert(qRound(at.x()));
        rows.insert(qRound(at.y()));
    }
    EXPECT_EQ(columns.size(), 8);
    EXPECT_EQ(rows.size(), 8);
    QList<int> xs = columns.values();
    std::sort(xs.begin(), xs.end());
    for (int i = 1; i < xs.size(); ++i)
        EXPECT_GE(xs[i] - xs[i - 1], 80) << "columns " << i - 1 << " and " << i;
    // A press on a card picks that card, where the window shows it.
    const int last = w->Image->LayerCount() - 1;
    const QPointF onScreen = w->Image->ToWidget(w->Image->Layer(last).Position);
    EXPECT_EQ(w->Image->LayerAt(w->Image->FromWidget(onScreen)), last);
    w->hide();
}
