// What the main window shows besides the cards' own marks stays readable:
// pile counts on any backdrop, the names of the cards in an arranged hand,
// the newest line of the chat pane.
#include "TableFixture.h"
#include "platform/ui/CountLabel.h"
#include "support/TwoTables.h"
#include "tableview/PileLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <cmath>
#include <gtest/gtest.h>

namespace {

double relativeLuminance(QColor c) {
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double contrastOf(QColor a, QColor b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

// A count, silver as the piles' counts are, on backdrops from white to black:
// its digits stand out from what lies right around them by 4.5 to 1 at least.
TEST(TableReadability, PileCountsReadOnAnyBackdrop) {
    for (const QColor backdrop :
         {QColor(255, 255, 255), QColor(190, 190, 190), QColor(128, 128, 128), QColor(200, 60, 40), QColor(0, 0, 0)}) {
        SCOPED_TRACE(backdrop.name().toStdString());
        QWidget table;
        table.resize(120, 60);
        table.setAutoFillBackground(true);
        QPalette palette = table.palette();
        palette.setColor(QPalette::Window, backdrop);
        table.setPalette(palette);
        auto *count = new TCountLabel(&table);
        QFont font = count->font();
        font.setBold(true);
        font.setPixelSize(16);
        count->setFont(font);
        QPalette ink = count->palette();
        ink.setColor(QPalette::WindowText, QColor(192, 192, 192));
        count->setPalette(ink);
        count->move(20, 10);
        count->setText("57");
        const QImage shot = table.grab().toImage();
        const QRect area = count->geometry();
        EXPECT_GE(area.width(), count->fontMetrics().horizontalAdvance("57"));
        // The plate, read at the label's edge, and the brightest digit pixel.
        const QColor plate = shot.pixelColor(area.left() + 1, area.center().y());
        QColor digit = plate;
        const QRect inner = area.adjusted(3, 3, -3, -3); // clear of the plate's round corners
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x)
                if (contrastOf(shot.pixelColor(x, y), plate) > contrastOf(digit, plate))
                    digit = shot.pixelColor(x, y);
        EXPECT_GE(contrastOf(digit, plate), 4.5) << plate.name().toStdString() << " " << digit.name().toStdString();
        EXPECT_LT(qAbs(digit.red() - 192), 20) << "the digits keep their colour";
    }
}

// An arranged hand with room to spare shows every card whole, side by side;
// a crowded one still shows every name's start.
TEST(TableReadability, AnArrangedHandShowsItsCardsWhole) {
    TableFixture t;
    t.picture("Lichenstride Walker", QColor(20, 120, 40));
    for (const int cards : {7, 11}) {
        SCOPED_TRACE(cards);
        t.f.InitializeAll();
        t.picture("Lichenstride Walker", QColor(20, 120, 40));
        t.f.ttHand->resize(1000, 120);
        for (int i = 0; i < cards; ++i)
            t.create(t.f.ttHand, ZoneHand, "Lichenstride Walker", 100001 + i, 40 + 7 * i, 60);
        t.f.ArrangeLocation(t.f.ttHand, 0, false);
        const TLayeredImage *hand = t.f.ttHand;
        for (int i = 0; i + 1 < hand->LayerCount(); ++i) {
            const QRectF here = hand->PaintTransform(hand->Layer(i)).mapRect(QRectF(0, 0, 80, 111));
            const QRectF next = hand->PaintTransform(hand->Layer(i + 1)).mapRect(QRectF(0, 0, 80, 111));
            if (cards == 7)
                EXPECT_GE(next.left(), here.right()) << "card " << i << " is covered";
            // The name's first letters, a card's left quarter, always show.
            EXPECT_GE(next.left() - here.left(), 20) << "card " << i;
        }
        EXPECT_LE(hand->PaintTransform(hand->Layer(hand->LayerCount() - 1)).mapRect(QRectF(0, 0, 80, 111)).right(),
                  1000);
    }
}

// The newest line stays whole in view while the reader follows the end, also
// when the pane is made smaller after it came; a reader scrolled up stays.
TEST(TableReadability, TheNewestChatLineStaysInView) {
    TableFixture t;
    QTextEdit *pane = t.f.reChat;
    pane->resize(200, 160);
    pane->show();
    auto newestShowsWhole = [pane] {
        QApplication::processEvents();
        const QTextBlock last = pane->document()->lastBlock();
        const QRectF box = pane->document()->documentLayout()->blockBoundingRect(last);
        const int top = int(box.top()) - pane->verticalScrollBar()->value();
        return top >= 0 && top + int(box.height()) <= pane->viewport()->height();
    };
    for (int i = 0; i < 40; ++i)
        t.f.AddChatLine(QString("Red draws a card, line %1 of a game that goes on and on.").arg(i), "Game");
    EXPECT_TRUE(newestShowsWhole());
    pane->resize(200, 90);
    EXPECT_TRUE(newestShowsWhole());
    t.f.AddChatLine("A line long enough to wrap over two or three lines of this narrow pane.", "Status");
    EXPECT_TRUE(newestShowsWhole());

    pane->verticalScrollBar()->setValue(0);
    t.f.AddChatLine("Another line.", "Game");
    QApplication::processEvents();
    EXPECT_EQ(pane->verticalScrollBar()->value(), 0) << "a reader who scrolled up is left there";
}
