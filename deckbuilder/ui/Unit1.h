#pragma once
// The deck builder's main window: the card list, the card slots, the deck,
// the game menu and the options, the card-slot splitter, and the loading or
// building of the current game's card index.
#include "deckbuilder/IndexFiles.h"
#include "deckbuilder/WindowLayout.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTableWidget;
class QFrame;
class TPrompts;

namespace quillmarch {

class TCardSlot;
class TDatabaseListModel;
class TfmIndexing;
class TSplitterImage;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // dataFolder: "the folder of the running executable", ending in "/".
    TForm1(const QString &dataFolder, TPrompts *prompts);
    ~TForm1() override;

    // The indexing window, created after this one.
    void SetIndexingWindow(TfmIndexing *window) { fmIndexing = window; }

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

    bool IndexingRunning() const { return indexing_; }
    QString SettingsFile() const;

    // Program-wide values.
    const QString DataFolder;
    QString GameName;
    QString CustomPicturesDirectory;
    bool Splitting = false;
    int SplitX = 0;
    int SplitY = 0;
    TIndexColumns Columns;
    TWindowLayout Layout;

    // Controls.
    QLineEdit *edDatabase, *edDeck;
    QTableView *DatabaseGrid;
    QTableWidget *SetsGrid, *DeckGrid;
    TCardSlot *BGRAVirtualScreen, *BGRAVirtualScreen2, *BGRAVirtualScreen3;
    TSplitterImage *vSplitter, *vSplitter2, *vSplitter3;
    QLabel *lbDatabase, *lbDeck;
    QGroupBox *GroupBox1, *GroupBox2;
    QFrame *sbSimple, *sbAdvanced;
    QPushButton *bAll, *bSearch;
    QMenu *Load1, *miGame, *Mode1, *Card1, *Options1;
    QAction *mSimple, *mAdvanced, *cbLoadPictures, *miPicturesDirectory;
    TfmIndexing *fmIndexing = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createMenus();
    void applyLayout();
    void displayLogoInVisibleSlots(int visibleSlots);
    void initIndexesOnce();
    bool buildProgress(qsizetype done, qsizetype total);
    void report(const QString &message);

    TPrompts *prompts_;
    TDatabaseListModel *listModel_;
    bool indexing_ = false;
    bool restartIndexing_ = false;
    bool cancelIndexing_ = false;
    bool closing_ = false;
    qint64 lastYield_ = 0;
    bool applyingLayout_ = false;
    int requestedHeight_ = -1;
    QElapsedTimer sinceRequest_;
};

} // namespace quillmarch
