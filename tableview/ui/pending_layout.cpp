// Until the table view lands: the tables and the chat pane follow the window.
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"

#include <QLineEdit>
#include <QTextEdit>

// Stacks the opposing table, button bar, own table and hand from top to bottom; each reads the
// geometry set just before it, so the order of calls matters.
void TForm1::FormResize() {
    const int w = Client->width();
    const int h = Client->height();
    const int left = ttNet1->x();
    // With h 800 and a hand 150 high, ttNet1 gets 265 and Image32 runs from 314 to 579.
    ttNet1->setGeometry(left, 0, w - left, h / 2 - ttHand->height() + 15);
    Image32->setGeometry(left, ttNet1->y() + ttNet1->height() + 49, w - left, ttNet1->height());
    ttHand->setGeometry(left, Image32->y() + Image32->height(), w - left - 7, ttHand->height());
    ButtonBar->setGeometry(left, ttNet1->y() + ttNet1->height(), ttHand->width(), 50);
    reChat->resize(reChat->width(), h - (reChat->y() + Edit1->height() + 2));
    Edit1->move(Edit1->x(), reChat->y() + reChat->height() + 1);
    StretchTabletopTemplates();
    LayoutIcons();
    LayoutPhaseButtons();
}
