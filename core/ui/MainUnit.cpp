/*
 * Builds the main table window's controls at fixed starting positions and handles its own events:
 * showing, resizing, closing and dragging the bar between the preview column and the table.
 * BuildComponents has to run before anything that touches a control, because the header gives
 * those pointers no initial value. It also registers the window as event filter on the bar, which
 * is how presses, moves and releases there reach the splitter methods; they share Splitting and
 * SplitX from press to release. The work done on showing and resizing runs through Guarded.
 */
#include "MainUnit.h"

#include "Instance.h"
#include "ReadmeWindow.h"
#include "core/CardRules.h"
#include "core/Strings.h"
#include "platform/Compat.h"
#include "platform/DataFolder.h"
#include "platform/IniFile.h"
#include "platform/PictureCache.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/VirtualScreen.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

namespace {

// Returns the pointer with its own type, so a control can be created, named and assigned in one
// expression. The name is read as Latin-1.
template <typename T> T *named(T *widget, const char *name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

TLayeredImage *tableImage(QWidget *parent, const char *name, int x, int y, int w, int h) {
    auto *image = named(new TLayeredImage(parent), name);
    image->setGeometry(x, y, w, h);
    return image;
}

TImageControl *icon(QWidget *parent, const char *name) {
    return named(new TImageControl(parent), name);
}

// The interval is set before the optional start, so the first timeout already comes after the full
// interval.
QTimer *timer(QObject *parent, const char *name, int interval, bool enabled) {
    auto *t = named(new QTimer(parent), name);
    t->setInterval(interval);
    if (enabled)
        t->start();
    return t;
}

} // namespace

TCountLabel *TForm1::MakeCountLabel(QWidget *parent, const QString &name, int pixelHeight, const QColor &color) {
    auto *label = new TCountLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    // The size is in pixels, not points, so a label's height does not change with the screen's
    // resolution setting.
    font.setBold(true);
    font.setPixelSize(pixelHeight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Qt delivers mouse events as if the label were not there, so a click on a number reaches the
    // icon or image beneath it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Parents are made before their children, and Qt deletes the children with them. The positions are
// only a start: a splitter drag changes those of the columns.
void TForm1::BuildComponents() {
    Client = named(new QWidget(this), "Client");
    setCentralWidget(Client);

    BGRAVirtualScreen = named(new TVirtualScreen(Client), "BGRAVirtualScreen");
    BGRAVirtualScreen->setGeometry(0, 0, 208, 288);
    SetUpTableView();
    Splitter = icon(BGRAVirtualScreen, "Splitter");
    Splitter->AutoSize = false;
    // The bar is a child of the preview and covers its right edge: 190 + 18 = 208, the preview's
    // width. It therefore has to be moved along whenever the preview changes width.
    Splitter->setGeometry(190, 0, 18, 287);
    Splitter->setCursor(Qt::SizeHorCursor);
    Splitter->installEventFilter(this);
    imgCard = icon(Client, "imgCard");
    imgCard->AutoSize = false;
    imgCard->setGeometry(-1, 0, 208, 288);
    imgCard->hide();

    reChat = named(new QTextEdit(Client), "reChat");
    reChat->setGeometry(0, 288, 208, 114);
    reChat->setReadOnly(true);
    // Nobody edits the log: an undo record per line would only cost memory.
    reChat->setUndoRedoEnabled(false);
    // The oldest lines go: a long game or a flood keeps the pane's memory flat
    // (the game log keeps every line).
    reChat->document()->setMaximumBlockCount(MaxChatPaneLines);
    reChat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reChat->setStyleSheet("QTextEdit { background-color: #333333; color: white; }");
    Edit1 = named(new QLineEdit(Client), "Edit1");
    Edit1->setGeometry(1, 400, 206, 22);

    ttNet1 = tableImage(Client, "ttNet1", 208, 0, 423, 144);
    ButtonBar = tableImage(Client, "ButtonBar", 208, 144, 423, 48);
    Image32 = tableImage(Client, "Image32", 208, 192, 423, 155);
    // As high as a whole card, not the 79 pixels of the old design.
    ttHand = tableImage(Client, "ttHand", 208, 347, 421, HandHeight);

    const QColor silver(192, 192, 192);
    oHand = icon(ttNet1, "oHand");
    oLibraryImage = icon(ttNet1, "oLibraryImage");
    oGraveyard = icon(ttNet1, "oGraveyard");
    oExileImage = icon(ttNet1, "oExileImage");
    oLife = icon(ttNet1, "oLife");
    oPoison = icon(ttNet1, "oPoison");
    // The icon and its count label are separate widgets, so both have to be hidden or shown
    // together.
    oPoison->hide();
    lboHand = MakeCountLabel(ttNet1, "lboHand", 16, silver);
    lboLibrary = MakeCountLabel(ttNet1, "lboLibrary", 16, silver);
    lboGraveyard = MakeCountLabel(ttNet1, "lboGraveyard", 16, silver);
    lboExile = MakeCountLabel(ttNet1, "lboExile", 16, silver);
    lboLife = MakeCountLabel(ttNet1, "lboLife", 12, Qt::white);
    lboPoison = MakeCountLabel(ttNet1, "lboPoison", 12, Qt::white);
    lboPoison->hide();

    iLibrary = icon(Image32, "iLibrary");
    iGrave = icon(Image32, "iGrave");
    iExile = icon(Image32, "iExile");
    iSideboard = icon(Image32, "iSideboard");
    lbiLibrary = MakeCountLabel(Image32, "lbiLibrary", 16, silver);
    lbiGrave = MakeCountLabel(Image32, "lbiGrave", 16, silver);
    lbiExile = MakeCountLabel(Image32, "lbiExile", 16, silver);
    lbiSideboard = MakeCountLabel(Image32, "lbiSideboard", 16, silver);

    iLife = icon(ttHand, "iLife");
    iPoison = icon(ttHand, "iPoison");
    iPoison->hide();
    lbiLife = MakeCountLabel(ttHand, "lbiLife", 12, Qt::white);
    lbiPoison = MakeCountLabel(ttHand, "lbiPoison", 12, Qt::white);
    lbiPoison->hide();

    TurnShape = named(new QWidget(ButtonBar), "TurnShape");
    TurnShape->hide();

    // One repaint a second after the start; single-shot, so that whoever
    // waits for the start-up to settle sees it pending until it has run.
    InitialRepaint = timer(this, "InitialRepaint", 1000, false);
    InitialRepaint->setSingleShot(true);
    InitialRepaint->start();
    connect(InitialRepaint, &QTimer::timeout, this, [this] { update(); });
    CounterTime = timer(this, "CounterTime", 200, false);
    // The timer stops itself at its first timeout, so each start gives one period of 200 ms during
    // which it is active.
    connect(CounterTime, &QTimer::timeout, CounterTime, &QTimer::stop);
    Timer1 = timer(this, "Timer1", 10, false);
    LogoTimer = timer(this, "LogoTimer", 1000, false);
    Timer3 = timer(this, "Timer3", 1000, false);
    ServerTimer = timer(this, "ServerTimer", 10, false);
    ClientTimer = timer(this, "ClientTimer", 10, false);

    resize(632, 427);
    setMinimumSize(160, 31);
    Edit1->setFocus();
}

// The two parts are joined as they stand, so SettingsFolder has to end with a separator.
QString TForm1::SettingsFileName() const {
    return SettingsFolder + "Tessarolde.ini";
}

bool TForm1::IsDeveloperMachine() const {
    const QString marker =
        TIniFile(SettingsFileName()).ReadString("Debug", "DeveloperMarkerFile", "../../../Tessarolde.lpr");
    // An empty marker has to be ruled out first: the path would otherwise be the data folder
    // itself, whose existence proves nothing.
    return !marker.isEmpty() && QFileInfo::exists(DataFolder + LinSafe(marker));
}

QString TForm1::QuillmarchPath() const {
    return ExecutableFolder() + "Quillmarch";
}

QImage TForm1::ReadPicture(const QString &path) const {
    return LoadPicture(path, PictureCacheFolder(App.Places.Cache));
}

QImage TForm1::ReadScaledPicture(const QString &path, QSize size) const {
    if (KeepScaledPictures)
        return LoadScaledPicture(path, size, PictureCacheFolder(App.Places.Cache));
    const QImage picture = ReadPicture(path);
    // A picture that could not be read, or a size without width or height, gives a null image.
    // Otherwise the picture is stretched to exactly the size asked for, whatever its proportions.
    return picture.isNull() || size.isEmpty() ? QImage()
                                              : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TForm1::Guarded(const std::function<void()> &handler) {
    RunGuarded(App.Prompts, this, handler);
    // Every event of the window, its sockets and its timers passes here: the
    // connection menu follows what the handler did to the link.
    UpdateConnectionMenu();
}

void TForm1::SplitterMouseDown(int x, int y) {
    Splitting = true;
    SplitX = x;
    SplitY = y;
}

// x is measured from the bar's own left edge. Moving the bar by d brings the pointer back to
// SplitX within it, so SplitX stays as it was at the press and each event yields only the new part
// of the movement.
void TForm1::SplitterMouseMove(int x, int) {
    int d = x - SplitX;
    // The preview may take at most two fifths of the client area. At a client width of 632 the
    // limit is 253: a preview of 208 pulled by 60 would reach 268, so d is cut to 45. Where the
    // preview is already wider than the limit, d becomes 0.
    const int limit = int(RoundHalfEven(Client->width() / 2.5));
    if (BGRAVirtualScreen->width() + d >= limit) {
        d = limit - BGRAVirtualScreen->width();
        if (d < 0)
            d = 0;
    }
    // A move without a press before it must not change the layout.
    if (!Splitting)
        return;
    Splitter->move(Splitter->x() + d, Splitter->y());
    for (QWidget *w : {static_cast<QWidget *>(reChat), static_cast<QWidget *>(Edit1), static_cast<QWidget *>(imgCard),
                       static_cast<QWidget *>(BGRAVirtualScreen)})
        w->resize(w->width() + d, w->height());
    // These images move right by d and lose d in width, so their right edges stay in place: with d
    // = 45, an image at 208 and 423 wide goes to 253 and 378 wide, ending at 631 both times.
    for (QWidget *w : {static_cast<QWidget *>(ttNet1), static_cast<QWidget *>(ButtonBar),
                       static_cast<QWidget *>(ttHand), static_cast<QWidget *>(Image32)})
        w->setGeometry(w->x() + d, w->y(), w->width() - d, w->height());
    // The preview keeps roughly a card's proportions: 45 more in width gives 63.4, rounded to 63,
    // more in height. The loop above has already changed the widths, so only heights are added
    // here.
    const int grow = int(RoundHalfEven(d * 1.40888));
    imgCard->resize(imgCard->width(), imgCard->height() + grow);
    BGRAVirtualScreen->resize(BGRAVirtualScreen->width(), BGRAVirtualScreen->height() + grow);
    // From here each position builds on the one before, so the order matters. With a client height
    // of 600, a preview of 351 and an input line of 22, the chat pane gets 600 - (351 + 22 + 60) =
    // 167, and the input line then goes to 351 + 167 + 1 = 519.
    const int previewHeight = BGRAVirtualScreen->height();
    reChat->setGeometry(reChat->x(), previewHeight, reChat->width(),
                        Client->height() - (previewHeight + Edit1->height() + 60));
    Edit1->move(Edit1->x(), reChat->y() + reChat->height() + 1);
    Splitter->resize(Splitter->width(), previewHeight);
    update();
}

// The width is stored once per drag, at the release, and only after FormResize has run, so the
// file gets the width the preview has by then.
void TForm1::SplitterMouseUp(int, int) {
    Splitting = false;
    FormResize();
    TIniFile(SettingsFileName()).WriteInteger("Settings", "DisplayCardWidth", BGRAVirtualScreen->width());
}

bool TForm1::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Splitter) {
        // Only mouse events may be read as such.
        const auto *m = dynamic_cast<QMouseEvent *>(event);
        // An event that is no mouse event counts as None and falls through to the base class. The
        // three handled here return true, which keeps them from the bar itself.
        switch (m ? event->type() : QEvent::None) {
        case QEvent::MouseButtonPress:
            SplitterMouseDown(int(m->position().x()), int(m->position().y()));
            return true;
        case QEvent::MouseMove:
            SplitterMouseMove(int(m->position().x()), int(m->position().y()));
            return true;
        case QEvent::MouseButtonRelease:
            SplitterMouseUp(int(m->position().x()), int(m->position().y()));
            return true;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; they do not run FormShow again.
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
}

void TForm1::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    // While Player is empty there is no table to lay out, so an early resize stops at the base
    // class.
    if (!Player.isEmpty())
        Guarded([this] { FormResize(); });
}

// A second name in PlayerList is enough, even with no card out. Otherwise a single card in any
// zone of any player counts.
bool TForm1::GameOnTable() const {
    if (PlayerList.size() >= 2)
        return true;
    for (const TPlayer &player : Player)
        for (const TDeck &zone : player.Tabletop.Deck)
            if (!zone.Self.isEmpty())
                return true;
    return false;
}

void TForm1::closeEvent(QCloseEvent *event) {
    // Closing ends the game on the table: the player says so first; another
    // close while the question is open waits for its answer.
    if (ClosingAsked) {
        event->ignore();
        return;
    }
    if (!Destroyed && GameOnTable()) {
        // Set before the prompt opens, since another close can arrive while it waits, and cleared
        // before the answer is acted on, so that a close after a refusal asks again.
        ClosingAsked = true;
        const QString text =
            PlayerList.size() >= 2
                ? "Quit Tessarolde?  The game with " + PeerName() + " ends; " + PeerName() + "'s table is told."
                : QString("Quit Tessarolde?  The game on the table ends; Play > Save Game... keeps it to go on later.");
        // Only an explicit Yes lets the window close; any other answer leaves the game as it is.
        const bool quit = App.Prompts.AskYesNo(this, "Quit", text) == TPrompts::Answer::Yes;
        ClosingAsked = false;
        if (!quit) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
    // Closed is emitted only once the base class has let the event stand, so a refused close never
    // signals the end of the program.
    if (event->isAccepted())
        emit Closed();
}

void TForm1::miQuillmarchClick() {
    const QString program = QuillmarchPath();
    QString error;
    // Checked first so that a missing program gets its own message; a start that fails in spite of
    // this gets the general one. The program runs detached, with its own folder as working
    // directory, and outlives this window.
    if (!QFileInfo(program).isExecutable())
        error = "Could not start \"" + program + "\": no such program";
    else if (!QProcess::startDetached(program, {}, QFileInfo(program).absolutePath()))
        error = "Could not start \"" + program + "\"";
    if (!error.isEmpty())
        App.Prompts.ShowMessage(this, error + "\r" + "EProcess");
}

void TForm1::miReadmeClick() {
    // The README laid out with the program's data, not a web page.
    const QString path = DataPath("README.md");
    QString error;
    if (!ShowReadme(this, path, error))
        App.Prompts.ShowMessage(this, "The read-me file " + QDir::toNativeSeparators(path) + " could not be opened (" +
                                          error + "). It ships with the program: this copy may be incomplete.");
}

void TForm1::miShowLayersClick() {
    // Writes the check mark as it stands after the click, so the choice is on disk at once.
    TIniFile(SettingsFileName()).WriteString("Debug", "ShowLayerNumber", BoolToStr(miShowLayers->isChecked()));
}
