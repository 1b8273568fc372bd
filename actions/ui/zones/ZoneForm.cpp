#include "ZoneForm.h"

#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"
#include "platform/ui/LayeredImage.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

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
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(clientWidth, clientHeight);
    Image = new TLayeredImage(this);
    Image->setObjectName(imageName);
    Image->Tag = zone;
    Image->HelpKeyword = helpKeyword;
    Image->Bitmap = viewerBackdrop(helpKeyword == "1");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image);
}

void TZoneForm::SetClientWidth(int width) {
    setFixedWidth(qMax(width, 1));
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

void TZoneForm::SendAndShow(const QString &text) {
    TForm1 &f = *App.Form1;
    const QString line = f.Player.value(f.PlayerNumber).Name + text;
    f.SendData("Chat|Game|" + line + "|");
    f.AddChatLine(line, "Game");
}

void TZoneForm::ShowAndSend(const QString &text) {
    TForm1 &f = *App.Form1;
    const QString line = f.Player.value(f.PlayerNumber).Name + text;
    f.AddChatLine(line, "Game");
    f.SendData("Chat|Game|" + line + "|");
}
