#pragma once
// The deck builder's main window: the card list, the card slots, the deck,
// the game menu and the options, the card-slot splitter, and the loading or
// building of the current game's card index.
#include "deckbuilder/CardFacePainter.h"
#include "deckbuilder/IndexFiles.h"
#include "deckbuilder/WindowLayout.h"
#include "decks/GameFolder.h"
#include "platform/DataFolder.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QSet>
#include <QString>

class QAction;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTableWidget;
class QTimer;
class QFrame;
class TPrompts;

namespace quillmarch {

class TCardSlot;
class TDeckModel;
struct TGridDeck;
enum class TAddKind;
enum class TClipboardImport;
class TDatabaseListModel;
class TfmIndexing;
class TSplitterImage;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // dataFolder: "the folder of the running executable", ending in "/",
    // holding the data and the user's files alike.
    TForm1(const QString &dataFolder, TPrompts *prompts);
    TForm1(const TDataPlaces &places, TPrompts *prompts);
    ~TForm1() override;

    // The indexing window, created after this one; its Cancel stops a build.
    void SetIndexingWindow(TfmIndexing *window);

    // Menu handlers and window events.
    void GameDirectoryFound(const QString &path);
    void GameItemClick(QAction *item);
    void cbLoadPicturesClick(); // toggles the check mark, then stores it
    void miPicturesDirectoryClick();
    void mSimpleClick();
    void mAdvancedClick();
    void FormResize();

    void vSplitterMouseDown(int x, int y);
    void vSplitterMouseMove(int x, int y);
    void vSplitterMouseUp(int x, int y);

    // Loads the current game's index, or builds and writes it the first time.
    void InitIndexes();
    // Lists every card of the index.
    void bAllClick();
    QByteArray TurnToField(const QString &field, qsizetype row) const;
    // Asks slot 1, 2 or 3 to show a card.
    void DisplayCard(int slot, const QString &card, const QString &cardSet);

    // The deck grid (DeckGrid.cpp), deck files (DeckFileCommands.cpp) and
    // the clipboard import (ClipboardCommands.cpp). Loaders: false when the
    // file could not be read; the deck is then left as it was.
    void bAddCardClick();
    void bAddFourClick();
    void bSideboardCardClick();
    void bRemoveCardClick();
    void bRemoveAllClick();
    void dpMoveUpClick();
    void dpMoveDownClick();
    void bCommentClick();
    void bClearDeckClick();
    void NewDeck1Click();
    void SetDeckTotal();
    bool DeckGridKeyDown(QKeyEvent *event); // true when the key was used
    void DeckGridSelectCell(int col, int row);
    void DeckGridMouseDown();
    void DeckGridMouseUp(Qt::MouseButton button, const QPoint &globalPos);
    void DeckGridEditingDone();
    void LoadDeck1Click();
    // Before the deck in hand is replaced ("before" ends the question: "closing
    // Quillmarch"): true when it may go, because it has no unsaved changes,
    // the user saved them or chose to discard them; false on Cancel or a
    // failed save.
    bool ChangesKept(const QString &before);
    // Save Deck writes the deck's own .deck file again, or asks where as
    // Save Deck As does; Export Deck writes a .csv for other programs.
    void SaveDeck1Click();
    void SaveDeckAs1Click();
    void ExportDeck1Click();
    // The title names the deck and marks unsaved changes.
    void UpdateTitle();
    bool LoadTessarolde2Deck(const QString &path);
    bool LoadDeck(const QString &path);
    bool LoadMagicWorkstationDeck(const QString &path);
    bool LoadCockatriceDeck(const QString &path);
    void MenuItem1Click();
    void miClipboardMaindeckClick();
    void miClipboardSideboardClick();

    bool IndexingRunning() const { return indexing_; }
    QString SettingsFile() const;

    // Program-wide values.
    const TDataPlaces Places;
    const QString DataFolder; // Places.Data
    // The current game's folders: the bundled data and the user's files.
    TGameFolder Game() const;
    QString GameName;
    QString CustomPicturesDirectory;
    bool Splitting = false;
    int SplitX = 0;
    int SplitY = 0;
    TIndexColumns Columns;
    TWindowLayout Layout;
    // The card the database list selected and its set; the deck row the user
    // last selected; set while Add or Remove move the highlight.
    QString DBSelection;
    QString SetSelection;
    int DKSelection = 0;
    bool Adding = false;
    bool Removing = false;

    // Controls.
    QLineEdit *edDatabase, *edDeck;
    QTableView *DatabaseGrid;
    QTableWidget *SetsGrid;
    QTableView *DeckGrid;
    TDeckModel *DeckRows;
    TCardSlot *BGRAVirtualScreen, *BGRAVirtualScreen2, *BGRAVirtualScreen3;
    TSplitterImage *vSplitter, *vSplitter2, *vSplitter3;
    QLabel *lbDatabase, *lbDeck;
    QGroupBox *GroupBox1, *GroupBox2;
    QFrame *sbSimple, *sbAdvanced;
    QPushButton *bAll, *bSearch;
    QPushButton *bAddCard, *bAddFour, *bSideboardCard, *bRemoveCard, *bRemoveAll, *bComment, *bClearDeck;
    QMenu *Load1, *miGame, *Mode1, *Card1, *Options1;
    QAction *mSimple, *mAdvanced, *cbLoadPictures, *miPicturesDirectory;
    QAction *NewDeck1, *LoadDeck1, *MenuItem1, *miClipboardMaindeck, *miClipboardSideboard, *SaveDeck1, *SaveDeckAs1,
        *ExportDeck1, *Quit1;
    QAction *AddCard1, *SideboardCard1, *RemoveCard1, *MoveUp1, *MoveDown1;
    QMenu *DeckPopup;
    QAction *dpMoveUp, *dpMoveDown;
    TfmIndexing *fmIndexing = nullptr;

    // Search: filter rows, search as you type, the search itself
    // (SearchPanels.cpp).
    void Button3Click();
    void Button2Click(QPushButton *sender);
    void DeleteSub();
    void ComboBox1Select(int row);
    void ComboBox4Change(const QString &text);
    void SearchTimerTimer();
    void bSearchClick();
    // Card list (CardList.cpp) and card panel (CardPanel.cpp).
    void DatabaseGridSelectCell(int row);
    void edDatabaseKeyUp();
    void DatabaseGridDblClick(bool shift);
    void DatabaseGridMouseUp(Qt::MouseButton button, const QPoint &globalPos);
    void DelayedDisplayCard(int slot, const QString &card, const QString &cardSet);
    void DisplayTimerTimer();
    void DisplaySets(const QString &name);
    void SetsGridSelectCell(int row);
    void BGRAVirtualScreenClick();
    void miDisplayCard1Click();
    void miDisplayCard2Click();
    void miDisplayCard3Click();

    // Filter rows: entry 0 of each list is the hidden template, rows follow.
    QList<QComboBox *> FieldList, FilterList, EditList;
    QList<QPushButton *> SubList, AddList;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox4;
    QPushButton *Button1, *Button2, *Button3;
    QComboBox *cbWholeCard, *cbCastingCost, *cbTextBox, *cbCardType, *cbColor, *cbExpansion, *cbFormat, *cbPower;
    QTimer *SearchTimer, *DisplayTimer;
    QMenu *PopupMenu;
    QString QueryTyped, LastQueryTyped;
    int SearchCount = 0; // searches run, for tests
    // The printing last chosen in the sets list or drawn.
    QString LastSet;
    int DisplayDelayed = 1;
    QString CardDelayed, CardSetDelayed, LastCardDelayed, LastCardSetDelayed;
    QImage FlatBitmap;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createMenus();
    void createDeckControls();
    void addCards(TAddKind kind, const QString &preset);
    // True when the deck was written to its own file (an export is not).
    bool saveDeck();
    bool saveDeckAs(const QString &filter, const QString &extension);
    void setDeckPath(const QString &path);
    void keyPressEvent(QKeyEvent *event) override;
    // Start path of the deck dialogs; extension "" for Load (no file name).
    QString deckDialogStart(const QString &extension) const;
    QString deckPath_; // the file the deck in hand was loaded from or saved to
    bool showGridDeck(bool read, const TGridDeck &deck, const QString &error);
    // caption: the menu item's, for its question.
    void importClipboard(TClipboardImport kind, const QString &caption);
    void applyLayout();
    // Opens the window where and as large as it was when it closed, kept
    // within the screens; centred the first time.
    void restorePlace(const QRect &stored);
    void displayLogoInVisibleSlots(int visibleSlots);
    // Widens the window, within the screen, until the deck grid shows the
    // longest card name of the game whole.
    void roomForNames();
    void initIndexesOnce();
    bool buildProgress(qsizetype done, qsizetype total);
    void report(const QString &message);
    void createSearchControls();
    void createCardPanel();
    void resetFilterRows();
    void placeFilterRow(int row);
    void growForFilterRows(int dy);
    void reportOnce(const QString &key, const QString &message);
    void selectDatabaseRow(int row);
    void selectSetsRow(int row);
    QString setsRowText(int row) const;

    TPrompts *prompts_;
    TDatabaseListModel *listModel_;
    bool indexing_ = false;
    bool restartIndexing_ = false;
    bool cancelIndexing_ = false;
    bool indexingCancelledByUser_ = false;
    bool closing_ = false;
    qint64 lastYield_ = 0;
    bool applyingLayout_ = false;
    QSize requestedSize_; // invalid: no size request pending
    // How much wider than the columns need the user made the window.
    int extraWidth_ = 0;
    QElapsedTimer sinceRequest_;
    QSet<QString> reported_;
    TCardFacePainter painter_;
};

} // namespace quillmarch
