// The window a new player first sees: the whole phase bar, a hand of whole
// cards, tables a card fits on and a chat pane a line fits in, on every
// screen; and what the player makes of it kept through later starts.
#include "core/TableRecords.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/IniFile.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/VirtualScreen.h"
#include "support/BundledData.h"
#include "support/TempFolder.h"
#include "tableview/MainLayout.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// The controls the layout places, at their design geometry.
TMainLayout designControls(int previewWidth) {
    TMainLayout l;
    l.Controls = {{"ttNet1", {previewWidth, 0, 423, 144}},    {"ButtonBar", {previewWidth, 144, 423, 48}},
                  {"Image32", {previewWidth, 192, 423, 155}}, {"ttHand", {previewWidth, 347, 421, HandHeight}},
                  {"reChat", {0, 288, previewWidth, 114}},    {"Edit1", {1, 400, previewWidth - 2, 22}}};
    l.IconSet = "Magical";
    return l;
}

} // namespace

// Screens from a netbook's to a large monitor's, and phase bars of a few
// widths: the window fits the screen, and where the screen holds it, shows
// the whole bar, two tables a card stands on over a hand of whole cards, and
// a chat pane of some forty characters.
TEST(FirstWindow, FitsEveryScreenWithTheWholeBarAndWholeCards) {
    const QSize chrome(16, 64);
    for (const QSize screen : {QSize(800, 600), QSize(1024, 768), QSize(1366, 768), QSize(1600, 1000),
                               QSize(1920, 1080), QSize(2560, 1440), QSize(3840, 2160)})
        for (const int bar : {300, 520, 760}) {
            SCOPED_TRACE(QString("%1x%2, bar %3").arg(screen.width()).arg(screen.height()).arg(bar).toStdString());
            const TFirstWindow first = FirstWindowLayout(screen, chrome, bar);
            const QSize room = screen - chrome;
            EXPECT_LE(first.Client.width(), room.width());
            EXPECT_LE(first.Client.height(), room.height());
            if (room.width() >= 208 + bar + 16)
                EXPECT_GE(first.Client.width() - first.PreviewWidth, bar) << "the whole phase bar";
            EXPECT_GE(first.PreviewWidth, 208);
            EXPECT_LE(first.PreviewWidth, 320);
            if (screen.width() >= 1280)
                EXPECT_GE(first.PreviewWidth, 280) << "a chat line of some forty characters";

            TMainLayout l = designControls(first.PreviewWidth);
            LayOutMainWindow(first.Client.width(), first.Client.height(), l);
            EXPECT_EQ(l.Controls["ttHand"].height(), HandHeight);
            // At the bottom (an odd height leaves a pixel row).
            EXPECT_GE(l.Controls["ttHand"].bottom(), first.Client.height() - 2) << "the hand at the bottom";
            EXPECT_LE(l.Controls["ttHand"].bottom(), first.Client.height() - 1);
            if (room.height() >= 2 * 200 + 50 + HandHeight)
                EXPECT_GE(l.Controls["Image32"].height(), 111 + 60) << "a card and room to move it";
            // Not a wall of screen either.
            EXPECT_LE(first.Client.width(), qMax(1440, 208 + bar + 16));
            EXPECT_LE(first.Client.height(), 960);
        }
    // The hand's row holds a whole card: 111 high about HandRowY.
    EXPECT_GE(HandRowY - 56, 0);
    EXPECT_LE(HandRowY + 56, HandHeight);
}

// The real window on this screen at a first start: the size the rule gives,
// every phase button on the bar, a drawn card wholly in the hand, and the
// chat pane as wide as the preview column.
TEST(FirstWindow, TheFirstStartShowsTheBarTheHandAndTheChat) {
    TempFolder t;
    ASSERT_TRUE(CopyBundledData(t.path()));
    TScriptedPrompts prompts;
    TInstance app(t.path(), &prompts);
    TForm1 &f = *app.Form1;
    const TFirstWindow first = f.FirstWindow();
    EXPECT_EQ(f.Client->size(), first.Client);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.Client->size(), first.Client);
    EXPECT_EQ(f.BGRAVirtualScreen->width(), first.PreviewWidth);
    EXPECT_EQ(f.reChat->width(), first.PreviewWidth);
    EXPECT_EQ(f.ttHand->height(), HandHeight);

    ASSERT_FALSE(f.PhaseList.isEmpty());
    int bar = 0;
    for (TImageControl *button : f.PhaseList) {
        bar += button->width();
        EXPECT_TRUE(f.ButtonBar->rect().contains(button->geometry())) << button->objectName().toStdString();
    }
    EXPECT_GT(bar, 400) << "the bundled bar is the one a first start is sized for";

    // A card drawn into the hand stands in it whole, top and bottom.
    TDeck &library = f.Player[f.PlayerNumber].Tabletop.Deck[ZoneLibrary];
    for (int i = 0; i < 3; ++i) {
        TCard c;
        c.Name = "Forest";
        c.UniqueID = 150000 + i;
        c.Owner = f.PlayerNumber;
        c.Location = ZoneLibrary;
        library.Self.append(c);
    }
    for (int i = 0; i < 3; ++i)
        f.DrawCard();
    ASSERT_EQ(f.ttHand->LayerCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const TLayer &card = f.ttHand->Layer(i);
        const QRectF shown = card.Transform().mapRect(QRectF(QPointF(0, 0), QSizeF(card.Bitmap.size())));
        EXPECT_GE(shown.top(), 0) << i;
        EXPECT_LE(shown.bottom(), f.ttHand->height()) << i;
        EXPECT_EQ(shown.height(), 111) << i;
    }

    // A line of forty characters fits the chat pane where the screen gave it room.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && screen->availableGeometry().width() >= 1280) {
        const int text = f.reChat->viewport()->width();
        EXPECT_GE(text, QFontMetrics(f.reChat->font()).horizontalAdvance(QString(40, 'x')));
    }
}

// What the player makes of the window stays: the size and the chat pane's
// width come back at the next start, and a resize moves neither the pane's
// width nor the hand's height.
TEST(FirstWindow, TheSizesThePlayerChoseStay) {
    TempFolder t;
    ASSERT_TRUE(CopyBundledData(t.path()));
    TScriptedPrompts prompts;
    const QSize chosen(900, 640);
    int preview = 0;
    {
        TInstance app(t.path(), &prompts);
        TForm1 &f = *app.Form1;
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        f.resize(chosen.width(), chosen.height() + f.menuBar()->height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.Client->size() == chosen; }));
        // The splitter drawn 30 pixels to the left.
        const int start = f.BGRAVirtualScreen->width();
        f.SplitterMouseDown(start, 0);
        f.SplitterMouseMove(start - 30, 0);
        f.SplitterMouseUp(start - 30, 0);
        preview = f.BGRAVirtualScreen->width();
        EXPECT_EQ(preview, start - 30);
        // A resize keeps the column and the hand as they are.
        f.resize(chosen.width() + 100, chosen.height() + 60 + f.menuBar()->height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.Client->width() == chosen.width() + 100; }));
        EXPECT_EQ(f.reChat->width(), preview);
        EXPECT_EQ(f.ttHand->height(), HandHeight);
        f.resize(chosen.width(), chosen.height() + f.menuBar()->height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.Client->size() == chosen; }));
    }
    const TIniFile ini(t.path() + "Tessarolde.ini");
    EXPECT_EQ(ini.ReadInteger("Settings", "Width", 0), chosen.width());
    EXPECT_EQ(ini.ReadInteger("Settings", "Height", 0), chosen.height());

    TInstance again(t.path(), &prompts);
    EXPECT_EQ(again.Form1->Client->size(), chosen);
    EXPECT_EQ(again.Form1->BGRAVirtualScreen->width(), preview);
    EXPECT_EQ(again.Form1->reChat->width(), preview);
}
