#pragma once
// Two connected tables of Bears with a phase bar, default colour pictures and
// helpers that deal, play and pile cards from either seat, each step sent to
// the other table as a user's action sends it.
#include "../actions/PhaseBarFolder.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

inline QByteArray ColourPicture(QRgb colour) {
    QImage image(80, 111, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

struct TableSyncFixture : ::testing::Test {
    TwoTables t;

    void SetUp() override { prepareAndConnect(); }

    // Both programs closed and started again on their data folders, prepared
    // and connected as at the start.
    void restart() {
        t.Restart();
        prepareAndConnect();
    }
    void prepareAndConnect() {
        for (int seat = 0; seat < 2; ++seat) {
            TForm1 &f = side(seat);
            const TempFolder &folder = seat ? t.joinerFolder : t.hostFolder;
            InstallPhaseBar(f, folder);
            PrepareBearTable(f, folder);
            folder.write("Games/Magic/Defaults/Red.jpg", ColourPicture(qRgb(220, 0, 0)));
            folder.write("Games/Magic/Defaults/Green.jpg", ColourPicture(qRgb(0, 200, 0)));
            folder.write("Games/Magic/Defaults/Colorless.jpg", ColourPicture(qRgb(128, 128, 128)));
            f.ButtonBar->resize(600, 48);
        }
        ASSERT_TRUE(t.ConnectSockets());
        for (TForm1 *f : {&t.H(), &t.J()}) {
            f->miAutoarrangeHand->setChecked(false);
            f->Player[0].Name = "Red";
            f->Player[1].Name = "Blue";
        }
    }

    TForm1 &side(int seat) const { return seat ? t.J() : t.H(); }
    static TDeck &zone(TForm1 &f, int z) { return f.Player[f.PlayerNumber].Tabletop.Deck[z]; }
    static qint32 id(int seat, int n) { return (seat + 1) * 100000 + n; }

    // Bears n = first.. into the seat's hand.
    void deal(int seat, int count, int first = 1) {
        for (int n = first; n < first + count; ++n)
            DealBear(side(seat), id(seat, n), 40 + 60 * (n % 10));
    }
    void play(int seat, int n, int x, int y) {
        TForm1 &f = side(seat);
        f.SpawnCard(f.Image32, x, y, zone(f, ZoneHand), zone(f, ZoneTable), id(seat, n), true);
    }
    void toLibrary(int seat, int n) {
        TForm1 &f = side(seat);
        f.VisualAddCard(f.Player[f.PlayerNumber].Tabletop.Self[ZoneLibrary], zone(f, ZoneHand), zone(f, ZoneLibrary),
                        id(seat, n), true, true);
    }
    // The popup opened on the seat's card in its zone z.
    void popup(int seat, int z, qint32 uid) {
        TForm1 &f = side(seat);
        f.PopupCard = f.FindCardByID(zone(f, z), uid);
        f.PopupCard.Location = z;
    }

    QString difference() {
        QString d = TableDifference(t.H(), t.J());
        if (d.isEmpty())
            d = UnpairedLayers(t.H());
        if (d.isEmpty())
            d = UnpairedLayers(t.J());
        return d;
    }
    bool inStep(int ms = 5000) {
        return WaitUntil([this] { return difference().isEmpty(); }, ms);
    }
    bool complained(TForm1 &f) { return ChatLines(f).join('\n').contains("small bug"); }
};
