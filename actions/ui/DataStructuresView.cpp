/*
 * Builds a window of list boxes and fills it from one player's record. Each zone has four parallel
 * lists, held in arrays indexed by zone number, and one row number means the same card in all four
 * after a refresh. The lists are a snapshot: opening the window only shows and raises it, and a
 * click on "Refresh" or "Opponent" reads the records again.
 */
#include "DataStructuresView.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

namespace {
// Ties a zone number to its caption. The entry's position in kPlaces, not the zone number, decides
// where the zone is drawn.
struct TZonePlace {
    int zone;
    const char *label;
};
// Top row, then bottom row, left to right.
constexpr TZonePlace kPlaces[8] = {
    {0, "Hand (0)"},     {1, "Tabletop (1)"}, {3, "Graveyard (3)"}, {4, "Removed from Game (4)"},
    {2, "ViewArea (2)"}, {7, "Opponent (7)"}, {5, "Sideboard (5)"}, {6, "Library (6)"}};
// Distance in pixels from one zone to the next. The four lists take 326 of the 340 (270 + 56), and
// each list is 344 high.
constexpr int kGroupWidth = 340;
constexpr int kRowHeight = 380;
} // namespace

TForm10::TForm10(TInstance &app) : TForm(app, "Form10", "Form10", 1386, 867) {
    int box = 0;
    // Object names are numbered in the order of the calls, so a list added or moved in the
    // constructor renames those made after it.
    const auto list = [this, &box](int x, int y, int w, int h) {
        auto *l = new QListWidget(this);
        l->setObjectName("ListBox" + QString::number(++box));
        l->setGeometry(x, y, w, h);
        l->setSelectionMode(QAbstractItemView::NoSelection);
        return l;
    };
    for (int p = 0; p < 8; ++p) {
        // p is the place on the screen, place.zone the index into the records: p = 4 is zone 2 at
        // left 8, top 388.
        const TZonePlace &place = kPlaces[p];
        const int left = 8 + (p % 4) * kGroupWidth;
        const int top = 8 + (p / 4) * kRowHeight;
        ZoneLabel[place.zone] = new QLabel(place.label, this);
        ZoneLabel[place.zone]->setGeometry(left, top, 320, 18);
        NameColumn[place.zone] = list(left, top + 20, 104, kRowHeight - 36);
        IDColumn[place.zone] = list(left + 106, top + 20, 104, kRowHeight - 36);
        ValueColumn1[place.zone] = list(left + 212, top + 20, 56, kRowHeight - 36);
        ValueColumn2[place.zone] = list(left + 270, top + 20, 56, kRowHeight - 36);
    }
    // The library's name column keeps the name the wheel handler is known by.
    NameColumn[6]->setObjectName("ListBox26");
    // The link runs one way: scrolling another library column does not move the names.
    connect(NameColumn[6]->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ListBox26MouseWheel(); });

    // Just below the two rows of zones: 8 + 2 * 380 = 768.
    const int bottom = 8 + 2 * kRowHeight;
    auto *players = new QLabel("Players", this);
    players->setGeometry(8, bottom, 200, 18);
    lbPlayers = list(8, bottom + 20, 104, 64);
    lbPlayerNumbers = list(114, bottom + 20, 104, 64);
    lMyNumberCaption = new QLabel("My Player Number", this);
    lMyNumberCaption->setGeometry(240, bottom, 140, 18);
    lMyNumber = new QLabel("?", this);
    lMyNumber->setObjectName("lMyNumber");
    lMyNumber->setGeometry(240, bottom + 20, 140, 18);
    lOpponentNumberCaption = new QLabel("Opponent's Number", this);
    lOpponentNumberCaption->setGeometry(390, bottom, 140, 18);
    lOpponentNumber = new QLabel("?", this);
    lOpponentNumber->setObjectName("lOpponentNumber");
    lOpponentNumber->setGeometry(390, bottom + 20, 140, 18);
    cbOwnerController = new QCheckBox("Show Owner and Controller instead of X and Y", this);
    cbOwnerController->setGeometry(560, bottom, 360, 20);
    cbCardsetDefPic = new QCheckBox("Show Cardset and DefPic instead of X and Y", this);
    cbCardsetDefPic->setGeometry(560, bottom + 22, 360, 20);
    cbColorPicture = new QCheckBox("Show Color and Picture Index", this);
    cbColorPicture->setGeometry(560, bottom + 44, 360, 20);
    Button1 = new QPushButton("Mutliselect", this);
    Button1->setGeometry(960, bottom + 8, 110, 28);
    bOpponent = new QPushButton("Opponent", this);
    bOpponent->setGeometry(1090, bottom + 8, 110, 28);
    bRefresh = new QPushButton("Refresh", this);
    bRefresh->setGeometry(1210, bottom + 8, 110, 28);

    // App.Form1 is looked up when the button is clicked, so these connections do not need the main
    // form to exist yet.
    connect(Button1, &QPushButton::clicked, this, [this] { App.Form1->Guarded([this] { Button1Click(); }); });
    connect(bOpponent, &QPushButton::clicked, this,
            [this] { App.Form1->Guarded([this] { bRefreshClick(bOpponent); }); });
    connect(bRefresh, &QPushButton::clicked, this, [this] { App.Form1->Guarded([this] { bRefreshClick(bRefresh); }); });
}

// bRefreshClick clears the window through this list. A list box missing here would keep its old
// rows and gain new ones at each refresh.
QList<QListWidget *> TForm10::ListBoxes() const {
    QList<QListWidget *> out;
    for (int z = 0; z < 8; ++z)
        out << NameColumn[z] << IDColumn[z] << ValueColumn1[z] << ValueColumn2[z];
    out << lbPlayers << lbPlayerNumbers;
    return out;
}

// Everything is cleared before the player is checked, so a player number without a record leaves
// the zones empty instead of showing old cards.
void TForm10::bRefreshClick(QPushButton *Sender) {
    const TForm1 &f = *App.Form1;
    for (QListWidget *box : ListBoxes())
        box->clear();
    lMyNumber->setText(QString::number(f.PlayerNumber));
    lOpponentNumber->setText(QString::number(f.OpponentNumber));
    for (int p = 0; p < 2 && p < f.Player.size(); ++p) {
        lbPlayers->addItem(f.Player[p].Name);
        lbPlayerNumbers->addItem(QString::number(f.Player[p].Number) + " " + QString::number(p));
    }
    // The button is known by its caption, so a changed "Opponent" text would make it show the
    // user's own record. Player 0 looks at 1, and any other number looks at 0.
    qint32 shown = f.PlayerNumber;
    if (Sender && Sender->text() == "Opponent")
        shown = f.PlayerNumber == 0 ? 1 : 0;
    if (shown < 0 || shown >= f.Player.size())
        return;
    const QList<TDeck> &zones = f.Player[shown].Tabletop.Deck;
    for (int z = 0; z < 8 && z < zones.size(); ++z) {
        const QList<TCard> &cards = zones[z].Self;
        // The top card is the last of the list, so walking backwards puts it in the first row.
        for (int i = int(cards.size()) - 1; i >= 0; --i) {
            const TCard &c = cards[i];
            NameColumn[z]->addItem(c.Name);
            IDColumn[z]->addItem(QString::number(c.UniqueID));
            QString a, b;
            // The boxes can be checked together; the first one in this order wins: colour, then
            // owner, then card set.
            if (cbColorPicture->isChecked()) {
                a = c.Color;
                b = QString::number(c.PictureIndex);
            } else if (cbOwnerController->isChecked()) {
                a = QString::number(c.Owner);
                b = QString::number(c.Controller);
            } else if (cbCardsetDefPic->isChecked()) {
                a = c.CardSet;
                b = BoolToStr(c.DefPic);
            } else {
                a = QString::number(c.X);
                b = QString::number(c.Y);
            }
            // Both columns get a row even when the text is empty, otherwise the later cards would
            // slip out of line with their names.
            ValueColumn1[z]->addItem(a);
            ValueColumn2[z]->addItem(b);
        }
    }
}

// Borrows the hand's name column only. The hand's other three columns keep their rows, and the
// next refresh brings the hand's own names back.
void TForm10::Button1Click() {
    NameColumn[0]->clear();
    for (const TCard &c : App.Form1->MultiSelectList)
        NameColumn[0]->addItem(c.Name);
}

// The four lists are equally high and hold equally many rows after a refresh, so one scroll value
// shows the same cards in each.
void TForm10::ListBox26MouseWheel() {
    const int top = NameColumn[6]->verticalScrollBar()->value();
    for (QListWidget *column : {IDColumn[6], ValueColumn1[6], ValueColumn2[6]})
        column->verticalScrollBar()->setValue(top);
}

// A method of the main form, defined beside the window it opens. raise() brings the window forward
// when it is already open behind others.
void TForm1::miShowDataStructuresClick() {
    App.Form10->show();
    App.Form10->raise();
}
