#pragma once
// The "New Game" dialog: deck panel on the left, connection panel on the right.
#include "core/ui/Form.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;
class TLoadedDeck;

class TForm2 : public TForm {
    Q_OBJECT
public:
    explicit TForm2(TInstance &app);

    // ---------------------------------------------------------------------
    // Connection panel (decks/ui/connectionpanel.cpp)
    // ---------------------------------------------------------------------
    QWidget *ConnectionPanel;
    QRadioButton *rbDial, *rbHost, *rbSolitaire;
    QLabel *Label3, *lbDialPort, *lbJoined, *lbYourIP, *lbWaitPort;
    QLineEdit *ebIP, *ebDialPort, *ebYourIP, *ebWaitPort;
    QPushButton *bDial, *bHost, *bCancel, *bPlay;
    QListWidget *lbPlayers;
    QTimer *HostingClock;

    void rbDialClick();
    void rbHostClick();
    void rbSolitaireClick();
    void bDialClick();
    void bCancelClick();
    void HostingClockTimer();
    // The connection controls after a failed dial or a lost connection.
    void ConnectionControlsUsable(bool lost);
    // The port field's value by the panel's port rule; an unusable text is
    // set back to the default in the field.
    qint32 TakePort(QLineEdit *field);

    // ---------------------------------------------------------------------
    // Deck panel: the loaded deck, shown by this dialog's and the lobby's grids
    // ---------------------------------------------------------------------
    TLoadedDeck *LoadedDeck;

    // ---------------------------------------------------------------------
    // Game set-up (the deck panel's work joins here)
    // ---------------------------------------------------------------------
    void bPlayClick();
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildConnectionPanel();
};
