// TForm1: control places, the card-slot splitter and the window's resizing.
#include "CardSlot.h"
#include "DeckBuilderWindow.h"
#include "deckbuilder/QuillmarchSettings.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

namespace quillmarch {

namespace {
constexpr int SlotSplitterWidth = 21;
constexpr qint64 StaleResizeMs = 500;
} // namespace

void TForm1::applyLayout() {
    // Sizing the window below sends resize events; they must not feed the
    // old height back into the layout being applied.
    const bool wasApplying = applyingLayout_;
    applyingLayout_ = true;
    const TWindowLayout l = Stretched(Layout, Layout.Width + extraWidth_);
    edDatabase->setGeometry(l.edDatabase);
    DatabaseGrid->setGeometry(l.DatabaseGrid);
    SetsGrid->setGeometry(l.SetsGrid);
    BGRAVirtualScreen->setGeometry(l.Slot1);
    vSplitter->setGeometry(l.vSplitter);
    BGRAVirtualScreen2->setGeometry(l.Slot2);
    BGRAVirtualScreen3->setGeometry(l.Slot3);
    vSplitter2->setGeometry(l.Slot2.width() - SlotSplitterWidth, 0, SlotSplitterWidth, l.Slot2.height());
    vSplitter3->setGeometry(l.Slot3.width() - SlotSplitterWidth, 0, SlotSplitterWidth, l.Slot3.height());
    BGRAVirtualScreen2->setVisible(l.Slot2Visible);
    BGRAVirtualScreen3->setVisible(l.Slot3Visible);
    edDeck->setGeometry(l.edDeck);
    DeckGrid->setGeometry(l.DeckGrid);
    lbDatabase->setGeometry(l.lbDatabase);
    lbDeck->setGeometry(l.lbDeck);
    GroupBox1->setGeometry(l.GroupBox1);
    GroupBox2->setGeometry(l.GroupBox2);
    sbSimple->setGeometry(l.sbSimple);
    sbAdvanced->setGeometry(l.sbAdvanced);
    bAll->setGeometry(l.bAll);
    bSearch->setGeometry(l.bSearch);

    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    // The columns need Layout.Width; a wider window gives its room to the lists.
    setMinimumSize(Layout.Width, MinimumHeight(l) + menuHeight);
    if (centralWidget()->size() != QSize(l.Width, l.Height)) {
        requestedSize_ = QSize(l.Width, l.Height);
        sinceRequest_.start();
        resize(l.Width, l.Height + menuHeight);
        // Where the window system sizes at once, nothing is pending.
        if (centralWidget()->size() == requestedSize_)
            requestedSize_ = QSize();
    }
    applyingLayout_ = wasApplying;
}

void TForm1::roomForNames() {
    const QFontMetrics metrics(DeckGrid->font());
    int widest = 0;
    for (const QByteArray &name : Columns.cName)
        widest = qMax(widest, metrics.horizontalAdvance(QString::fromUtf8(name)));
    QStyle *style = DeckGrid->style();
    const int cellMargins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, DeckGrid) + 1);
    const int needed = widest + cellMargins + DeckGrid->columnWidth(0) + DeckGrid->columnWidth(1) +
                       DeckGrid->columnWidth(3) + 2 * DeckGrid->frameWidth() +
                       style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DeckGrid);
    const int shortfall = needed - Stretched(Layout, Layout.Width + extraWidth_).DeckGrid.width();
    if (shortfall <= 0)
        return;
    // The deck grid gets half of the room a wider window gives.
    int extra = extraWidth_ + 2 * shortfall;
    if (const QScreen *screen = this->screen())
        extra = qMin(extra, screen->availableGeometry().width() - Layout.Width);
    if (extra <= extraWidth_)
        return;
    extraWidth_ = extra;
    applyLayout();
}

void TForm1::restorePlace(const QRect &stored) {
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QRect place = PlaceKeptWindow(stored, screens, minimumSize());
    if (place.isEmpty()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        return;
    }
    // The kept size is laid out as a resize to it would be.
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    Layout.Height = place.height() - menuHeight;
    quillmarch::FormResize(Layout);
    extraWidth_ = qMax(0, place.width() - Layout.Width);
    applyLayout();
    move(place.topLeft());
}

void TForm1::displayLogoInVisibleSlots(int visibleSlots) {
    if (visibleSlots & 1)
        DisplayCard(2, "TessaroldeLogo", QString());
    if (visibleSlots & 2)
        DisplayCard(3, "TessaroldeLogo", QString());
}

void TForm1::FormResize() {
    if (applyingLayout_)
        return;
    // The window system confirms a series of quick size requests one by one;
    // the sizes it reports on the way are already outdated.
    const QSize size = centralWidget()->size();
    if (requestedSize_.isValid() && size != requestedSize_ && sinceRequest_.elapsed() < StaleResizeMs) {
        // Should the window system settle on another size, that one holds.
        QTimer::singleShot(StaleResizeMs, this, [this] { FormResize(); });
        return;
    }
    requestedSize_ = QSize();
    Layout.Height = size.height();
    extraWidth_ = qMax(0, size.width() - Layout.Width);
    const int visible = quillmarch::FormResize(Layout);
    applyLayout();
    displayLogoInVisibleSlots(visible);
}

void TForm1::vSplitterMouseDown(int x, int y) {
    Splitting = true;
    SplitX = x;
    SplitY = y;
}

void TForm1::vSplitterMouseUp(int, int) {
    Splitting = false;
    TIniFile ini(SettingsFile());
    WriteDisplayCardSize(ini, Layout.Slot1.width(), Layout.Slot1.height());
}

void TForm1::vSplitterMouseMove(int x, int) {
    if (!Splitting)
        return;
    const int dx = ClampSplitterDx(Layout, x - SplitX);
    SplitterMove(Layout, dx);
    // The window's new height lays the controls out as a resize does.
    const int visible = quillmarch::FormResize(Layout);
    applyLayout();
    DisplayCard(1, "TessaroldeLogo", QString());
    displayLogoInVisibleSlots(visible);
    update();
}

} // namespace quillmarch
