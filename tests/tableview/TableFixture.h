#pragma once
// One program instance after a table reset, with card pictures of known
// colours and a card database in its temporary data folder.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "support/TempFolder.h"

#include <QPainter>
#include <gtest/gtest.h>

struct TableFixture {
    TempFolder temp;
    TScriptedPrompts prompts;
    TInstance app{temp.path(), &prompts};
    TForm1 &f = *app.Form1;

    TableFixture() {
        f.InitializeAll();
        f.CustomPicturesDirectory = temp.path() + "Pictures/";
        f.cbLoadPictures->setChecked(true);
        f.miWorkstationPictures->setChecked(false);
    }

    TDeck &zone(int z) { return f.Player[f.PlayerNumber].Tabletop.Deck[z]; }

    // A picture in the card bitmap list: one colour, a red square in the top
    // left corner so that a turn shows. It is the cached custom picture of
    // the card in the set M10 that create() uses.
    int picture(const QString &name, QColor colour) {
        temp.write("Pictures/M10/" + name + ".jpg", "cached");
        QImage card(80, 111, QImage::Format_ARGB32);
        card.fill(colour);
        QPainter(&card).fillRect(4, 4, 10, 10, Qt::red);
        f.CardList.append(card);
        f.CardNames.append("M10" + name);
        return int(f.CardList.size()) - 1;
    }

    void cardFile(const QString &name, const QByteArray &content) {
        temp.write("Games/Magic/Database/" + name + ".card", content);
    }

    void create(TLayeredImage *image, int z, const QString &name, qint32 uid, int x, int y, bool turned = false,
                bool flipped = false, const QString &counters = QString(), const QString &points = QString()) {
        f.CreateCard(image, x, y, name, uid, turned, flipped, counters, f.PlayerNumber, zone(z), true, "M10",
                     f.PlayerNumber, QString(), points, false, QString(), QString());
    }

    // Icons 30 wide with pictures along a table's left edge, as the layout
    // puts them (a window that is not shown has no layout).
    void iconColumn(QWidget *table) {
        for (TImageControl *icon : table->findChildren<TImageControl *>(Qt::FindDirectChildrenOnly)) {
            QImage picture(30, 30, QImage::Format_ARGB32);
            picture.fill(Qt::gray);
            icon->SetPicture(picture);
            icon->setGeometry(1, icon->y(), 30, 30);
        }
    }

    // Layers equal cards on the main window's zone images.
    void expectPaired() {
        for (int z : {0, 1}) {
            TLayeredImage *image = f.Player[f.PlayerNumber].Tabletop.Self[z];
            EXPECT_EQ(image->LayerCount(), zone(z).Self.size()) << "zone " << z;
        }
    }
};
