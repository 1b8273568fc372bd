// The deck grid: adding, removing, moving and commenting rows, the totals,
// and a deck row's card selected in the database list.
#include "DeckBuilderWindow.h"

#include "DatabaseList.h"

#include "deckbuilder/DeckFiles.h"
#include "deckbuilder/DeckModel.h"
#include "platform/Compat.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTableWidget>

namespace quillmarch {

namespace {

// Set for the life of an operation, cleared on every way out.
class TFlagGuard {
public:
    // The destructor sets the flag to false and does not restore an earlier value. Two guards on
    // one flag must therefore not be nested, as the inner one would clear it while the outer
    // operation is still running.
    explicit TFlagGuard(bool &flag) : flag_(flag) { flag_ = true; }
    ~TFlagGuard() { flag_ = false; }

private:
    bool &flag_;
};

// Hands the grid's keys and mouse buttons to the window's handlers.
class TDeckGridEvents : public QObject {
public:
    // The form is also the QObject parent, so the filter is deleted with the window and form_
    // stays valid for as long as events arrive.
    TDeckGridEvents(TForm1 *form) : QObject(form), form_(form) {}

protected:
    // Qt delivers keys to the grid itself but mouse events to its viewport, which is why the
    // filter is installed on both and checks which one is watched. A key the form used is
    // swallowed; mouse events pass on, so the grid still selects and edits as usual.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress && watched == form_->DeckGrid)
            return form_->DeckGridKeyDown(static_cast<QKeyEvent *>(event));
        // Runs before the grid handles the press. The card list is thus reset first, and the
        // selection change that follows can then move it to the pressed row's card.
        if (event->type() == QEvent::MouseButtonPress && watched == form_->DeckGrid->viewport())
            form_->DeckGridMouseDown();
        if (event->type() == QEvent::MouseButtonRelease && watched == form_->DeckGrid->viewport()) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            form_->DeckGridMouseUp(mouse->button(), mouse->globalPosition().toPoint());
        }
        return false;
    }

private:
    TForm1 *form_;
};

// Finds a button by its position among the box's direct children and gives it its object name. The
// boxes must already hold their buttons, in the order the calls below count on; at() does not
// accept an index past the end.
QPushButton *button(QGroupBox *box, int index, const char *name) {
    QPushButton *b = box->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly).at(index);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

void TForm1::createDeckControls() {
    DeckRows = new TDeckModel(this);
    // The model comes first: the four columns sized below exist only with it, and setModel
    // replaces the selection model that the currentChanged connection needs.
    DeckGrid->setModel(DeckRows);
    DeckGrid->horizontalHeader()->hide();
    DeckGrid->verticalHeader()->hide();
    DeckGrid->verticalHeader()->setDefaultSectionSize(15);
    // Lowered as well, because a style's own minimum height could be more than 15 pixels.
    DeckGrid->verticalHeader()->setMinimumSectionSize(15);
    // Columns 0, 1 and 3 take 26 + 22 + 35 = 83 pixels. The 100 for column 2 is only a start
    // value, as stretching replaces it: a viewport 283 pixels wide leaves 200 for the names.
    for (int c = 0; c < 4; ++c)
        DeckGrid->setColumnWidth(c, std::array{26, 22, 100, 35}[c]);
    // The names take whatever the grid's width leaves, so a wider grid shows
    // them whole.
    DeckGrid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    DeckGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The narrow zone and quantity columns show their codes whole, not "...".
    DeckGrid->setTextElideMode(Qt::ElideNone);
    QFont cells = DeckGrid->font();
    cells.setPixelSize(11);
    DeckGrid->setFont(cells);
    DeckGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DeckGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    // Fires for keys, mouse clicks and setCurrentIndex calls from code alike, which is why the
    // handler checks the Adding and Removing flags. An invalid index means that no cell is current
    // any more.
    connect(DeckGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            DeckGridSelectCell(current.column(), current.row());
    });
    connect(DeckRows, &TDeckModel::CellEdited, this, &TForm1::DeckGridEditingDone);
    // The name box is the deck's name, saved with it.
    connect(edDeck, &QLineEdit::textChanged, DeckRows, &TDeckModel::SetDeckName);
    connect(DeckRows, &TDeckModel::DeckChanged, this, &TForm1::UpdateTitle);
    auto *events = new TDeckGridEvents(this);
    DeckGrid->installEventFilter(events);
    DeckGrid->viewport()->installEventFilter(events);

    // Handlers run guarded: a bad amount is reported, not thrown into Qt.
    auto guarded = [this](void (TForm1::*handler)()) {
        // Captures by value, because the returned closure lives on in a connection after
        // createDeckControls has returned and its locals are gone.
        return [this, handler] { RunGuarded(*prompts_, this, [this, handler] { (this->*handler)(); }); };
    };
    bAddCard = button(GroupBox1, 0, "bAddCard");
    bAddFour = button(GroupBox1, 1, "bAddFour");
    bSideboardCard = button(GroupBox1, 2, "bSideboardCard");
    bRemoveCard = button(GroupBox2, 0, "bRemoveCard");
    bRemoveAll = button(GroupBox2, 1, "bRemoveAll");
    bComment = button(GroupBox2, 2, "bComment");
    bClearDeck = button(GroupBox2, 3, "bClearDeck");
    const std::pair<QPushButton *, void (TForm1::*)()> clicks[] = {
        {bAddCard, &TForm1::bAddCardClick},
        {bAddFour, &TForm1::bAddFourClick},
        {bSideboardCard, &TForm1::bSideboardCardClick},
        {bRemoveCard, &TForm1::bRemoveCardClick},
        {bRemoveAll, &TForm1::bRemoveAllClick},
        {bComment, &TForm1::bCommentClick},
        {bClearDeck, &TForm1::bClearDeckClick},
    };
    for (const auto &[b, handler] : clicks)
        connect(b, &QPushButton::clicked, this, guarded(handler));

    NewDeck1 = Load1->addAction(QStringLiteral("New Deck"), this, guarded(&TForm1::NewDeck1Click));
    NewDeck1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    LoadDeck1 = Load1->addAction(QStringLiteral("Load Deck..."), this, guarded(&TForm1::LoadDeck1Click));
    LoadDeck1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    MenuItem1 = Load1->addAction(QStringLiteral("Load Deck from Clipboard"), this, guarded(&TForm1::MenuItem1Click));
    miClipboardMaindeck = Load1->addAction(QStringLiteral("Load Main Deck from Clipboard"), this,
                                           guarded(&TForm1::miClipboardMaindeckClick));
    miClipboardSideboard = Load1->addAction(QStringLiteral("Load Sideboard from Clipboard"), this,
                                            guarded(&TForm1::miClipboardSideboardClick));
    Load1->addSeparator();
    SaveDeck1 = Load1->addAction(QStringLiteral("Save Deck"), this, guarded(&TForm1::SaveDeck1Click));
    SaveDeck1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveDeckAs1 = Load1->addAction(QStringLiteral("Save Deck As..."), this, guarded(&TForm1::SaveDeckAs1Click));
    SaveDeckAs1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    ExportDeck1 = Load1->addAction(QStringLiteral("Export Deck..."), this, guarded(&TForm1::ExportDeck1Click));
    Load1->addSeparator();
    // Closing asks about unsaved changes as the window's close button does.
    Quit1 = Load1->addAction(QStringLiteral("Quit"), this, &QWidget::close);
    Quit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Clicks the button and not the handler, so the menu item goes through the same guarded call
    // and does nothing while the button is disabled.
    AddCard1 = Card1->addAction(QStringLiteral("Add Card"), bAddCard, &QPushButton::click);
    AddCard1->setShortcut(QKeySequence(Qt::Key_Insert));
    SideboardCard1 = Card1->addAction(QStringLiteral("Sideboard Card"), bSideboardCard, &QPushButton::click);
    // Ctrl+S saves the deck, as in every other program.
    SideboardCard1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    RemoveCard1 = Card1->addAction(QStringLiteral("Remove Card"), bRemoveCard, &QPushButton::click);
    RemoveCard1->setShortcut(QKeySequence(Qt::Key_Delete));
    // Ctrl+Up/Down move a row through these shortcuts only (DeckGridKeyDown
    // sees them when the shortcuts do not fire), so one press moves one place.
    MoveUp1 = Card1->addAction(QStringLiteral("Move Up"), this, guarded(&TForm1::dpMoveUpClick));
    MoveUp1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    MoveDown1 = Card1->addAction(QStringLiteral("Move Down"), this, guarded(&TForm1::dpMoveDownClick));
    MoveDown1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));

    DeckPopup = new QMenu(this);
    dpMoveUp = DeckPopup->addAction(QStringLiteral("Move Up"), this, guarded(&TForm1::dpMoveUpClick));
    dpMoveDown = DeckPopup->addAction(QStringLiteral("Move Down"), this, guarded(&TForm1::dpMoveDownClick));
}

// Adds copies of the card selected in the card list, in the printing selected in the sets list.
// The preset is the amount, unless Shift is held: then it is only the text the question starts
// with, and Cancel leaves the deck alone.
void TForm1::addCards(TAddKind kind, const QString &preset) {
    // Keeps DeckGridSelectCell quiet while the highlight moves to the added row, so the card list,
    // the sets list and DKSelection stay where the user left them.
    TFlagGuard adding(Adding);
    QString amount = preset;
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
        if (!prompts_->InputQuery(this, QStringLiteral("Add Cards"),
                                  QStringLiteral("Enter the amount of cards you would like to add."), amount))
            return;
    }
    // Throws on text that is not a number. This happens before the deck is touched, and the
    // guarded caller reports it.
    const qint32 copies = StrToInt(amount);
    if (DBSelection.isEmpty())
        return;
    // The zone is handed over as a callback, leaving it to AddCards whether to look it up. The
    // callback refers to this local, so it must not be kept after AddCards returns.
    const TGameFolder game = Game();
    int row = -1;
    try {
        row =
            DeckRows->AddCards(kind, DBSelection, SetSelection, copies, [&] { return ZoneOfCard(game, DBSelection); });
    } catch (...) {
        SetDeckTotal(); // rows raised before the bad one stay raised
        throw;
    }
    // A negative row means there is nothing to highlight. Column 2 holds the names.
    if (row >= 0)
        DeckGrid->setCurrentIndex(DeckRows->index(row, 2));
    SetDeckTotal();
}

void TForm1::bAddCardClick() {
    addCards(TAddKind::Add, QStringLiteral("1"));
}

void TForm1::bAddFourClick() {
    addCards(TAddKind::AddFour, QStringLiteral("4"));
}

void TForm1::bSideboardCardClick() {
    TFlagGuard adding(Adding);
    // One copy, with no question about the amount even when Shift is held. The callback gives an
    // empty zone, so ZoneOfCard is not consulted here.
    const int row = DeckRows->AddCards(TAddKind::Sideboard, DBSelection, SetSelection, 1, [] { return QString(); });
    if (row >= 0)
        DeckGrid->setCurrentIndex(DeckRows->index(row, 2));
    SetDeckTotal();
}

void TForm1::bRemoveCardClick() {
    if (DeckRows->IsEmptyDeck())
        return;
    // If the removal shifts the highlight, the card list must not jump to the neighbouring row's
    // card.
    TFlagGuard removing(Removing);
    // Without a current cell row() is -1, which qMax turns into the first row.
    DeckRows->RemoveCard(qMax(0, DeckGrid->currentIndex().row()));
    SetDeckTotal();
}

void TForm1::bRemoveAllClick() {
    // Takes the row from DKSelection, the last one selected outside Add and Remove, whereas
    // bRemoveCardClick takes the highlighted row. No flag is set, so a highlight moved by the
    // removal is followed as a normal selection.
    DeckRows->RemoveRowAt(DKSelection);
    SetDeckTotal();
}

void TForm1::dpMoveUpClick() {
    if (!DeckRows->MoveRow(DKSelection, -1))
        return;
    const QModelIndex current = DeckGrid->currentIndex();
    // The highlight follows the moved row, and through DeckGridSelectCell so does DKSelection.
    // Moving row 3 up makes row 2 current, so the next press moves the same card on to row 1. When
    // MoveRow refuses, the highlight stays put.
    DeckGrid->setCurrentIndex(DeckRows->index(qMax(0, current.row() - 1), qMax(0, current.column())));
}

void TForm1::dpMoveDownClick() {
    if (!DeckRows->MoveRow(DKSelection, 1))
        return;
    const QModelIndex current = DeckGrid->currentIndex();
    // Mirrors dpMoveUpClick, with the last row as the limit: in a deck of five rows, 4 + 1 is held
    // at 4.
    DeckGrid->setCurrentIndex(
        DeckRows->index(qMin(DeckRows->rowCount() - 1, current.row() + 1), qMax(0, current.column())));
}

void TForm1::bCommentClick() {
    QString text;
    if (!prompts_->InputQuery(this, QStringLiteral("Add Comment"),
                              QStringLiteral("Enter the comment you would like to add to your deck."), text) ||
        text.isEmpty())
        return;
    // Reached only with some text; Cancel and an empty entry both leave the deck unchanged.
    DeckRows->AddComment(text);
}

// Empties the deck without asking about unsaved changes. The path and the saved mark are left
// alone, so the emptied deck still belongs to its file; NewDeck1Click is the one that asks first
// and resets both.
void TForm1::bClearDeckClick() {
    DeckRows->Clear();
    edDeck->clear();
    SetDeckTotal();
}

void TForm1::keyPressEvent(QKeyEvent *event) {
    // Escape presses Sideboard, the window's cancel button, only when no
    // control took it: a drop-down list closing or an editor abandoning its
    // edit keeps it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // Pressing the button keeps the call guarded, like a mouse click.
        bSideboardCard->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TForm1::NewDeck1Click() {
    if (!ChangesKept(QStringLiteral("starting a new deck")))
        return;
    bClearDeckClick();
    // Must come after the clearing, which itself changes the deck; otherwise a new, empty deck
    // could ask to be saved.
    DeckRows->MarkSaved();
    setDeckPath(QString());
}

void TForm1::SetDeckTotal() {
    // DeckChanged is connected to the title only, so a handler that changes rows or amounts has to
    // call this itself.
    lbDeck->setText(TDeckModel::TotalsCaption(DeckRows->Totals()));
}

// Returning true makes the event filter swallow the key, so the grid does not also act on Ctrl+Up
// or Ctrl+Down and move the highlight a second time.
bool TForm1::DeckGridKeyDown(QKeyEvent *event) {
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    if (event->key() == Qt::Key_Up) {
        dpMoveUpClick();
        return true;
    }
    if (event->key() == Qt::Key_Down) {
        dpMoveDownClick();
        return true;
    }
    return false;
}

void TForm1::DeckGridSelectCell(int col, int row) {
    Q_UNUSED(col);
    // While Add or Remove runs, the highlight moves by program and not by the user's choice, so it
    // must not change the selected card.
    if (Adding || Removing || row < 0 || row >= DeckRows->rowCount())
        return;
    DKSelection = row;
    const TDeckRow deckRow = DeckRows->Row(row);
    // The card list's and the sets list's own selection handling take the
    // card and its printing from here, so Add adds exactly this row's card.
    const auto *list = static_cast<const TDatabaseListModel *>(DatabaseGrid->model());
    // Stops at the first row with exactly this name. If there is none, the card list keeps its
    // selection.
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->Name(r) == deckRow.Name) {
            selectDatabaseRow(r);
            break;
        }
    // Searched after the card list, because the sets list belongs to the card selected there.
    for (int r = 0; r < SetsGrid->rowCount(); ++r)
        if (setsRowText(r) == deckRow.SetCode) {
            selectSetsRow(r);
            break;
        }
    // Requested last and from the deck row itself, so slot 1 is asked for this card and printing
    // even when neither list has a matching row.
    DelayedDisplayCard(1, deckRow.Name, deckRow.SetCode);
}

void TForm1::DeckGridMouseDown() {
    // The card list goes back to the row its find box selects first.
    edDatabaseKeyUp();
}

void TForm1::DeckGridMouseUp(Qt::MouseButton button, const QPoint &globalPos) {
    // The press before this release has already selected the row under the mouse, so the menu's
    // Move Up and Move Down act on that row.
    if (button == Qt::RightButton)
        DeckPopup->popup(globalPos);
}

void TForm1::DeckGridEditingDone() {
    // An amount or zone typed into a cell can alter the totals.
    SetDeckTotal();
}

} // namespace quillmarch
