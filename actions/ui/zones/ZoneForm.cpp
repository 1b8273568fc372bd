#include "ZoneForm.h"

#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"
#include "platform/ui/LayeredImage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The viewers' backdrop: a dark cloth with a faint weave, warmer for the
// opponent's zones.
QImage viewerBackdrop(bool opponent) {
    QImage tile(32, 32, QImage::Format_ARGB32);
    const QColor base = opponent ? QColor(58, 38, 36) : QColor(30, 44, 58);
    tile.fill(base);
    QPainter p(&tile);
    p.setPen(base.lighter(118));
    for (int i = 0; i < 32; i += 4) {
        p.drawLine(i, 0, i, 31);
        p.drawLine(0, i + 2, 31, i + 2);
    }
    return tile;
}

} // namespace

TZoneForm::TZoneForm(TInstance &app, const QString &name, const QString &caption, int clientWidth, int clientHeight,
                     const QString &imageName, int zone, const QString &helpKeyword)
    : TForm(app, name, caption, clientWidth, clientHeight) {
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    resize(clientWidth, clientHeight);
    // One whole card at least, beside the scroll bar a pile may need.
    setMinimumSize(ViewerMinimumArea() + QSize(scrollWidth(), 0));
    PileWidth = clientWidth;
    Image = new TLayeredImage(this);
    Image->setObjectName(imageName);
    Image->Tag = zone;
    Image->HelpKeyword = helpKeyword;
    Image->Bitmap = viewerBackdrop(helpKeyword == "1");
    // Placing, clamping and gaps reckon with the pile's own size, whatever
    // size the window shows it at.
    Image->LogicalSize = QSize(clientWidth, clientHeight);
    Image->setGeometry(rect());
    Image->installEventFilter(this);
    Scroll = new QScrollBar(Qt::Vertical, this);
    Scroll->setObjectName(imageName + "Scroll");
    Scroll->hide();
    connect(Scroll, &QScrollBar::valueChanged, this, [this] { LayOutCards(); });
    // After each change, once the records are settled.
    connect(Image, &TLayeredImage::LayersChanged, this, [this] {
        if (!layoutQueued_) {
            layoutQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                layoutQueued_ = false;
                LayOutCards();
            });
        }
    });
}

QPointF TZoneForm::scrollOffset() const {
    return QPointF(0, Scroll->isVisible() ? Scroll->value() * grid_.Cell.height() : 0);
}

int TZoneForm::scrollWidth() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void TZoneForm::SetPileWidth(int width) {
    PileWidth = qMax(width, 1);
    LayOutCards();
}

QList<int> TZoneForm::shownOrder() const {
    QList<int> order;
    const TDeck *zone = App.Form1->ImageZone(Image);
    if (!zone)
        return order;
    const int n = qMin(int(zone->Self.size()), Image->LayerCount());
    for (int i = n - 1; i >= 0; --i)
        if (!IsPseudoCard(zone->Self[i].Name))
            order.append(i);
    // A hand reads as its owner arranged it, left to right; a pile from its top.
    if (Image->Tag == ZoneHand)
        std::stable_sort(order.begin(), order.end(),
                         [zone](int a, int b) { return zone->Self[a].X < zone->Self[b].X; });
    return order;
}

void TZoneForm::LayOutCards() {
    if (layingOut_)
        return;
    layingOut_ = true;
    TForm1 &f = *App.Form1;
    if (TDeck *zone = f.ImageZone(Image); zone && Image->Tag >= ZoneGraveyard && Image->Tag <= ZoneLibrary)
        f.RefreshPileNumbers(Image, *zone);
    shown_ = shownOrder();
    const QSize area = size();
    if (shown_.isEmpty() || !isVisible()) {
        Image->ClearSlots();
        Scroll->hide();
        Image->setGeometry(rect());
        refit_ = true;
        layingOut_ = false;
        return;
    }
    const int n = int(shown_.size());
    // The grid stays as it is while the cards fit it: a card taken out of the
    // pile leaves the others where they are, but for those after it.
    if (refit_ || area != fittedArea_ || (n > fittedCards_ && grid_.ContentHeight(n) > area.height()))
        grid_ = FitViewerGrid(area, n, scrollWidth());
    refit_ = false;
    fittedArea_ = area;
    fittedCards_ = n;

    // The scroll counts whole rows: every view shows whole cards.
    const bool scrolls = grid_.ContentHeight(n) > area.height();
    const int bar = scrolls ? scrollWidth() : 0;
    const int visible = grid_.VisibleRows(area.height());
    Image->setGeometry(0, 0, area.width() - bar, area.height());
    Scroll->setGeometry(area.width() - bar, 0, bar, area.height());
    {
        const QSignalBlocker quiet(Scroll);
        Scroll->setRange(0, qMax(0, grid_.Rows(n) - visible));
        Scroll->setPageStep(visible);
        Scroll->setSingleStep(1);
    }
    Scroll->setVisible(scrolls);
    const QPointF scrolled = scrollOffset();
    // Rows past the last whole one in view are not shown at all: the
    // height left under the whole rows shows the cloth, never a cut card.
    const int lastRow = (scrolls ? Scroll->value() : 0) + visible - 1;
    QList<QPointF> centers;
    for (int slot = 0; slot < n; ++slot)
        centers.append(slot / grid_.Columns > lastRow ? QPointF(-1e6, -1e6) : grid_.SlotCenter(slot) - scrolled);
    Image->SetSlots(centers, shown_, grid_.Scale);
    layingOut_ = false;
}

qint32 TZoneForm::InsertionIndexAt(const QPointF &point) const {
    const int slot = grid_.SlotAt(point + scrollOffset());
    if (slot < 0 || slot >= shown_.size())
        return 0;
    return shown_[slot] + 1;
}

bool TZoneForm::eventFilter(QObject *watched, QEvent *event) {
    // The wheel scrolls a pile the window cannot show at once.
    if (watched == Image && event->type() == QEvent::Wheel && Scroll->isVisible()) {
        // A row a notch.
        wheel_ += static_cast<QWheelEvent *>(event)->angleDelta().y();
        const int rows = wheel_ / 120;
        wheel_ -= rows * 120;
        Scroll->setValue(Scroll->value() - rows);
        return true;
    }
    return TForm::eventFilter(watched, event);
}

void TZoneForm::resizeEvent(QResizeEvent *event) {
    TForm::resizeEvent(event);
    LayOutCards();
}

QPoint TZoneForm::OpenPosition() const {
    const QRect owner = App.Form1->frameGeometry();
    return owner.center() - QPoint(width() / 2, height() / 2);
}

QPoint TZoneForm::cascaded() const {
    // A title bar's height down and across for each viewer already there.
    constexpr int Step = 28;
    QList<QPoint> taken;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *other = qobject_cast<TZoneForm *>(w);
            other && other != this && &other->App == &App && other->isVisible())
            taken.append(other->pos());
    QPoint at = OnScreen(OpenPosition());
    for (int step = 0; step < 16; ++step) {
        const bool free = std::none_of(taken.begin(), taken.end(), [&](const QPoint &p) {
            return qAbs(p.x() - at.x()) < Step / 2 && qAbs(p.y() - at.y()) < Step / 2;
        });
        if (free)
            break;
        at = OnScreen(at + QPoint(Step, Step));
    }
    return at;
}

QPoint TZoneForm::OnScreen(QPoint position) const {
    const QScreen *screen = App.Form1->screen() ? App.Form1->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return position;
    const QRect area = screen->availableGeometry();
    // The title bar and border the window manager adds.
    const QSize frame = frameGeometry().size().expandedTo(size() + QSize(2, 24));
    const int x = qMax(area.left(), qMin(position.x(), area.right() + 1 - frame.width()));
    const int y = qMax(area.top(), qMin(position.y(), area.bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

void TZoneForm::showEvent(QShowEvent *event) {
    refit_ = true;
    if (!event->spontaneous())
        move(cascaded());
    TForm::showEvent(event);
    LayOutCards();
    App.Form1->Guarded([this] { FormShow(); });
}

void TZoneForm::closeEvent(QCloseEvent *event) {
    if (isVisible())
        App.Form1->Guarded([this] { FormClose(); });
    event->accept();
}

QTimer *TZoneForm::MakeViewTimer(const char *name) {
    auto *timer = new QTimer(this);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(30000);
    connect(timer, &QTimer::timeout, this, [this] { App.Form1->Guarded([this] { TimerTimer(); }); });
    return timer;
}

qint32 TZoneForm::Owner() const {
    // The record the image is bound to at the reset; the help keyword before that.
    const TForm1 &f = *App.Form1;
    for (qint32 p = 0; p < f.Player.size(); ++p)
        if (f.Player[p].Tabletop.Self.contains(Image))
            return p;
    return StrToIntDef(Image->HelpKeyword, -1);
}

QString TZoneForm::OwnerName() const {
    const TForm1 &f = *App.Form1;
    const qint32 owner = Owner();
    return owner >= 0 && owner < f.Player.size() ? f.Player[owner].Name : QString();
}

bool TZoneForm::RestoreLibrary() {
    TForm1 &f = *App.Form1;
    const qint32 owner = Owner();
    if (!f.ZoneExists(owner, ZoneLibrary))
        return false;
    bool faceDown = false;
    QList<qint32> ids;
    for (const TCard &card : f.Player[owner].Tabletop.Deck[ZoneLibrary].Self)
        ids.append(card.UniqueID);
    for (qint32 id : ids) {
        // Looked up by identifier each time: turning a card repaints it.
        TDeck &library = f.Player[owner].Tabletop.Deck[ZoneLibrary];
        qint32 i = f.FindIndexByID(library, id);
        if (i < 0)
            continue;
        library.Self[i].Locked = false;
        if (library.Self[i].Flipped) {
            faceDown = true;
            if (i < Image->LayerCount())
                f.UnflipCard(Image, library, id, true);
            i = f.FindIndexByID(library, id);
            if (i >= 0)
                library.Self[i].Flipped = false;
        }
    }
    return faceDown;
}
