// TForm1: the card list: selecting a card, type-ahead find, adding from the
// list with Enter or a double-click, and its popup menu.
#include "CardSlot.h"
#include "DatabaseList.h"
#include "DeckBuilderWindow.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

namespace quillmarch {

namespace {

// Tick length of DisplayTimer. A card is drawn at the first tick that finds the same request as
// the tick before, so a new card waits for up to two ticks.
constexpr int DisplayDelayMs = 200;

// True for the press of either Enter key, main or keypad. The type is tested first because only
// then is the cast to QKeyEvent valid.
bool isEnter(const QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Routes the list's, the find box's and the sets list's input events to the
// window's handlers.
class TListInput : public QObject {
public:
    // The watched controls are kept here: events reach the filter while the
    // window is being taken apart, when its members are gone.
    explicit TListInput(TForm1 *form)
        : QObject(form), form_(form), grid_(form->DatabaseGrid), gridView_(form->DatabaseGrid->viewport()),
          find_(form->edDatabase), sets_(form->SetsGrid) {}

protected:
    // Returning true swallows the event, returning false lets the control go on with it. Enter and
    // double-clicks are swallowed so that the control adds no reaction of its own; key and mouse
    // releases are only observed.
    bool eventFilter(QObject *watched, QEvent *event) override {
        const bool inList = watched == grid_ || watched == gridView_;
        if (isEnter(event) && (inList || watched == find_ || watched == sets_)) {
            // Enter adds the card, as a plain double-click does.
            form_->DatabaseGridDblClick(false);
            return true;
        }
        // The search waits for the release because at the press the line edit has not yet taken in
        // the typed character.
        if (watched == find_ && event->type() == QEvent::KeyRelease) {
            form_->edDatabaseKeyUp();
            return false;
        }
        // A table view receives its mouse events on the viewport, so these are tested against
        // gridView_ and not grid_.
        if (watched == gridView_) {
            if (event->type() == QEvent::MouseButtonDblClick) {
                const auto *mouse = static_cast<QMouseEvent *>(event);
                form_->DatabaseGridDblClick(mouse->modifiers() & Qt::ShiftModifier);
                return true;
            }
            if (event->type() == QEvent::MouseButtonRelease) {
                const auto *mouse = static_cast<QMouseEvent *>(event);
                form_->DatabaseGridMouseUp(mouse->button(), mouse->globalPosition().toPoint());
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TForm1 *form_;
    // Held as plain QObject addresses, only compared with the watched object and never called
    // through.
    QObject *grid_, *gridView_, *find_, *sets_;
};

} // namespace

// Needs the controls from createControls and the buttons to exist: the selection model belongs to
// the model already set on DatabaseGrid, and the popup's actions connect straight to the buttons.
void TForm1::createCardPanel() {
    painter_.Report = [this](const QString &message) { report(message); };
    DisplayTimer = new QTimer(this);
    // The timer repeats; DisplayTimerTimer stops it once a card has settled.
    DisplayTimer->setInterval(DisplayDelayMs);
    connect(DisplayTimer, &QTimer::timeout, this, &TForm1::DisplayTimerTimer);

    connect(DatabaseGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // When the current row is cleared the index is invalid, and the selection in hand
                // stays as it is.
                if (current.isValid())
                    DatabaseGridSelectCell(current.row());
            });
    SetsGrid->setColumnCount(1);
    SetsGrid->setRowCount(99);
    SetsGrid->verticalHeader()->setDefaultSectionSize(15);
    SetsGrid->horizontalHeader()->setStretchLastSection(true);
    SetsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont small = SetsGrid->font();
    small.setPixelSize(9);
    SetsGrid->setFont(small);
    // The signal's first argument is the new current row, -1 when there is none; the other
    // arguments are dropped.
    connect(SetsGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            SetsGridSelectCell(row);
    });
    connect(BGRAVirtualScreen, &TCardSlot::Clicked, this, &TForm1::BGRAVirtualScreenClick);

    auto *input = new TListInput(this);
    // The list is watched twice, since keys arrive at the table itself and mouse events at its
    // viewport.
    for (QObject *o : std::initializer_list<QObject *>{DatabaseGrid, DatabaseGrid->viewport(), edDatabase, SetsGrid})
        o->installEventFilter(input);

    // The adding entries click the real buttons, so menu, buttons, Enter and double-click all take
    // the same path.
    PopupMenu = new QMenu(this);
    PopupMenu->addAction(QStringLiteral("Add Card to Deck"), bAddCard, &QPushButton::click);
    PopupMenu->addAction(QStringLiteral("Add Four to Deck"), bAddFour, &QPushButton::click);
    PopupMenu->addAction(QStringLiteral("Add Card to Sideboard"), bSideboardCard, &QPushButton::click);
    PopupMenu->addAction(QStringLiteral("Display in First Slot"), this, &TForm1::miDisplayCard1Click);
    PopupMenu->addAction(QStringLiteral("Display in Second Slot"), this, &TForm1::miDisplayCard2Click);
    PopupMenu->addAction(QStringLiteral("Display in Third Slot"), this, &TForm1::miDisplayCard3Click);
}

void TForm1::selectDatabaseRow(int row) {
    const QModelIndex index = DatabaseGrid->model()->index(row, 0);
    // Setting the current index to the row it already has emits no signal, so the handler is
    // called directly. Without this, finding the same row again would not refresh its sets or its
    // picture.
    if (DatabaseGrid->currentIndex().row() == row) {
        DatabaseGridSelectCell(row);
        return;
    }
    DatabaseGrid->setCurrentIndex(index); // its signal selects the card
}

// Makes the row's card the selection, lists its sets and asks for its picture. While Adding is
// set, changes of the current row are ignored and DBSelection keeps its card.
void TForm1::DatabaseGridSelectCell(int row) {
    if (Adding)
        return;
    DBSelection = static_cast<const TDatabaseListModel *>(DatabaseGrid->model())->Name(row);
    DisplaySets(DBSelection);
    int found = -1;
    // Looks for the set shown last, so that moving through the list stays in one set where the
    // card has it. The first blank row ends the search, as DisplaySets fills the rows from the top
    // without gaps.
    for (int r = 0; r < SetsGrid->rowCount() && !setsRowText(r).isEmpty(); ++r)
        if (setsRowText(r) == LastSet) {
            found = r;
            break;
        }
    if (found >= 0) {
        selectSetsRow(found);
    } else {
        // The card has no printing in that set, so its first one is taken, and LastSet changes to
        // it through SetsGridSelectCell.
        selectSetsRow(0);
        SetSelection = setsRowText(0);
    }
    DelayedDisplayCard(1, DBSelection, SetSelection);
}

void TForm1::edDatabaseKeyUp() {
    const auto *model = static_cast<const TDatabaseListModel *>(DatabaseGrid->model());
    const int rows = model->rowCount();
    if (rows == 0)
        return;
    const QString typed = edDatabase->text();
    // An empty box means the first row, and the loop below is then skipped. Otherwise the first
    // name with the typed beginning wins: with Forest, Forge and Fountain listed, "forg" gives row
    // 1.
    int target = typed.isEmpty() ? 0 : -1;
    for (int row = 0; target < 0 && row < rows; ++row)
        if (model->Name(row).startsWith(typed, Qt::CaseInsensitive))
            target = row;
    if (target < 0)
        return;
    // Scrolled before selecting: the row is then already in view, so making it current does not
    // move it away from the top.
    DatabaseGrid->scrollTo(model->index(target, 0), QAbstractItemView::PositionAtTop);
    selectDatabaseRow(target);
}

void TForm1::DatabaseGridDblClick(bool shift) {
    (shift ? bSideboardCard : bAddCard)->click();
}

void TForm1::DatabaseGridMouseUp(Qt::MouseButton button, const QPoint &globalPos) {
    // The press has already made the row under the pointer current, so the menu acts on that card.
    if (button == Qt::RightButton)
        PopupMenu->popup(globalPos);
}

} // namespace quillmarch
