// The main window's start-up and shut-down: the one place that wires every
// subsystem's part of it together, and reaches the windows it opens or closes.
#include "core/Strings.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/GameFolder.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "platform/IniFile.h"
#include "platform/ui/FirstFrame.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/VirtualScreen.h"
#include "saves/AutosaveWriter.h"
#include "session/ui/GameLinkWatch.h"
#include "session/ui/GameSockets.h"
#include "settings/ui/Macros.h"
#include "tableview/CardBitmapCache.h"
#include "tableview/MainLayout.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTextEdit>

TForm1::TForm1(TInstance &app)
    : QMainWindow(nullptr), App(app), LoadAnswers(std::make_unique<TDiskAnswers>()),
      BitmapCache(std::make_unique<TCardBitmapCache>()) {
    setObjectName("Form1");
    Autosaver = new TAutosaveWriter(this);
    connect(Autosaver, &TAutosaveWriter::Failed, this,
            [this](const QString &path, const QString &error) { ReportUnsavedGame(path, error); });
    // The journal keeps only what came after an autosave that is on disk.
    connect(Autosaver, &TAutosaveWriter::Written, this, [this](const QString &, const QByteArray &mark) {
        if (LinkWatch)
            LinkWatch->AutosaveWritten(mark);
    });
    DataFolder = app.Places.Data;
    UserFolder = app.Places.User;
    SettingsFolder = app.Places.Settings;
    BuildComponents();
    BuildMenus();
    FormCreate();
    Constructed = true;
}

TForm1::~TForm1() {
    delete ClientSocket;
    delete ServerSocket;
}

void TForm1::FormCreate() {
    MultiSelectList.resize(1);
    // The table area is black; the menu bar keeps the desktop's colours.
    QPalette palette = Client->palette();
    palette.setColor(QPalette::Window, Qt::black);
    Client->setPalette(palette);
    Client->setAutoFillBackground(true);

    PhaseList.clear();
    PhaseAnnounce.clear();
    PhaseShape.clear();
    PhaseTurn.clear();
    PhaseDraw.clear();
    PhaseRotate.clear();
    PhaseCombat.clear();

    ConnectSettingsMenus();
    ConnectSavedGameMenus();
    ConnectStateDigestMenus();
    ConnectConnectionMenu();
    ScanGameFolders();
    for (QAction *a : miButtons->actions())
        if (a->text() == ButtonSet) {
            ButtonItemClick(a);
            break;
        }

    CreateSoundThreads();
    BetterRandomize();

    QFont chatFont = reChat->font();
    chatFont.setPointSize(9);
    reChat->setFont(chatFont);

    SetShortcuts();
    miDebugMenu->menuAction()->setVisible(IsDeveloperMachine() || QFileInfo::exists(DataFolder + "ChatDebug.txt"));

    CreateSockets();
    SetUpChatInput();
    SetUpLifeAndPoison();
    SetUpCardState();
    SetUpChance();
    SetUpTurnFlowAndCreation();
    SetUpLibraryActions();
    SocketCommunications.clear();
    ProcessingEffect = false;
    ProcessingDrag = false;
    PlayerList.clear();

    TabletopTemplatesFolder = DataPath("Tabletops\\" + TabletopSet + "\\");

    MorphList.clear();
    OpenGameLog();
    ApplyStoredSettings();
    // No link yet: the connection items start greyed.
    UpdateConnectionMenu();
}

void TForm1::ApplyStoredSettings() {
    const TIniFile ini = TIniFile(SettingsFileName()).Snapshot();
    // A first start sizes the window for the screen; later ones as the
    // player left it.
    const TFirstWindow first = FirstWindow();
    const int width = ini.ReadInteger("Settings", "Width", first.Client.width());
    const int height = ini.ReadInteger("Settings", "Height", first.Client.height());
    // The stored size is the client area's; the menu bar comes on top of it.
    resize(qMax(width, 160), qMax(height, 31) + menuBar()->sizeHint().height());
    Client->resize(qMax(width, 160), qMax(height, 31));
    if (!ini.ValueExists("Settings", "Width") && !ini.ValueExists("Settings", "Height"))
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    GlossLevel = ini.ReadInteger("Settings", "CardGlossLevel", 20);

    const int preview = BGRAVirtualScreen->width();
    const int stored = ini.ReadInteger("Settings", "DisplayCardWidth", first.PreviewWidth);
    SplitterMouseDown(preview, 0);
    SplitterMouseMove(stored, 0);
    SplitterMouseUp(stored, 0);

    const QStringList defaults = TMacroForm::DefaultCaptions();
    const QList<QAction *> macros = MacroItems();
    for (int i = 0; i < macros.size(); ++i)
        macros[i]->setText(MacroCaption(ini.ReadString("Macros", QString("M%1").arg(i + 1), defaults[i])));
}

TFirstWindow TForm1::FirstWindow() const {
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize free = screen ? screen->availableGeometry().size() : QSize(640, 480);
    // A title bar, borders and the menu bar around the client area.
    const QSize chrome(16, 40 + menuBar()->sizeHint().height());
    int bar = 0;
    for (const TImageControl *button : PhaseList)
        bar += button->width();
    return FirstWindowLayout(free, chrome, bar);
}

void TForm1::FormShow() {
    if (KeepScaledPictures)
        AfterFirstFrame(this, [this] { KeepScaledPictures = false; });
    InitializeAll();
    FormResize();
    if (!SplashChatShown) {
        SplashChatShown = true;
        // At the program's start the table's first frame does not wait for
        // the lobby: it is built and opens right after.
        // The lobby opens beside the table or behind it, never over it.
        if (App.xmppChatForm.IfBuilt())
            App.xmppChatForm->ShowBesideTable();
        else
            AfterFirstFrame(this, [this] {
                App.BuildLobby();
                App.xmppChatForm->ShowBesideTable();
            });
        // A game cut off by the program's end is looked for again.
        AfterFirstFrame(this, [this] { Guarded([this] { LinkWatch->ReturnToLastGame(); }); });
    }
}

void TForm1::FormDestroy() {
    if (Destroyed)
        return;
    Destroyed = true;
    // The farewell goes out first: a relayed game sends it through the
    // central-server link, which is closed next.
    if (GameLinkUp(*this) && !Player.isEmpty())
        SendDisconnect();
    QCoreApplication::processEvents();
    if (App.xmppChatForm.IfBuilt() && App.xmppChatForm->Lobby)
        App.xmppChatForm->Lobby->CloseCentralServer();
    TIniFile ini(SettingsFileName());
    ini.WriteInteger("Settings", "Width", Client->width());
    ini.WriteInteger("Settings", "Height", Client->height());
    if (IsDeveloperMachine() && BuildNumber > 7000)
        ini.WriteInteger("Settings", "Build", BuildNumber + 1);
    // The last phase change's table is on disk before the program ends.
    SettleAutosave();
    CloseGameLog();
}
