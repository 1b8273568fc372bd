// The New Game dialog's deck panel: loading a deck file into the grids that
// this dialog and the lobby share, the card preview and sideboard swaps.
#include "NewGameDialog.h"

#include "core/Protocol.h"
#include "core/Strings.h"
#include "core/ui/CommunicationsWindow.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/DeckNotes.h"
#include "decks/DeckReaders.h"
#include "decks/DeckRowsModel.h"
#include "decks/UnusableFile.h"
#include "lobby/ui/ircChat.h"
#include "platform/IniFile.h"
#include "platform/ui/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Qt reads the patterns between the brackets, separated by blanks.
const char *const kDeckFilter = "Deck Files (*.deck *.dec *.mwDeck *.cod *.txt);;"
                                "Tessarolde 2 Deck (*.deck);;"
                                "Tessarolde 1 Deck (*.dec);;"
                                "Magic Workstation Deck (*.mwDeck);;"
                                "Cockatrice Deck (*.cod);;"
                                "All Files (*)";

QTableView *deckGrid(QWidget *parent, const char *name, QAbstractItemModel *model, std::initializer_list<int> widths) {
    auto *grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setModel(model);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->horizontalHeader()->setMinimumSectionSize(0);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    int column = 0;
    for (int width : widths)
        grid->setColumnWidth(column++, width);
    // The narrow code and quantity columns grow to their text at the desktop's
    // font size; the name takes the rest of the panel.
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    return grid;
}

int selectedRow(QTableView *view) {
    if (!view || !view->selectionModel())
        return -1;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace

void ReportUnreadableDeck(TInstance &app, const QString &path, const QString &detail, QWidget *parent,
                          const QString &refusal) {
    // The reader's words (and any junk the file held) go to the detail
    // window; the player learns which file and that the deck stayed, and
    // why when a limit refused it.
    app.Form8->AddDetail("Deck " + QDir::toNativeSeparators(path) + ": " + detail);
    app.Prompts.ShowMessage(parent, UnusableFileMessage(path, "a deck", refusal));
}

void TForm2::BuildDeckPanel() {
    DeckPanel = new QWidget(this);
    DeckPanel->setObjectName("DeckPanel");
    DeckPanel->setGeometry(0, 0, 320, 480);
    PageControl = new QTabWidget(DeckPanel);
    PageControl->setObjectName("PageControl");
    PageControl->setGeometry(8, 8, 304, 464);

    tsGame = new QWidget;
    tsGame->setObjectName("tsGame");
    PageControl->addTab(tsGame, "Game");
    auto *game = new QVBoxLayout(tsGame);
    DeckGrid = deckGrid(tsGame, "DeckGrid", LoadedDeck->MainRows(), {25, 19, 91, 30});
    bLoad = new QPushButton("Load Deck", tsGame);
    bLoad->setObjectName("bLoad");
    game->addWidget(DeckGrid, 1);
    game->addWidget(bLoad, 0, Qt::AlignLeft);

    tsSideboard = new QWidget;
    tsSideboard->setObjectName("tsSideboard");
    PageControl->addTab(tsSideboard, "Sideboard");
    auto *side = new QVBoxLayout(tsSideboard);
    SBGrid = deckGrid(tsSideboard, "SBGrid", LoadedDeck->SideRows(), {24, 19, 96, 36});
    bSwap = new QPushButton("Swap Card", tsSideboard);
    bSwap->setObjectName("bSwap");
    side->addWidget(SBGrid, 1);
    side->addWidget(bSwap, 0, Qt::AlignLeft);

    TForm1 &f = *App.Form1;
    connect(bLoad, &QPushButton::clicked, this, [this, &f] { f.Guarded([this] { bLoadClick(this); }); });
    connect(bSwap, &QPushButton::clicked, this, [this, &f] { f.Guarded([this] { bSwapClick(DeckGrid, SBGrid); }); });
    connect(DeckGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, &f](const QModelIndex &current) {
                if (current.isValid())
                    f.Guarded([this, row = current.row()] { DeckGridSelection(DeckGrid, row); });
            });
    connect(SBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, &f](const QModelIndex &current) {
                if (current.isValid())
                    f.Guarded([this, row = current.row()] { SBGridSelection(SBGrid, row); });
            });
}

bool TForm2::ReadDeckIntoGrids(const QString &path, QWidget *parent) {
    TForm1 &f = *App.Form1;
    TDeckContents deck;
    QString error, refusal;
    if (!LoadDeckFile(f.CurrentGameFolder(), path, deck, error, &refusal)) {
        ReportUnreadableDeck(App, path, error, parent ? parent : this, refusal);
        return false;
    }
    // Rows and code change together, so the code announced is the deck shown.
    LoadedDeck->Assign(deck);
    f.SecurityCode = deck.SecurityCode;
    if (App.xmppChatForm)
        App.xmppChatForm->lbDeckName->setText(QFileInfo(path).fileName());
    if (!deck.Messages.isEmpty())
        App.Prompts.ShowMessage(parent ? parent : this, DeckNotesText(deck.Messages));
    return true;
}

void TForm2::bLoadClick(QWidget *parent) {
    TForm1 &f = *App.Form1;
    const QString folder = TIniFile(f.SettingsFileName())
                               .ReadString("Settings", "LastDeck", f.UserPath("Games\\" + f.GameName + "\\Decks"));
    const QString path = App.Prompts.OpenFileName(parent ? parent : this, "Load Deck", folder, kDeckFilter);
    // A cancelled dialog keeps the deck and the one remembered for next time.
    if (path.isEmpty())
        return;
    if (ReadDeckIntoGrids(path, parent))
        TIniFile(f.SettingsFileName()).WriteString(f.GameName, "LastDeck", path);
}

void TForm2::DeckGridSelection(QTableView *grid, int aRow) {
    TCard card;
    card.Name = grid->model()->index(aRow, 2).data().toString();
    card.CardSet = grid->model()->index(aRow, 3).data().toString();
    App.Form1->DisplayCard2(card);
}

void TForm2::SBGridSelection(QTableView *grid, int aRow) {
    DeckGridSelection(grid, aRow);
}

bool TForm2::StringGridSideboard(QTableView *deckView, QTableView *sbView) {
    auto *deckRows = qobject_cast<TDeckRowsModel *>(deckView->model());
    auto *sbRows = qobject_cast<TDeckRowsModel *>(sbView->model());
    if (!deckRows || !sbRows)
        return false;
    return ::StringGridSideboard(*deckRows, selectedRow(deckView), *sbRows, selectedRow(sbView));
}

void TForm2::bSwapClick(QTableView *deckView, QTableView *sbView) {
    // Both windows show the one deck: a swap acts once, on the rows selected
    // in the window whose button was pressed.
    if (!StringGridSideboard(deckView, sbView) || TempSBVar)
        return;
    TForm1 &f = *App.Form1;
    const QString text = f.Player.value(f.PlayerNumber).Name + " is sideboarding.";
    f.SendData(ChatCommand("Game", text));
    f.AddChatLine(text, "Status");
    TempSBVar = true;
}
