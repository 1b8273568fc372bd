// TForm1: the card panel: delayed display, composing a face into a slot, the
// sets list, turning a double-faced card and the display items of the popup.
#include "CardSlot.h"
#include "DatabaseList.h"
#include "DeckBuilderWindow.h"
#include "deckbuilder/CardFace.h"
#include "decks/GameFolder.h"

#include <QApplication>
#include <QPalette>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

namespace quillmarch {

namespace {
// The least number of rows in the sets list. Rows beyond a card's sets stay blank, and the loops
// over the list take the first blank one as its end.
constexpr int SetsRows = 99;
} // namespace

// Only one request is pending at a time, and a newer one overwrites it, slot included. A running
// timer is not restarted.
void TForm1::DelayedDisplayCard(int slot, const QString &card, const QString &cardSet) {
    DisplayDelayed = slot;
    CardDelayed = card;
    CardSetDelayed = cardSet;
    if (!DisplayTimer->isActive())
        DisplayTimer->start();
}

// Draws only when two ticks in a row see the same card and set. If A is noted at one tick and B is
// requested before the next, that tick notes B, the one after draws B, and A is never composed.
void TForm1::DisplayTimerTimer() {
    if (CardDelayed == LastCardDelayed && CardSetDelayed == LastCardSetDelayed) {
        DisplayTimer->stop();
        DisplayCard(DisplayDelayed, CardDelayed, CardSetDelayed);
    } else {
        LastCardDelayed = CardDelayed;
        LastCardSetDelayed = CardSetDelayed;
    }
}

// Composes the face at the slot's present size and hands it over at once, without the delay. Any
// slot number other than 2 or 3 means the first slot.
void TForm1::DisplayCard(int slot, const QString &card, const QString &cardSet) {
    TCardSlot *target = slot == 3 ? BGRAVirtualScreen3 : slot == 2 ? BGRAVirtualScreen2 : BGRAVirtualScreen;
    LastSet = cardSet;
    TFaceRequest request;
    request.Width = target->width();
    request.Height = target->height();
    request.GameName = GameName;
    request.Card = card;
    request.CardSet = cardSet;
    request.GuiFolder = GameSubfolder({DataFolder, GameName}, QStringLiteral("GUI"));
    request.DatabaseFolder = DatabaseFolderFor(Game(), card);
    request.CustomPictures = CustomPicturesDirectory;
    // The checked menu entry means that custom pictures are off, despite the action's name.
    request.CustomPicturesDisabled = cbLoadPictures->isChecked();
    const TCardFace face = ComposeFace(request);
    // On failure here or in Paint the slot keeps its earlier card and face, though LastSet has
    // already changed.
    if (!face.Drawn)
        return;
    const QPalette palette = QApplication::palette();
    painter_.ButtonFace = palette.color(QPalette::Button);
    painter_.ButtonText = palette.color(QPalette::ButtonText);
    QImage image;
    if (!painter_.Paint(face, target->size(), image))
        return;
    FlatBitmap = image;
    target->Display(card, cardSet);
    target->SetFace(image);
}

QString TForm1::setsRowText(int row) const {
    // A cell that was never filled has no item and reads as "", which is what ends the loops over
    // the sets.
    const QTableWidgetItem *item = SetsGrid->item(row, 0);
    return item ? item->text() : QString();
}

void TForm1::DisplaySets(const QString &name) {
    const QString database = DatabaseFolderFor(Game(), name);
    const QStringList codes = SetCodes(GetCardInfo(database, CardFileName(database, name), "Sets"));
    // Blocked until the function returns: a change of the current cell during the refill would run
    // SetsGridSelectCell and overwrite LastSet before the caller has looked it up in the new list.
    const QSignalBlocker block(SetsGrid);
    SetsGrid->clearContents();
    // A card with more printings than rows gets more rows.
    SetsGrid->setRowCount(qMax<int>(SetsRows, codes.size()));
    for (int i = 0; i < codes.size(); ++i)
        SetsGrid->setItem(i, 0, new QTableWidgetItem(codes[i]));
}

void TForm1::selectSetsRow(int row) {
    // As in selectDatabaseRow, making the current row current again emits nothing, so the handler
    // is called directly.
    if (SetsGrid->currentRow() == row) {
        SetsGridSelectCell(row);
        return;
    }
    SetsGrid->setCurrentCell(row, 0); // its signal selects the row
}

void TForm1::SetsGridSelectCell(int row) {
    SetSelection = setsRowText(row);
    // Remembered for the next card, whose list is searched for this same set.
    LastSet = SetSelection;
    DelayedDisplayCard(1, DBSelection, SetSelection);
}

// Turns the card in slot 1 to the face named in its "Transform" entry, then brings the card list
// and the sets list into line with it.
void TForm1::BGRAVirtualScreenClick() {
    if (Adding)
        return;
    const QString database = DatabaseFolderFor(Game(), DBSelection);
    const QString other = QString::fromUtf8(GetCardInfo(database, CardFileName(database, DBSelection), "Transform"));
    // A "Transform:" line without a name names no other face.
    if (other.trimmed().isEmpty())
        return;
    // Drawn at once; this also puts SetSelection into LastSet, which the search for the set row
    // below relies on.
    DisplayCard(1, other, SetSelection);
    DBSelection = other;
    DisplaySets(other);
    const auto *model = static_cast<const TDatabaseListModel *>(DatabaseGrid->model());
    // When a row begins with the other face's name, selecting it replaces DBSelection with that
    // row's full name. When none does, as after a narrow search, DBSelection stays the name set
    // above.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->Name(row).startsWith(other, Qt::CaseInsensitive)) {
            selectDatabaseRow(row);
            break;
        }
    int setRow = 0;
    for (int row = 0; row < SetsGrid->rowCount() && !setsRowText(row).isEmpty(); ++row)
        if (setsRowText(row) == LastSet) {
            setRow = row;
            break;
        }
    selectSetsRow(setRow);
    SetSelection = setsRowText(setRow);
}

void TForm1::miDisplayCard1Click() {
    DelayedDisplayCard(1, DBSelection, SetSelection);
}

// The card is usually the one last drawn, so the first tick already finds it unchanged and draws
// it after a single interval.
void TForm1::miDisplayCard2Click() {
    DelayedDisplayCard(2, DBSelection, SetSelection);
}

void TForm1::miDisplayCard3Click() {
    DelayedDisplayCard(3, DBSelection, SetSelection);
}

} // namespace quillmarch
