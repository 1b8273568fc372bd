#pragma once
// The "New Game" dialog: deck panel on the left, connection panel on the right.
#include "core/ui/Form.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTimer;
class TLoadedDeck;

// Tells the player that a deck file could not be used (which file, that the
// loaded deck stayed) and puts the reader's detail in the Communications window.
void ReportUnreadableDeck(TInstance &app, const QString &path, const QString &detail, QWidget *parent,
                          const QString &refusal = QString());

class TForm2 : public TForm {
    Q_OBJECT
public:
    explicit TForm2(TInstance &app);
    // At every show: the last deck of the game read again (gamesetup/ui/NewGameDialog.cpp).
    void FormShow();

    // ---------------------------------------------------------------------
    // Connection panel (connection/ui/connectionpanel.cpp)
    // ---------------------------------------------------------------------
    QWidget *ConnectionPanel;
    QRadioButton *rbDial, *rbHost, *rbSolitaire;
    QLabel *Label3, *lbDialPort, *lbJoined, *lbYourIP, *lbWaitPort;
    QLineEdit *ebIP, *ebDialPort, *ebYourIP, *ebWaitPort;
    QPushButton *bDial, *bHost, *bCancel, *bPlay;
    QListWidget *lbPlayers;
    QTimer *HostingClock;
    // Keeps the joined players' list in step with the table while shown.
    QTimer *PlayersClock;

    void rbDialClick();
    void rbHostClick();
    // "Your IP" filled with this computer's addresses, unless the central
    // server reported the public one.
    void ShowOwnAddress();
    void rbSolitaireClick();
    void bDialClick();
    void bCancelClick();
    void HostingClockTimer();
    // The connection controls after a failed dial or a lost connection.
    void ConnectionControlsUsable(bool lost);
    // The port field's value by the panel's port rule; -1, with a message and
    // the field as typed, when the text is no port from 1000 to 9999.
    qint32 TakePort(QLineEdit *field);
    // Dials or hosts, as the radio buttons say, on a port the rule already
    // took (tests give it loopback ports the system picked, beyond the rule).
    void OpenLink(quint16 port);
    // The joined players as the table holds them now.
    void ShowPlayers();
    // A dial of this panel is under way: the window goes on while it runs;
    // once connected the player's name goes to the host.
    bool PanelDialPending = false;
    QTimer *DialWatch;
    void DialCompleted();
    void DialTimedOut();
    // Stops listening when nobody has joined the hosted game yet.
    void StopHostingAlone();

    // ---------------------------------------------------------------------
    // Deck panel: the loaded deck, shown by this dialog's and the lobby's grids
    // (gamesetup/ui/deckpanel.cpp)
    // ---------------------------------------------------------------------
    TLoadedDeck *LoadedDeck;
    QWidget *DeckPanel;
    QTabWidget *PageControl;
    QWidget *tsGame, *tsSideboard;
    QTableView *DeckGrid, *SBGrid;
    QPushButton *bLoad, *bSwap;
    // The "is sideboarding" line was sent since the dialog was last shown.
    bool TempSBVar = false;

    // Asks for a deck file and loads it into the shared grids; parent is the
    // window whose button was pressed (this dialog or the lobby).
    void bLoadClick(QWidget *parent = nullptr);
    // Reads a deck file into the grids and SecurityCode together; when the
    // file cannot be read, says so and keeps the previous deck and code.
    bool ReadDeckIntoGrids(const QString &path, QWidget *parent = nullptr);
    // The game's remembered deck ("LastDeck") read into the grids, when there
    // is one; a file that cannot be read is forgotten.
    void ReadRememberedDeck(QWidget *parent);
    // The selected row's card in the large preview (either window's grids).
    void DeckGridSelection(QTableView *grid, int aRow);
    void SBGridSelection(QTableView *grid, int aRow);
    // Swaps once, on the selected rows of the grids of the window clicked.
    void bSwapClick(QTableView *deckView, QTableView *sbView);
    // True when a card moved each way.
    bool StringGridSideboard(QTableView *deckView, QTableView *sbView);

    // ---------------------------------------------------------------------
    // Game set-up from the loaded deck (gamesetup/ui/gamesetup.cpp)
    // ---------------------------------------------------------------------
    // The player starts a game: with a game under way at both tables, a new
    // one is offered to the other player (connection/ui/agreedgame.cpp).
    void bPlayClick();
    // The set-up proper: this table's zones laid out afresh and its deck
    // dealt, each step sent; what a start both tables agreed on runs.
    void SetUpNewGame();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void BuildConnectionPanel();
    void BuildDeckPanel();
    // Game set-up steps (gamesetup/ui/gamesetup.cpp).
    void LayOutZones();
    void ResetCountsAndTurn();
    // Creates the listed cards face down in one own zone and sends them.
    void FillZone(qint32 zone, const QStringList &names, const QStringList &sets);
};
