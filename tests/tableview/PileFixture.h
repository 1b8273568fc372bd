#pragma once
// A table with cards of known pictures in the own hand, the commands it has
// sent read back from its game log, and checks that records and layers agree.
#include "TableFixture.h"
#include "actions/ui/zones/GraveyardViewer.h"
#include "actions/ui/zones/LibraryViewer.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QLabel>
#include <QRegularExpression>

struct PileFixture : TableFixture {
    PileFixture() {
        f.miAutoarrangeHand->setChecked(false);
        f.Player[f.PlayerNumber].Name = "Red";
        picture("Bear", qRgb(0, 160, 0));
        cardFile("Bear", "Name: Bear\nColor: Green\nCost: 1G\nType: Creature - Bear\nPower: 2/2\nText: A bear.\n");
        f.ttHand->resize(800, 120);
        f.Image32->resize(600, 300);
        // The viewer windows are not shown: their images get the windows' size.
        for (TLayeredImage *pile : {grave(), library()})
            pile->resize(pile->window()->size());
        mark();
    }

    TLayeredImage *grave() { return app.formGrave->ttGrave; }
    TLayeredImage *library() { return app.formLibrary->ttLibrary; }

    // Identifiers 100001, 100002, ... in the own hand, left to right.
    QList<qint32> hand(int n, qint32 first = 100001) {
        QList<qint32> ids;
        for (int i = 0; i < n; ++i) {
            create(f.ttHand, 0, "Bear", first + i, 60 + 5 * i, 60);
            ids.append(first + i);
        }
        return ids;
    }

    // Moves hand cards onto a pile, one after the other.
    void toPile(TLayeredImage *image, int z, const QList<qint32> &ids) {
        for (qint32 id : ids)
            f.VisualAddCard(image, zone(0), zone(z), id, true, true);
    }

    void mark() { logMark_ = int(GameLogLines(temp).size()); }
    QStringList sent() { return GameLogLines(temp).mid(logMark_); }
    // The sent commands that start with the keyword.
    QStringList sent(const QString &keyword) { return sent().filter(QRegularExpression("^" + keyword + "\\|")); }

    // Layer i stands where card i does, one layer per card.
    void expectInStep(TLayeredImage *image, int z) {
        const TDeck &deck = zone(z);
        ASSERT_EQ(image->LayerCount(), deck.Self.size()) << "zone " << z;
        for (int i = 0; i < deck.Self.size(); ++i)
            EXPECT_EQ(image->Layer(i).Position, QPointF(deck.Self[i].X, deck.Self[i].Y))
                << "zone " << z << " card " << i;
    }

    QList<QPoint> places(int z) {
        QList<QPoint> out;
        for (const TCard &c : zone(z).Self)
            out.append(QPoint(c.X, c.Y));
        return out;
    }

private:
    int logMark_ = 0;
};
