#pragma once
// The developer's view of the table records: every zone of one player's
// record in columns, top card first. It only reads the records.
#include "core/ui/Form.h"

#include <array>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

class TForm10 : public TForm {
    Q_OBJECT
public:
    explicit TForm10(TInstance &app);

    // Per zone number: card names, identifiers and the two value columns.
    std::array<QListWidget *, 8> NameColumn{}, IDColumn{}, ValueColumn1{}, ValueColumn2{};
    std::array<QLabel *, 8> ZoneLabel{};
    QListWidget *lbPlayers, *lbPlayerNumbers;
    QLabel *lMyNumberCaption, *lOpponentNumberCaption, *lMyNumber, *lOpponentNumber;
    QCheckBox *cbOwnerController, *cbCardsetDefPic, *cbColorPicture;
    QPushButton *Button1, *bOpponent, *bRefresh;

    // Fills the window; the "Opponent" button shows the other player's record.
    void bRefreshClick(QPushButton *Sender);
    // Lists the cards of the last rubber-band selection in the hand's name column.
    void Button1Click();
    // Keeps the library's columns level with its name column.
    void ListBox26MouseWheel();

    // Every list box of the window, the players' two last.
    QList<QListWidget *> ListBoxes() const;
};
