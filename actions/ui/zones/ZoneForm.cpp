#include "ZoneForm.h"

#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"
#include "platform/ui/LayeredImage.h"
#include "tableview/PileLayout.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QtMath>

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

constexpr int Margin = 4;
constexpr int CardWidth = 80, CardHeight = 111;
constexpr double HalfWidth = CardWidth / 2.0, HalfHeight = CardHeight / 2.0;
// Columns side by side, a little apart; rows at least a name of two lines
// apart, at most one whole card below the other.
constexpr int ColumnStepMin = CardWidth + 4, ColumnStepMax = CardWidth + 20;
constexpr int RowStepMin = 52, RowStepMax = CardHeight + 4;

} // namespace

TZoneForm::TZoneForm(TInstance &app, const QString &name, const QString &caption, int clientWidth, int clientHeight,
                     const QString &imageName, int zone, const QString &helpKeyword)
    : TForm(app, name, caption, clientWidth, clientHeight) {
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    requested_ = QSize(clientWidth, clientHeight);
    resize(requested_);
    PileWidth = clientWidth;
    Image = new TLayeredImage(this);
    Image->setObjectName(imageName);
    Image->Tag = zone;
    Image->HelpKeyword = helpKeyword;
    Image->Bitmap = viewerBackdrop(helpKeyword == "1");
    // Placing, clamping and gaps reckon with the pile's own size, whatever
    // size the window shows it at.
    Image->LogicalSize = QSize(clientWidth, clientHeight);
    // The image fills the window (set at every size change).
    Image->setGeometry(rect());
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

void TZoneForm::SetPileWidth(int width) {
    PileWidth = qMax(width, 1);
    LayOutCards();
}

TZoneForm::TGrid TZoneForm::gridFor(const QRectF &span, int cards) const {
    TGrid g;
    if (Image->Tag == ZoneHand) {
        // One row, as the other player's table arranged it: its cards as far
        // apart as they stand there.
        g.unitX = cards > 1 && span.width() > 0 ? span.width() / (cards - 1) : PileColumnStep;
        g.columns = cards > 1 && span.width() > 0 ? cards : 1;
        g.rows = 1;
    } else {
        g.columns = qRound(span.width() / PileColumnStep) + 1;
        g.rows = qRound(span.height() / PileRowStep) + 1;
    }
    return g;
}

QSize TZoneForm::minimumFor(const QRectF &span, const TGrid &g) const {
    const double columnStep = qMax(double(ColumnStepMin), Image->Tag == ZoneHand ? g.unitX : 0.0);
    QSize need(2 * Margin + CardWidth + qCeil((g.columns - 1) * columnStep),
               2 * Margin + CardHeight + (g.rows - 1) * RowStepMin);
    if (g.rows == 1)
        need.rheight() += qCeil(span.height()); // a hand's cards a few pixels apart
    // No larger than the screen, less the window's title and border.
    const QScreen *screen = App.Form1->screen() ? App.Form1->screen() : QGuiApplication::primaryScreen();
    if (screen)
        need = need.boundedTo(screen->availableGeometry().size() - QSize(8, 32));
    return need;
}

void TZoneForm::LayOutCards() {
    if (layingOut_)
        return;
    layingOut_ = true;
    const TDeck *zone = App.Form1->ImageZone(Image);
    // From the leftmost to the rightmost card centre, the top to the bottom.
    double left = 0, top = 0, right = 0, bottom = 0;
    int cards = 0;
    if (zone)
        for (const TCard &card : zone->Self) {
            if (card.Name == ArrowCardName)
                continue;
            if (cards++ == 0) {
                left = right = card.X;
                top = bottom = card.Y;
            }
            left = qMin(left, double(card.X));
            right = qMax(right, double(card.X));
            top = qMin(top, double(card.Y));
            bottom = qMax(bottom, double(card.Y));
        }
    const QRectF span(QPointF(left, top), QPointF(right, bottom));
    if (cards == 0) {
        setMinimumSize(0, 0);
        Image->setGeometry(rect());
        Image->ViewSpread = QPointF(1, 1);
        Image->ViewOffset = QPointF(0, 0);
        Image->update();
        layingOut_ = false;
        return;
    }
    const TGrid g = gridFor(span, cards);
    const QSize need = minimumFor(span, g);
    setMinimumSize(need);
    QSize target = need;
    if (userSized_)
        target = size().expandedTo(need);
    else if (Image->Tag == ZoneHand)
        target.setWidth(qMax(need.width(), Image->LogicalSize.width()));
    else
        target.setHeight(qMax(need.height(), Image->LogicalSize.height()));
    if (target != size()) {
        requested_ = target;
        resize(target);
    }
    Image->setGeometry(QRect(QPoint(0, 0), target));

    // The columns and rows spread over the window, up to a little space
    // between whole cards.
    QPointF spread(1, 1);
    if (g.columns > 1) {
        const double step = double(target.width() - 2 * Margin - CardWidth) / (g.columns - 1);
        spread.setX(qMin(step, qMax(double(ColumnStepMax), g.unitX)) / g.unitX);
    }
    if (g.rows > 1) {
        const double step = double(target.height() - 2 * Margin - CardHeight) / (g.rows - 1);
        spread.setY(qBound(double(RowStepMin), step, double(RowStepMax)) / PileRowStep);
    }
    // The top left card's corner a margin in from the window's corner.
    Image->ViewSpread = spread;
    Image->ViewOffset =
        QPointF(Margin + HalfWidth - spread.x() * span.left(), Margin + HalfHeight - spread.y() * span.top());
    Image->update();
    layingOut_ = false;
}

void TZoneForm::resizeEvent(QResizeEvent *event) {
    TForm::resizeEvent(event);
    Image->setGeometry(QRect(QPoint(0, 0), event->size()));
    if (layingOut_)
        return;
    if (event->size() != requested_)
        userSized_ = true;
    LayOutCards();
}

QPoint TZoneForm::OpenPosition() const {
    const QRect owner = App.Form1->frameGeometry();
    return owner.center() - QPoint(width() / 2, height() / 2);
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
    LayOutCards();
    if (!event->spontaneous())
        move(OnScreen(OpenPosition()));
    TForm::showEvent(event);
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
