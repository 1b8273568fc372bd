#include "MainLayout.h"

#include "core/TableRecords.h"
#include "platform/Compat.h"

#include <QSize>

namespace {

struct Geometry {
    QHash<QString, QRect> &c;
    QRect &operator[](const char *name) { return c[QLatin1String(name)]; }
};

int sevenTenths(int width) {
    return int(RoundHalfEven(width * 0.7));
}

// Count labels sit below an icon's middle, at seven tenths of its width.
void placeCount(const QRect &icon, QRect &label) {
    label.moveTo(sevenTenths(icon.width()), icon.height() / 2 + icon.top() + 2);
}

// Life labels sit high on the round icons of the two bundled sets and are
// centred by their own height on any other.
void placeLife(const QRect &icon, QRect &label, const QString &iconSet) {
    const bool high = iconSet == QLatin1String("Magical") || iconSet == QLatin1String("Monochrome");
    const int top =
        high ? icon.height() / 2 + icon.top() - 16 : icon.height() / 2 + icon.top() - label.height() / 2 - 1;
    label.moveTo(icon.width() / 2 + icon.left() - 13, top);
}

} // namespace

void LayOutMainWindow(int w, int h, TMainLayout &layout) {
    Geometry g{layout.Controls};

    // Tables, bar and hand to the right of the preview, down to the bottom.
    QRect &net = g["ttNet1"], &own = g["Image32"], &hand = g["ttHand"], &bar = g["ButtonBar"];
    const int left = net.left();
    net.setWidth(w - left);
    own.setWidth(w - left);
    // The hand and the bar reach the right edge like the tables: no strip is
    // kept free for a resize grip, so no bare window shows there.
    hand.setWidth(w - left);
    // The two tables share what the bar (49 between them) and the hand
    // leave; with the old 79-pixel hand this is h div 2 - 79 + 15.
    const int tableHeight = (h - 49 - hand.height()) / 2;
    net.setHeight(tableHeight);
    net.moveTop(0);
    own.setHeight(tableHeight);
    own.moveTop(net.top() + net.height() + 49);
    hand.moveTop(own.top() + own.height());
    bar.setWidth(hand.width());
    bar.setHeight(50);
    bar.moveTop(net.top() + net.height());

    // Chat pane down to the input line at the bottom.
    QRect &chat = g["reChat"], &edit = g["Edit1"];
    chat.setHeight(h - (chat.top() + edit.height() + 2));
    edit.moveTop(chat.top() + chat.height() + 1);

    // Own piles: a column of four icons centred on the table.
    QRect &lib = g["iLibrary"], &grave = g["iGrave"], &exile = g["iExile"], &side = g["iSideboard"];
    lib.moveTo(1, (own.height() - 4 * lib.height()) / 2 - 4);
    grave.moveTo(1, lib.top() + lib.height() + 2);
    exile.moveTo(1, grave.top() + grave.height() + 2);
    side.moveTo(1, exile.top() + exile.height() + 2);

    // Own life and poison, side by side in the hand.
    QRect &life = g["iLife"], &poison = g["iPoison"];
    life.moveLeft(1);
    poison.moveLeft(life.left() + life.width());
    life.moveTop((hand.height() - life.height()) / 2);
    poison.moveTop((hand.height() - life.height()) / 2);
    placeLife(life, g["lbiLife"], layout.IconSet);
    g["lbiPoison"].moveTo(poison.left() + 12, life.height() / 2 + poison.top() - 5);
    placeCount(lib, g["lbiLibrary"]);
    placeCount(grave, g["lbiGrave"]);
    placeCount(exile, g["lbiExile"]);
    placeCount(side, g["lbiSideboard"]);

    // Opponent's column: five icons, six while the poison icon shows.
    const int k = layout.OpponentPoisonVisible ? 6 : 5;
    QRect *column[] = {&g["oHand"],       &g["oLibraryImage"], &g["oGraveyard"],
                       &g["oExileImage"], &g["oLife"],         &g["oPoison"]};
    column[0]->moveTo(1, (net.height() - k * (column[0]->height() + 2)) / 2 + net.top() - 2);
    for (int i = 1; i < 6; ++i)
        column[i]->moveTo(1, column[i - 1]->top() + column[i - 1]->height() + 2);
    const QRect &oHand = *column[0], &oLife = g["oLife"], &oPoison = g["oPoison"];
    g["lboHand"].moveTo(sevenTenths(oHand.width()), oHand.height() / 2 + oHand.top() + 2);
    placeLife(oLife, g["lboLife"], layout.IconSet);
    g["lboPoison"].moveTo(oPoison.left() + 12, oPoison.height() / 2 + oPoison.top() - 5);
    placeCount(g["oLibraryImage"], g["lboLibrary"]);
    placeCount(g["oGraveyard"], g["lboGraveyard"]);
    placeCount(g["oExileImage"], g["lboExile"]);
}

TFirstWindow FirstWindowLayout(QSize screen, QSize chrome, int phaseBarWidth) {
    // The preview column of the window's design, and the width at which a
    // chat line of some forty characters fits its pane.
    constexpr int designPreview = 208, readablePreview = 320;
    // Tables a card fits on with room to move it, under the hand's height.
    constexpr int tableHeight = 200, barHeight = 50;
    const QSize room(qMax(160, screen.width() - chrome.width()), qMax(31, screen.height() - chrome.height()));
    TFirstWindow first;
    // Most of the screen, as a table wants it, but not a wall of it.
    int width = qMin(room.width() * 85 / 100, 1440);
    int height = qMin(room.height() * 90 / 100, 960);
    first.PreviewWidth = qBound(designPreview, width / 4, readablePreview);
    // Never less than the whole phase bar and two tables over a hand of
    // whole cards, where the screen holds that much.
    width = qMax(width, first.PreviewWidth + phaseBarWidth + 16);
    height = qMax(height, 2 * tableHeight + barHeight + HandHeight);
    first.Client = QSize(qMin(width, room.width()), qMin(height, room.height()));
    // The splitter keeps the preview within two fifths of the window.
    first.PreviewWidth = qMin(first.PreviewWidth, qMax(designPreview, first.Client.width() * 2 / 5));
    return first;
}
